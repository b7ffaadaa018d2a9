#pragma once

#include <cstdint>

#include "platform/codepage.h"
#include "search/file_table.h"

namespace search {

// A 16-bit weighted sum of the first 256 bytes of a block, widened; 0 stands for "not computed".
std::int32_t BlockSignature(const unsigned char* block);

// Orders files by descending size, then by descending group; sentinels last.
int SizeOrder(const FileEntry& a, const FileEntry& b);

// Orders files by their name (without its extension in compare mode 1); sentinels and unnamed
// slots last.
int NameOrder(const FileEntry& a, const FileEntry& b, int mode, const platform::CodePage& codePage);

}  // namespace search
