/*
 * Keeps the rows of the group list over a result table. Each row is a group index with its cached
 * surplus bytes, stored in a deque, and m_rowOfGroup maps a group to its row plus m_rowBase, so
 * removing rows near the front can shift the base instead of re-keying every later row. Append,
 * RemoveGroups, Refresh, RefreshGroups and Clear keep the rows, that index and the running surplus
 * total in step, and each change emits SurplusBytesChanged. Sorting by name, count or surplus ends
 * in ArrangeGroups. A large name sort runs on a pool thread and is applied only if no later sort
 * or Clear has bumped m_sortRequest.
 */
#include "main/group_list_model.h"

#include <QCollator>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <numeric>

#include "dialogs/path_text.h"
#include "main/byte_count_text.h"
#include "main/name_order.h"

namespace {

// The group's first member that is still there.
const search::ResultMember* FirstPresent(const search::ResultGroup& group) {
    // Free slots are skipped. A group whose slots are all free yields null, which NameOf shows as
    // an empty name and SurplusOf counts as zero bytes.
    const auto first = std::find_if(group.Members.begin(), group.Members.end(),
                                    [](const search::ResultMember& m) { return !m.IsFree(); });
    return first == group.Members.end() ? nullptr : &*first;
}

QString NameOf(const search::ResultGroup& group) {
    const search::ResultMember* first = FirstPresent(group);
    return first == nullptr ? QString() : PathText(first->Name);
}

// The groups of `names` in the order of their names, stable; safe on any thread.
std::vector<int> GroupsByName(const std::vector<std::pair<int, QString>>& names,
                              Qt::SortOrder order) {
    // A sort key per name turns each comparison into one of bytes. A collator of its own: the
    // window's may be in use on the window thread meanwhile.
    const QCollator collator(NameCollator().locale());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const auto& [group, name] : names) {
        keys.push_back(collator.sortKey(name));
    }
    // Positions are sorted rather than the pairs themselves, so each key stays tied to its name's
    // index. The stable sort keeps equal names in the order they had in the list.
    std::vector<std::size_t> positions(names.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        // A descending sort swaps the operands instead of negating the result, so equal keys still
        // compare false and keep their order.
        return order == Qt::AscendingOrder ? keys[a].compare(keys[b]) < 0
                                           : keys[b].compare(keys[a]) < 0;
    });
    std::vector<int> groups;
    groups.reserve(positions.size());
    for (const std::size_t position : positions) {
        groups.push_back(names[position].first);
    }
    return groups;
}

}  // namespace

GroupListModel::GroupListModel(const search::ResultTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {}

int GroupListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has children.
    return parent.isValid() ? 0 : Count();
}

int GroupListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant GroupListModel::data(const QModelIndex& index, int role) const {
    // An index past the last row yields an empty value instead of reading outside m_rows.
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // The rows carry their group index, so this stays correct after any sort or removal.
    if (role == kGroupRole) {
        return row.Group;
    }
    if (role == Qt::TextAlignmentRole && index.column() == kSurplusColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    const search::ResultGroup& group = m_table.Group(row.Group);
    // The tooltip appears only on groups whose match was confirmed by a recorded digest.
    if (role == Qt::ToolTipRole && group.Confirmed == search::Confirmation::Digest) {
        // In lines of their own: a tooltip does not wrap, and one line is wider than the window.
        return QStringLiteral(
            "この一致は、前回までの検索で記録したダイジェストで確かめたものです\n"
            "（変更のないファイルは今回読んでいません）。\n"
            "削除・移動・リンクへの置き換えの直前には、中身を比べ直します。");
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case kNameColumn:
            return NameOf(group);
        case kCountColumn:
            return QString::number(group.MemberCount);
        case kSurplusColumn:
            // This shows the row's cached surplus, which changes only through Append, Refresh or
            // RefreshGroups.
            return ByteCountText(row.Surplus);
        default:
            return {};
    }
}

QVariant GroupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::TextAlignmentRole && section == kSurplusColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kNameColumn:
            return Count() > 0 ? QStringLiteral("検索結果 %1件").arg(Count())
                               : QStringLiteral("検索結果");
        case kCountColumn:
            return QStringLiteral("一致個数");
        case kSurplusColumn:
            return QStringLiteral("余分な容量");
        default:
            return {};
    }
}

