#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "func/file_actions.h"
#include "func/link_replace.h"
#include "func/member_stamp.h"
#include "platform/file_stamp.h"
#include "search/result_table.h"

namespace func {

// Why the program refused to act on a file of the results.
enum class FileOperationErrc {
    // The file is no longer the one the search found (replaced, changed or gone since).
    ChangedSinceSearch = 1,
};

std::error_code make_error_code(FileOperationErrc errc);
const std::error_category& FileOperationCategory();

// The lists of the results page as the single-file operations change them.
class ResultRows {
  public:
    virtual ~ResultRows() = default;
    // The member at (group, slot) has left its group: its row goes, where it is listed.
    virtual void RemoveMemberRow(int group, int slot) = 0;
    // The group keeps `count` members, two or more.
    virtual void ShowMemberCount(int group, std::int32_t count) = 0;
    // The group has one member or none left: its row goes.
    virtual void RemoveGroupRow(int group) = 0;
    // The groups that the group list shows.
    virtual std::vector<int> ListedGroups() const = 0;
    // The member at (group, slot) is back and the group has `count` members: its rows come back
    // where the lists would show them, the group's row too when it had gone.
    virtual void ShowRestoredMember(int group, int slot, std::int32_t count) = 0;
};

// What a single delete took away, as its undo needs it: the member as it was, where it was in
// the result table (Group -1 once the table holds another search), and its trash entry.
struct DeletedMember {
    int Group = -1;
    int Slot = -1;
    search::ResultMember Member;
    platform::TrashedFile Trashed;
    // For a member replaced by a link: the link as it was made. The undo takes the link away
    // before the file comes back.
    std::optional<platform::FileStamp> Link = std::nullopt;
};

// A name that stays in its folder: not empty, not "." or "..", no separator, no NUL.
bool IsPlainName(std::string_view name);

// The present member at (group, slot); nullptr for a free slot or one outside the table.
search::ResultMember* MemberAt(search::ResultTable& table, int group, int slot);

// The member at (group, slot) leaves its group: its slot is emptied, the group counts one less,
// and the rows follow.
void ForgetMember(search::ResultTable& table, int group, int slot, ResultRows& rows);

// Moves the member's file to the trash, provided it is still the file that the search found,
// unchanged, and then forgets it; `deleted` then holds what an undo needs. An error, and no
// change at all, when nothing was deleted.
std::error_code DeleteMember(search::ResultTable& table, int group, int slot,
                             const FileActions& actions, ResultRows& rows,
                             DeletedMember* deleted = nullptr);

// Puts the file of a delete back from the trash (never over another file), or for a replacement
// with a link, takes the link away and puts the member's own file back. No change on an error.
std::error_code PutBackFile(const DeletedMember& deleted, const FileActions& actions);

// Once PutBackFile has put the file back: when the table still holds its search and the member's
// slot is free, the member returns to it and its group counts one more. `now` is the file's stamp
// read right after it came back. True when it did.
bool PutBackMember(search::ResultTable& table, const DeletedMember& deleted,
                   const std::optional<platform::FileStamp>& now);

// Replaces the member's file with a link of `kind` to the file of the member at `keptSlot` of the
// same group, after the checks of func::LinkMember, and then forgets it as a delete would;
// `replaced` then holds what an undo (RestoreMember) needs. An error, and no change at all, when
// nothing was replaced.
std::error_code ReplaceMemberWithLink(search::ResultTable& table, int group, int slot, int keptSlot,
                                      platform::LinkKind kind, const LinkCalls& calls,
                                      ResultRows& rows, DeletedMember* replaced = nullptr);

// Puts the file of a single delete back from the trash (never over another file); for a member
// replaced by a link, in place of the link, provided it is still the link that was made. When the
// table still holds its search, the member then returns to its slot and its rows come back. An
// error, and no change at all, when the file could not be put back.
std::error_code RestoreMember(search::ResultTable& table, const DeletedMember& deleted,
                              const FileActions& actions, ResultRows& rows);

// Moves the member's file into `folder`, provided it is still the file that the search found.
// The member then has its new folder and the identity of the file there; members listed at the
// path of a file that the move replaced (and so trashed) are forgotten. Nothing changes on
// failure.
platform::MoveResult MoveMember(search::ResultTable& table, int group, int slot,
                                const std::string& folder, const FileActions& actions,
                                ResultRows& rows);

// Renames the member's file to `newName` in its folder, provided it is a plain name and the path
// still names the file that the search found; never replaces another file. The member then has
// the new name. An error, and no change, otherwise.
std::error_code RenameMember(search::ResultMember& member, const std::string& newName);

}  // namespace func

template <>
struct std::is_error_code_enum<func::FileOperationErrc> : std::true_type {};
