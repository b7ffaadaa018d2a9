#pragma once

#include "search/search_context.h"

namespace search {

// How the content pass decides that files are equal: by splitting each run of equal size into
// classes of identical contents (the default), or by comparing every pair in turn (the slow
// reference that the classes are checked against).
enum class ContentComparison { Classes, Pairwise };

// Sorts the file table by size and turns every file whose size no other file has into a
// sentinel (the largest file excepted), so that the content pass never opens it.
void PreFilter(SearchContext& search);

// The pass of the content mode: groups the files of equal size that hold the same bytes and
// posts each group.
void ContentPass(SearchContext& search, ContentComparison comparison);

}  // namespace search
