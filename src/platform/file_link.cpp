/*
 * Gives link errors their own error category with readable messages, and makes and recognises the
 * temporary names under which a replacement prepares its link; IsLinkTempName accepts exactly the
 * shape that NewLinkTempName writes.
 */
#include "platform/file_link.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace platform {

namespace {

class LinkCategoryImpl : public std::error_category {
  public:
    const char* name() const noexcept override { return "link"; }
    std::string message(int condition) const override {
        switch (static_cast<LinkErrc>(condition)) {
            case LinkErrc::OtherFileSystem:
                return "the files lie on different file systems";
            case LinkErrc::NoClones:
                return "the file system cannot clone files";
            case LinkErrc::OwnerModeDiffer:
                return "the files differ in owner, group or permissions, which a hard link would "
                       "change";
            case LinkErrc::AttributesDiffer:
                return "the files differ in extended attributes or ACLs, which a hard link would "
                       "change";
            case LinkErrc::OwnerNotKept:
                return "the clone cannot be given the file's owner";
            case LinkErrc::NotRegularFile:
                return "not a regular file";
            case LinkErrc::NotAsMade:
                return "the file is no longer the link that was made";
        }
        // Reached for a number that names no LinkErrc value.
        return "unknown link error";
    }
};

}  // namespace

const std::error_category& LinkCategory() {
    // One instance for the whole program, so that codes of this category compare equal by the
    // category's address.
    static const LinkCategoryImpl category;
    return category;
}

std::error_code make_error_code(LinkErrc errc) {
    return {static_cast<int>(errc), LinkCategory()};
}

std::string NewLinkTempName() {
    // Each thread seeds its own generator once, so no lock is needed between threads.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char hex[17];
    // Zero-padded to 16 lowercase digits: 0x2a gives "000000000000002a", 17 bytes with the
    // terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kLinkTempPrefix) + hex;
}

bool IsLinkTempName(std::string_view name) {
    // Lowercase digits only, as %x writes them; a name with uppercase or fewer digits is left
    // alone.
    return name.size() == kLinkTempPrefix.size() + 16 && name.starts_with(kLinkTempPrefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kLinkTempPrefix.size()),
                       name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace platform
