#include "platform/file_compare.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

bool HaveSameBytes(const std::string& a, const std::string& b) {
    return HaveSameBytes(FileReader(a), FileReader(b));
}

bool HaveSameBytes(const FileReader& first, const FileReader& second) {
    if (!first.IsOpen() || !second.IsOpen() || first.Size() != second.Size()) {
        return false;
    }
    // Both are read as far as their size when they were opened, and each read must give all the
    // bytes asked for: a file cut short since fails the compare. The buffers are only as large as
    // a small file, and never cleared (a bulk delete compares many small files, each with buffers
    // of its own).
    constexpr std::int64_t kChunk = 256 * 1024;
    const std::int64_t size = first.Size();
    const auto chunk = static_cast<std::size_t>(std::min(kChunk, size));
    const auto buffers = std::make_unique_for_overwrite<unsigned char[]>(2 * chunk);
    unsigned char* const left = buffers.get();
    unsigned char* const right = left + chunk;
    for (std::int64_t offset = 0; offset < size;) {
        const std::int64_t want = std::min(kChunk, size - offset);
        const auto bytes = static_cast<std::size_t>(want);
        if (first.ReadAt(offset, left, bytes) != want ||
            second.ReadAt(offset, right, bytes) != want || std::memcmp(left, right, bytes) != 0) {
            return false;
        }
        offset += want;
    }
    return true;
}

}  // namespace platform
