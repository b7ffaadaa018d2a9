#include "search/content_pass.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/open_files.h"
#include "search/Search_func.h"
#include "search/content_memory.h"
#include "search/content_runs.h"
#include "search/phase.h"
#include "search/post_groups.h"

namespace search {

namespace {

constexpr std::size_t kBlockSize = 8192;

// When no file handle is free, opening a file is tried again after each step, for this many.
constexpr auto kHandleWaitStep = std::chrono::milliseconds(10);
constexpr int kHandleWaitSteps = 500;

// Opens the file at `path` for comparison. Out of file handles the file itself may be fine: it is
// opened again once others are closed, until `stop` says so.
template <typename Stop>
platform::FileReader OpenForComparison(const std::string& path, const Stop& stop) {
    for (int waits = 0;; ++waits) {
        platform::FileReader reader(path);
        if (reader.IsOpen() || !platform::IsOutOfFileHandles(reader.Error()) ||
            waits == kHandleWaitSteps || stop()) {
            return reader;
        }
        std::this_thread::sleep_for(kHandleWaitStep);
    }
}

// Numbers and posts the groups that classifying `run` found, in table order; those that
// `byDigest` marks (when it has an entry per group) rest on recorded digests.
void PostRun(SearchContext& search, const SizeRun& run, const RunOutcome& outcome,
             const std::vector<bool>& byDigest) {
    const RunGroups& groups = outcome.Groups;
    // Per slot of the run: its group, for the first member of each group; kLaterMember for the
    // later members, which are skipped like the files that already matched an earlier one.
    constexpr std::int32_t kNoGroup = -1;
    constexpr std::int32_t kLaterMember = -2;
    std::vector<std::int32_t> groupOf(static_cast<std::size_t>(run.End - run.Begin), kNoGroup);
    const auto at = [&run](int slot) { return static_cast<std::size_t>(slot - run.Begin); };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groupOf[at(groups[i].front())] = static_cast<std::int32_t>(i);
    }
    for (const std::vector<int>& group : groups) {
        for (std::size_t k = 1; k < group.size(); ++k) {
            groupOf[at(group[k])] = kLaterMember;
        }
    }
    for (int j = run.Begin; j < run.End; ++j) {
        if (search.MustStop()) {
            return;
        }
        const std::int32_t group = groupOf[at(j)];
        if (group == kLaterMember) {
            continue;
        }
        search.Progress.Position = j;
        search.RequestStatusUpdate([&search, j] { return search.Table.PathOf(search.Table[j]); });
        if (group != kNoGroup) {
            ++search.GroupCounter;
            const std::size_t index = static_cast<std::size_t>(group);
            const std::vector<int>& slots = groups[index];
            for (int slot : slots) {
                search.Table[slot].Group = search.GroupCounter;
            }
            const bool digest = index < byDigest.size() && byDigest[index];
            if (digest) {
                std::vector<bool>& digestGroups = search.DigestGroups;
                digestGroups.resize(std::max(digestGroups.size(),
                                             static_cast<std::size_t>(search.GroupCounter) + 1));
                digestGroups[static_cast<std::size_t>(search.GroupCounter)] = true;
            }
            // Only this group's slots: scanning the rest of the run for every group would make a
            // run of many small groups quadratic. A group whose bytes this search compared is
            // handed on only while each member is still as its comparison found it.
            std::vector<platform::FileStamp> compared;
            if (!digest && outcome.Stamps.size() == static_cast<std::size_t>(run.End - run.Begin)) {
                compared.reserve(slots.size());
                for (int slot : slots) {
                    compared.push_back(outcome.Stamps[static_cast<std::size_t>(slot - run.Begin)]);
                }
            }
            PostSlots(search, slots, compared);
        }
    }
}

// Compares every file with every later file of its size, block by block, on the search's own
// thread: the reference that the classes are checked against.
class PairwiseComparison {
  public:
    explicit PairwiseComparison(SearchContext& search)
        : m_search(search), m_blockA(kBlockSize), m_blockB(kBlockSize) {}

    void Run();

  private:
    bool CompareFiles(const platform::FileReader& a, const platform::FileReader& b, int j, int k);

