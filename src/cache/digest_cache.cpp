#include "cache/digest_cache.h"

// On x86, xxHash's dispatching entry points pick the widest vector unit the processor has
// (AVX2, AVX-512) at run time: more than twice the speed of the plain ones.
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#else
#include <xxhash.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_reader.h"
#include "platform/path.h"
#include "platform/system_paths.h"

namespace cache {

namespace {

// The ranges of a file that the digest is made of: the first and the last 4 KiB and what lies
// between, each hashed on its own, so that they can be hashed in the order the content pass reads
// them (first, last, then the middle from front to back).
constexpr std::int64_t kEdgeBytes = 4096;
constexpr std::size_t kReadChunk = 256 * 1024;
constexpr std::size_t kWriteBatch = 8192;

struct Layout {
    std::int64_t HeadEnd;    // the first range: [0, HeadEnd)
    std::int64_t TailBegin;  // the last range: [TailBegin, size), empty for a small file
    std::int64_t Size;
    bool HasMiddle() const { return TailBegin > kEdgeBytes; }
    bool HasTail() const { return Size > kEdgeBytes; }
};

Layout LayoutOf(std::int64_t size) {
    return {std::min(size, kEdgeBytes), std::max(kEdgeBytes, size - kEdgeBytes), size};
}

platform::FileTime Now() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const auto whole = duration_cast<seconds>(since);
    return {whole.count(),
            static_cast<std::int32_t>(duration_cast<nanoseconds>(since - whole).count())};
}

std::int64_t Today() {
    return Now().Seconds / 86400;
}

// Packs the stamp's parts one after the other, each in the machine's byte order (the cache is
// of one machine).
class StampPacker {
  public:
    template <typename T>
    StampPacker& Add(const T& value) {
        std::memcpy(m_packed.data() + m_used, &value, sizeof value);
        m_used += sizeof value;
        return *this;
    }
    StampPacker& Add(const platform::FileTime& time) {
        return Add(time.Seconds).Add(time.Nanoseconds);
    }
    const PackedStamp& Packed() const { return m_packed; }

  private:
    PackedStamp m_packed{};
    std::size_t m_used = 0;
};

std::uint64_t HashOf(const PackedStamp& packed) {
    return XXH3_64bits(packed.data(), packed.size());
}

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The members of a group, each file once: a hard link of a member is that member. A few are told
// apart by looking at each, more by a set of their identities.
class DistinctFiles {
  public:
    DistinctFiles(const search::FileTable& table, std::size_t candidates)
        : m_table(table), m_bySet(candidates > kWithoutSet) {
        m_slots.reserve(candidates);
    }

    void Add(int slot) {
        const platform::FileIdentity& identity = m_table[slot].Identity;
        const bool isNew = m_bySet ? m_identities.insert(identity).second
                                   : std::none_of(m_slots.begin(), m_slots.end(), [&](int member) {
                                         return m_table[member].Identity == identity;
                                     });
        if (isNew) {
            m_slots.push_back(slot);
        }
    }
    const std::vector<int>& Slots() const& { return m_slots; }
    std::vector<int> Slots() && { return std::move(m_slots); }

  private:
    static constexpr std::size_t kWithoutSet = 16;
    const search::FileTable& m_table;
    const bool m_bySet;
    std::vector<int> m_slots;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_identities;
};

}  // namespace

// An entry of the database as a search looks it up.
struct DigestCache::Known {
    platform::FileIdentity Identity;
    std::uint64_t StampHash = 0;  // of the packed stamp
    std::uint64_t Head = 0;
    std::uint64_t Tail = 0;
    WholeDigest Digest;
    std::int32_t Seen = 0;
    bool HasTail = false;
    bool Whole = false;
};

