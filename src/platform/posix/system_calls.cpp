/*
 * Provides the process-wide table of real system calls behind SystemCalls, plus two helpers built
 * on it. LastError turns errno into a std::error_code, and WriteAll writes a buffer through the
 * table's Write member until every byte is out. Because WriteAll calls only through the table, a
 * test that swaps Write sees its failures reach the caller.
 */
#include "platform/posix/system_calls.h"

#include <sys/xattr.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

const SystemCalls& RealSystemCalls() {
    // A function-local static, built once on the first call; every caller gets a reference to the
    // same table.
    static const SystemCalls calls{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        // Through syscall() so that a C library without the renameat2 wrapper serves as well.
        [](const char* from, const char* to, unsigned flags) {
            return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
        },
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd, const char* name, const void* value, std::size_t size, int flags) {
            return ::fsetxattr(fd, name, value, size, flags);
        },
        [](const char* from, const char* to) { return ::link(from, to); },
        [](int out, int in) { return ::ioctl(out, FICLONE, in); },
    };
    return calls;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view data, const SystemCalls& calls) {
    while (!data.empty()) {
        const ssize_t written = calls.Write(fd, data.data(), data.size());
        if (written < 0) {
            // EINTR means the call was interrupted before writing anything, so the same remaining
            // bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        // A zero-byte write with data still left would loop forever, so it ends as an I/O error.
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        // Drops what went out: 10 bytes with 4 written leaves 6 for the next call.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace platform
