#include "platform/file_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

bool HaveSameBytes(const std::string& a, const std::string& b) {
    return HaveSameBytes(FileReader(a), b);
}

bool HaveSameBytes(const FileReader& a, const std::string& b) {
    return HaveSameBytes(a, FileReader(b));
}

bool HaveSameBytes(const FileReader& first, const FileReader& second) {
    if (!first.IsOpen() || !second.IsOpen() || first.Size() != second.Size()) {
        return false;
    }
    // A small file fits whole with a byte to spare, so that one read finds its end too: the
    // buffers are only as large as that, and never cleared (a bulk delete compares many small
    // files, each with buffers of its own).
    constexpr std::int64_t kChunk = 256 * 1024;
    const auto chunk = static_cast<std::size_t>(std::min(kChunk, first.Size() + 1));
    const auto buffers = std::make_unique_for_overwrite<unsigned char[]>(2 * chunk);
    unsigned char* const left = buffers.get();
    unsigned char* const right = left + chunk;
    for (std::int64_t offset = 0;;) {
        const std::int64_t got = first.ReadAt(offset, left, chunk);
        if (got < 0 || second.ReadAt(offset, right, chunk) != got ||
            std::memcmp(left, right, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        offset += got;
        if (got < static_cast<std::int64_t>(chunk)) {
            // A short read is the end of both; a file that ended before its size as opened was
            // cut short.
            return offset == first.Size();
        }
    }
}

}  // namespace platform