// What a search learned of a file's bytes as they were read.
struct DigestCache::Observed {
    XXH128_hash_t Head{};
    XXH128_hash_t Middle{};
    XXH128_hash_t Tail{};
    std::unique_ptr<XXH3_state_t, StateFree> MiddleState;
    std::int64_t MiddleNext = kEdgeBytes;  // where the next range of the middle starts
    bool VersionChecked = false;
    bool VersionOk = false;  // the bytes are those of the file the walk found
    bool HeadDone = false;
    bool MiddleDone = false;
    bool TailDone = false;

    explicit Observed(std::int64_t size) {
        const Layout layout = LayoutOf(size);
        MiddleDone = !layout.HasMiddle();
        TailDone = !layout.HasTail();
    }
    bool Complete() const { return VersionOk && HeadDone && MiddleDone && TailDone; }

    // Takes the bytes of [offset, offset + length) when they are the next part of a range.
    void Take(const Layout& layout, std::int64_t offset, const unsigned char* bytes,
              std::size_t length) {
        const auto end = offset + static_cast<std::int64_t>(length);
        if (offset == 0 && end == layout.HeadEnd) {
            if (!HeadDone) {
                Head = XXH3_128bits(bytes, length);
                HeadDone = true;
            }
        } else if (layout.HasTail() && offset == layout.TailBegin && end == layout.Size) {
            if (!TailDone) {
                Tail = XXH3_128bits(bytes, length);
                TailDone = true;
            }
        } else if (!MiddleDone && offset == MiddleNext && end <= layout.TailBegin) {
            if (!MiddleState) {
                MiddleState.reset(XXH3_createState());
                if (!MiddleState) {
                    return;
                }
                XXH3_128bits_reset(MiddleState.get());
            }
            XXH3_128bits_update(MiddleState.get(), bytes, length);
            MiddleNext = end;
            if (MiddleNext == layout.TailBegin) {
                Middle = XXH3_128bits_digest(MiddleState.get());
                MiddleState.reset();
                MiddleDone = true;
            }
        }
    }

    WholeDigest Digest(std::int64_t size) const {
        unsigned char parts[sizeof size + 3 * sizeof(XXH128_hash_t)];
        std::memcpy(parts, &size, sizeof size);
        std::memcpy(parts + sizeof size, &Head, sizeof Head);
        std::memcpy(parts + sizeof size + sizeof Head, &Middle, sizeof Middle);
        std::memcpy(parts + sizeof size + 2 * sizeof Head, &Tail, sizeof Tail);
        const XXH128_hash_t digest = XXH3_128bits(parts, sizeof parts);
        return {digest.low64, digest.high64};
    }
};

// What Complete knows of one file of a run.
struct DigestCache::FileFacts {
    bool HasHead = false;
    std::uint64_t Head = 0;
    bool HasTail = false;
    std::uint64_t Tail = 0;
    bool HasWhole = false;
    WholeDigest Whole;
    bool Known = false;    // from an entry
    bool Read = false;     // read in this search, as far as the facts go
    bool Checked = false;  // read by Complete itself, and unchanged from its start to its end
    int ByteGroup = -1;    // its group among the files read, by index

    // Whether the hashes show that the two files differ.
    bool Differs(const FileFacts& other) const {
        return (HasHead && other.HasHead && Head != other.Head) ||
               (HasTail && other.HasTail && Tail != other.Tail) ||
               (HasWhole && other.HasWhole && !(Whole == other.Whole));
    }
};

std::string DefaultCacheFile() {
    const std::string folder = platform::UserCacheFolder();
    // Without XDG_CACHE_HOME and HOME there is no user's folder to keep it in.
    if (folder.empty() || folder == "/.cache") {
        return {};
    }
    return folder + platform::kSeparator + "dopplet" + platform::kSeparator + "digests.sqlite";
}

std::string FaultText(Fault fault) {
    switch (fault) {
        case Fault::None:
            return {};
        case Fault::Damaged:
            return "the cache file is damaged";
        case Fault::Locked:
            return "the cache file is locked by another program";
        case Fault::ReadOnly:
            return "the cache file cannot be written";
        case Fault::Full:
            return "the disk is full";
        case Fault::NotACache:
            return "the file is not a Dopplet cache";
        case Fault::Other:
            break;
    }
    return "the cache file cannot be used";
}

