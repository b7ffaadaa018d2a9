#pragma once

namespace search {

// A run of files of equal size: slots [Begin, End) of the sorted file table.
struct SizeRun {
    int Begin = 0;
    int End = 0;
};

}  // namespace search
