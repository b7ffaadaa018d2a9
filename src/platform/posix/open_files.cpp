#include "platform/open_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// What the process may open when the hard limit says "no limit": setting the soft limit to that
// fails on Linux (it stops at fs.nr_open, one million by default).
constexpr rlim_t kUnlimitedStandIn = 1 << 20;

// Room made at the start for this many open files: what a search keeps open (4 threads of 4096).
// Linux grows the table of a process's open files by doubling it; with several threads running,
// each growth waits for the other processors to pass a quiescent state, milliseconds at a time.
constexpr std::size_t kRoomForFiles = 4 * 4096 + 64;

// Grows the table to `count` files by taking the handle count - 1 for a moment.
void MakeRoomForFiles(std::size_t count) {
    const int any = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any < 0) {
        return;
    }
    const int last = fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(count) - 1);
    if (last >= 0) {
        close(last);
    }
    close(any);
}

std::size_t AsCount(rlim_t limit) {
    if (limit == RLIM_INFINITY || limit > std::numeric_limits<std::size_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(limit);
}

}  // namespace

std::size_t RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return OpenFileLimit();
    }
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0 && limit.rlim_max == RLIM_INFINITY &&
            limit.rlim_cur < kUnlimitedStandIn) {
            raised.rlim_cur = kUnlimitedStandIn;
            setrlimit(RLIMIT_NOFILE, &raised);
        }
    }
    const std::size_t now = OpenFileLimit();
    MakeRoomForFiles(std::min(now, kRoomForFiles));
    return now;
}

std::size_t OpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;  // what systems start programs with
    }
    return AsCount(limit.rlim_cur);
}

bool IsOutOfFileHandles(const std::error_code& error) {
    return error == std::errc::too_many_files_open ||
           error == std::errc::too_many_files_open_in_system;
}

}  // namespace platform
