/*
 * Cuts paths for the name compare modes: NameKeyOf drops an extension, and NamePartOf keeps the
 * last component with its separator. Both search with the code page's FindLast.
 */
#include "search/name_keys.h"

namespace search {

using platform::kSeparator;

std::string_view NameKeyOf(std::string_view path, const platform::CodePage& codePage) {
    const std::size_t dot = codePage.FindLast(path, '.');
    if (dot == std::string_view::npos) {
        return path;
    }
    const std::size_t separator = codePage.FindLast(path, kSeparator);
    // For "d.x/name", the dot lies before the last separator, so nothing is cut.
    if (separator != std::string_view::npos && separator > dot) {
        return path;  // The dot belongs to a folder name.
    }
    return path.substr(0, dot);
}

std::string_view NamePartOf(std::string_view key, const platform::CodePage& codePage) {
    const std::size_t separator = codePage.FindLast(key, kSeparator);
    return separator == std::string_view::npos ? std::string_view() : key.substr(separator);
}

}  // namespace search
