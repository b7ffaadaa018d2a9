#include "platform/file_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/file_operations.h"
#include "platform/path.h"
#include "platform/posix/file_link_posix.h"
#include "platform/posix/file_operations_posix.h"
#include "platform/posix/file_stamp_posix.h"
#include "platform/posix/trash_info.h"

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// Every extended attribute of an open file (ACLs included) with its value.
std::error_code ReadAttributes(int fd, std::map<std::string, std::string>& attributes) {
    attributes.clear();
    std::vector<std::string> names;
    if (const std::error_code error = ExtendedAttributeNames(fd, names)) {
        return error;
    }
    for (const std::string& name : names) {
        std::string value;
        ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = fgetxattr(fd, name.c_str(), value.data(), value.size());
        }
        if (size < 0) {
            return LastError();
        }
        value.resize(static_cast<std::size_t>(size));
        attributes[name] = std::move(value);
    }
    return {};
}

std::error_code LinkError(int error) {
    if (error == EXDEV) {
        return LinkErrc::OtherFileSystem;
    }
    // FICLONE on a file system without shared extents, or on files it cannot share.
    if (error == EOPNOTSUPP || error == ENOTTY || error == EINVAL || error == ENOSYS) {
        return LinkErrc::NoClones;
    }
    return {error, std::generic_category()};
}

