#include "platform/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/open_files.h"
#include "platform/posix/file_stamp_posix.h"
#include "platform/posix/folder_listing_posix.h"
#include "platform/posix/path_at.h"

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

EntryKind KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    // Symbolic links are neither followed nor added (that also ends link cycles); opening a FIFO
    // would block for ever, and sockets and devices hold no file contents.
    return EntryKind::Skipped;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Lists the folder open as `dir`.
FolderListing ListOpenFolder(DIR* dir, const ReadEntry& readEntry) {
    FolderListing listing;
    const int fd = dirfd(dir);
    struct stat self {};
    if (fstat(fd, &self) == 0) {
        listing.Identity = IdentityOf(self);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readEntry(dir);
        if (entry == nullptr) {
            // The end of the listing, or a listing that broke off: only errno tells them apart.
            if (errno != 0) {
                listing.Error = std::error_code(errno, std::generic_category());
            }
            break;
        }
        FolderEntry item;
        item.Name = entry->d_name;
        if (IsDotName(entry->d_name)) {
            item.Kind = EntryKind::Dot;
        } else {
            // statx: the same look as fstatat, with the birth time where the file system keeps
            // one.
            struct statx st {};
            if (statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                      &st) == 0) {
                item.Kind = KindOf(st.stx_mode);
                item.Size = static_cast<std::int64_t>(st.stx_size);
                item.Identity = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
                item.Links = st.stx_nlink;
                item.Times = {TimeOf(st.stx_mtime), TimeOf(st.stx_ctime),
                              (st.stx_mask & STATX_BTIME) != 0 ? TimeOf(st.stx_btime) : FileTime{}};
            } else {
                item.Error = std::error_code(errno, std::generic_category());
            }
        }
        listing.Entries.push_back(std::move(item));
    }
    return listing;
}

UniqueDir OpenDir(int fd) {
    if (fd < 0) {
        return nullptr;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return UniqueDir(dir);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folders that a walk holds open at most: enough for any ordinary tree, and a small part of
// what the process may open.
constexpr std::size_t kMaxOpenFolders = 64;

// Opens the folder at `folder` for listing; the folder of a path of any length.
UniqueDir OpenFolder(const std::string& folder) {
    return OpenDir(OpenAnyLength(folder, kFolderFlags));
}

}  // namespace

FolderListing ListFolderWith(const std::string& folder, const ReadEntry& readEntry) {
    const UniqueDir dir = OpenFolder(folder);
    if (!dir) {
        FolderListing listing;
        listing.Error = std::error_code(errno, std::generic_category());
        return listing;
    }
    return ListOpenFolder(dir.get(), readEntry);
}

FolderListing ListFolder(const std::string& folder) {
    return ListFolderWith(folder, [](DIR* dir) { return readdir(dir); });
}

int CountFolderEntries(const std::string& folder) {
    const UniqueDir dir = OpenFolder(folder);
    if (!dir) {
        return -1;
    }
    int count = 0;
    while (readdir(dir.get()) != nullptr) {
        ++count;
    }
    return count;
}

FolderTrail::FolderTrail()
    : m_maxOpen(std::clamp<std::size_t>(OpenFileLimit() / 16, 1, kMaxOpenFolders)) {}

FolderTrail::~FolderTrail() {
    while (!m_steps.empty()) {
        Leave();
    }
}

FolderListing FolderTrail::Enter(const std::string& path, const std::string& name) {
    const int above = m_steps.empty() ? -1 : m_steps.back().Handle;
    // A subfolder is never reached through a symbolic link that took its place since its folder
    // was listed; a top folder may be one.
    const int fd = !name.empty() && above >= 0
                       ? openat(above, name.c_str(), kFolderFlags | O_NOFOLLOW)
                       : OpenAnyLength(path, kFolderFlags | (name.empty() ? 0 : O_NOFOLLOW));
    const UniqueDir dir = OpenDir(fd);
    const int error = errno;
    m_steps.emplace_back();
    if (!dir) {
        FolderListing listing;
        listing.Error = std::error_code(error, std::generic_category());
        return listing;
    }
    FolderListing listing = ListOpenFolder(dir.get(), [](DIR* d) { return readdir(d); });
    m_steps.back().Identity = listing.Identity;
    // Only a folder with subfolders is held open: the walk goes into those from here.
    if (std::any_of(listing.Entries.begin(), listing.Entries.end(),
                    [](const FolderEntry& entry) { return entry.Kind == EntryKind::Folder; })) {
        Hold(m_steps.back(), dup(dirfd(dir.get())));
    }
    return listing;
}

void FolderTrail::Leave() {
    const Step left = m_steps.back();
    m_steps.pop_back();
    int above = -1;
    if (left.Handle >= 0) {
        if (!m_steps.empty() && m_steps.back().Handle < 0 &&
            m_steps.back().Identity != FileIdentity{}) {
            // The folder above was let go: it is the one above the folder just left, as long as
            // it is still the folder that was listed. Otherwise its subfolders are reached by
            // path.
            above = openat(left.Handle, "..", kFolderFlags);
            struct stat st {};
            if (above >= 0 &&
                (fstat(above, &st) != 0 || IdentityOf(st) != m_steps.back().Identity)) {
                close(above);
                above = -1;
            }
        }
        close(left.Handle);
        --m_open;
    }
    m_firstOpen = std::min(m_firstOpen, m_steps.size());
    if (above >= 0) {
        m_firstOpen = std::min(m_firstOpen, m_steps.size() - 1);
        Hold(m_steps.back(), above);
    }
}

void FolderTrail::Hold(Step& step, int handle) {
    if (handle < 0) {
        return;  // no handle left: the subfolders are reached by path
    }
    step.Handle = handle;
    ++m_open;
    // Let go of the folders nearest the top: the walk needs them again only on its way back.
    while (m_open > m_maxOpen && m_firstOpen < m_steps.size()) {
        Step& far = m_steps[m_firstOpen++];
        if (far.Handle >= 0) {
            close(far.Handle);
            far.Handle = -1;
            --m_open;
        }
    }
}

}  // namespace platform
