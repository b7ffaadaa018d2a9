#pragma once

#include <vector>

#include "search/search_context.h"

namespace search {

// Writes the groups among the slots `first` to `last` that are not posted yet into the result
// table and hands each over to the host.
void PostGroups(SearchContext& search, int first, int last);

// The same for the given slots (in table order), when the caller knows them.
void PostSlots(SearchContext& search, const std::vector<int>& slots);

}  // namespace search
