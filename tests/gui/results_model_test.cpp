// The group and member list models on their own: the row of a group or a slot stays right when
// rows come, go and are sorted, and the surplus total follows.

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "main/group_list_model.h"
#include "main/member_list_model.h"
#include "search/result_table.h"

namespace {

// A group of `count` copies of a file of `size` bytes named `name`.
void FillGroup(search::ResultTable& table, int group, const std::string& name, int count,
               std::int64_t size) {
    while (group >= table.Capacity()) {
        QVERIFY(table.Grow());
    }
    search::ResultGroup& filled = table.Group(group);
    filled.Members.clear();
    for (int copy = 0; copy < count; ++copy) {
        search::ResultMember member;
        member.Folder = "/d" + std::to_string(copy) + "/";
        member.Name = name;
        member.Stamp.Size = size;
        filled.Members.push_back(member);
    }
    filled.MemberCount = count;
}

// Every listed group's row leads back to it, and the index agrees with the rows.
void CheckIndex(const GroupListModel& model) {
    for (int row = 0; row < model.Count(); ++row) {
        const int group = model.index(row, 0).data(GroupListModel::kGroupRole).toInt();
        QCOMPARE(model.GroupAt(row), group);
        QCOMPARE(model.RowOf(group), row);
    }
}

// Sorts and waits until the rows are in their new order, also when it is made on another thread.
void SortAndWait(GroupListModel& model, int column, Qt::SortOrder order) {
    QSignalSpy sorted(&model, &GroupListModel::Sorted);
    model.sort(column, order);
    QVERIFY(!sorted.isEmpty() || sorted.wait(60000));
}

QStringList Column(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

}  // namespace

class ResultsModelTest : public QObject {
    Q_OBJECT

  private slots:
    // A locale whose collation differs from a comparison of code units ("a" before "B").
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void SortsStablyAndReversesAndTheIndexFollows();
    void RemovedRowsLeaveTheIndexRightAndTheTotalFollows();
    void RemovingManyGroupsAtOnceKeepsTheRestInOrder();
    void RunsOfRowsGoFromEitherSideAndTheIndexFollows();
    void AHundredThousandGroupsAreListedAndSorted();
    void MemberRowsGoByNameThenSlotAndKeepTheirSlots();
    void GroupsByNameGoInTheMemberListsOrder();
    void ASortByNameBesideTheWindowKeepsWhatChangedMeanwhile();
};

void ResultsModelTest::SortsStablyAndReversesAndTheIndexFollows() {
    search::ResultTable table;
    // name, copies, size: surplus 10, 40, 10, 0 (a group of one copy has no surplus)
    FillGroup(table, 0, "b", 2, 10);
    FillGroup(table, 1, "a", 3, 20);
    FillGroup(table, 2, "c", 2, 10);
    FillGroup(table, 3, "a", 1, 5);
    GroupListModel model(table);
    model.Append({0, 1, 2, 3});
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索結果 4件"));
    QCOMPARE(Column(model, GroupListModel::kSurplusColumn), (QStringList{"10", "40", "10", "0"}));

    const struct {
        int Column;
        Qt::SortOrder Order;
        std::vector<int> Groups;
    } cases[] = {
        // Equal keys keep the order they had.
        {GroupListModel::kNameColumn, Qt::AscendingOrder, {1, 3, 0, 2}},
        {GroupListModel::kNameColumn, Qt::DescendingOrder, {2, 0, 1, 3}},
        {GroupListModel::kCountColumn, Qt::AscendingOrder, {3, 2, 0, 1}},
        {GroupListModel::kSurplusColumn, Qt::DescendingOrder, {1, 2, 0, 3}},
        {GroupListModel::kSurplusColumn, Qt::AscendingOrder, {3, 2, 0, 1}},
    };
    for (const auto& test : cases) {
        // A selection held in a persistent index stays on its group.
        const QPersistentModelIndex held = model.index(model.RowOf(0), 0);
        model.sort(test.Column, test.Order);
        std::vector<int> groups;
        for (int row = 0; row < model.Count(); ++row) {
            groups.push_back(model.GroupAt(row));
        }
        QCOMPARE(groups, test.Groups);
        CheckIndex(model);
        QCOMPARE(held.row(), model.RowOf(0));
    }
}

void ResultsModelTest::RemovingManyGroupsAtOnceKeepsTheRestInOrder() {
    search::ResultTable table;
    constexpr int kGroups = 2000;
    std::vector<int> groups;
    for (int group = 0; group < kGroups; ++group) {
        FillGroup(table, group, "f" + std::to_string(group), 2 + group % 3, 1 + group);
        groups.push_back(group);
    }
    GroupListModel model(table);
    model.Append(groups);
    model.sort(GroupListModel::kSurplusColumn, Qt::DescendingOrder);
    std::vector<int> before;
    for (int row = 0; row < model.Count(); ++row) {
        before.push_back(model.GroupAt(row));
    }
    // A view's selection and current row: one on a group that goes, one on a group that stays.
    const QPersistentModelIndex gone = model.index(model.RowOf(30), 1);
    const QPersistentModelIndex kept = model.index(model.RowOf(31), 1);

    // Every third group, a run of rows in the middle, the first and the last row, a group twice,
    // and groups that are not listed.
    std::vector<int> removed{before.front(), before.back(), 31 * 3, 31 * 3, -1, kGroups + 5};
    for (int group = 0; group < kGroups; group += 3) {
        removed.push_back(group);
    }
    for (int row = 900; row < 1100; ++row) {
        removed.push_back(before[static_cast<std::size_t>(row)]);
    }
    const std::set<int> goes(removed.begin(), removed.end());
    model.RemoveGroups(removed);

    std::vector<int> expected;
    std::int64_t total = 0;
    for (const int group : before) {
        if (goes.count(group) == 0) {
            expected.push_back(group);
            total +=
                (table.Group(group).MemberCount - 1) * table.Group(group).Members[0].Stamp.Size;
        }
    }
    std::vector<int> after;
    for (int row = 0; row < model.Count(); ++row) {
        after.push_back(model.GroupAt(row));
    }
    QCOMPARE(after, expected);
    CheckIndex(model);
    for (const int group : goes) {
        QCOMPARE(model.RowOf(group), -1);
    }
    QCOMPARE(model.SurplusBytes(), total);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("検索結果 %1件").arg(expected.size()));
    QVERIFY(!gone.isValid());
    QCOMPARE(kept.row(), model.RowOf(31));
    QCOMPARE(kept.column(), 1);
}