DigestCache::DigestCache(std::string path, const Options& options)
    : m_path(std::move(path)),
      m_busyWaitMs(options.BusyWaitMs),
      m_started(options.Started == platform::FileTime{} ? Now() : options.Started),
      m_today(Today()) {
    m_loader = std::thread([this] { Load(); });
}

DigestCache::~DigestCache() {
    if (m_loader.joinable()) {
        m_loader.join();
    }
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_writeWake.notify_all();
        m_writer.join();
    }
}

Problem DigestCache::FirstProblem() const {
    std::lock_guard lock(m_mutex);
    return m_problem;
}

void DigestCache::NoteProblem(const Problem& problem) {
    std::lock_guard lock(m_mutex);
    if (problem && !m_problem) {
        m_problem = problem;
    }
}

void DigestCache::Load() {
    if (m_path.empty()) {
        NoteProblem({Fault::Other, "no home folder is known"});
        return;
    }
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(m_path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
    }
    m_store = std::make_unique<DigestStore>(m_path, m_busyWaitMs);
    std::vector<Known> known;
    m_store->ReadAll([&](const StoredEntry& entry) {
        Known& item = known.emplace_back();
        item.Identity = entry.Identity;
        item.StampHash = HashOf(entry.Stamp);
        item.Head = entry.Head;
        item.HasTail = entry.HasTail;
        item.Tail = entry.Tail;
        item.Digest = {entry.Digest[0], entry.Digest[1]};
        item.Whole = entry.Whole;
        // A day outside the range of days is as old as a day can be: its entry is refreshed.
        item.Seen =
            entry.Seen >= 0 && entry.Seen <= m_today ? static_cast<std::int32_t>(entry.Seen) : 0;
        return true;
    });
    if (m_store->LastProblem()) {
        NoteProblem(m_store->LastProblem());
        m_store.reset();
        return;
    }
    // An index by identity: open addressing over the entries' positions, at most half full.
    std::size_t slots = 16;
    while (slots < 2 * known.size()) {
        slots *= 2;
    }
    m_index.assign(slots, -1);
    for (std::size_t i = 0; i < known.size(); ++i) {
        std::size_t at = platform::FileIdentityHash()(known[i].Identity) & (slots - 1);
        while (m_index[at] >= 0) {
            at = (at + 1) & (slots - 1);
        }
        m_index[at] = static_cast<std::int32_t>(i);
    }
    m_known = std::move(known);
    m_loaded = true;
}

const DigestCache::Known* DigestCache::Lookup(const platform::FileIdentity& identity) const {
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t at = platform::FileIdentityHash()(identity) & mask; m_index[at] >= 0;
         at = (at + 1) & mask) {
        const Known& known = m_known[static_cast<std::size_t>(m_index[at])];
        if (known.Identity == identity) {
            return &known;
        }
    }
    return nullptr;
}

bool DigestCache::UnchangedSinceWalk(int slot) const {
    const search::FileEntry& entry = (*m_table)[slot];
    const platform::FileTimes& times = m_table->Times[static_cast<std::size_t>(entry.Order)];
    const std::optional<platform::FileStamp> now = platform::ReadFileStamp(m_table->PathOf(entry));
    return now && now->Identity == entry.Identity && now->Size == entry.Size &&
           now->Modified == times.Modified && now->Changed == times.Changed;
}

PackedStamp DigestCache::StampOf(int slot) const {
    const search::FileEntry& entry = (*m_table)[slot];
    const platform::FileTimes& times = m_table->Times[static_cast<std::size_t>(entry.Order)];
    StampPacker packer;
    packer.Add(entry.Size).Add(times.Modified).Add(times.Changed).Add(times.Born);
    return packer.Packed();
}

