/*
 * Decides whether the walk leaves out a file or folder for its name or its size. LeavesOutName
 * drops dot names when HiddenFiles is off, then tries each exclusion pattern in turn through
 * Matches.
 */
#include "search/search_filter.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/name_pattern.h"

namespace search {

namespace {

bool IsSeparator(char c) {
    return c == platform::kSeparator || c == '/';
}

// Whether `pattern` leaves out the file or folder `name` at `path`.
bool Matches(const std::string& pattern, const std::string& name, const std::string& path,
             bool isFolder) {
    const bool foldersOnly = !pattern.empty() && IsSeparator(pattern.back());
    if (foldersOnly && !isFolder) {
        return false;
    }
    // A trailing separator makes the pattern folders-only and is cut off before matching, so a
    // lone separator matches nothing.
    std::string own = foldersOnly ? pattern.substr(0, pattern.size() - 1) : pattern;
    if (own.empty()) {
        return false;
    }
    if constexpr (platform::kSeparator != '/') {
        std::replace(own.begin(), own.end(), '/', platform::kSeparator);
    }
    // Any separator left after unifying them means the pattern is matched against the whole path,
    // not the name.
    const bool wholePath = own.find(platform::kSeparator) != std::string::npos;
    return platform::MatchesNamePattern(own, wholePath ? path : name);
}

}  // namespace

bool SearchFilter::LeavesOutName(const std::string& name, const std::string& path,
                                 bool isFolder) const {
    if (!HiddenFiles && name.starts_with('.')) {
        return true;
    }
    return std::any_of(Excluded.begin(), Excluded.end(), [&](const std::string& pattern) {
        return Matches(pattern, name, path, isFolder);
    });
}

bool SearchFilter::LeavesOutSize(std::int64_t size) const {
    return size < MinSize || (MaxSize != kNoLimit && size > MaxSize) || (!EmptyFiles && size == 0);
}

}  // namespace search