void ResultsModelTest::RunsOfRowsGoFromEitherSideAndTheIndexFollows() {
    search::ResultTable table;
    constexpr int kGroups = 120;
    for (int group = 0; group < kGroups; ++group) {
        FillGroup(table, group, "f" + std::to_string(group), 2, 1 + group);
    }
    GroupListModel model(table);
    std::vector<int> listed;
    for (int group = 0; group < 100; ++group) {
        listed.push_back(group);
    }
    model.Append(listed);
    const auto check = [&] {
        std::vector<int> rows;
        std::int64_t total = 0;
        for (int row = 0; row < model.Count(); ++row) {
            rows.push_back(model.GroupAt(row));
            total += table.Group(model.GroupAt(row)).Members[0].Stamp.Size;
        }
        QCOMPARE(rows, listed);
        CheckIndex(model);
        QCOMPARE(model.SurplusBytes(), total);
    };
    const QPersistentModelIndex selected = model.index(model.RowOf(60), 0);

    // Each run, as its first row and its length, goes from the rows left by the ones before it:
    // at the front, near the front, near the end, at the end, one row; new rows come after them,
    // and after a sort and a scattered removal the runs go on.
    const struct {
        int First;
        int Length;
    } runs[] = {{0, 10}, {5, 10}, {60, 8}, {70, 2}, {0, 1}, {30, 1}};
    for (const auto& run : runs) {
        std::vector<int> gone(listed.begin() + run.First, listed.begin() + run.First + run.Length);
        std::reverse(gone.begin(), gone.end());  // in any order
        model.RemoveGroups(gone);
        listed.erase(listed.begin() + run.First, listed.begin() + run.First + run.Length);
        check();
        QCOMPARE(selected.row(), model.RowOf(60));
    }
    const std::vector<int> added{100, 101, 102, 103, 104};
    model.Append(added);
    listed.insert(listed.end(), added.begin(), added.end());
    check();
    model.sort(GroupListModel::kSurplusColumn, Qt::DescendingOrder);
    std::reverse(listed.begin(), listed.end());
    check();
    model.RemoveGroups({listed[1], listed[3], listed[40]});
    listed.erase(listed.begin() + 40);
    listed.erase(listed.begin() + 3);
    listed.erase(listed.begin() + 1);
    check();
    model.RemoveGroups({listed[0], listed[1]});
    listed.erase(listed.begin(), listed.begin() + 2);
    check();
    QCOMPARE(selected.row(), model.RowOf(60));
}

