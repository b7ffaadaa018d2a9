#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cache/digest_store.h"
#include "platform/file_stamp.h"
#include "search/content_memory.h"

namespace cache {

// The cache's file unless the user names another: $XDG_CACHE_HOME/dopplet/digests.sqlite (or
// ~/.cache/...). Empty when no home folder is known.
std::string DefaultCacheFile();

// A user's words for a fault, as dopplet-find writes them ("the cache file is damaged").
std::string FaultText(Fault fault);

// A whole-content digest: XXH3-128 over the size and the 128-bit hashes of the file's first
// 4 KiB, of its middle and of its last 4 KiB (the ranges that the content pass reads first).
// 128 bits make a chance collision between two different files negligible (about 2^-64 even
// among billions of files); a cryptographic digest would cost several times the CPU on data that
// is already in memory, and the cache guards against accidents, not against someone who crafts
// files to collide (the commands that delete, move or link compare the bytes again anyway).
struct WholeDigest {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;
    friend bool operator==(const WholeDigest&, const WholeDigest&) = default;
};

// What the content pass remembers between searches: for each file that had a file of its size
// beside it, its identity and stamp (size, modification, change and birth time to the
// nanosecond) with the hash of its first range and, when it was read to its end, its whole
// digest. An entry counts only while the file's identity and whole stamp still match it.
//
// Two files that match their entries and have equal digests are grouped without being read (the
// group is marked as confirmed by digest); every other file of a size run is read as without a
// cache, and a file read to its end joins the cached files of its digest.
//
// Faults never stop a search: the cache is then not used (or not written), and Problem() says
// why. Writes go to the database on a thread of their own, in batches.
class DigestCache final : public search::ContentMemory {
  public:
    struct Options {
        int BusyWaitMs = 3000;  // how long a step waits for another program's lock
        // The search's start, which decides which files have settled (now when zero); a test
        // moves it ahead to keep entries of files it has just written.
        platform::FileTime Started;
    };

    // Opens the database at `path` and loads its entries on a thread of its own, so that the
    // walk goes on meanwhile.
    explicit DigestCache(std::string path) : DigestCache(std::move(path), Options{}) {}
    DigestCache(std::string path, const Options& options);
    ~DigestCache() override;
    DigestCache(const DigestCache&) = delete;
    DigestCache& operator=(const DigestCache&) = delete;

    const std::string& Path() const { return m_path; }
    // The first fault met, once Finish has returned (or after the search, at any time).
    Problem FirstProblem() const;

    // Entries are written only for files whose change time lies this far before the search's
    // start: a file written within the file system's clock step of being read could change again
    // without its stamp telling.
    static constexpr std::int64_t kSettledSeconds = 2;
    // Entries of files that no search met for this many days are dropped (once a day).
    static constexpr std::int64_t kKeepDays = 180;
    // A used entry's day is written again when it is this old.
    static constexpr std::int64_t kRefreshDays = 30;

    void Prepare(const search::FileTable& table, const std::vector<search::SizeRun>& runs) override;
    bool MustRead(int slot) const override;
    void Observe(int slot, std::int64_t offset, const unsigned char* bytes, std::size_t length,
                 const platform::FileStamp& version) override;
    search::RunGroups Complete(std::size_t index, search::RunGroups read,
                               std::vector<bool>& byDigest, std::atomic<std::int64_t>& bytesRead,
                               std::vector<search::SkippedPath>& skipped) override;
    void Finish() override;

  private:
    struct Known;
    struct Observed;
    struct FileFacts;

    void Load();
    void WriteLoop();
    // The groups of a run whose files are all known with their digests.
    search::RunGroups CompleteKnown(const search::SizeRun& run, std::vector<bool>& byDigest);
    // Queues what the run's files showed, and the new day of known files met again.
    void KeepLearned(const search::SizeRun& run, const std::vector<FileFacts>& facts);
    // The entry of a known file whose entry matched, valid while its match is.
    const Known& KnownOf(int slot) const;
    // Adds the entry of a known file met again when its day is old enough to be written again.
    void KeepMet(int slot, std::vector<StoredEntry>& entries) const;
    void Queue(std::vector<StoredEntry> entries);
    void NoteProblem(const Problem& problem);
    const Known* Lookup(const platform::FileIdentity& identity) const;
    PackedStamp StampOf(int slot) const;
    bool UnchangedSinceWalk(int slot) const;
    bool Settled(int slot) const;
    // Reads the file of `slot` from its start: its first range only, or all of it. False when it
    // cannot be read or is no longer as the walk found it; why goes into `skipped` when given.
    bool ReadFile(int slot, bool whole, Observed& observed, std::atomic<std::int64_t>& bytesRead,
                  std::vector<search::SkippedPath>* skipped);

    const std::string m_path;
    const int m_busyWaitMs;
    const platform::FileTime m_started;
    const std::int64_t m_today;

    mutable std::mutex m_mutex;
    Problem m_problem;

    std::unique_ptr<DigestStore> m_store;  // the loader's, then the writer's
    std::thread m_loader;
    std::vector<Known> m_known;
    std::vector<std::int32_t> m_index;  // m_known by identity (see Lookup)
    bool m_loaded = false;              // m_known holds the database's entries

    const search::FileTable* m_table = nullptr;
    std::vector<search::SizeRun> m_runs;
    // Per slot before the first sentinel: its entry in m_known when that still matches, or -1.
    std::vector<std::int32_t> m_match;
    // Per slot: where its observations are in m_observed, or -1 when it needs none.
    std::vector<std::int32_t> m_observedAt;
    std::vector<Observed> m_observed;

    std::thread m_writer;
    std::condition_variable m_writeWake;
    std::vector<std::vector<StoredEntry>> m_pending;
    std::size_t m_pendingCount = 0;  // entries in m_pending
    bool m_closing = false;
};

}  // namespace cache
