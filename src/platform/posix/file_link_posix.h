#pragma once

#include <string>
#include <system_error>

#include "platform/file_link.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/trash_posix.h"

namespace platform {

// ReplaceWithLink through the given trash and system calls, so that tests can stop it between
// two calls or make one fail as a full disk or a read-only folder would.
LinkReplacement ReplaceWithLink(const std::string& kept, const std::string& member, LinkKind kind,
                                const TrashContext& trash);

}  // namespace platform
