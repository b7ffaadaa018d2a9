#pragma once

#include <cstdint>
#include <string_view>

namespace search {

// Phase codes of a search, each with its status text (PhaseText).
enum Phase : std::int32_t {
    kPhaseEnded = 0,
    kPhaseWalk = 1,
    kPhaseContent = 3,
    kPhaseName = 4,
    kPhasePreFilter = 5,
};

// The status text of a phase: "名前確認中", "内容確認中", "名前比較中", or empty.
std::string_view PhaseText(std::int32_t phase);

}  // namespace search