bool DigestCache::Settled(int slot) const {
    const search::FileEntry& entry = (*m_table)[slot];
    const platform::FileTimes& times = m_table->Times[static_cast<std::size_t>(entry.Order)];
    // The change time is the system's own clock at the last change (a program can set any
    // modification time, even one in the future).
    return std::make_tuple(times.Changed.Seconds, times.Changed.Nanoseconds) <
           std::make_tuple(m_started.Seconds - kSettledSeconds, m_started.Nanoseconds);
}

void DigestCache::Prepare(const search::FileTable& table,
                          const std::vector<search::SizeRun>& runs) {
    if (m_loader.joinable()) {
        m_loader.join();
    }
    if (!m_loaded || table.Times.size() < static_cast<std::size_t>(table.Count())) {
        return;
    }
    m_table = &table;
    m_runs = runs;
    const std::size_t files = runs.empty() ? 0 : static_cast<std::size_t>(runs.back().End);
    m_match.assign(files, -1);
    m_observedAt.assign(files, -1);
    std::size_t inRuns = 0;
    for (const search::SizeRun& run : runs) {
        if (run.End - run.Begin >= 2) {
            inRuns += static_cast<std::size_t>(run.End - run.Begin);
        }
    }
    m_observed.reserve(inRuns);
    for (const search::SizeRun& run : runs) {
        if (run.End - run.Begin < 2) {
            continue;
        }
        for (int slot = run.Begin; slot < run.End; ++slot) {
            const Known* known = Lookup(table[slot].Identity);
            if (known != nullptr && known->StampHash == HashOf(StampOf(slot))) {
                m_match[static_cast<std::size_t>(slot)] =
                    static_cast<std::int32_t>(known - m_known.data());
            } else {
                m_observedAt[static_cast<std::size_t>(slot)] =
                    static_cast<std::int32_t>(m_observed.size());
                m_observed.emplace_back(table[slot].Size);
            }
        }
    }
    m_writer = std::thread([this] { WriteLoop(); });
}

bool DigestCache::MustRead(int slot) const {
    return m_table == nullptr || m_match[static_cast<std::size_t>(slot)] < 0;
}

void DigestCache::Observe(int slot, std::int64_t offset, const unsigned char* bytes,
                          std::size_t length, const platform::FileStamp& version) {
    if (m_table == nullptr) {
        return;
    }
    const std::int32_t at = m_observedAt[static_cast<std::size_t>(slot)];
    if (at < 0) {
        return;
    }
    Observed& observed = m_observed[static_cast<std::size_t>(at)];
    const search::FileEntry& entry = (*m_table)[slot];
    if (!observed.VersionChecked) {
        const platform::FileTimes& times = m_table->Times[static_cast<std::size_t>(entry.Order)];
        observed.VersionChecked = true;
        observed.VersionOk = version.Identity == entry.Identity && version.Size == entry.Size &&
                             version.Modified == times.Modified && version.Changed == times.Changed;
    }
    if (observed.VersionOk) {
        observed.Take(LayoutOf(entry.Size), offset, bytes, length);
    }
}

