/*
 * Gives the search the helpers it sorts and matches files with: a weighted checksum of a block's
 * first 256 bytes, an order by size and group, and an order by name.
 */
#include "search/Search_func.h"

#include "search/compare_mode.h"
#include "search/name_keys.h"

namespace search {

std::int32_t BlockSignature(const unsigned char* block) {
    static constexpr int kWeights[16] = {7, 13, 16, 1, 4, 11, 12, 6, 3, 10, 2, 14, 15, 5, 9, 8};
    std::uint32_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += static_cast<std::uint32_t>(block[i]) * kWeights[i % 16];
    }
    // Only the low 16 bits are kept, read as signed, so a block of 256 one-bytes gives 16 × 136 =
    // 2176.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFF));
}

int SizeOrder(const FileEntry& a, const FileEntry& b) {
    if (a.Size != b.Size) {
        return b.Size > a.Size ? 1 : -1;
    }
    if (a.Group != b.Group) {
        return b.Group > a.Group ? 1 : -1;
    }
    return 0;
}

int NameOrder(const FileEntry& a, const FileEntry& b, int mode,
              const platform::CodePage& codePage) {
    if (a.IsSentinel() || b.IsSentinel()) {
        return a.IsSentinel() == b.IsSentinel() ? 0 : (a.IsSentinel() ? 1 : -1);
    }
    // Unnamed entries sort after named ones, and two unnamed ones tie.
    if (a.Name.empty() || b.Name.empty()) {
        return a.Name.empty() == b.Name.empty() ? 0 : (a.Name.empty() ? 1 : -1);
    }
    const std::string_view keyA = mode == kCompareStem ? a.NameKey() : a.Name;
    const std::string_view keyB = mode == kCompareStem ? b.NameKey() : b.Name;
    return codePage.CompareNames(NamePartOf(keyA, codePage), NamePartOf(keyB, codePage));
}

}  // namespace search
