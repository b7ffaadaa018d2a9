#include "func/bulk_delete.h"

#include <algorithm>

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

// The delete rests on the files that stay: unless every one of them is still there, unchanged,
// the group is no longer known to hold a copy of what would be deleted.
bool SurvivorsAreAsFound(const std::vector<const search::ResultMember*>& survivors,
                         const BulkDeleteCalls& calls) {
    return !survivors.empty() &&
           std::all_of(survivors.begin(), survivors.end(), [&](const search::ResultMember* kept) {
               return IsFileAsFound(*kept, calls.ReadFileStamp(kept->FullPath()));
           });
}

// A member may go only while a file that stays holds its very bytes: a name match says nothing
// of the contents, and a kept file may have been rewritten without a trace in its stamp.
bool HasCopyThatStays(const std::string& path,
                      const std::vector<const search::ResultMember*>& survivors,
                      const BulkDeleteCalls& calls) {
    return std::any_of(survivors.begin(), survivors.end(), [&](const search::ResultMember* kept) {
        return calls.HaveSameBytes(path, kept->FullPath());
    });
}

// Checked right before the delete: a file changed or replaced since the search is not the copy
// the user was shown, and must not go.
bool MayGo(const search::ResultMember& member, bool survivorsSafe,
           const std::vector<const search::ResultMember*>& survivors,
           const BulkDeleteCalls& calls) {
    const std::string path = member.FullPath();
    return survivorsSafe && IsFileAsFound(member, calls.ReadFileStamp(path)) &&
           HasCopyThatStays(path, survivors, calls);
}

}  // namespace

std::vector<std::pair<int, platform::TrashedFile>> DeleteMarkedMembers(
    search::ResultGroup& group, const BulkDeleteCalls& calls, BulkProgress* progress,
    const std::atomic<bool>* stop) {
    std::vector<std::pair<int, platform::TrashedFile>> deletedSlots;
    if (std::none_of(group.Members.begin(), group.Members.end(), IsMarked)) {
        return deletedSlots;
    }
    const std::vector<const search::ResultMember*> survivors = Survivors(group);
    const bool survivorsSafe = SurvivorsAreAsFound(survivors, calls);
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
        const bool mayGo = MayGo(member, survivorsSafe, survivors, calls);
        const platform::TrashResult trashed =
            mayGo ? calls.DeletePath(path) : platform::TrashResult{};
        const bool deleted = mayGo && !trashed.Error;
        if (deleted) {
            --group.MemberCount;
            deletedSlots.emplace_back(static_cast<int>(slot), trashed.Trashed);
        }
        calls.AddReportRow(path, deleted ? ReportStatus::Deleted : ReportStatus::DeleteFailed,
                           trashed.Trashed);
        if (progress != nullptr) {
            progress->FilesDone.fetch_add(1, std::memory_order_relaxed);
            if (deleted) {
                progress->BytesDone.fetch_add(member.Stamp.Size, std::memory_order_relaxed);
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
                   const std::vector<std::pair<int, platform::TrashedFile>>& deletedSlots) {
    WalkedGroup walked{index, before, {}};
    walked.Group.MemberCount = after.MemberCount;
    for (std::size_t slot = 0; slot < before.Members.size(); ++slot) {
        walked.Group.Members[slot].DeleteMark = after.Members[slot].DeleteMark;
    }
    for (const auto& [slot, trashed] : deletedSlots) {
        const auto at = static_cast<std::size_t>(slot);
        walked.Deleted.push_back({index, slot, before.Members[at], trashed});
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
        const auto deletedSlots = DeleteMarkedMembers(group, calls, &progress, &stop);
        calls.GroupWalked(Walked(index, before, group, deletedSlots));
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

BulkDeletePlan PreviewBulkDelete(const std::vector<int>& groups, const search::ResultTable& table,
                                 const std::vector<std::string>& noDelList,
                                 const platform::CodePage& codePage, KeepRule keepRule,
                                 const BulkDeleteCalls& calls, BulkProgress& progress,
                                 const std::atomic<bool>& stop) {
    BulkDeletePlan plan;
    progress.FilesTotal.store(PresentMembers(groups, table), std::memory_order_relaxed);
    for (const int index : groups) {
        if (stop.load(std::memory_order_relaxed)) {
            break;
        }
        if (!NamesGroup(table, index)) {
            continue;
        }
        const std::vector<search::ResultMember>& members = table.Group(index).Members;
        const std::vector<bool> kept = ChooseKeptMembers(members, keepRule, noDelList, codePage);
        const std::vector<const search::ResultMember*> survivors = Survivors(members, kept);
        const bool survivorsSafe = SurvivorsAreAsFound(survivors, calls);
        for (std::size_t slot = 0; slot < members.size(); ++slot) {
            const search::ResultMember& member = members[slot];
            if (member.IsFree()) {
                continue;
            }
            progress.SetCurrentPath(member.FullPath());
            progress.FilesDone.fetch_add(1, std::memory_order_relaxed);
            const bool goes = !kept[slot] && MayGo(member, survivorsSafe, survivors, calls);
            if (goes) {
                ++plan.Files;
                plan.Bytes += member.Stamp.Size;
                progress.BytesDone.fetch_add(member.Stamp.Size, std::memory_order_relaxed);
            }
            calls.AddReportRow(member.FullPath(),
                               goes ? ReportStatus::Planned : ReportStatus::NotDeleted, {});
        }
    }
    progress.SetCurrentPath(std::string());
    return plan;
}

}  // namespace func
