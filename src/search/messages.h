#pragma once

namespace search {

// The messages that a search shows, each in a box titled "Dopplet".
inline constexpr char kMessageFinished[] = "検索終了";
inline constexpr char kMessageStopped[] = "検索を中断しました";
inline constexpr char kMessageError[] = "エラーのため中断しました";
inline constexpr char kMessageOutOfMemory[] = "メモリ不足です";

}  // namespace search
