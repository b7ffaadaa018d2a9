#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "func/keep_rule.h"
#include "platform/codepage.h"
#include "platform/file_compare.h"
#include "platform/file_link.h"
#include "platform/file_stamp.h"
#include "search/result_table.h"

namespace func {

// Why a member was left as it was, beyond what the platform reports (platform::LinkErrc,
// platform::TrashErrc, the system's errors).
enum class LinkRefusal {
    AlreadyLinked = 1,  // the member is the kept file already: nothing to do, nothing to free
    MemberChanged,      // the member is no longer the file that the search found
    KeptChanged,        // the kept copy is no longer the file that the search found
    BytesDiffer,        // the member no longer holds the kept copy's bytes
    NoKeptCopy,         // the group keeps no file that a link could point to
};

const std::error_category& LinkRefusalCategory();
std::error_code make_error_code(LinkRefusal refusal);

// The reason for a member left as it was, in the window's words.
std::string LinkRefusalText(const std::error_code& error);

// What replacing members with links looks at and does; tests put in their own.
struct LinkCalls {
    // Looks at a file again right before the replacement relies on it.
    std::function<std::optional<platform::FileStamp>(const std::string& path)> ReadFileStamp =
        platform::ReadFileStamp;
    // True when both files can be read to their end and hold the same bytes.
    std::function<bool(const std::string& a, const std::string& b)> HaveSameBytes =
        [](const std::string& a, const std::string& b) { return platform::HaveSameBytes(a, b); };
    std::function<std::error_code(const std::string& kept, const std::string& member,
                                  platform::LinkKind kind)>
        CheckLinkable = platform::CheckLinkable;
    std::function<platform::LinkReplacement(const std::string& kept, const std::string& member,
                                            platform::LinkKind kind)>
        ReplaceWithLink =
            [](const std::string& kept, const std::string& member, platform::LinkKind kind) {
                return platform::ReplaceWithLink(kept, member, kind);
            };
    std::function<std::error_code(const std::string& member, const platform::FileStamp& link,
                                  const platform::TrashedFile& trashed)>
        UndoReplaceWithLink = platform::UndoReplaceWithLink;
    // Called with the member's folder before each replacement; may take away the prepared links
    // that an earlier run cut short left there (platform::RemoveLeftoverLinks). Optional.
    std::function<void(const std::string& folder)> SweepFolder;
};

// What one replacement did, as its undo needs it.
struct LinkedMember {
    std::string Path;               // the member's path, which now holds the link
    platform::FileStamp Link;       // the link as it was made
    platform::TrashedFile Trashed;  // where the member's own file went
};

// Checks, without changing anything, whether `member` would be replaced by a link of `kind` to
// `kept` now: both still the files the search found, the same bytes, and nothing that the link
// would change about the member. LinkRefusal::AlreadyLinked when they are one file already.
// Whether the file system can clone is only known when it tries.
std::error_code CheckLinkMember(const search::ResultMember& kept,
                                const search::ResultMember& member, platform::LinkKind kind,
                                const LinkCalls& calls);

// Replaces `member` with a link of `kind` to `kept` after the checks of CheckLinkMember, with the
// member's own file going to the trash (`done` then holds what the undo needs). On success the
// member's stamp is the link's, and the kept copy's stamp follows the change that a new name
// gives it. An error, and no change at all, otherwise.
std::error_code LinkMember(search::ResultMember& kept, search::ResultMember& member,
                           platform::LinkKind kind, const LinkCalls& calls,
                           LinkedMember* done = nullptr);

// The member that a single replacement of the member at `slot` links to: the first one that the
// group keeps (by the must-not-delete list, then `rule`) other than itself, else the first other
// present member; -1 when there is none.
int LinkTargetSlot(const search::ResultGroup& group, int slot, KeepRule rule,
                   const std::vector<std::string>& noDelList, const platform::CodePage& codePage);

// Undoes a replacement: the link goes and the member's own file comes back from the trash,
// provided both are still what the replacement left. An error, and no change, otherwise.
std::error_code UndoLinkMember(const LinkedMember& done, const LinkCalls& calls);

}  // namespace func

template <>
struct std::is_error_code_enum<func::LinkRefusal> : std::true_type {};
