/*
 * Runs test code in a forked child so that its exit status, crash or lowered file limit stays out
 * of the test process. It also caps the open file handles relative to the number open now.
 */
#include "support/child_process.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // The status is 100 when the body throws.
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    // Returns -1 if fork or waitpid fails, or if the child ended by a signal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool AllowMoreOpenFiles(rlim_t more) {
    rlim_t open = 0;
    // Every entry is counted, including "." and ".." and the listing's own handle, so the cap
    // leaves a few extra.
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder) != nullptr) {
            ++open;
        }
        closedir(folder);
    }
    const struct rlimit limit = {open + more, open + more};
    return open > 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace testing_support
