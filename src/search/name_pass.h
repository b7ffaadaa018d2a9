#pragma once

#include "search/search_context.h"

namespace search {

// The pass of the name modes: sorts the file table by name, groups each run of equal names that
// holds two files or more, and posts each group.
void NamePass(SearchContext& search);

// Compares the contents of the posted name groups' members with their first members' and hands
// the findings over to the host.
void NameGroupContentPass(SearchContext& search);

}  // namespace search
