#pragma once

#include <string_view>

#include "platform/codepage.h"

namespace search {

// `path` without its extension: cut at the last "." that no separator follows.
std::string_view NameKeyOf(std::string_view path, const platform::CodePage& codePage);

// The part of `key` from its last separator on, the separator included; empty when there is none.
std::string_view NamePartOf(std::string_view key, const platform::CodePage& codePage);

}  // namespace search
