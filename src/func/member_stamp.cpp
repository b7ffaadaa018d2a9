#include "func/member_stamp.h"

namespace func {

bool IsFileAsFound(const search::ResultMember& member,
                   const std::optional<platform::FileStamp>& stamp) {
    // The change time catches contents rewritten with their old modification time put back.
    return IsSameFileAsFound(member, stamp) && stamp->Size == member.Stamp.Size &&
           stamp->Modified == member.Stamp.Modified && stamp->Changed == member.Stamp.Changed;
}

void FollowOwnMove(search::ResultMember& member, const std::optional<platform::FileStamp>& now,
                   bool asFoundBefore) {
    // A file that had changed before stays changed: only the move's own change is taken.
    if (asFoundBefore && now && now->Identity == member.Stamp.Identity &&
        now->Size == member.Stamp.Size && now->Modified == member.Stamp.Modified) {
        member.Stamp.Changed = now->Changed;
    }
}

bool IsSameFileAsFound(const search::ResultMember& member,
                       const std::optional<platform::FileStamp>& stamp) {
    return stamp && stamp->Identity == member.Stamp.Identity;
}

}  // namespace func
