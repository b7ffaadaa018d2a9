#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_stamp.h"
#include "search/content_classes.h"
#include "search/file_table.h"
#include "search/size_run.h"
#include "search/skipped_path.h"

namespace search {

// What the content pass may remember of files from earlier searches and learn for later ones (a
// digest cache). The pass asks it which files of the size runs must be read, shows it every
// range that it reads, and hands it each run's groups of read files to complete with the files
// that it knows; it never needs it to be right about a file that it reads.
//
// Legal order, all on the search's thread unless said: Prepare once, then the scheduler calls
// MustRead and Observe from its threads (Observe for one run on one thread at a time), then
// Complete for each run in order, then Finish.
class ContentMemory {
  public:
    virtual ~ContentMemory() = default;

    // The table is sorted by size and its runs are found; the table's Times hold the files'
    // times by walk order. Complete's `index` counts in `runs`.
    virtual void Prepare(const FileTable& table, const std::vector<SizeRun>& runs) = 0;
    // Whether the file of `slot` must be read, as it would be without a memory.
    virtual bool MustRead(int slot) const = 0;
    // The bytes [offset, offset + length) of the file of `slot`, read from the file as `version`
    // was when it was opened. A range may come again.
    virtual void Observe(int slot, std::int64_t offset, const unsigned char* bytes,
                         std::size_t length, const platform::FileStamp& version) = 0;
    // The groups of run `index`: `read` holds the groups that the bytes of the files read showed;
    // returns every group of the run, with the files known from before among them. `byDigest`
    // gets, per returned group, whether it rests on recorded digests rather than on bytes
    // compared in this search. `bytesRead` counts any further bytes it reads; a known file that it
    // reads again and finds unreadable or changed goes into `skipped`.
    virtual RunGroups Complete(std::size_t index, RunGroups read, std::vector<bool>& byDigest,
                               std::atomic<std::int64_t>& bytesRead,
                               std::vector<SkippedPath>& skipped) = 0;
    // The pass is over (or stopped): keep what was learned.
    virtual void Finish() = 0;
};

}  // namespace search
