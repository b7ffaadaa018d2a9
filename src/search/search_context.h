#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_identity.h"
#include "search/compare_mode.h"
#include "search/file_table.h"
#include "search/progress.h"
#include "search/result_table.h"
#include "search/search_host.h"
#include "search/search_signal.h"
#include "search/skipped_path.h"

namespace search {

class ContentMemory;

// Where a search allocates the memory it cannot do without.
enum class AllocationSite { WorkerThread, FileTableCreate, FileTableGrowth, ResultTableGrowth };

// Decides whether an allocation may go ahead; a test returns false to force a memory failure.
using AllocationGate = std::function<bool(AllocationSite)>;

// What the passes of one search share: its file table, the result table and the host that it
// fills, its counters and status, and how it stops. The search job owns it; each pass works on it
// on the job's worker thread.
struct SearchContext {
    SearchContext(SearchHost& host, ResultTable& results, ProgressCounters& progress)
        : Host(host), Results(results), Progress(progress) {}
    SearchContext(const SearchContext&) = delete;
    SearchContext& operator=(const SearchContext&) = delete;

    // True once a stop was requested or an error stopped the search.
    bool MustStop() const { return Signal->StopRequested() || ErrorStop; }
    bool Allowed(AllocationSite site) const { return !Gate || Gate(site); }
    // Tells the user that memory ran out and stops the search with an error.
    void OutOfMemory();
    // Tells the host about a file or folder that the search left out.
    void ReportSkipped(SkippedPath skipped);
    // Shows Phase and StatusText, once in StatusDivisor requests.
    void RequestStatusUpdate();
    // The same with StatusText from `text()`, made only for a request that shows it.
    template <typename Text>
    void RequestStatusUpdate(const Text& text) {
        if ((StatusCalls + 1) % StatusDivisor == 0) {
            StatusText = text();
        }
        RequestStatusUpdate();
    }
    // Whether the group of number `group` rests on recorded digests rather than on bytes compared.
    bool ByDigest(std::int32_t group) const {
        return group >= 0 && static_cast<std::size_t>(group) < DigestGroups.size() &&
               DigestGroups[static_cast<std::size_t>(group)];
    }
    // Sorts the first `count` slots of the table by `order` (an int(a, b) that is negative when
    // a comes first); ties keep the walk order.
    template <typename Order>
    void SortSlots(int count, const Order& order) {
        count = std::min(count, Table.SlotsInMemory());
        // Ties go by walk order: the sort is stable without the buffer that a stable sort needs.
        const auto before = [&order](const FileEntry& a, const FileEntry& b) {
            const int result = order(a, b);
            return result != 0 ? result < 0 : a.Order < b.Order;
        };
        // Slots sorted already (a pass after another with the same order) are only checked.
        if (!std::is_sorted(Table.Begin(), Table.Begin() + count, before)) {
            std::sort(Table.Begin(), Table.Begin() + count, before);
        }
    }

    // The files of the group that `reference` starts: a file is never a member twice, and a
    // hard link of a member is that member.
    void BeginMembers(int reference);
    bool IsMember(int candidate) const;
    // Adds the file of `slot` to the members; false when it is one of them already.
    bool AddMember(int slot);
    // Makes `candidate` a member of the reference's group, numbering the group when it is new.
    void AssignGroup(int reference, int candidate);

    SearchHost& Host;
    ResultTable& Results;
    ProgressCounters& Progress;
    std::shared_ptr<SearchSignal> Signal = std::make_shared<SearchSignal>();
    AllocationGate Gate;
    const platform::CodePage* CodePage = &platform::SystemCodePage();
    int Mode = kCompareContent;
    // Whether members get their Date text.
    bool ResultDates = true;
    // Whether the name groups' members are compared with their first members after the name pass.
    bool ContentMatches = false;

    FileTable Table;
    // What earlier searches learned of the files' contents; none by default.
    ContentMemory* Memory = nullptr;
    // By group number: whether the group rests on recorded digests (see ByDigest).
    std::vector<bool> DigestGroups;
    bool ErrorStop = false;
    std::int32_t GroupCounter = 0;
    std::int32_t LastResult = -1;

    std::int32_t Phase = 0;
    std::string StatusText;
    std::int32_t StatusCalls = 0;
    std::int32_t StatusDivisor = 1;

    // The name groups as posted, for the content pass after the name pass: per result group its
    // members' file table slots, sizes and identities, in member order.
    struct PostedMember {
        int Slot;
        std::int64_t Size;
        platform::FileIdentity Identity;
    };
    std::vector<std::pair<int, std::vector<PostedMember>>> NameGroups;

  private:
    // The newest status report that the host has not shown yet; shared with the procedure on its
    // way to the window thread, which may outlive the job.
    struct PendingStatus {
        std::mutex Mutex;
        StatusReport Report;
        bool Posted = false;
    };
    std::shared_ptr<PendingStatus> m_pendingStatus = std::make_shared<PendingStatus>();
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_memberFiles;
};

}  // namespace search
