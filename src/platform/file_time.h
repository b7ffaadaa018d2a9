#pragma once

#include <cstdint>

namespace platform {

// A point in time as a file system keeps it: seconds since the epoch (UTC) and the
// nanoseconds within that second. Covers every date a file may carry, years past 2262 too.
struct FileTime {
    std::int64_t Seconds = 0;
    std::int32_t Nanoseconds = 0;  // 0 to 999,999,999

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// A file's times as a folder listing gives them.
struct FileTimes {
    FileTime Modified;  // last write of the contents
    FileTime Changed;   // last change of the contents or of the file's metadata (not settable)
    FileTime Born;      // creation; all zero where the file system does not keep it

    friend bool operator==(const FileTimes&, const FileTimes&) = default;
};

}  // namespace platform