bool DigestCache::ReadFile(int slot, bool whole, Observed& observed,
                           std::atomic<std::int64_t>& bytesRead,
                           std::vector<search::SkippedPath>* skipped) {
    const search::FileEntry& entry = (*m_table)[slot];
    const std::string path = m_table->PathOf(entry);
    const platform::FileReader reader(path);
    const auto leaveOut = [&](search::SkipReason reason, std::error_code error) {
        if (skipped != nullptr) {
            skipped->push_back({path, reason, error});
        }
        return false;
    };
    if (!reader.IsOpen()) {
        return leaveOut(search::SkipReason::FileUnreadable, reader.Error());
    }
    const platform::FileTimes& times = m_table->Times[static_cast<std::size_t>(entry.Order)];
    const platform::FileStamp& version = reader.Stamp();
    if (version.Identity != entry.Identity || version.Size != entry.Size ||
        version.Modified != times.Modified || version.Changed != times.Changed) {
        return leaveOut(search::SkipReason::FileChanged, {});
    }
    observed = Observed(entry.Size);
    observed.VersionChecked = observed.VersionOk = true;
    const Layout layout = LayoutOf(entry.Size);
    if (whole && entry.Size >= static_cast<std::int64_t>(kReadChunk)) {
        reader.AdviseSequential();
    }
    std::vector<unsigned char> buffer(kReadChunk);
    // The first range, then (for the whole file) the middle in chunks and the last range.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {{0, layout.HeadEnd}};
    if (whole) {
        for (std::int64_t begin = kEdgeBytes; begin < layout.TailBegin;) {
            const std::int64_t end =
                std::min(layout.TailBegin, begin + static_cast<std::int64_t>(kReadChunk));
            ranges.emplace_back(begin, end);
            begin = end;
        }
        if (layout.HasTail()) {
            ranges.emplace_back(layout.TailBegin, layout.Size);
        }
    }
    for (const auto& [begin, end] : ranges) {
        const auto length = static_cast<std::size_t>(end - begin);
        const std::int64_t got = reader.ReadAt(begin, buffer.data(), length);
        if (got > 0) {
            bytesRead.fetch_add(got, std::memory_order_relaxed);
        }
        if (got != static_cast<std::int64_t>(length)) {
            observed.VersionOk = false;
            return got < 0 ? leaveOut(search::SkipReason::FileUnreadable, reader.Error())
                           : leaveOut(search::SkipReason::FileChanged, {});
        }
        observed.Take(layout, begin, buffer.data(), length);
    }
    // Bytes read from a file that changed meanwhile may be partly of either version.
    const std::optional<platform::FileStamp> now = platform::ReadFileStamp(path);
    if (!now || *now != version) {
        observed.VersionOk = false;
        return leaveOut(search::SkipReason::FileChanged, {});
    }
    return true;
}

