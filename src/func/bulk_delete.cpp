#include "func/bulk_delete.h"

#include <algorithm>
#include <future>
#include <span>
#include <thread>
#include <utility>

namespace func {

int ChooseSurvivors(search::ResultGroup& group, const std::vector<std::string>& noDelList,
                    const platform::CodePage& codePage, const BulkDeleteCalls& calls,
                    KeepRule keepRule) {
    const std::vector<bool> kept = ChooseKeptMembers(group.Members, keepRule, noDelList, codePage);
    int present = 0;
    for (std::size_t slot = 0; slot < group.Members.size(); ++slot) {
        search::ResultMember& member = group.Members[slot];
        member.DeleteMark = 0;
        if (member.IsFree()) {
            continue;
        }
        ++present;
        calls.AddReportRow(codePage.UpperAscii(member.FullPath()), ReportStatus::NotDeleted, {});
        member.DeleteMark = kept[slot] ? 0 : 1;
    }
    return present;
}

namespace {

bool IsMarked(const search::ResultMember& member) {
    return !member.IsFree() && member.DeleteMark != 0;
}

// The present members that the group keeps: those with no DeleteMark.
std::vector<const search::ResultMember*> Survivors(const search::ResultGroup& group) {
    std::vector<const search::ResultMember*> survivors;
    for (const search::ResultMember& member : group.Members) {
        if (!member.IsFree() && member.DeleteMark == 0) {
            survivors.push_back(&member);
        }
    }
    return survivors;
}

// The present members that `kept` keeps, as ChooseKeptMembers gives it.
std::vector<const search::ResultMember*> Survivors(const std::vector<search::ResultMember>& members,
                                                   const std::vector<bool>& kept) {
    std::vector<const search::ResultMember*> survivors;
    for (std::size_t slot = 0; slot < members.size(); ++slot) {
        if (!members[slot].IsFree() && kept[slot]) {
            survivors.push_back(&members[slot]);
        }
    }
    return survivors;
}

// The files that a group keeps, on which its deletes rest: unless every one of them is still
// there, unchanged, the group is no longer known to hold a copy of what would be deleted. The
// first is opened once for all the group's checks (most groups keep one file): what its handle
// says of it is what its check relies on, and its bytes are what each copy is compared with
// first. Any other is looked at by its path.
class KeptFiles {
  public:
    KeptFiles(std::vector<const search::ResultMember*> members, const BulkDeleteCalls& calls)
        : m_members(std::move(members)) {
        // A replacement with a link checks the kept file itself, right before it acts.
        if (m_members.empty() || calls.Link) {
            return;
        }
        const std::string firstPath = m_members.front()->FullPath();
        m_first = platform::FileReader(firstPath);
        // One that cannot be opened may still be the file found, only unreadable: its stamp says.
        m_asFound =
            IsFileAsFound(*m_members.front(), m_first.IsOpen() ? std::optional(m_first.Stamp())
                                                               : calls.ReadFileStamp(firstPath));
        for (std::size_t i = 1; i < m_members.size() && m_asFound; ++i) {
            m_asFound = IsFileAsFound(*m_members[i], calls.ReadFileStamp(m_members[i]->FullPath()));
        }
    }

    const std::vector<const search::ResultMember*>& Members() const { return m_members; }
    bool AsFound() const { return m_asFound; }

    // A copy may go only while a file that stays holds its very bytes: a name match says nothing
    // of the contents, and a kept file may have been rewritten without a trace in its stamp.
    bool HoldBytesOf(const platform::FileReader& copy, const BulkDeleteCalls& calls) const {
        if (calls.HaveSameBytes(copy, m_first)) {
            return true;
        }
        return std::any_of(
            m_members.begin() + 1, m_members.end(), [&](const search::ResultMember* kept) {
                return calls.HaveSameBytes(copy, platform::FileReader(kept->FullPath()));
            });
    }

