/*
 * Replaces a duplicate member file with a hard link to a kept file on Windows, while the member
 * stays recoverable from the recycle bin, and undoes that on request. ReplaceWithLink first makes
 * the link under a fresh temporary name in the member's folder. It then moves the member to the
 * trash and moves the link onto the member's path. UndoReplaceWithLink reverses this only while
 * the member still matches the stamp taken right after the replace. RemoveLeftoverLinks clears
 * temporary names left behind, CheckLinkable tells beforehand whether two files share a device,
 * and clones are refused throughout.
 */
#include "platform/file_link.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/win32/wide.h"

namespace platform {

std::error_code CheckLinkable(const std::string& kept, const std::string& member, LinkKind kind) {
    if (kind == LinkKind::Clone) {
        // Block cloning is an ReFS feature that this program does not use.
        return LinkErrc::NoClones;
    }
    const std::optional<FileStamp> keptStamp = ReadFileStamp(kept);
    const std::optional<FileStamp> memberStamp = ReadFileStamp(member);
    if (!keptStamp || !memberStamp) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    // Hard links cannot cross volumes, so differing devices give OtherFileSystem up front rather
    // than a failure at link time.
    return keptStamp->Identity.Device == memberStamp->Identity.Device
               ? std::error_code()
               : make_error_code(LinkErrc::OtherFileSystem);
}

LinkReplacement ReplaceWithLink(const std::string& kept, const std::string& member, LinkKind kind) {
    LinkReplacement result;
    if (kind == LinkKind::Clone) {
        result.Error = LinkErrc::NoClones;
        return result;
    }
    const std::string folder = SplitPath(member).Folder;
    std::string temp;
    // Up to 30 fresh names are tried; only a name clash moves on to the next, and any other
    // failure ends the replace.
    for (int attempt = 0; attempt < 30; ++attempt) {
        temp = JoinPath(folder, NewLinkTempName());
        if (CreateHardLinkW(SystemPath(temp).c_str(), SystemPath(kept).c_str(), nullptr)) {
            break;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_SAME_DEVICE) {
            result.Error = LinkErrc::OtherFileSystem;
            return result;
        }
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
            result.Error = ErrorFrom(code);
            return result;
        }
        // Cleared so that 30 clashes in a row show below as an empty name.
        temp.clear();
    }
    if (temp.empty()) {
        result.Error = std::make_error_code(std::errc::file_exists);
        return result;
    }
    // The recycle bin takes files only by moving them, so the member's path is free for a moment
    // between the two moves; a failed second move puts the member back.
    TrashResult trashed = MoveToTrash(member);
    if (trashed.Error) {
        // The member never moved, so only the unused link is removed.
        DeleteFileW(SystemPath(temp).c_str());
        result.Error = trashed.Error;
        return result;
    }
    if (!MoveFileExW(SystemPath(temp).c_str(), SystemPath(member).c_str(), 0)) {
        result.Error = LastError();
        RestoreFromTrash(trashed.Trashed);
        DeleteFileW(SystemPath(temp).c_str());
        return result;
    }
    // This stamp is what UndoReplaceWithLink later compares the member's path against.
    result.Link = ReadFileStamp(member).value_or(FileStamp{});
    result.Trashed = std::move(trashed.Trashed);
    return result;
}

std::error_code UndoReplaceWithLink(const std::string& member, const FileStamp& link,
                                    const TrashedFile& trashed) {
    const std::optional<FileStamp> now = ReadFileStamp(member);
    // A change of identity, size or modification time means the path no longer holds the link that
    // was made, so nothing is undone.
    if (!now || now->Identity != link.Identity || now->Size != link.Size ||
        now->Modified != link.Modified) {
        return LinkErrc::NotAsMade;
    }
    // The link steps aside under a temporary name until the original is back.
    const std::string aside = JoinPath(SplitPath(member).Folder, NewLinkTempName());
    if (!MoveFileExW(SystemPath(member).c_str(), SystemPath(aside).c_str(), 0)) {
        return LastError();
    }
    if (const std::error_code error = RestoreFromTrash(trashed)) {
        // The restore failed, so the link goes back to keep the member's path filled.
        MoveFileExW(SystemPath(aside).c_str(), SystemPath(member).c_str(), 0);
        return error;
    }
    DeleteFileW(SystemPath(aside).c_str());
    return {};
}

int RemoveLeftoverLinks(const std::string& folder) {
    WIN32_FIND_DATAW data;
    const std::string pattern = JoinPath(folder, std::string(kLinkTempPrefix) + "*");
    HANDLE find = FindFirstFileW(SystemPath(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int removed = 0;
    do {
        const std::string name = Narrow(data.cFileName);
        // The wildcard can match more than the exact temporary-name form, so each name is checked
        // again, and folders are skipped.
        if (IsLinkTempName(name) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            DeleteFileW(SystemPath(JoinPath(folder, name)).c_str())) {
            ++removed;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return removed;
}

}  // namespace platform
