#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>
#include <vector>

#include "search/result_table.h"

// The group list: one row per listed group of the result table, in the order found until the user
// sorts it by a column. A row carries its group's index under kGroupRole; the row of a group is
// found without a search through the rows.
class GroupListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kNameColumn = 0;
    static constexpr int kCountColumn = 1;
    // The bytes that the group's copies beyond the first take.
    static constexpr int kSurplusColumn = 2;
    static constexpr int kGroupRole = Qt::UserRole;

    explicit GroupListModel(const search::ResultTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Stable: groups that compare equal keep their order. A sort by name of many rows is collated
    // on another thread and arranged when it is ready (Sorted); the others are arranged at once.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // From how many rows on a sort by name runs beside the window thread (tests set it lower).
    void SetBackgroundSortFrom(int rows) { m_backgroundSortFrom = rows; }

    // Adds rows for the groups at the end.
    void Append(const std::vector<int>& groups);
    void RemoveGroup(int group);
    void RemoveRow(int row);
    // Removes the rows of the groups, in time linear in the rows; groups not listed are skipped.
    void RemoveGroups(const std::vector<int>& groups);
    void Clear();
    // The group's member count, and with it its surplus bytes, has changed.
    void Refresh(int group);
    void RefreshGroups(const std::vector<int>& groups);

    int Count() const { return static_cast<int>(m_rows.size()); }
    int GroupAt(int row) const { return m_rows[static_cast<std::size_t>(row)].Group; }
    // The row of the group, or -1 when it is not listed.
    int RowOf(int group) const;
    bool Lists(int group) const { return RowOf(group) >= 0; }
    // What the copies beyond the first take in all listed groups.
    std::int64_t SurplusBytes() const { return m_surplusBytes; }

  signals:
    void SurplusBytesChanged(std::int64_t bytes);
    // The rows are in the order that the last sort asked for.
    void Sorted();

  private:
    struct Row {
        int Group = 0;
        std::int64_t Surplus = 0;
    };

    std::int64_t SurplusOf(int group) const;
    // Lets `change` change the rows in place, which keeps them as they are from row 0 to
    // `firstChanged`, and keeps the views' selection and current row on their groups.
    template <typename Change>
    void Rearrange(int firstChanged, QAbstractItemModel::LayoutChangeHint hint,
                   const Change& change);
    // Puts the rows in the order of `groups`; listed groups missing from it follow as they are.
    void ArrangeGroups(const std::vector<int>& groups);
    // Brings the index of the rows from `first` on up to date.
    void IndexRowsFrom(int first);
    // Brings the index of the rows from `first` to before `end` up to date.
    void IndexRows(int first, int end);
    void AddSurplus(std::int64_t bytes);

    const search::ResultTable& m_table;
    // Deques, so that a list growing to a million rows never copies the rows it has.
    std::deque<Row> m_rows;
    // By group index: its row plus m_rowBase, or -1. Rows that leave at the front of the list
    // raise the base instead of moving every row after them.
    std::deque<int> m_rowOfGroup;
    int m_rowBase = 0;
    std::int64_t m_surplusBytes = 0;
    // Counts the sorts asked for; a sort beside the window thread applies only while it is the
    // last one, and a Clear() makes it stale too.
    std::uint64_t m_sortRequest = 0;
    // About 50 ms of collation on the window thread.
    int m_backgroundSortFrom = 20000;
};