template <typename Change>
void GroupListModel::Rearrange(int firstChanged, QAbstractItemModel::LayoutChangeHint hint,
                               const Change& change) {
    // Wraps any reordering of m_rows from firstChanged onward so that the views' persistent
    // indexes follow the groups, not the row numbers.
    emit layoutAboutToBeChanged({}, hint);
    // The views' selection and current row follow their groups; those of groups that left the
    // list are no more.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> groupsBefore;
    groupsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        groupsBefore.push_back(GroupAt(index.row()));
    }
    // Entries from firstChanged onward are cleared because those rows may move or leave. Rows
    // before that point keep both their place and their key.
    for (std::size_t row = static_cast<std::size_t>(firstChanged); row < m_rows.size(); ++row) {
        m_rowOfGroup[static_cast<std::size_t>(m_rows[row].Group)] = -1;
    }
    change(m_rows);
    IndexRowsFrom(firstChanged);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = RowOf(groupsBefore[static_cast<std::size_t>(i)]);
        // A group that is no longer listed gets an invalid index, so its selection drops out of
        // the views.
        after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, hint);
}

void GroupListModel::sort(int column, Qt::SortOrder order) {
    // Columns out of range, and lists with fewer than two rows, return before m_sortRequest is
    // bumped, so an earlier background sort can still land.
    if (column < kNameColumn || column > kSurplusColumn || m_rows.size() < 2) {
        return;
    }
    // A sort still running beside the window is overtaken by this one.
    ++m_sortRequest;
    if (column == kNameColumn) {
        // The names are taken here, on the window thread, which alone changes the result table.
        std::vector<std::pair<int, QString>> names;
        names.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            names.emplace_back(row.Group, NameOf(m_table.Group(row.Group)));
        }
        // Below m_backgroundSortFrom rows, the name sort runs at once on this thread.
        if (Count() < m_backgroundSortFrom) {
            ArrangeGroups(GroupsByName(names, order));
            return;
        }
        // Collating a million names takes seconds: that runs beside the window, which stays with
        // the order it has until the new one is ready.
        const std::uint64_t request = m_sortRequest;
        auto* watcher = new QFutureWatcher<std::vector<int>>(this);
        // The lambda's context is the model, so it never runs after the model is gone. A result
        // whose request number has been overtaken by a later sort or by Clear is dropped.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
            watcher->deleteLater();
            if (request == m_sortRequest) {
                ArrangeGroups(watcher->result());
            }
        });
        // The task reads only its moved copy of the names and a collator of its own. It never
        // touches m_rows or the table.
        watcher->setFuture(QtConcurrent::run(
            [names = std::move(names), order] { return GroupsByName(names, order); }));
        return;
    }
    // The keys are read once: a comparison only compares.
    std::vector<std::int64_t> numbers;
    numbers.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        // Both member counts and surplus values go into one int64 vector, so a single comparison
        // serves either column.
        numbers.push_back(column == kCountColumn ? m_table.Group(row.Group).MemberCount
                                                 : row.Surplus);
    }
    std::vector<std::size_t> rows(m_rows.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        return order == Qt::AscendingOrder ? numbers[a] < numbers[b] : numbers[b] < numbers[a];
    });
    std::vector<int> groups;
    groups.reserve(rows.size());
    for (const std::size_t row : rows) {
        groups.push_back(m_rows[row].Group);
    }
    ArrangeGroups(groups);
}