  private:
    std::vector<const search::ResultMember*> m_members;
    platform::FileReader m_first;
    bool m_asFound = false;
};

// Checked right before the delete: a file changed or replaced since the search is not the copy
// the user was shown, and must not go. Clear when it may go, else why not.
std::error_code WhyNotGo(const search::ResultMember& member, const KeptFiles& kept,
                         const BulkDeleteCalls& calls) {
    if (!kept.AsFound()) {
        return kept.Members().empty() ? LinkRefusal::NoKeptCopy : LinkRefusal::KeptChanged;
    }
    // One open serves the look at the file and the compare of its bytes: they are of one file.
    const std::string path = member.FullPath();
    const platform::FileReader copy(path);
    if (!copy.IsOpen()) {
        // Either it is not the file the search found, or it cannot be read.
        return IsFileAsFound(member, calls.ReadFileStamp(path)) ? LinkRefusal::BytesDiffer
                                                                : LinkRefusal::MemberChanged;
    }
    if (!IsFileAsFound(member, copy.Stamp())) {
        return LinkRefusal::MemberChanged;
    }
    if (!kept.HoldBytesOf(copy, calls)) {
        return LinkRefusal::BytesDiffer;
    }
    return {};
}

// The preview's check of one surplus copy, for the action of `calls`.
std::error_code WhyNotPlanned(const search::ResultMember& member, const KeptFiles& kept,
                              const BulkDeleteCalls& calls) {
    if (!calls.Link) {
        return WhyNotGo(member, kept, calls);
    }
    if (kept.Members().empty()) {
        return LinkRefusal::NoKeptCopy;
    }
    return CheckLinkMember(*kept.Members().front(), member, *calls.Link, calls.LinkSystem);
}

void ReportRefusal(const BulkDeleteCalls& calls, const std::string& path,
                   const std::error_code& why) {
    if (calls.MemberRefused) {
        calls.MemberRefused(path, why);
    }
}

}  // namespace

std::vector<std::pair<int, platform::TrashedFile>> DeleteMarkedMembers(
    search::ResultGroup& group, const BulkDeleteCalls& calls, BulkProgress* progress,
    const std::atomic<bool>* stop, std::vector<LinkedMember>* linkedMembers) {
    std::vector<std::pair<int, platform::TrashedFile>> deletedSlots;
    if (std::none_of(group.Members.begin(), group.Members.end(), IsMarked)) {
        return deletedSlots;
    }
    const KeptFiles kept(Survivors(group), calls);
    // The links point at the first survivor, whose stamp the replacements keep up to date (a new
    // name sets its change time).
    const auto firstSurvivor = std::find_if(
        group.Members.begin(), group.Members.end(),
        [](const search::ResultMember& m) { return !m.IsFree() && m.DeleteMark == 0; });
    search::ResultMember* linkTarget =
        firstSurvivor == group.Members.end() ? nullptr : &*firstSurvivor;
    for (std::size_t slot = 0; slot < group.Members.size(); ++slot) {
        search::ResultMember& member = group.Members[slot];
        if (!IsMarked(member)) {
            continue;
        }
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            break;
        }
        const std::string path = member.FullPath();
        if (progress != nullptr) {
            progress->SetCurrentPath(path);
        }
        const std::int64_t size = member.Stamp.Size;
        std::error_code why;
        platform::TrashedFile trashed;
        if (calls.Link) {
            LinkedMember linked;
            why = linkTarget == nullptr
                      ? make_error_code(LinkRefusal::NoKeptCopy)
                      : LinkMember(*linkTarget, member, *calls.Link, calls.LinkSystem, &linked);
            if (why == LinkRefusal::AlreadyLinked) {
                // One file under two names: nothing to free, nothing to report.
                if (progress != nullptr) {
                    progress->FilesDone.fetch_add(1, std::memory_order_relaxed);
                }
                member.Name.clear();
                continue;
            }
            if (!why) {
                if (linkedMembers != nullptr) {
                    linkedMembers->push_back(linked);
                }
                trashed = linked.Trashed;
            }
        } else {
            why = WhyNotGo(member, kept, calls);
            if (!why) {
                const platform::TrashResult result = calls.DeletePath(path);
                why = result.Error;
                trashed = result.Trashed;
            }
        }
        if (!why) {
            --group.MemberCount;
            deletedSlots.emplace_back(static_cast<int>(slot), trashed);
        } else {
            ReportRefusal(calls, path, why);
        }
        const bool done = !why;
        calls.AddReportRow(path,
                           calls.Link ? (done ? ReportStatus::Linked : ReportStatus::LinkFailed)
                                      : (done ? ReportStatus::Deleted : ReportStatus::DeleteFailed),
                           trashed);
        if (progress != nullptr) {
            progress->FilesDone.fetch_add(1, std::memory_order_relaxed);
            if (done) {
                progress->FilesGone.fetch_add(1, std::memory_order_relaxed);
                progress->BytesDone.fetch_add(size, std::memory_order_relaxed);
            }
        }
        member.Name.clear();
    }
    return deletedSlots;
}

std::int32_t WalkGroup(search::ResultGroup& group, const std::vector<std::string>& noDelList,
                       const platform::CodePage& codePage, const BulkDeleteCalls& calls,
                       KeepRule keepRule) {
    ChooseSurvivors(group, noDelList, codePage, calls, keepRule);
    DeleteMarkedMembers(group, calls);
    return group.MemberCount;
}