// Gives the clone open as `out` what the member (`in`, `st`) shows besides its bytes. The owner
// comes before the mode, because a change of owner clears set-user-ID bits; the ACLs after the
// mode, because an access ACL carries the group bits in its mask.
std::error_code GiveMemberMetadata(int in, int out, const struct stat& st,
                                   const SystemCalls& calls) {
    struct stat made {};
    if (fchown(out, st.st_uid, st.st_gid) != 0 &&
        (fstat(out, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid)) {
        return LinkErrc::OwnerNotKept;
    }
    if (fchmod(out, st.st_mode & 07777) != 0) {
        return LastError();
    }
    if (const std::error_code error = CopyExtendedAttributes(in, out, calls)) {
        return error;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return futimens(out, times) == 0 ? std::error_code() : LastError();
}

// Prepares the clone of `kept` at `temp` with the member's metadata; removes it on failure.
std::error_code MakeClone(const std::string& kept, const std::string& member,
                          const struct stat& memberStat, const std::string& temp,
                          const SystemCalls& calls) {
    const Descriptor in(open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const Descriptor memberFd(open(member.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.Get() < 0 || memberFd.Get() < 0) {
        return LastError();
    }
    const Descriptor out(
        calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        return LastError();
    }
    std::error_code error;
    if (calls.Clone(out.Get(), in.Get()) != 0) {
        error = LinkError(errno);
    }
    if (!error) {
        error = GiveMemberMetadata(memberFd.Get(), out.Get(), memberStat, calls);
    }
    if (error) {
        unlink(temp.c_str());
    }
    return error;
}

// Prepares the link or clone under a free temporary name in the member's folder.
std::error_code Prepare(const std::string& kept, const std::string& member,
                        const struct stat& memberStat, LinkKind kind, const SystemCalls& calls,
                        std::string& temp) {
    const std::string folder = SplitPath(member).Folder;
    for (int attempt = 0; attempt < kMaxTrashNameAttempts; ++attempt) {
        temp = JoinPath(folder, NewLinkTempName());
        std::error_code error;
        if (kind == LinkKind::Hard) {
            if (calls.Link(kept.c_str(), temp.c_str()) != 0) {
                error = LinkError(errno);
            }
        } else {
            error = MakeClone(kept, member, memberStat, temp, calls);
        }
        if (error != std::errc::file_exists) {
            return error;
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::error_code CheckLinkable(const std::string& kept, const std::string& member, LinkKind kind) {
    struct stat keptStat {};
    struct stat memberStat {};
    if (lstat(kept.c_str(), &keptStat) != 0 || lstat(member.c_str(), &memberStat) != 0) {
        return LastError();
    }
    if (!S_ISREG(keptStat.st_mode) || !S_ISREG(memberStat.st_mode)) {
        return LinkErrc::NotRegularFile;
    }
    if (keptStat.st_dev != memberStat.st_dev) {
        return LinkErrc::OtherFileSystem;
    }
    if (kind == LinkKind::Clone) {
        return {};
    }
    if (keptStat.st_uid != memberStat.st_uid || keptStat.st_gid != memberStat.st_gid ||
        keptStat.st_mode != memberStat.st_mode) {
        return LinkErrc::OwnerModeDiffer;
    }
    const Descriptor keptFd(open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const Descriptor memberFd(open(member.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (keptFd.Get() < 0 || memberFd.Get() < 0) {
        return LastError();
    }
    std::map<std::string, std::string> keptAttributes;
    std::map<std::string, std::string> memberAttributes;
    if (std::error_code error = ReadAttributes(keptFd.Get(), keptAttributes);
        error || (error = ReadAttributes(memberFd.Get(), memberAttributes))) {
        return error;
    }
    return keptAttributes == memberAttributes ? std::error_code()
                                              : make_error_code(LinkErrc::AttributesDiffer);
}

LinkReplacement ReplaceWithLink(const std::string& kept, const std::string& member, LinkKind kind,
                                const TrashContext& trash) {
    LinkReplacement result;
    // Held open until the end, so that the member's inode cannot be freed and given to another
    // file that takes its name meanwhile: the identity check below then cannot be fooled.
    const Descriptor held(open(member.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat memberStat {};
    if (held.Get() < 0 || fstat(held.Get(), &memberStat) != 0) {
        result.Error = LastError();
        return result;
    }
    if (!S_ISREG(memberStat.st_mode)) {
        result.Error = LinkErrc::NotRegularFile;
        return result;
    }
    std::string temp;
    if ((result.Error = Prepare(kept, member, memberStat, kind, trash.Calls, temp))) {
        return result;
    }
    // The member gets a second name in the trash before its own name goes to the link: at every
    // moment its bytes are at its path, in the trash, or both.
    TrashResult trashed = LinkToTrash(member, trash);
    struct stat trashedStat {};
    if (!trashed.Error && (lstat(trashed.Trashed.TrashedPath.c_str(), &trashedStat) != 0 ||
                           !IsSameFile(trashedStat, memberStat))) {
        // The path took another file in between: that one is not what the caller checked.
        unlink(trashed.Trashed.TrashedPath.c_str());
        unlink(trashed.Trashed.InfoPath.c_str());
        trashed.Error = LinkErrc::NotAsMade;
    }
    if (trashed.Error) {
        unlink(temp.c_str());
        result.Error = trashed.Error;
        return result;
    }
    if (trash.Calls.Rename(temp.c_str(), member.c_str()) != 0) {
        result.Error = LastError();
        unlink(temp.c_str());
        unlink(trashed.Trashed.TrashedPath.c_str());
        unlink(trashed.Trashed.InfoPath.c_str());
        return result;
    }
    // The trashed file lost a name, which sets its change time: the restore compares the entry as
    // it is from now on.
    if (trashed.Trashed.Stamp) {
        trashed.Trashed.Stamp =
            ReadTrashStamp(trashed.Trashed.TrashedPath, trashed.Trashed.Stamp->InfoText);
    }
    struct stat linkStat {};
    if (lstat(member.c_str(), &linkStat) == 0) {
        result.Link = StampOf(linkStat);
    }
    result.Trashed = std::move(trashed.Trashed);
    return result;
}

LinkReplacement ReplaceWithLink(const std::string& kept, const std::string& member, LinkKind kind) {
    return ReplaceWithLink(kept, member, kind, TrashContextFromEnvironment());
}

std::error_code UndoReplaceWithLink(const std::string& member, const FileStamp& link,
                                    const TrashedFile& trashed) {
    // A hard link's change time moves whenever the kept file gets or loses another name; the
    // file, its size and its last write still tell it.
    struct stat st {};
    if (lstat(member.c_str(), &st) != 0) {
        return LastError();
    }
    const FileStamp now = StampOf(st);
    if (now.Identity != link.Identity || now.Size != link.Size || now.Modified != link.Modified) {
        return LinkErrc::NotAsMade;
    }
    if (!IsStillInTrash(trashed)) {
        return TrashErrc::NotInTrash;
    }
    // One rename puts the original over the link: the path never goes missing.
    if (rename(trashed.TrashedPath.c_str(), member.c_str()) != 0) {
        return LastError();
    }
    unlink(trashed.InfoPath.c_str());
    return {};
}

int RemoveLeftoverLinks(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (IsLinkTempName(entry->d_name) &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && unlinkat(dirfd(dir), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    closedir(dir);
    return removed;
}

}  // namespace platform