void GroupListModel::ArrangeGroups(const std::vector<int>& groups) {
    // Groups that left the list meanwhile are skipped; those that came since follow, as they came.
    std::deque<Row> rows;
    // The placed flags keep a group that appears twice in `groups` from filling two rows. For
    // example, current rows 7,3,9 and a result of 9,4,7, where 4 has been removed since, give 9,7
    // and then 3 at the end.
    std::vector<bool> placed(m_rows.size(), false);
    for (const int group : groups) {
        const int row = RowOf(group);
        if (row >= 0 && !placed[static_cast<std::size_t>(row)]) {
            placed[static_cast<std::size_t>(row)] = true;
            rows.push_back(m_rows[static_cast<std::size_t>(row)]);
        }
    }
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!placed[row]) {
            rows.push_back(m_rows[row]);
        }
    }
    // firstChanged is 0 because any row may move, and VerticalSortHint tells the views that this
    // change was a sort.
    Rearrange(0, QAbstractItemModel::VerticalSortHint,
              [&rows](std::deque<Row>& listed) { listed = std::move(rows); });
    emit Sorted();
}

void GroupListModel::Append(const std::vector<int>& groups) {
    if (groups.empty()) {
        return;
    }
    const int first = Count();
    // New rows always go at the end, so only they need indexing.
    beginInsertRows({}, first, first + static_cast<int>(groups.size()) - 1);
    std::int64_t added = 0;
    for (const int group : groups) {
        const std::int64_t surplus = SurplusOf(group);
        m_rows.push_back({group, surplus});
        added += surplus;
    }
    IndexRowsFrom(first);
    endInsertRows();
    // The name column's header shows the row count, so it must be refreshed.
    emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
    AddSurplus(added);
}

void GroupListModel::RemoveGroup(int group) {
    const int row = RowOf(group);
    if (row >= 0) {
        RemoveRow(row);
    }
}

void GroupListModel::RemoveRow(int row) {
    if (row >= 0 && row < Count()) {
        RemoveGroups({GroupAt(row)});
    }
}

void GroupListModel::RemoveGroups(const std::vector<int>& groups) {
    std::vector<int> rows;
    rows.reserve(groups.size());
    for (const int group : groups) {
        if (const int row = RowOf(group); row >= 0) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return;
    }
    // Duplicate groups and unlisted groups collapse here: unlisted ones never got a row, and
    // duplicate rows are removed once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int first = rows.front();
    const int end = rows.back() + 1;
    std::int64_t removed = 0;
    // The rows form one contiguous run exactly when their span equals their count. For example,
    // rows 4,5,6 give end - first = 3, which equals the count of 3.
    if (end - first == static_cast<int>(rows.size())) {
        // One run of rows, as a bulk delete removes them: the rows on its shorter side move,
        // and only they are indexed again.
        beginRemoveRows({}, first, end - 1);
        for (int row = first; row < end; ++row) {
            const Row& gone = m_rows[static_cast<std::size_t>(row)];
            removed += gone.Surplus;
            m_rowOfGroup[static_cast<std::size_t>(gone.Group)] = -1;
        }
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
        // When fewer rows lie before the run than after it, the front rows are the ones re-keyed.
        // For example, removing rows 2..4 of 10 with base 0 raises the base to 3, and rows 0 and 1
        // get keys 3 and 4. Old row 5, still keyed 5, now decodes to row 2.
        if (first < Count() - first) {
            m_rowBase += end - first;
            IndexRows(0, first);
        } else {
            IndexRowsFrom(first);
        }
        endRemoveRows();
    } else {
        // One pass over the rows, in place, whatever rows go: a removal per row would shift the
        // rows after it each time.
        Rearrange(first, QAbstractItemModel::NoLayoutChangeHint, [&](std::deque<Row>& listed) {
            auto kept = listed.begin() + first;
            auto goes = rows.begin();
            // The rows to remove are sorted, so one cursor walks them alongside the list, copying
            // each kept row down over the gaps.
            for (int row = first; row < static_cast<int>(listed.size()); ++row) {
                if (goes != rows.end() && *goes == row) {
                    removed += listed[static_cast<std::size_t>(row)].Surplus;
                    ++goes;
                } else {
                    *kept++ = listed[static_cast<std::size_t>(row)];
                }
            }
            listed.erase(kept, listed.end());
        });
    }
    emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
    AddSurplus(-removed);
}

