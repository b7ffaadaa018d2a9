#include "cache/digest_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace cache {

namespace {

// Marks the database as a Dopplet cache ("Dplt"), and the layout of its tables.
constexpr int kApplicationId = 0x44706C74;
constexpr int kLayout = 2;
// How long a step that SQLite does not wait for waits before it is tried again.
constexpr int kRetryMs = 10;

// One row per file: a key made of its identity, the day it was last met, and its entry packed
// into one blob (see PackedEntry). Three columns to bind and two to read instead of eight, and an
// integer key, make writing and loading a large search's entries cheaper. Two identities may share
// a key: the later entry then replaces the other, whose file is merely read again.
constexpr const char* kCreate =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, seen INTEGER NOT NULL, entry BLOB NOT NULL);"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;";

// An entry's blob: a byte that says which parts follow, the identity (the upper half of the
// inode only where there is one), the stamp, the hash of the first range, that of the last range
// and the whole digest where they are known; each in the machine's byte order (the cache is of one
// machine). A blob of any other length is not an entry.
constexpr unsigned char kHasTail = 1;
constexpr unsigned char kWhole = 2;
constexpr unsigned char kInodeHigh = 4;
constexpr unsigned char kAllParts = kHasTail | kWhole | kInodeHigh;
constexpr std::size_t kLongestEntry = 1 + 3 * sizeof(std::uint64_t) + sizeof(PackedStamp) +
                                      2 * sizeof(std::uint64_t) + 2 * sizeof(std::uint64_t);

std::size_t EntryBytes(unsigned char parts) {
    return 1 + 2 * sizeof(std::uint64_t) + ((parts & kInodeHigh) != 0 ? sizeof(std::uint64_t) : 0) +
           sizeof(PackedStamp) + sizeof(std::uint64_t) +
           ((parts & kHasTail) != 0 ? sizeof(std::uint64_t) : 0) +
           ((parts & kWhole) != 0 ? 2 * sizeof(std::uint64_t) : 0);
}

class PackedEntry {
  public:
    explicit PackedEntry(const StoredEntry& entry) {
        const auto parts =
            static_cast<unsigned char>((entry.HasTail ? kHasTail : 0) | (entry.Whole ? kWhole : 0) |
                                       (entry.Identity.InodeHigh != 0 ? kInodeHigh : 0));
        Add(parts).Add(entry.Identity.Device).Add(entry.Identity.Inode);
        if ((parts & kInodeHigh) != 0) {
            Add(entry.Identity.InodeHigh);
        }
        Add(entry.Stamp).Add(entry.Head);
        if (entry.HasTail) {
            Add(entry.Tail);
        }
        if (entry.Whole) {
            Add(entry.Digest);
        }
    }
    const unsigned char* Data() const { return m_bytes.data(); }
    int Size() const { return static_cast<int>(m_used); }

  private:
    template <typename T>
    PackedEntry& Add(const T& value) {
        std::memcpy(m_bytes.data() + m_used, &value, sizeof value);
        m_used += sizeof value;
        return *this;
    }

    std::array<unsigned char, kLongestEntry> m_bytes{};
    std::size_t m_used = 0;
};

// Reads the blob of `length` bytes at `packed` into `entry`; false when it is not an entry.
bool Unpack(const unsigned char* packed, std::size_t length, StoredEntry& entry) {
    if (length == 0 || (packed[0] & ~kAllParts) != 0 || length != EntryBytes(packed[0])) {
        return false;
    }
    const unsigned char parts = packed[0];
    std::size_t at = 1;
    const auto take = [&](auto& value) {
        std::memcpy(&value, packed + at, sizeof value);
        at += sizeof value;
    };
    take(entry.Identity.Device);
    take(entry.Identity.Inode);
    entry.Identity.InodeHigh = 0;
    if ((parts & kInodeHigh) != 0) {
        take(entry.Identity.InodeHigh);
    }
    take(entry.Stamp);
    take(entry.Head);
    entry.HasTail = (parts & kHasTail) != 0;
    entry.Tail = 0;
    if (entry.HasTail) {
        take(entry.Tail);
    }
    entry.Whole = (parts & kWhole) != 0;
    entry.Digest[0] = entry.Digest[1] = 0;
    if (entry.Whole) {
        take(entry.Digest);
    }
    return true;
}

