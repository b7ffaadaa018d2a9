/*
 * Decides whether a surplus copy may be replaced by a link to the copy that stays, carries out
 * that replacement and its undo, and names the reasons a member is refused. Every look at or
 * change to a file goes through LinkCalls. LinkMember replaces only when CheckLinkMember finds no
 * error, then updates both stamps so that a later check against the same kept copy still matches.
 * The category here turns LinkRefusal values into std::error_code, so they travel beside platform
 * and system errors.
 */
#include "func/link_replace.h"

#include "func/member_stamp.h"
#include "platform/trash.h"

namespace func {

namespace {

class LinkRefusalCategoryImpl : public std::error_category {
  public:
    const char* name() const noexcept override { return "link refusal"; }
    // The text that error_code::message gives for these codes; LinkRefusalText has its own words
    // for each known value.
    std::string message(int condition) const override {
        switch (static_cast<LinkRefusal>(condition)) {
            case LinkRefusal::AlreadyLinked:
                return "already a hard link to the kept copy";
            case LinkRefusal::MemberChanged:
                return "changed since the search";
            case LinkRefusal::KeptChanged:
                return "the kept copy changed since the search";
            case LinkRefusal::BytesDiffer:
                return "no longer holds the kept copy's bytes";
            case LinkRefusal::NoKeptCopy:
                return "the group keeps no copy to link to";
        }
        return "unknown refusal";
    }
};

}  // namespace

const std::error_category& LinkRefusalCategory() {
    // One object for the program's lifetime: error codes compare categories by identity, so every
    // code must point at this same instance.
    static const LinkRefusalCategoryImpl category;
    return category;
}

std::error_code make_error_code(LinkRefusal refusal) {
    return {static_cast<int>(refusal), LinkRefusalCategory()};
}

std::string LinkRefusalText(const std::error_code& error) {
    if (!error) {
        return {};
    }
    if (error == LinkRefusal::AlreadyLinked) {
        return "リンク済み";
    }
    if (error == LinkRefusal::MemberChanged) {
        return "検索後に変更されました";
    }
    if (error == LinkRefusal::KeptChanged) {
        return "残すファイルが検索後に変更されました";
    }
    if (error == LinkRefusal::BytesDiffer) {
        return "内容が残すファイルと違います";
    }
    if (error == LinkRefusal::NoKeptCopy) {
        return "残すファイルがありません";
    }
    if (error == platform::LinkErrc::OtherFileSystem) {
        return "別のファイルシステムです";
    }
    if (error == platform::LinkErrc::NoClones) {
        return "ファイルシステムがクローンに対応していません";
    }
    if (error == platform::LinkErrc::OwnerModeDiffer) {
        return "所有者か許可が違います";
    }
    if (error == platform::LinkErrc::AttributesDiffer) {
        return "拡張属性かACLが違います";
    }
    if (error == platform::LinkErrc::OwnerNotKept) {
        return "所有者を保てません";
    }
    if (error == platform::LinkErrc::NotRegularFile) {
        return "通常のファイルではありません";
    }
    if (error == platform::LinkErrc::NotAsMade) {
        return "リンクが置換後に変わりました";
    }
    // NotInTrash is tested before the general trash-category test below, which would otherwise
    // give it the broader text.
    if (error == platform::TrashErrc::NotInTrash) {
        return "ごみ箱にありません";
    }
    if (error.category() == platform::TrashCategory()) {
        return "ごみ箱に移せません";
    }
    // These three ways of refusing a write share one text; anything unmatched falls back to the
    // error's own message.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return "フォルダに書き込めません";
    }
    return error.message();
}

std::error_code CheckLinkMember(const search::ResultMember& kept,
                                const search::ResultMember& member, platform::LinkKind kind,
                                const LinkCalls& calls) {
    const std::string keptPath = kept.FullPath();
    const std::string memberPath = member.FullPath();
    // Each stamp is read once and serves both the identity test and the as-found tests, so all of
    // them judge the same moment.
    const std::optional<platform::FileStamp> keptNow = calls.ReadFileStamp(keptPath);
    const std::optional<platform::FileStamp> memberNow = calls.ReadFileStamp(memberPath);
    // Looked at first: a member linked since the search (by this program or another) is
    // changed, yet there is nothing left to free.
    if (keptNow && memberNow && keptNow->Identity == memberNow->Identity) {
        return LinkRefusal::AlreadyLinked;
    }
    // A changed kept copy is reported before a changed member, so when both changed, the refusal
    // names the kept one.
    if (!IsFileAsFound(kept, keptNow)) {
        return LinkRefusal::KeptChanged;
    }
    if (!IsFileAsFound(member, memberNow)) {
        return LinkRefusal::MemberChanged;
    }
    if (const std::error_code error = calls.CheckLinkable(keptPath, memberPath, kind)) {
        return error;
    }
    // A name match says nothing of the contents, and a file may have been rewritten without a
    // trace in its stamp.
    if (!calls.HaveSameBytes(memberPath, keptPath)) {
        return LinkRefusal::BytesDiffer;
    }
    return {};
}

std::error_code LinkMember(search::ResultMember& kept, search::ResultMember& member,
                           platform::LinkKind kind, const LinkCalls& calls, LinkedMember* done) {
    if (const std::error_code error = CheckLinkMember(kept, member, kind, calls)) {
        return error;
    }
    const std::string keptPath = kept.FullPath();
    const std::string memberPath = member.FullPath();
    if (calls.SweepFolder) {
        calls.SweepFolder(member.Folder);
    }
    const platform::LinkReplacement replaced = calls.ReplaceWithLink(keptPath, memberPath, kind);
    // A failed replacement returns its error before either stamp is touched, so the members'
    // stamps stay as they were.
    if (replaced.Error) {
        return replaced.Error;
    }
    // A new name sets the kept file's change time; the next member's check expects it.
    FollowOwnMove(kept, calls.ReadFileStamp(keptPath), true);
    // The member now names the link, so a later check of this member compares against the link's
    // stamp.
    member.Stamp = replaced.Link;
    if (done != nullptr) {
        *done = {memberPath, replaced.Link, replaced.Trashed};
    }
    return {};
}

int LinkTargetSlot(const search::ResultGroup& group, int slot, KeepRule rule,
                   const std::vector<std::string>& noDelList, const platform::CodePage& codePage) {
    // One flag per slot, indexed like Members.
    const std::vector<bool> kept = ChooseKeptMembers(group.Members, rule, noDelList, codePage);
    int other = -1;
    for (int i = 0; i < static_cast<int>(group.Members.size()); ++i) {
        // Example: slots [free, the member at `slot`, B not kept, C kept] give 3; with C not kept
        // either, B at 2 is the fallback.
        if (i == slot || group.Members[static_cast<std::size_t>(i)].IsFree()) {
            continue;
        }
        if (kept[static_cast<std::size_t>(i)]) {
            return i;
        }
        if (other < 0) {
            other = i;
        }
    }
    return other;
}

std::error_code UndoLinkMember(const LinkedMember& done, const LinkCalls& calls) {
    return calls.UndoReplaceWithLink(done.Path, done.Link, done.Trashed);
}

}  // namespace func