search::RunGroups DigestCache::Complete(std::size_t index, search::RunGroups read,
                                        std::vector<bool>& byDigest,
                                        std::atomic<std::int64_t>& bytesRead,
                                        std::vector<search::SkippedPath>& skipped) {
    if (m_table == nullptr) {
        return read;
    }
    const search::SizeRun& run = m_runs[index];
    const int count = run.End - run.Begin;
    if (count < 2) {
        return read;
    }
    if (read.empty()) {
        // Usually every file of a repeat search's run is known with its digest: the run's
        // groups come from the digests alone.
        bool allWhole = true;
        for (int slot = run.Begin; allWhole && slot < run.End; ++slot) {
            const std::int32_t match = m_match[static_cast<std::size_t>(slot)];
            allWhole = match >= 0 && m_known[static_cast<std::size_t>(match)].Whole;
        }
        if (allWhole) {
            return CompleteKnown(run, byDigest);
        }
    }
    std::vector<FileFacts> facts(static_cast<std::size_t>(count));
    const auto factsOf = [&](int slot) -> FileFacts& {
        return facts[static_cast<std::size_t>(slot - run.Begin)];
    };
    const auto takeObserved = [](FileFacts& fact, const Observed& observed, std::int64_t size) {
        fact.Read = true;
        fact.HasHead = observed.VersionOk && observed.HeadDone;
        fact.Head = observed.Head.low64;
        fact.HasTail = observed.VersionOk && observed.TailDone;
        fact.Tail = observed.Tail.low64;
        fact.HasWhole = observed.Complete();
        if (fact.HasWhole) {
            fact.Whole = observed.Digest(size);
        }
    };
    bool anyKnown = false;
    for (int slot = run.Begin; slot < run.End; ++slot) {
        FileFacts& fact = factsOf(slot);
        const std::int32_t match = m_match[static_cast<std::size_t>(slot)];
        if (match >= 0) {
            const Known& known = m_known[static_cast<std::size_t>(match)];
            fact.HasHead = true;
            fact.Head = known.Head;
            fact.HasTail = known.HasTail;
            fact.Tail = known.Tail;
            fact.HasWhole = known.Whole;
            fact.Whole = known.Digest;
            fact.Known = true;
            anyKnown = true;
        } else {
            takeObserved(
                fact,
                m_observed[static_cast<std::size_t>(m_observedAt[static_cast<std::size_t>(slot)])],
                (*m_table)[slot].Size);
        }
    }
    if (!anyKnown) {
        // Every file of the run was read: its groups are those that the bytes showed, and what
        // was learned is kept.
        byDigest.assign(read.size(), false);
        KeepLearned(run, facts);
        return read;
    }
    for (std::size_t g = 0; g < read.size(); ++g) {
        for (int slot : read[g]) {
            factsOf(slot).ByteGroup = static_cast<int>(g);
        }
    }

    {
        // A file read now that the content pass could not hold against a known file (it was the
        // only one to read, or it dropped out before its end) is read as far as it takes to.
        for (int slot = run.Begin; slot < run.End; ++slot) {
            FileFacts& fact = factsOf(slot);
            if (!fact.Known && !fact.HasHead && fact.ByteGroup < 0) {
                Observed& observed = m_observed[static_cast<std::size_t>(
                    m_observedAt[static_cast<std::size_t>(slot)])];
                // The content pass has read it and told of any fault already.
                if (ReadFile(slot, false, observed, bytesRead, nullptr)) {
                    takeObserved(fact, observed, (*m_table)[slot].Size);
                    fact.Checked = true;
                }
            }
        }
        // The files by the hash of their first range: only files with the same may be equal.
        // Needed only for files without a digest, which most runs of a repeat search lack.
        std::unordered_map<std::uint64_t, std::vector<int>> byHead;
        const bool undecided = std::any_of(facts.begin(), facts.end(), [](const FileFacts& fact) {
            return fact.HasHead && !fact.HasWhole && fact.ByteGroup < 0;
        });
        for (int slot = run.Begin; undecided && slot < run.End; ++slot) {
            if (factsOf(slot).HasHead) {
                byHead[factsOf(slot).Head].push_back(slot);
            }
        }
        for (int slot = run.Begin; undecided && slot < run.End; ++slot) {
            FileFacts& fact = factsOf(slot);
            if (!fact.HasHead || fact.HasWhole || fact.ByteGroup >= 0) {
                continue;
            }
            // A file without a digest is read to its end when the hashes cannot tell it from a
            // known file (for a file read now: the others were compared with it by their bytes),
            // or, for a known file, from any other.
            const std::vector<int>& sameHead = byHead[fact.Head];
            const bool wanted = std::any_of(sameHead.begin(), sameHead.end(), [&](int other) {
                const FileFacts& facts = factsOf(other);
                return other != slot && (fact.Known || facts.Known) && !fact.Differs(facts);
            });
            if (!wanted) {
                continue;
            }
            // A known file read again counts as read: what it holds now is recorded below.
            const std::int32_t at = m_observedAt[static_cast<std::size_t>(slot)];
            Observed local((*m_table)[slot].Size);
            Observed& observed = at >= 0 ? m_observed[static_cast<std::size_t>(at)] : local;
            const int byteGroup = fact.ByteGroup;
            const bool known = fact.Known;
            fact = FileFacts{};
            fact.ByteGroup = byteGroup;
            // A known file was not read by the content pass: a fault in it is told here.
            if (ReadFile(slot, true, observed, bytesRead, known ? &skipped : nullptr)) {
                takeObserved(fact, observed, (*m_table)[slot].Size);
                fact.Checked = true;
            }
        }
    }

    // Every file with a digest, by digest (sorted: a run holds up to every file of the search);
    // the groups of the files read join in by theirs.
    std::vector<std::pair<WholeDigest, int>> byWhole;
    std::vector<bool> keyed(read.size(), false);
    for (int slot = run.Begin; slot < run.End; ++slot) {
        const FileFacts& fact = factsOf(slot);
        if (fact.HasWhole) {
            byWhole.emplace_back(fact.Whole, slot);
            if (fact.ByteGroup >= 0) {
                keyed[static_cast<std::size_t>(fact.ByteGroup)] = true;
            }
        }
    }
    std::sort(byWhole.begin(), byWhole.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.Low, a.first.High, a.second) <
               std::tie(b.first.Low, b.first.High, b.second);
    });
    search::RunGroups groups;
    byDigest.clear();
    for (std::size_t g = 0; g < read.size(); ++g) {
        // A group of files read whose digest did not come together stays as it is.
        if (!keyed[g]) {
            groups.push_back(std::move(read[g]));
            byDigest.push_back(false);
        }
    }
    std::vector<int> slots;
    for (std::size_t begin = 0; begin < byWhole.size();) {
        std::size_t end = begin + 1;
        while (end < byWhole.size() && byWhole[end].first == byWhole[begin].first) {
            ++end;
        }
        slots.clear();
        for (std::size_t k = begin; k < end; ++k) {
            slots.push_back(byWhole[k].second);
        }
        begin = end;
        if (slots.size() < 2) {
            continue;
        }
        const int byteGroup = factsOf(slots.front()).ByteGroup;
        const bool allRead =
            byteGroup >= 0 && std::all_of(slots.begin(), slots.end(), [&](int slot) {
                return factsOf(slot).ByteGroup == byteGroup;
            });
        if (allRead && slots.size() == read[static_cast<std::size_t>(byteGroup)].size()) {
            groups.push_back(std::move(read[static_cast<std::size_t>(byteGroup)]));
            byDigest.push_back(false);
            continue;
        }
        // A file is a member once (a hard link of a member is that member). A file that the
        // content pass read to its end but left out of its groups may have changed meanwhile
        // (it names such a file as skipped): it must still be as the walk found it. The files
        // known from before are as the walk found them (their entries matched).
        DistinctFiles group(*m_table, slots.size());
        for (int slot : slots) {
            const FileFacts& fact = factsOf(slot);
            if (fact.Known || fact.ByteGroup >= 0 || fact.Checked || UnchangedSinceWalk(slot)) {
                group.Add(slot);
            }
        }
        if (group.Slots().size() >= 2) {
            groups.push_back(std::move(group).Slots());
            byDigest.push_back(true);
        }
    }
    // In table order of their first members, as the content pass posts them.
    std::vector<std::size_t> positions(groups.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    std::sort(positions.begin(), positions.end(),
              [&](std::size_t a, std::size_t b) { return groups[a].front() < groups[b].front(); });
    search::RunGroups sorted;
    std::vector<bool> sortedByDigest;
    for (std::size_t i : positions) {
        sorted.push_back(std::move(groups[i]));
        sortedByDigest.push_back(byDigest[i]);
    }
    byDigest = std::move(sortedByDigest);

    KeepLearned(run, facts);
    return sorted;
}

