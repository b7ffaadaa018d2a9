/*
 * Carries out single-file actions on search results: trashing, replacing with a link, moving,
 * renaming, and undoing a delete or link replacement. Each action refuses to act when the file on
 * disk no longer matches the stamp the search recorded. MemberAt checks a (group, slot) pair;
 * ForgetMember empties the slot and keeps the ResultRows lists in step. DeleteMember and
 * ReplaceMemberWithLink fill a DeletedMember that RestoreMember later passes to PutBackFile and
 * then PutBackMember. After the program's own moves, FollowOwnMove takes on the new change time,
 * so later checks still see the file as found.
 */
#include "func/single_file_operations.h"

#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace func {

// The category is one function-local static object, so every code from make_error_code shares it
// and compares equal by category. The message ignores the value because ChangedSinceSearch is the
// only one.
const std::error_category& FileOperationCategory() {
    class Category : public std::error_category {
      public:
        const char* name() const noexcept override { return "file operation"; }
        std::string message(int) const override {
            return "the file is no longer the one the search found";
        }
    };
    static const Category category;
    return category;
}

std::error_code make_error_code(FileOperationErrc errc) {
    return {static_cast<int>(errc), FileOperationCategory()};
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(platform::kSeparator) == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

search::ResultMember* MemberAt(search::ResultTable& table, int group, int slot) {
    // Group is checked against Capacity and slot against the vector's size. For example, a group
    // with 3 entries gives nullptr for slot 3, and a free slot gives nullptr too, so an already
    // forgotten member is rejected.
    if (group < 0 || group >= table.Capacity() || slot < 0) {
        return nullptr;
    }
    std::vector<search::ResultMember>& members = table.Group(group).Members;
    if (slot >= static_cast<int>(members.size())) {
        return nullptr;
    }
    search::ResultMember& member = members[static_cast<std::size_t>(slot)];
    return member.IsFree() ? nullptr : &member;
}

void ForgetMember(search::ResultTable& table, int group, int slot, ResultRows& rows) {
    search::ResultMember* member = MemberAt(table, group, slot);
    if (member == nullptr) {
        return;
    }
    member->Name.clear();
    rows.RemoveMemberRow(group, slot);
    search::ResultGroup& record = table.Group(group);
    // Clamped so a count already at 0 never goes negative. Going from 2 members to 1 removes the
    // group's row, since one member has no copy left to show.
    record.MemberCount = std::max(0, record.MemberCount - 1);
    if (record.MemberCount > 1) {
        rows.ShowMemberCount(group, record.MemberCount);
    } else {
        rows.RemoveGroupRow(group);
    }
}

std::error_code DeleteMember(search::ResultTable& table, int group, int slot,
                             const FileActions& actions, ResultRows& rows, DeletedMember* deleted) {
    const search::ResultMember* member = MemberAt(table, group, slot);
    if (member == nullptr) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::string path = member->FullPath();
    // A file put in its place, or changed since, may no longer be a copy of the others.
    if (!IsFileAsFound(*member, platform::ReadFileStamp(path))) {
        return FileOperationErrc::ChangedSinceSearch;
    }
    const platform::TrashResult trashed = actions.MoveToTrash(path);
    if (trashed.Error) {
        return trashed.Error;
    }
    // Filled only after the trash succeeded, so on any earlier return the caller's record is
    // untouched.
    if (deleted != nullptr) {
        *deleted = {group, slot, *member, trashed.Trashed};
    }
    ForgetMember(table, group, slot, rows);
    return {};
}

std::error_code ReplaceMemberWithLink(search::ResultTable& table, int group, int slot, int keptSlot,
                                      platform::LinkKind kind, const LinkCalls& calls,
                                      ResultRows& rows, DeletedMember* replaced) {
    search::ResultMember* member = MemberAt(table, group, slot);
    search::ResultMember* kept = MemberAt(table, group, keptSlot);
    if (member == nullptr || kept == nullptr || member == kept) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Copied before LinkMember is handed the member, because the undo must restore the member
    // exactly as it was before the replacement.
    const search::ResultMember before = *member;
    LinkedMember done;
    if (const std::error_code error = LinkMember(*kept, *member, kind, calls, &done)) {
        return error;
    }
    if (replaced != nullptr) {
        *replaced = {group, slot, before, done.Trashed, done.Link};
    }
    ForgetMember(table, group, slot, rows);
    return {};
}

namespace {

// After an undo of a hard link: the file it named has one name less, which sets its change time.
void FollowUnlinked(search::ResultTable& table, const DeletedMember& deleted) {
    // Group is -1 once the table holds another search, so nothing is followed then.
    if (deleted.Group < 0 || deleted.Group >= table.Capacity()) {
        return;
    }
    for (search::ResultMember& member : table.Group(deleted.Group).Members) {
        // Every member sharing the link's identity is the kept file, which lost a name and so has
        // a new change time.
        if (!member.IsFree() && member.Stamp.Identity == deleted.Link->Identity) {
            FollowOwnMove(member, platform::ReadFileStamp(member.FullPath()), true);
        }
    }
}

}  // namespace

std::error_code PutBackFile(const DeletedMember& deleted, const FileActions& actions) {
    return deleted.Link ? actions.UndoReplaceWithLink(deleted.Member.FullPath(), *deleted.Link,
                                                      deleted.Trashed)
                        : actions.RestoreFromTrash(deleted.Trashed);
}

bool PutBackMember(search::ResultTable& table, const DeletedMember& deleted,
                   const std::optional<platform::FileStamp>& now) {
    if (deleted.Link) {
        // Runs before the slot checks, so the kept file's stamp is updated even when the restored
        // member cannot return.
        FollowUnlinked(table, deleted);
    }
    if (deleted.Group < 0 || deleted.Group >= table.Capacity() || deleted.Slot < 0) {
        return false;
    }
    search::ResultGroup& group = table.Group(deleted.Group);
    const auto slot = static_cast<std::size_t>(deleted.Slot);
    // An occupied slot is never overwritten; the file is back on disk, but the table is left
    // alone.
    if (slot >= group.Members.size() || !group.Members[slot].IsFree()) {
        return false;
    }
    group.Members[slot] = deleted.Member;
    // The delete found the file as the search did, and the restore found it as the delete left it.
    search::ResultMember& member = group.Members[slot];
    FollowOwnMove(member, now, true);
    ++group.MemberCount;
    return true;
}

std::error_code RestoreMember(search::ResultTable& table, const DeletedMember& deleted,
                              const FileActions& actions, ResultRows& rows) {
    // The file goes back first, so the table changes only after the disk change succeeded.
    if (const std::error_code error = PutBackFile(deleted, actions)) {
        return error;
    }
    if (PutBackMember(table, deleted, platform::ReadFileStamp(deleted.Member.FullPath()))) {
        rows.ShowRestoredMember(deleted.Group, deleted.Slot,
                                table.Group(deleted.Group).MemberCount);
    }
    return {};
}

platform::MoveResult MoveMember(search::ResultTable& table, int group, int slot,
                                const std::string& folder, const FileActions& actions,
                                ResultRows& rows) {
    search::ResultMember* member = MemberAt(table, group, slot);
    // An empty folder is rejected before anything on disk is read.
    if (member == nullptr || folder.empty()) {
        return {std::make_error_code(std::errc::invalid_argument), {}, {}};
    }
    const std::string path = member->FullPath();
    const std::optional<platform::FileStamp> before = platform::ReadFileStamp(path);
    // Another file that took the name since the search is not the one the user chose.
    if (!IsSameFileAsFound(*member, before)) {
        return {FileOperationErrc::ChangedSinceSearch, {}, {}};
    }
    platform::MoveResult moved = actions.MoveToFolder(path, folder);
    if (moved.Error) {
        return moved;
    }
    // The separator is added so that FullPath, built from Folder and Name, names the file in its
    // new place.
    member->Folder = platform::WithSeparator(folder);
    // Across file systems the file is a copy now, with an identity of its own; its size and
    // modification time are those it had.
    const std::optional<platform::FileStamp> after = platform::ReadFileStamp(moved.NewPath);
    if (after) {
        member->Stamp.Identity = after->Identity;
    }
    // "before" decides the carry-over. If the size had changed before the move, asFoundBefore is
    // false, Changed keeps its old value, and later checks still treat the file as changed.
    FollowOwnMove(*member, after, IsFileAsFound(*member, before));
    if (moved.Replaced) {
        // The file that the move replaced is in the trash now: members listed at its path are
        // gone, like deleted ones.
        std::vector<std::pair<int, int>> replaced;
        // Only listed groups are scanned. The moved member is excluded by its own (group, slot),
        // since its FullPath now equals NewPath.
        for (const int listed : rows.ListedGroups()) {
            if (listed < 0 || listed >= table.Capacity()) {
                continue;
            }
            const std::vector<search::ResultMember>& members = table.Group(listed).Members;
            for (int other = 0; other < static_cast<int>(members.size()); ++other) {
                const search::ResultMember& candidate = members[static_cast<std::size_t>(other)];
                if (!candidate.IsFree() && std::pair{listed, other} != std::pair{group, slot} &&
                    candidate.FullPath() == moved.NewPath) {
                    replaced.emplace_back(listed, other);
                }
            }
        }
        // The pairs are forgotten only after the scan, so the scan sees the table and rows
        // unchanged.
        for (const auto& [listed, other] : replaced) {
            ForgetMember(table, listed, other, rows);
        }
    }
    return moved;
}

std::error_code RenameMember(search::ResultMember& member, const std::string& newName) {
    // A name with a separator would move the file elsewhere.
    if (!IsPlainName(newName)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::optional<platform::FileStamp> before = platform::ReadFileStamp(member.FullPath());
    if (!IsSameFileAsFound(member, before)) {
        // A missing or different file gives no_such_file_or_directory here, not
        // ChangedSinceSearch.
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    // RenameNoReplace fails rather than overwrite a file already using the new name.
    if (const std::error_code error =
            platform::RenameNoReplace(member.FullPath(), member.Folder + newName)) {
        return error;
    }
    // Judged from the stamp taken before the rename. Name is changed next so that FullPath, and
    // the stamp read after it, refer to the new name.
    const bool asFound = IsFileAsFound(member, before);
    member.Name = newName;
    FollowOwnMove(member, platform::ReadFileStamp(member.FullPath()), asFound);
    return {};
}

}  // namespace func
