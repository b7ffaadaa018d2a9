#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_identity.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cache {

// Why the cache could not be read or written.
enum class Fault {
    None,
    Damaged,    // the file is not a database, or a damaged one
    Locked,     // another program held it longer than the wait allows
    ReadOnly,   // it, or its folder, cannot be written
    Full,       // the disk is full
    NotACache,  // the file is a database of another program: it is left as it is
    Other,      // any other failure; Detail tells
};

// A fault and the database's own words for it.
struct Problem {
    Fault Kind = Fault::None;
    std::string Detail;
    bool WhileWriting = false;  // the search had the cache, but what it learned was not kept

    explicit operator bool() const { return Kind != Fault::None; }
};

// A file's size and its modification, change and birth times (seconds and nanoseconds), packed.
using PackedStamp = std::array<unsigned char, 44>;

// What the cache keeps of one file: its identity, its stamp and the hashes of its bytes.
struct StoredEntry {
    platform::FileIdentity Identity;
    PackedStamp Stamp{};
    std::uint64_t Head = 0;  // hash of the first range
    bool HasTail = false;    // whether Tail holds the hash of the last range
    std::uint64_t Tail = 0;
    bool Whole = false;  // whether Digest holds the digest of the whole contents
    std::uint64_t Digest[2] = {0, 0};
    std::int64_t Seen = 0;  // the day (since 1970) of the last search that met the file
};

// The cache's database: one SQLite file in WAL mode, so that a search that reads it never
// waits for one that writes, and a write broken off (a kill, a power cut) is rolled back the next
// time it is opened. Not thread-safe: one thread uses one store.
class DigestStore {
  public:
    // Opens the database at `path`, creating it when there is none; `busyWait` is how long a
    // statement waits for another program's lock.
    DigestStore(const std::string& path, int busyWaitMs);
    ~DigestStore();
    DigestStore(const DigestStore&) = delete;
    DigestStore& operator=(const DigestStore&) = delete;

    // The fault of the last failed step; once there is one, every further step does nothing.
    const Problem& LastProblem() const { return m_problem; }

    // Every entry; calls `take` for each, until it returns false.
    template <typename Take>
    void ReadAll(const Take& take);

    // Writes `entries` (replacing older entries of the same files) in one transaction, in the
    // order of their keys.
    void Write(const std::vector<StoredEntry>& entries);

    // Drops the entries not seen since day `oldest`, at most once per day `today`.
    void DropUnseen(std::int64_t oldest, std::int64_t today);

  private:
    bool Check(int code, const char* step);
    bool Execute(const char* sql);
    bool Prepare();
    bool ReadStep(StoredEntry& entry);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_read = nullptr;
    sqlite3_stmt* m_write = nullptr;
    Problem m_problem;
    bool m_made = false;  // the tables were made by this store
};

template <typename Take>
void DigestStore::ReadAll(const Take& take) {
    StoredEntry entry;
    while (ReadStep(entry) && take(entry)) {
    }
}

// The key of a file's row. Different identities may share one (then the later entry replaces
// the earlier); rows written in the order of their keys fill the table's pages one after the other.
std::int64_t KeyOf(const platform::FileIdentity& identity);

// Removes the cache database at `path` with its journal files. A file that is not a Dopplet
// cache is left alone. Returns the fault, none when the cache is gone (or was never there).
Problem RemoveStore(const std::string& path);

}  // namespace cache
