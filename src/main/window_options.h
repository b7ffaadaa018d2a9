#pragma once

#include <cstdint>

#include "func/keep_rule.h"
#include "func/settings.h"
#include "platform/file_link.h"
#include "search/compare_mode.h"

// What the options dialog chooses and the settings file keeps: how the next search runs and
// compares, which files it leaves out, and which copy the bulk delete keeps.
struct WindowOptions {
    std::int32_t PriorityClass = 32;
    // The settings file's number as it is, also one that the program does not know.
    search::CompareMode CompareMode = search::kCompareContent;
    func::SearchFilterSettings Filter;
    // Where the must-not-delete list protects no copy.
    func::KeepRule Keep = func::KeepRule::FirstFound;
    // What replaces a surplus copy.
    platform::LinkKind Link = platform::LinkKind::Hard;
    // Whether the content search uses the digest cache (検索 → キャッシュを使う).
    bool UseCache = true;
};
