#pragma once

#include <string>

#include "platform/file_reader.h"

namespace platform {

// True when both regular files can be read to their end and hold the same bytes. A file that
// cannot be opened or read, or that ends early, makes the answer false.
bool HaveSameBytes(const std::string& a, const std::string& b);

// The same for files that are open already, so that what their handles say of them (their
// stamps) and the bytes compared are of the same files.
bool HaveSameBytes(const FileReader& a, const FileReader& b);

}  // namespace platform
