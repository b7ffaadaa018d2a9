/*
 * Maps a phase code to its status text. Ended, pre-filter and unknown codes get empty text.
 */
#include "search/phase.h"

namespace search {

std::string_view PhaseText(std::int32_t phase) {
    switch (phase) {
        case kPhaseWalk:
            return "名前確認中";
        case kPhaseContent:
            return "内容確認中";
        case kPhaseName:
            return "名前比較中";
        default:
            return "";
    }
}

}  // namespace search
