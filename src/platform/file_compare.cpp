#include "platform/file_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_reader.h"

namespace platform {

bool HaveSameBytes(const std::string& a, const std::string& b) {
    const FileReader first(a);
    const FileReader second(b);
    if (!first.IsOpen() || !second.IsOpen() || first.Size() != second.Size()) {
        return false;
    }
    // A small file fits whole with a byte to spare, so that the next read finds the end: the
    // buffers are only as large as that, and never cleared (a bulk delete compares many small
    // files, each with buffers of its own).
    constexpr std::int64_t kChunk = 256 * 1024;
    const auto chunk = static_cast<std::size_t>(std::min(kChunk, first.Size() + 1));
    const auto buffers = std::make_unique_for_overwrite<unsigned char[]>(2 * chunk);
    unsigned char* const left = buffers.get();
    unsigned char* const right = left + chunk;
    for (std::int64_t offset = 0;;) {
        const std::int64_t got = first.ReadAt(offset, left, chunk);
        if (got < 0 || second.ReadAt(offset, right, chunk) != got) {
            return false;
        }
        if (got == 0) {
            // Both ended together; a file that ended before its size as opened was cut short.
            return offset == first.Size();
        }
        if (std::memcmp(left, right, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        offset += got;
    }
}

}  // namespace platform
