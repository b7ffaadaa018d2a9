/*
 * Answers where things lie for the running process: its program file, the user's home and XDG
 * folders, the current folder, and whether a path lies under a system install prefix. Each XDG
 * folder takes its variable only when that holds an absolute path; otherwise it appends a fixed
 * subfolder to $HOME. With HOME unset, that gives a path such as "/.config". ProgramFilePath and
 * CurrentFolder double their buffer until the answer fits.
 */
#include "platform/system_paths.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// An environment variable that holds an absolute path; empty otherwise.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A relative value such as "cfg" counts as unset, so the caller falls back to the home folder.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string ProgramFilePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink does not report a cut-short result, so a length equal to the buffer size is
        // taken as possibly truncated: 256 bytes from a 256-byte buffer doubles it to 512 and
        // reads again.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) : std::string();
}

std::string UserConfigFolder() {
    const std::string configHome = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return configHome.empty() ? HomeFolder() + "/.config" : configHome;
}

std::string UserDataFolder() {
    const std::string dataHome = AbsoluteFromEnvironment("XDG_DATA_HOME");
    return dataHome.empty() ? HomeFolder() + "/.local/share" : dataHome;
}

std::string UserCacheFolder() {
    const std::string cacheHome = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    return cacheHome.empty() ? HomeFolder() + "/.cache" : cacheHome;
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE while the buffer is too small; any other error gives an empty
    // string.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool IsUnderSystemPrefix(const std::string& path) {
    // The trailing slash keeps "/usrlocal" and "/usr" itself from matching, while
    // "/usr/local/bin/x" matches "/usr/".
    static constexpr std::array<std::string_view, 4> kPrefixes{"/usr/", "/opt/", "/bin/", "/sbin/"};
    for (const std::string_view prefix : kPrefixes) {
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