void ResultsModelTest::RemovedRowsLeaveTheIndexRightAndTheTotalFollows() {
    search::ResultTable table;
    std::vector<int> groups;
    for (int group = 0; group < 10; ++group) {
        FillGroup(table, group, "f" + std::to_string(group), 2 + group % 3, 100 + group);
        groups.push_back(group);
    }
    GroupListModel model(table);
    QSignalSpy totals(&model, &GroupListModel::SurplusBytesChanged);
    model.Append(groups);
    const auto expectedTotal = [&] {
        std::int64_t total = 0;
        for (int row = 0; row < model.Count(); ++row) {
            const search::ResultGroup& group = table.Group(model.GroupAt(row));
            total += (group.MemberCount - 1) * group.Members[0].Stamp.Size;
        }
        return total;
    };
    QCOMPARE(model.SurplusBytes(), expectedTotal());
    model.sort(GroupListModel::kSurplusColumn, Qt::DescendingOrder);

    // From the middle, the last and the first row; and a group that is not listed.
    for (const int group : {5, model.GroupAt(model.Count() - 1), model.GroupAt(0), 42}) {
        model.RemoveGroup(group);
        QCOMPARE(model.RowOf(group), -1);
        CheckIndex(model);
        QCOMPARE(model.SurplusBytes(), expectedTotal());
    }
    QCOMPARE(model.Count(), 7);

    // A member goes: the group's count, its surplus and the total follow.
    const int changed = model.GroupAt(2);
    table.Group(changed).MemberCount -= 1;
    model.Refresh(changed);
    QCOMPARE(model.SurplusBytes(), expectedTotal());
    QCOMPARE(totals.last().front().value<std::int64_t>(), expectedTotal());

    model.Clear();
    QCOMPARE(model.SurplusBytes(), 0);
    QCOMPARE(model.RowOf(changed), -1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索結果"));
}

void ResultsModelTest::AHundredThousandGroupsAreListedAndSorted() {
    constexpr int kGroups = 100000;
    search::ResultTable table;
    std::vector<int> groups;
    groups.reserve(kGroups);
    for (int group = 0; group < kGroups; ++group) {
        // Names in an order that differs from the order found.
        FillGroup(table, group, "g" + std::to_string((group * 7919) % kGroups), 2, group % 1000);
        groups.push_back(group);
    }
    GroupListModel model(table);
    // Rows come in batches, as a search hands them over.
    for (int first = 0; first < kGroups; first += 1000) {
        model.Append(std::vector<int>(groups.begin() + first, groups.begin() + first + 1000));
    }
    QCOMPARE(model.Count(), kGroups);

    SortAndWait(model, GroupListModel::kNameColumn, Qt::AscendingOrder);
    for (int row = 1; row < model.Count(); ++row) {
        QVERIFY(model.index(row - 1, 0).data().toString() <= model.index(row, 0).data().toString());
    }
    CheckIndex(model);
    model.sort(GroupListModel::kSurplusColumn, Qt::DescendingOrder);
    for (int row = 1; row < model.Count(); ++row) {
        QVERIFY(table.Group(model.GroupAt(row - 1)).Members[0].Stamp.Size >=
                table.Group(model.GroupAt(row)).Members[0].Stamp.Size);
    }
    CheckIndex(model);
    // The last group of the list goes, as a delete of one of its two members takes it.
    const int last = model.GroupAt(kGroups - 1);
    model.RemoveGroup(last);
    QCOMPARE(model.RowOf(last), -1);
    QCOMPARE(model.Count(), kGroups - 1);
    CheckIndex(model);
}

void ResultsModelTest::MemberRowsGoByNameThenSlotAndKeepTheirSlots() {
    search::ResultTable table;
    FillGroup(table, 0, "x", 5, 1);
    std::vector<search::ResultMember>& members = table.Group(0).Members;
    members[0].Name = "c";
    members[1].Name = "a";
    members[2].Name.clear();  // a free slot has no row
    members[3].Name = "b";
    members[4].Name = "a";
    MemberListModel model(table);
    model.Show(0, {"1", "1", "", "1", "1"});
    QCOMPARE(Column(model, MemberListModel::kNameColumn), (QStringList{"a", "a", "b", "c"}));
    QCOMPARE(model.SlotAt(0), 1);
    QCOMPARE(model.SlotAt(1), 4);
    QCOMPARE(model.RowOf(2), -1);

    // A rename moves the row to its place; a selection held on it follows.
    const QPersistentModelIndex held = model.index(model.RowOf(1), 0);
    members[1].Name = "d";
    model.MemberChanged(1);
    QCOMPARE(Column(model, MemberListModel::kNameColumn), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(held.row(), 3);
    QCOMPARE(held.data(MemberListModel::kSlotRole).toInt(), 1);

    model.RemoveSlot(3);
    QCOMPARE(Column(model, MemberListModel::kNameColumn), (QStringList{"a", "c", "d"}));
    for (int row = 0; row < model.Count(); ++row) {
        QCOMPARE(model.RowOf(model.SlotAt(row)), row);
    }
    QCOMPARE(model.RowOf(3), -1);
}

void ResultsModelTest::GroupsByNameGoInTheMemberListsOrder() {
    const std::vector<std::string> names = {"b.txt",   "B.txt",  "a10.txt",
                                            "A9.txt",  "_x.txt", "\xC3\xA9t\xC3\xA9.txt",
                                            "ete.txt", "Z.txt"};
    search::ResultTable table;
    // One group per name, and a last group holding every name as a member.
    const int all = static_cast<int>(names.size());
    FillGroup(table, all, "", all, 1);
    std::vector<int> groups;
    for (int group = 0; group < all; ++group) {
        FillGroup(table, group, names[static_cast<std::size_t>(group)], 2, 1);
        table.Group(all).Members[static_cast<std::size_t>(group)].Name =
            names[static_cast<std::size_t>(group)];
        groups.push_back(group);
    }
    GroupListModel list(table);
    list.Append(groups);
    list.sort(GroupListModel::kNameColumn, Qt::AscendingOrder);
    MemberListModel members(table);
    members.Show(all, std::vector<QString>(names.size(), QStringLiteral("1")));
    const QStringList memberOrder = Column(members, MemberListModel::kNameColumn);
    QCOMPARE(Column(list, GroupListModel::kNameColumn), memberOrder);
    QVERIFY(memberOrder.indexOf(QStringLiteral("b.txt")) < memberOrder.indexOf("Z.txt"));
}

void ResultsModelTest::ASortByNameBesideTheWindowKeepsWhatChangedMeanwhile() {
    search::ResultTable table;
    const std::vector<std::string> names = {"d", "B", "a", "c", "e"};
    for (int group = 0; group < static_cast<int>(names.size()); ++group) {
        FillGroup(table, group, names[static_cast<std::size_t>(group)], 2, 1);
    }
    FillGroup(table, 5, "0", 2, 1);
    GroupListModel model(table);
    model.SetBackgroundSortFrom(2);
    model.Append({0, 1, 2, 3, 4});
    const QPersistentModelIndex held = model.index(model.RowOf(4), 0);

    QSignalSpy sorted(&model, &GroupListModel::Sorted);
    model.sort(GroupListModel::kNameColumn, Qt::AscendingOrder);
    // Until the order is ready the rows stay as they are, and may change: "c" goes, a group comes.
    QCOMPARE(Column(model, 0), (QStringList{"d", "B", "a", "c", "e"}));
    model.RemoveGroup(3);
    model.Append({5});
    QVERIFY(sorted.wait(10000));
    QCOMPARE(Column(model, 0), (QStringList{"a", "B", "d", "e", "0"}));
    QCOMPARE(held.data(GroupListModel::kGroupRole).toInt(), 4);
    CheckIndex(model);

    // A later sort overtakes one still running, and a cleared list takes no old order.
    model.sort(GroupListModel::kNameColumn, Qt::AscendingOrder);
    SortAndWait(model, GroupListModel::kNameColumn, Qt::DescendingOrder);
    QCOMPARE(Column(model, 0), (QStringList{"e", "d", "B", "a", "0"}));
    QTest::qWait(200);
    QCOMPARE(Column(model, 0), (QStringList{"e", "d", "B", "a", "0"}));
    model.sort(GroupListModel::kNameColumn, Qt::AscendingOrder);
    model.Clear();
    model.Append({4, 2});
    QVERIFY(!sorted.wait(500));
    QCOMPARE(Column(model, 0), (QStringList{"e", "a"}));
}

QTEST_MAIN(ResultsModelTest)
#include "results_model_test.moc"