search::RunGroups DigestCache::CompleteKnown(const search::SizeRun& run,
                                             std::vector<bool>& byDigest) {
    std::vector<std::pair<WholeDigest, int>> byWhole;
    byWhole.reserve(static_cast<std::size_t>(run.End - run.Begin));
    for (int slot = run.Begin; slot < run.End; ++slot) {
        byWhole.emplace_back(KnownOf(slot).Digest, slot);
    }
    std::sort(byWhole.begin(), byWhole.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.Low, a.first.High, a.second) <
               std::tie(b.first.Low, b.first.High, b.second);
    });
    search::RunGroups groups;
    for (std::size_t begin = 0; begin < byWhole.size();) {
        std::size_t end = begin + 1;
        while (end < byWhole.size() && byWhole[end].first == byWhole[begin].first) {
            ++end;
        }
        if (end - begin >= 2) {
            DistinctFiles group(*m_table, end - begin);
            for (std::size_t k = begin; k < end; ++k) {
                group.Add(byWhole[k].second);
            }
            if (group.Slots().size() >= 2) {
                groups.push_back(std::move(group).Slots());
            }
        }
        begin = end;
    }
    // In table order of their first members, as the content pass posts them; each group's first
    // member is its smallest slot.
    std::sort(groups.begin(), groups.end(),
              [](const std::vector<int>& a, const std::vector<int>& b) { return a[0] < b[0]; });
    byDigest.assign(groups.size(), true);
    std::vector<StoredEntry> entries;
    for (int slot = run.Begin; slot < run.End; ++slot) {
        KeepMet(slot, entries);
    }
    Queue(std::move(entries));
    return groups;
}