void BulkProgress::SetCurrentPath(const std::string& path) {
    const std::lock_guard lock(m_mutex);
    m_currentPath = path;
}

std::string BulkProgress::CurrentPath() const {
    const std::lock_guard lock(m_mutex);
    return m_currentPath;
}

namespace {

bool NamesGroup(const search::ResultTable& table, int index) {
    return index >= 0 && index < table.Capacity();
}

// The files that the walk will try to delete: the present members that the groups do not keep.
std::int64_t FilesToDelete(const std::vector<int>& groups, const search::ResultTable& table,
                           const std::vector<std::string>& noDelList,
                           const platform::CodePage& codePage, KeepRule keepRule) {
    std::int64_t files = 0;
    for (const int index : groups) {
        if (!NamesGroup(table, index)) {
            continue;
        }
        const std::vector<search::ResultMember>& members = table.Group(index).Members;
        const std::vector<bool> kept = ChooseKeptMembers(members, keepRule, noDelList, codePage);
        for (std::size_t slot = 0; slot < members.size(); ++slot) {
            files += !members[slot].IsFree() && !kept[slot];
        }
    }
    return files;
}

std::int64_t PresentMembers(const std::vector<int>& groups, const search::ResultTable& table) {
    std::int64_t present = 0;
    for (const int index : groups) {
        if (NamesGroup(table, index)) {
            const std::vector<search::ResultMember>& members = table.Group(index).Members;
            present += std::count_if(members.begin(), members.end(),
                                     [](const search::ResultMember& m) { return !m.IsFree(); });
        }
    }
    return present;
}

// The group as the walk leaves it: `before` with the slots of the deleted files free.
WalkedGroup Walked(int index, const search::ResultGroup& before, const search::ResultGroup& after,
                   const std::vector<std::pair<int, platform::TrashedFile>>& deletedSlots,
                   const std::vector<LinkedMember>& linked) {
    WalkedGroup walked{index, before, {}};
    walked.Group.MemberCount = after.MemberCount;
    for (std::size_t slot = 0; slot < before.Members.size(); ++slot) {
        walked.Group.Members[slot].DeleteMark = after.Members[slot].DeleteMark;
        // A link made to a member sets its change time, which the walk followed.
        walked.Group.Members[slot].Stamp = after.Members[slot].Stamp;
    }
    for (const auto& [slot, trashed] : deletedSlots) {
        const auto at = static_cast<std::size_t>(slot);
        DeletedMember& deleted =
            walked.Deleted.emplace_back(DeletedMember{index, slot, before.Members[at], trashed});
        const auto link = std::find_if(linked.begin(), linked.end(), [&](const LinkedMember& l) {
            return l.Path == before.Members[at].FullPath();
        });
        if (link != linked.end()) {
            deleted.Link = link->Link;
        }
        walked.Group.Members[at].Name.clear();
    }
    return walked;
}

}  // namespace

bool RunBulkDelete(const std::vector<int>& groups, const search::ResultTable& table,
                   const std::vector<std::string>& noDelList, const platform::CodePage& codePage,
                   const BulkDeleteCalls& calls, BulkProgress& progress,
                   const std::atomic<bool>& stop, KeepRule keepRule) {
    progress.FilesTotal.store(FilesToDelete(groups, table, noDelList, codePage, keepRule),
                              std::memory_order_relaxed);
    // The group before that stays, as the walk left it: a file whose delete failed has left it
    // too, so that walking it again deletes nothing more.
    std::optional<search::ResultGroup> lastKept;
    for (const int index : groups) {
        if (stop.load(std::memory_order_relaxed)) {
            return false;
        }
        if (!NamesGroup(table, index)) {
            continue;
        }
        const search::ResultGroup& before = table.Group(index);
        search::ResultGroup group = before;
        ChooseSurvivors(group, noDelList, codePage, calls, keepRule);
        std::vector<LinkedMember> linked;
        const auto deletedSlots = DeleteMarkedMembers(group, calls, &progress, &stop, &linked);
        calls.GroupWalked(Walked(index, before, group, deletedSlots, linked));
        if (group.MemberCount > 1) {
            lastKept = std::move(group);
        } else if (lastKept) {
            // Its survivors are still protected, or still the one that the rule picks among the
            // members left: choosing again marks nothing.
            ChooseSurvivors(*lastKept, noDelList, codePage, calls, keepRule);
        }
    }
    progress.SetCurrentPath(std::string());
    return !stop.load(std::memory_order_relaxed);
}