Fault FaultOf(int code) {
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Fault::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Fault::Locked;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return Fault::ReadOnly;
        case SQLITE_FULL:
            return Fault::Full;
        default:
            return Fault::Other;
    }
}

std::int64_t Signed(std::uint64_t value) {
    std::int64_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// One integer that a query gives; `fallback` when it gives none.
std::int64_t QueryInteger(sqlite3* db, const char* sql, std::int64_t fallback, int& code) {
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::int64_t value = fallback;
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            code = SQLITE_OK;
        } else if (code == SQLITE_DONE) {
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

DigestStore::DigestStore(const std::string& path, int busyWaitMs) {
    if (!Check(sqlite3_open_v2(path.c_str(), &m_db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr),
               "open")) {
        return;
    }
    sqlite3_busy_timeout(m_db, busyWaitMs);
    // What the file is, read at one moment: another search may be making it meanwhile, and a
    // made table seen beside an id read before it was set would look like another program's file.
    if (!Execute("BEGIN")) {
        return;
    }
    int code = SQLITE_OK;
    const std::int64_t application = QueryInteger(m_db, "PRAGMA application_id", 0, code);
    if (!Check(code, "read")) {
        return;
    }
    const std::int64_t tables = QueryInteger(m_db, "SELECT count(*) FROM sqlite_master", 0, code);
    if (!Check(code, "read")) {
        return;
    }
    const std::int64_t layout = QueryInteger(m_db, "PRAGMA user_version", 0, code);
    if (!Check(code, "read") || !Execute("COMMIT")) {
        return;
    }
    if (application != kApplicationId && (application != 0 || tables != 0)) {
        m_problem = {Fault::NotACache, "the file is not a Dopplet cache"};
        return;
    }
    // A new file gets pages of 16 KiB: a large search's entries take a quarter of the writes.
    if (tables == 0) {
        Execute("PRAGMA page_size=16384");
    }
    // WAL first: it is what lets searches read while another writes. A database that cannot be
    // written keeps its mode and is still read. The switch needs the file to itself for a moment
    // and does not wait for another search that opens it meanwhile: it is tried again for as long
    // as a lock would be waited for.
    for (int waited = 0;; waited += kRetryMs) {
        const int code = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if ((code & 0xFF) != SQLITE_BUSY || waited >= busyWaitMs) {
            Check(code, "write");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
    if (m_problem.Kind == Fault::ReadOnly) {
        m_problem = {};
    } else if (m_problem) {
        return;
    }
    // Pages enough in memory for a large search's writes.
    Execute("PRAGMA cache_size=-16384");
    if (application == kApplicationId && layout == kLayout) {
        Execute("PRAGMA synchronous=NORMAL");
        Prepare();
        return;
    }
    // New, or of an older layout: made afresh (a cache holds nothing that cannot be learned
    // again), unless another search did so meanwhile.
    if (!Execute("PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE")) {
        return;
    }
    const bool current = QueryInteger(m_db, "PRAGMA application_id", 0, code) == kApplicationId &&
                         QueryInteger(m_db, "PRAGMA user_version", 0, code) == kLayout;
    char setup[160];
    std::snprintf(setup, sizeof setup,
                  "DROP TABLE IF EXISTS files; DROP TABLE IF EXISTS meta;"
                  " PRAGMA application_id=%d; PRAGMA user_version=%d;",
                  kApplicationId, kLayout);
    if (current) {
        if (Execute("COMMIT")) {
            Prepare();
        }
    } else if (Execute(setup) && Execute(kCreate) && Execute("COMMIT")) {
        m_made = true;
        Prepare();
    }
}

DigestStore::~DigestStore() {
    sqlite3_finalize(m_read);
    sqlite3_finalize(m_write);
    sqlite3_close(m_db);
}

bool DigestStore::Check(int code, const char* step) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
        return true;
    }
    if (!m_problem) {
        m_problem.Kind = FaultOf(code);
        m_problem.Detail = std::string(step) + ": " +
                           (m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    }
    return false;
}

bool DigestStore::Execute(const char* sql) {
    if (m_problem) {
        return false;
    }
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        // A failed statement inside a transaction leaves it open: roll it back.
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    return Check(code, "write");
}

bool DigestStore::Prepare() {
    return Check(sqlite3_prepare_v2(m_db, "SELECT seen, entry FROM files", -1, &m_read, nullptr),
                 "read") &&
           Check(sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO files VALUES(?1, ?2, ?3)", -1,
                                    &m_write, nullptr),
                 "write");
}

bool DigestStore::ReadStep(StoredEntry& entry) {
    if (m_problem || m_read == nullptr) {
        return false;
    }
    for (;;) {
        const int code = sqlite3_step(m_read);
        if (code != SQLITE_ROW) {
            sqlite3_reset(m_read);
            Check(code, "read");
            return false;
        }
        // A row whose blob is not an entry is passed over.
        const void* packed = sqlite3_column_blob(m_read, 1);
        if (packed != nullptr &&
            Unpack(static_cast<const unsigned char*>(packed),
                   static_cast<std::size_t>(sqlite3_column_bytes(m_read, 1)), entry)) {
            entry.Seen = sqlite3_column_int64(m_read, 0);
            return true;
        }
    }
}

void DigestStore::Write(const std::vector<StoredEntry>& entries) {
    if (m_problem || m_write == nullptr || entries.empty() || !Execute("BEGIN IMMEDIATE")) {
        return;
    }
    // In the order of the table's key, the inserts fill its pages one after the other.
    std::vector<std::pair<std::int64_t, std::size_t>> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        order[i] = {KeyOf(entries[i].Identity), i};
    }
    std::sort(order.begin(), order.end());
    for (const auto& [key, index] : order) {
        const StoredEntry& entry = entries[index];
        const PackedEntry packed(entry);
        sqlite3_bind_int64(m_write, 1, key);
        sqlite3_bind_int64(m_write, 2, entry.Seen);
        sqlite3_bind_blob(m_write, 3, packed.Data(), packed.Size(), SQLITE_STATIC);
        const int code = sqlite3_step(m_write);
        sqlite3_reset(m_write);
        if (code != SQLITE_DONE) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            Check(code, "write");
            return;
        }
    }
    Execute("COMMIT");
}