void GroupListModel::RefreshGroups(const std::vector<int>& groups) {
    // first and last bracket the touched rows so that one dataChanged covers them all. Groups that
    // are not listed are skipped, and nothing is emitted when none of the groups was listed.
    int first = Count();
    int last = -1;
    std::int64_t change = 0;
    for (const int group : groups) {
        const int row = RowOf(group);
        if (row < 0) {
            continue;
        }
        Row& listed = m_rows[static_cast<std::size_t>(row)];
        const std::int64_t surplus = SurplusOf(group);
        change += surplus - listed.Surplus;
        listed.Surplus = surplus;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last < 0) {
        return;
    }
    emit dataChanged(index(first, kNameColumn), index(last, kSurplusColumn), {Qt::DisplayRole});
    AddSurplus(change);
}

void GroupListModel::Clear() {
    // A sort of the old rows that is still running is of no use to the next ones.
    ++m_sortRequest;
    beginResetModel();
    m_rows.clear();
    m_rowOfGroup.clear();
    m_rowBase = 0;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
    // Subtracting the whole total brings m_surplusBytes back to zero while still emitting the
    // change.
    AddSurplus(-m_surplusBytes);
}

void GroupListModel::Refresh(int group) {
    const int row = RowOf(group);
    if (row < 0) {
        return;
    }
    Row& listed = m_rows[static_cast<std::size_t>(row)];
    const std::int64_t surplus = SurplusOf(group);
    const std::int64_t change = surplus - listed.Surplus;
    listed.Surplus = surplus;
    emit dataChanged(index(row, kNameColumn), index(row, kSurplusColumn), {Qt::DisplayRole});
    AddSurplus(change);
}

int GroupListModel::RowOf(int group) const {
    if (group < 0 || static_cast<std::size_t>(group) >= m_rowOfGroup.size()) {
        return -1;
    }
    const int key = m_rowOfGroup[static_cast<std::size_t>(group)];
    // Keys are stored as row plus m_rowBase at indexing time, and -1 marks a group that is not
    // listed.
    return key < 0 ? -1 : key - m_rowBase;
}

std::int64_t GroupListModel::SurplusOf(int group) const {
    const search::ResultGroup& listed = m_table.Group(group);
    const search::ResultMember* first = FirstPresent(listed);
    // One copy is kept, so MemberCount - 1 copies of the first present member's size count as
    // surplus. For example, 4 members of 1000 bytes give 3000. The cast to int64 comes before the
    // multiply.
    if (first == nullptr || listed.MemberCount < 2) {
        return 0;
    }
    return static_cast<std::int64_t>(listed.MemberCount - 1) * first->Stamp.Size;
}

void GroupListModel::IndexRowsFrom(int first) {
    IndexRows(first, Count());
}

void GroupListModel::IndexRows(int first, int end) {
    for (auto row = static_cast<std::size_t>(first); row < static_cast<std::size_t>(end); ++row) {
        const auto group = static_cast<std::size_t>(m_rows[row].Group);
        if (group >= m_rowOfGroup.size()) {
            // The index grows to at least double its size, so new group numbers rarely force a
            // resize. New slots read -1, meaning not listed.
            m_rowOfGroup.resize(std::max(group + 1, m_rowOfGroup.size() * 2), -1);
        }
        m_rowOfGroup[group] = static_cast<int>(row) + m_rowBase;
    }
}

// The signal is emitted on every call, even when bytes is zero.
void GroupListModel::AddSurplus(std::int64_t bytes) {
    m_surplusBytes += bytes;
    emit SurplusBytesChanged(m_surplusBytes);
}