namespace {

// The groups that one thread of the preview checks at a time.
constexpr std::size_t kPreviewRun = 256;

// What the preview found of one present member.
struct PlannedMember {
    const search::ResultMember* Member = nullptr;
    bool FirstOfGroup = false;
    bool Kept = false;
    std::error_code Why;  // why a surplus copy would not go
};

// The preview's choice and checks for the groups `groups`, in their order. They only look at files,
// so that two threads can check two runs of groups at once. Ends before the next group once `stop`
// is set.
std::vector<PlannedMember> CheckGroups(std::span<const int> groups,
                                       const search::ResultTable& table,
                                       const std::vector<std::string>& noDelList,
                                       const platform::CodePage& codePage, KeepRule keepRule,
                                       const BulkDeleteCalls& calls,
                                       const std::atomic<bool>& stop) {
    std::vector<PlannedMember> planned;
    for (const int index : groups) {
        if (stop.load(std::memory_order_relaxed)) {
            break;
        }
        if (!NamesGroup(table, index)) {
            continue;
        }
        const std::vector<search::ResultMember>& members = table.Group(index).Members;
        const std::vector<bool> kept = ChooseKeptMembers(members, keepRule, noDelList, codePage);
        const KeptFiles keptFiles(Survivors(members, kept), calls);
        bool first = true;
        for (std::size_t slot = 0; slot < members.size(); ++slot) {
            if (members[slot].IsFree()) {
                continue;
            }
            planned.push_back(
                {&members[slot], std::exchange(first, false), kept[slot],
                 kept[slot] ? std::error_code() : WhyNotPlanned(members[slot], keptFiles, calls)});
        }
    }
    return planned;
}

}  // namespace

BulkDeletePlan PreviewBulkDelete(const std::vector<int>& groups, const search::ResultTable& table,
                                 const std::vector<std::string>& noDelList,
                                 const platform::CodePage& codePage, KeepRule keepRule,
                                 const BulkDeleteCalls& calls, BulkProgress& progress,
                                 const std::atomic<bool>& stop) {
    BulkDeletePlan plan;
    progress.FilesTotal.store(PresentMembers(groups, table), std::memory_order_relaxed);
    const ReportStatus planned = calls.Link ? ReportStatus::LinkPlanned : ReportStatus::Planned;
    // The rows go out in the list's order, from this thread only.
    const auto report = [&](const std::vector<PlannedMember>& checked) {
        for (const PlannedMember& member : checked) {
            if (member.FirstOfGroup && stop.load(std::memory_order_relaxed)) {
                return false;
            }
            const std::string path = member.Member->FullPath();
            if (member.FirstOfGroup) {
                progress.SetCurrentPath(path);
            }
            progress.FilesDone.fetch_add(1, std::memory_order_relaxed);
            if (member.Why == LinkRefusal::AlreadyLinked) {
                continue;
            }
            const bool goes = !member.Kept && !member.Why;
            if (goes) {
                const std::int64_t size = member.Member->Stamp.Size;
                ++plan.Files;
                plan.Bytes += size;
                progress.FilesGone.fetch_add(1, std::memory_order_relaxed);
                progress.BytesDone.fetch_add(size, std::memory_order_relaxed);
            } else if (!member.Kept) {
                ReportRefusal(calls, path, member.Why);
            }
            calls.AddReportRow(path, goes ? planned : ReportStatus::NotDeleted, {});
        }
        return true;
    };
    const auto check = [&](std::size_t first) {
        const std::span<const int> all(groups);
        return CheckGroups(all.subspan(first, std::min(kPreviewRun, groups.size() - first)), table,
                           noDelList, codePage, keepRule, calls, stop);
    };
    // Most of the time goes into looking at files: a second thread checks every other run of
    // groups.
    const std::launch helper =
        std::thread::hardware_concurrency() > 1 ? std::launch::async : std::launch::deferred;
    for (std::size_t first = 0; first < groups.size(); first += 2 * kPreviewRun) {
        std::future<std::vector<PlannedMember>> second;
        if (first + kPreviewRun < groups.size()) {
            try {
                second = std::async(helper, check, first + kPreviewRun);
            } catch (const std::system_error&) {  // no thread to be had: this one checks it
                second = std::async(std::launch::deferred, check, first + kPreviewRun);
            }
        }
        if (!report(check(first)) || (second.valid() && !report(second.get()))) {
            break;
        }
    }
    progress.SetCurrentPath(std::string());
    return plan;
}

}  // namespace func
