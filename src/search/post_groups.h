#pragma once

#include <vector>

#include "platform/file_stamp.h"

#include "search/search_context.h"

namespace search {

// Writes the groups among the slots `first` to `last` that are not posted yet into the result
// table and hands each over to the host.
void PostGroups(SearchContext& search, int first, int last);

// The same for the given slots (in table order), when the caller knows them. `compared`, when
// given, holds each slot's file as the comparison of its contents found it: a file that is no
// longer so is left out and named.
void PostSlots(SearchContext& search, const std::vector<int>& slots,
               const std::vector<platform::FileStamp>& compared = {});

}  // namespace search