void DigestStore::DropUnseen(std::int64_t oldest, std::int64_t today) {
    // A file made by this search holds only entries of searches that run now.
    if (m_problem || m_db == nullptr || m_made) {
        return;
    }
    int code = SQLITE_OK;
    const std::int64_t last =
        QueryInteger(m_db, "SELECT value FROM meta WHERE key = 'dropped'", -1, code);
    if (!Check(code, "read") || last == today) {
        return;
    }
    char sql[200];
    std::snprintf(sql, sizeof sql,
                  "BEGIN IMMEDIATE; DELETE FROM files WHERE seen < %lld;"
                  " INSERT OR REPLACE INTO meta VALUES('dropped', %lld); COMMIT;",
                  static_cast<long long>(oldest), static_cast<long long>(today));
    Execute(sql);
}

std::int64_t KeyOf(const platform::FileIdentity& identity) {
    // The inode in the low bits: the files of one folder, made one after the other, get keys
    // close together, and so do their rows.
    return Signed(identity.Inode ^ (identity.InodeHigh * 0x9E3779B97F4A7C15ULL) ^
                  (identity.Device * 0xC2B2AE3D27D4EB4FULL));
}

Problem RemoveStore(const std::string& path) {
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            int code = SQLITE_OK;
            const std::int64_t application = QueryInteger(db, "PRAGMA application_id", 0, code);
            sqlite3_close(db);
            if (code == SQLITE_OK && application != kApplicationId && application != 0) {
                return {Fault::NotACache, "the file is not a Dopplet cache"};
            }
        } else {
            sqlite3_close(db);
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = path + suffix;
        if (std::remove(file.c_str()) != 0 && errno != ENOENT) {
            return {Fault::ReadOnly, file + ": " + std::strerror(errno)};
        }
    }
    return {};
}

}  // namespace cache
