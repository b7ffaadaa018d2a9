#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "platform/file_operations.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/trash_posix.h"

namespace platform {

// MoveToFolder through the given system calls and trash, so that tests can make a rename report
// EXDEV (another file system) or a write fail.
MoveResult MoveToFolder(const std::string& source, const std::string& folder,
                        const SystemCalls& calls, const TrashContext& trash);

// The names of the extended attributes of an open file, ACLs included; empty where the file
// system keeps none.
std::error_code ExtendedAttributeNames(int fd, std::vector<std::string>& names);

// Gives the file open as `out` every extended attribute of the one open as `in`: user
// attributes, ACLs (the attributes "system.posix_acl_*") and the rest. One that `out` refuses
// fails, under AttributeCategory(). Without an access ACL on `in`, `out` loses its own.
std::error_code CopyExtendedAttributes(int in, int out, const SystemCalls& calls);

}  // namespace platform