    SearchContext& m_search;
    std::vector<unsigned char> m_blockA;
    std::vector<unsigned char> m_blockB;
};

void PairwiseComparison::Run() {
    SearchContext& search = m_search;
    FileTable& table = search.Table;
    const auto mustStop = [&search] { return search.MustStop(); };
    for (int j = 0; j < table.WorkLength; ++j) {
        if (table[j].IsSentinel() || table[j].Group != 0) {
            continue;
        }
        const platform::FileReader reference = OpenForComparison(table.PathOf(table[j]), mustStop);
        if (!reference.IsOpen()) {
            // Every file that is not grouped comes here once. Without a system error the path
            // no longer leads to a regular file.
            search.ReportSkipped(
                {table.PathOf(table[j]),
                 reference.Error() ? SkipReason::FileUnreadable : SkipReason::FileChanged,
                 reference.Error()});
            continue;
        }
        if (search.MustStop()) {
            return;
        }
        search.Progress.Position = j;
        search.StatusText = table.PathOf(table[j]);
        search.RequestStatusUpdate();

        search.BeginMembers(j);
        int k = j + 1;
        for (; k < table.SlotsInMemory(); ++k) {
            if (table[k].IsSentinel() || table[k].Size != table[j].Size) {
                break;
            }
            const std::int32_t signatureJ = table[j].Signature;
            const std::int32_t signatureK = table[k].Signature;
            if (signatureJ != 0 && signatureK != 0 && signatureJ != signatureK) {
                continue;
            }
            if (search.IsMember(k) || table[k].Group != 0) {
                continue;
            }
            // A file that cannot be opened is named when its own turn as the reference comes.
            const platform::FileReader candidate =
                OpenForComparison(table.PathOf(table[k]), mustStop);
            if (!candidate.IsOpen()) {
                continue;
            }
            if (CompareFiles(reference, candidate, j, k)) {
                search.AssignGroup(j, k);
            }
            if (search.MustStop()) {
                break;
            }
        }
        if (table[j].Group != 0 && table[j].Posted == 0) {
            PostGroups(search, j, k - 1);
        }
    }
}

bool PairwiseComparison::CompareFiles(const platform::FileReader& a, const platform::FileReader& b,
                                      int j, int k) {
    FileTable& table = m_search.Table;
    std::fill(m_blockA.begin(), m_blockA.end(), 0);
    std::fill(m_blockB.begin(), m_blockB.end(), 0);
    std::int64_t offset = 0;
    for (bool first = true;; first = false) {
        const std::int64_t readA = a.ReadAt(offset, m_blockA.data(), kBlockSize);
        const std::int64_t readB = b.ReadAt(offset, m_blockB.data(), kBlockSize);
        m_search.Progress.BytesCompared.fetch_add(
            std::max<std::int64_t>(readA, 0) + std::max<std::int64_t>(readB, 0),
            std::memory_order_relaxed);
        if (first) {
            if (table[j].Signature == 0) {
                table[j].Signature = BlockSignature(m_blockA.data());
            }
            if (table[k].Signature == 0) {
                table[k].Signature = BlockSignature(m_blockB.data());
            }
        }
        // A read error, or a round that got more bytes from one file than from the other (one of
        // them changed since the walk), makes the pair different: stale buffer bytes must never
        // stand in for bytes that were not read.
        if (readA < 0 || readB < 0 || readA != readB ||
            std::memcmp(m_blockA.data(), m_blockB.data(), static_cast<std::size_t>(readA)) != 0) {
            return false;
        }
        if (readA < static_cast<std::int64_t>(kBlockSize)) {
            return true;  // Both files ended after the same bytes.
        }
        offset += readA;
    }
}

}  // namespace

void PreFilter(SearchContext& search) {
    FileTable& table = search.Table;
    search.Phase = kPhasePreFilter;
    search.Progress.Position = 0;
    search.RequestStatusUpdate();

    search.SortSlots(table.WorkLength + 3, SizeOrder);
    // A file whose size neither neighbour shares can match nothing. Slot 0 is not examined.
    for (int i = 1; i < table.SlotsInMemory() - 1; ++i) {
        if (table[i].IsSentinel()) {
            break;
        }
        if (table[i - 1].Size != table[i].Size && table[i].Size != table[i + 1].Size) {
            table[i].Size = -1;
        }
    }
    search.SortSlots(table.WorkLength + 3, SizeOrder);
    table.WorkLength = table.FirstSentinel() + 2;
}

void ContentPass(SearchContext& search, ContentComparison comparison) {
    search.SortSlots(search.Table.WorkLength, SizeOrder);
    search.Progress.Set(0, search.Table.FirstSentinel());
    search.StatusDivisor = 10;
    search.Phase = kPhaseContent;
    if (comparison == ContentComparison::Pairwise) {
        PairwiseComparison(search).Run();
        return;
    }

    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const std::shared_ptr<SearchSignal> signal = search.Signal;
    std::vector<SizeRun> runs = FindSizeRuns(search.Table);
    ContentMemory* const memory = search.Memory;
    if (memory != nullptr) {
        memory->Prepare(search.Table, runs);
    }
    // The memory keeps what was learned however the pass ends.
    const std::unique_ptr<ContentMemory, void (*)(ContentMemory*)> finish(
        memory, [](ContentMemory* m) { m->Finish(); });
    ContentRunScheduler scheduler(
        search.Table, std::move(runs), [signal] { return signal->StopRequested(); }, threads,
        search.Progress.BytesCompared, ContentRunScheduler::StartThread, memory);
    for (std::size_t index = 0; index < scheduler.Runs().size(); ++index) {
        std::optional<RunOutcome> outcome = scheduler.Take(index);
        if (search.MustStop()) {
            return;
        }
        if (!outcome) {
            search.OutOfMemory();
            return;
        }
        std::vector<bool> byDigest;
        if (memory != nullptr) {
            outcome->Groups = memory->Complete(index, std::move(outcome->Groups), byDigest,
                                               search.Progress.BytesCompared, outcome->Skipped);
        }
        for (SkippedPath& skipped : outcome->Skipped) {
            search.ReportSkipped(std::move(skipped));
        }
        PostRun(search, scheduler.Runs()[index], *outcome, byDigest);
    }
}

}  // namespace search
