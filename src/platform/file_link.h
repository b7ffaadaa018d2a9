#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "platform/file_stamp.h"
#include "platform/trash.h"

namespace platform {

// What takes the place of a surplus copy.
enum class LinkKind {
    Hard,   // another name of the kept file
    Clone,  // a file of its own that shares the kept file's blocks until either is written
};

// Why a file could not be replaced by a link, beyond what the system calls report.
enum class LinkErrc {
    OtherFileSystem = 1,  // the two files lie on different file systems
    NoClones,             // the file system cannot clone files
    OwnerModeDiffer,      // a hard link would give the file another owner or mode
    AttributesDiffer,     // a hard link would give the file other extended attributes or ACLs
    OwnerNotKept,         // the clone could not be given the file's owner
    NotRegularFile,       // only regular files are replaced
    NotAsMade,            // the link is no longer the one that the replacement made
};

const std::error_category& LinkCategory();
std::error_code make_error_code(LinkErrc errc);

// The start of the temporary names under which replacements are prepared, beside the file they
// replace. A run that was cut short may leave one; RemoveLeftoverLinks takes it away.
inline constexpr std::string_view kLinkTempPrefix = ".dopplet-link-";

// A new temporary name of that kind (the prefix and 16 random hexadecimal digits).
std::string NewLinkTempName();

// True for a name that a replacement prepares its link under.
bool IsLinkTempName(std::string_view name);

// Whether `member` may be replaced by a link of `kind` to `kept` without changing what the path
// shows: both regular files, on one file system; for a hard link also the same owner, group,
// mode, extended attributes and ACLs (the link shares them all with the kept file). A clone gets
// the member's own, so only the copying itself can refuse it.
std::error_code CheckLinkable(const std::string& kept, const std::string& member, LinkKind kind);

struct LinkReplacement {
    std::error_code Error;
    TrashedFile Trashed;  // where the replaced file went, when Error is clear
    FileStamp Link;       // the file now at the member's path, when Error is clear
};

// Replaces the file at `member` by a link of `kind` to `kept`. The link (or clone, with the
// member's mode, owner, times, extended attributes and ACLs) is prepared under a free temporary
// name in the member's folder, the member's file is put into the trash with its record, and the
// prepared file takes the member's place with one rename: the path never goes missing or holds
// other bytes. On failure the member stays as it was and nothing is left behind.
// The caller checks beforehand that both files are the ones it means and hold the same bytes.
LinkReplacement ReplaceWithLink(const std::string& kept, const std::string& member, LinkKind kind);

// Undoes a replacement: provided `member` still holds the file that ReplaceWithLink made (`link`,
// LinkErrc::NotAsMade otherwise) and the trash still holds the original (TrashErrc::NotInTrash
// otherwise), the link goes and the original comes back in its place. On failure nothing changes.
std::error_code UndoReplaceWithLink(const std::string& member, const FileStamp& link,
                                    const TrashedFile& trashed);

// Removes from `folder` the prepared links that a replacement cut short left behind. Returns how
// many went.
int RemoveLeftoverLinks(const std::string& folder);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::LinkErrc> : std::true_type {};