const DigestCache::Known& DigestCache::KnownOf(int slot) const {
    return m_known[static_cast<std::size_t>(m_match[static_cast<std::size_t>(slot)])];
}

void DigestCache::KeepMet(int slot, std::vector<StoredEntry>& entries) const {
    const Known& known = KnownOf(slot);
    if (m_today - known.Seen >= kRefreshDays) {
        entries.push_back({known.Identity,
                           StampOf(slot),
                           known.Head,
                           known.HasTail,
                           known.Tail,
                           known.Whole,
                           {known.Digest.Low, known.Digest.High},
                           m_today});
    }
}

void DigestCache::KeepLearned(const search::SizeRun& run, const std::vector<FileFacts>& facts) {
    // What to keep: what was learned of files read, and the day of known files met again.
    std::vector<StoredEntry> entries;
    entries.reserve(facts.size());
    for (int slot = run.Begin; slot < run.End; ++slot) {
        const FileFacts& fact = facts[static_cast<std::size_t>(slot - run.Begin)];
        if (fact.Known) {
            KeepMet(slot, entries);
        } else if (fact.Read && fact.HasHead && Settled(slot)) {
            entries.push_back({(*m_table)[slot].Identity,
                               StampOf(slot),
                               fact.Head,
                               fact.HasTail,
                               fact.Tail,
                               fact.HasWhole,
                               {fact.Whole.Low, fact.Whole.High},
                               m_today});
        }
    }
    Queue(std::move(entries));
}

void DigestCache::Queue(std::vector<StoredEntry> entries) {
    if (entries.empty()) {
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_pendingCount += entries.size();
        m_pending.push_back(std::move(entries));
        wake = m_pendingCount >= kWriteBatch;
    }
    if (wake) {
        m_writeWake.notify_all();
    }
}

void DigestCache::WriteLoop() {
    for (;;) {
        std::vector<std::vector<StoredEntry>> pending;
        bool closing = false;
        {
            std::unique_lock lock(m_mutex);
            m_writeWake.wait(lock, [&] { return m_closing || m_pendingCount >= kWriteBatch; });
            pending.swap(m_pending);
            m_pendingCount = 0;
            closing = m_closing;
        }
        if (pending.size() == 1) {
            m_store->Write(pending.front());
        } else if (!pending.empty()) {
            std::vector<StoredEntry> batch;
            std::size_t total = 0;
            for (const std::vector<StoredEntry>& entries : pending) {
                total += entries.size();
            }
            batch.reserve(total);
            for (std::vector<StoredEntry>& entries : pending) {
                batch.insert(batch.end(), entries.begin(), entries.end());
                std::vector<StoredEntry>().swap(entries);
            }
            m_store->Write(batch);
        }
        if (closing) {
            m_store->DropUnseen(m_today - kKeepDays, m_today);
            Problem problem = m_store->LastProblem();
            problem.WhileWriting = true;
            NoteProblem(problem);
            m_store.reset();
            return;
        }
    }
}

void DigestCache::Finish() {
    if (!m_writer.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_writeWake.notify_all();
    m_writer.join();
}

}  // namespace cache
