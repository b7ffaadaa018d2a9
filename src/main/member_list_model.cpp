/*
 * Presents the present members of one group of the result table as a five-column Qt table model.
 * Show fills m_rows with one Row per member that is not free, sorts them with Before, and
 * IndexRows rebuilds m_rowOfSlot so that RowOf maps a slot back to its row. Every change to the
 * order or number of rows must be followed by IndexRows. Name, folder and date are read from the
 * table through the slot at each paint, while size, content text and the kept flag live in the
 * Row. A name edit goes to the renamer, then MemberChanged repaints the row and Arrange moves it,
 * with persistent indexes following their slots.
 */
#include "main/member_list_model.h"

#include <QBrush>
#include <QCollator>
#include <QFont>
#include <algorithm>

#include "dialogs/path_text.h"
#include "func/name_edit.h"
#include "main/name_order.h"

namespace {

// The ground of the member rows that the bulk delete would keep.
const QColor kKeptGround(0xD8, 0xF0, 0xD8);

// One conversion for both display and sorting, so the order in Before matches the text the row
// shows.
QString ShownName(const std::string& name) {
    return QString::fromStdU16String(func::ShownName(name));
}

}  // namespace

MemberListModel::MemberListModel(const search::ResultTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {}

int MemberListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows and columns, and no item has children.
    return parent.isValid() ? 0 : Count();
}

int MemberListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

const search::ResultMember& MemberListModel::MemberAt(int row) const {
    // Row to slot to member of the shown group; needs a shown group and a row within Count.
    return m_table.Group(m_group).Members[static_cast<std::size_t>(SlotAt(row))];
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const {
    // An index past the rows yields an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        // The slot comes back for any column of the row.
        case kSlotRole:
            return row.Slot;
        case Qt::FontRole: {
            // Only the weight: the rest comes from the list's own font.
            QFont font;
            font.setBold(row.Kept);
            return font;
        }
        case Qt::BackgroundRole:
            return row.Kept ? QBrush(kKeptGround) : QBrush();
        case Qt::ToolTipRole:
            return row.Kept ? QStringLiteral("まとめて削除で残るファイル") : QString();
        case Qt::TextAlignmentRole:
            // Only the size column is right-aligned; every other column uses the view's default.
            if (index.column() == kSizeColumn) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        // Display and edit roles fall through to the column switch, so an editor opens on the
        // shown name.
        case Qt::DisplayRole:
        case Qt::EditRole:
            break;
        default:
            return {};
    }
    // Reached only for the display and edit roles, so font, ground and tool tip never touch the
    // table.
    const search::ResultMember& member = MemberAt(index.row());
    switch (index.column()) {
        case kNameColumn:
            return ShownName(member.Name);
        case kFolderColumn:
            return PathText(member.Folder);
        case kDateColumn:
            return QString::fromStdString(member.Date);
        case kSizeColumn:
            // Size and content come from the Row, not the table: the size stays what Show was
            // given until the next Show.
            return row.Size;
        case kContentColumn:
            return row.Content;
        default:
            return {};
    }
}

QVariant MemberListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    // The header's size caption is aligned as its cells are.
    if (role == Qt::TextAlignmentRole && section == kSizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kNameColumn:
            return QStringLiteral("ファイル名");
        case kFolderColumn:
            return QStringLiteral("場所");
        case kDateColumn:
            return QStringLiteral("日付");
        case kSizeColumn:
            return QStringLiteral("サイズ");
        case kContentColumn:
            return QStringLiteral("内容");
        default:
            return {};
    }
}

Qt::ItemFlags MemberListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Every cell reports itself editable, but setData accepts only the name column.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool MemberListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= Count() || index.column() != kNameColumn ||
        role != Qt::EditRole || !m_rename) {
        return false;
    }
    const int slot = SlotAt(index.row());
    // The model writes no name itself; MemberChanged then reads whatever name the table now holds.
    m_rename(slot, value.toString());
    MemberChanged(slot);
    return true;
}

void MemberListModel::Show(int group, const std::vector<QString>& sizes) {
    // A full reset: views drop their rows, selection and current index.
    beginResetModel();
    m_group = group;
    m_rows.clear();
    const std::vector<search::ResultMember>& members = m_table.Group(group).Members;
    for (std::size_t slot = 0; slot < members.size(); ++slot) {
        // Free slots are skipped, so rows keep the table's slot numbers. Example: slots 0 to 3
        // with slot 1 free give rows for slots 0, 2 and 3.
        if (!members[slot].IsFree()) {
            // A `sizes` shorter than the members leaves the size empty.
            m_rows.push_back({static_cast<int>(slot), slot < sizes.size() ? sizes[slot] : QString(),
                              QString(), false});
        }
    }
    // m_group is set above before sorting, since Before reads the members of m_group.
    std::sort(m_rows.begin(), m_rows.end(),
              [this](const Row& a, const Row& b) { return Before(a, b); });
    IndexRows();
    endResetModel();
}

void MemberListModel::Clear() {
    beginResetModel();
    m_group = -1;
    m_rows.clear();
    m_rowOfSlot.clear();
    endResetModel();
}

void MemberListModel::RemoveSlot(int slot) {
    // A slot that is not shown changes nothing.
    const int row = RowOf(slot);
    if (row < 0) {
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    // Later rows move up by one, so the slot map is rebuilt before the views learn of the removal.
    IndexRows();
    endRemoveRows();
}

void MemberListModel::MemberChanged(int slot) {
    const int row = RowOf(slot);
    if (row < 0) {
        return;
    }
    // The whole row is repainted, since name and folder both may have changed; then Arrange moves
    // it if its place in the order changed.
    emit dataChanged(index(row, kNameColumn), index(row, kContentColumn), {Qt::DisplayRole});
    Arrange();
}

void MemberListModel::SetContentText(int row, const QString& text) {
    // No bounds check: `row` must be below Count.
    Row& shown = m_rows[static_cast<std::size_t>(row)];
    if (shown.Content != text) {
        shown.Content = text;
        emit dataChanged(index(row, kContentColumn), index(row, kContentColumn), {Qt::DisplayRole});
    }
}

void MemberListModel::SetKept(int row, bool kept) {
    Row& shown = m_rows[static_cast<std::size_t>(row)];
    if (shown.Kept != kept) {
        shown.Kept = kept;
        // Font, ground and tool tip apply to every column, so the whole row is repainted.
        emit dataChanged(index(row, kNameColumn), index(row, kContentColumn),
                         {Qt::FontRole, Qt::BackgroundRole, Qt::ToolTipRole});
    }
}

int MemberListModel::RowOf(int slot) const {
    // A negative or too large slot gives -1 instead of reading past the map.
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_rowOfSlot.size()) {
        return -1;
    }
    return m_rowOfSlot[static_cast<std::size_t>(slot)];
}

bool MemberListModel::Before(const Row& a, const Row& b) const {
    const std::vector<search::ResultMember>& all = m_table.Group(m_group).Members;
    const int order = NameCollator().compare(ShownName(all[static_cast<std::size_t>(a.Slot)].Name),
                                             ShownName(all[static_cast<std::size_t>(b.Slot)].Name));
    // Equal names fall back to the slot, so the order is total and stable across sorts. Example:
    // two "a.txt" in slots 5 and 2 show slot 2 first.
    return order < 0 || (order == 0 && a.Slot < b.Slot);
}

void MemberListModel::Arrange() {
    // Sorts a copy, so an unchanged order emits no layout signals.
    std::vector<Row> sorted = m_rows;
    std::sort(sorted.begin(), sorted.end(),
              [this](const Row& a, const Row& b) { return Before(a, b); });
    bool same = true;
    for (std::size_t i = 0; i < sorted.size() && same; ++i) {
        same = sorted[i].Slot == m_rows[i].Slot;
    }
    if (same) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index (selection, current row, open editor) is recorded by slot before the
    // rows move.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> slotsBefore;
    for (const QModelIndex& index : before) {
        slotsBefore.push_back(SlotAt(index.row()));
    }
    m_rows = std::move(sorted);
    IndexRows();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Each recorded slot is looked up in the new order, keeping the index's column.
        after.push_back(index(RowOf(slotsBefore[static_cast<std::size_t>(i)]), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MemberListModel::IndexRows() {
    // One entry per member of the group, -1 for slots not shown; with no group the map is empty.
    m_rowOfSlot.assign(m_group < 0 ? 0 : m_table.Group(m_group).Members.size(), -1);
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto slot = static_cast<std::size_t>(m_rows[row].Slot);
        // A slot beyond the group's size grows the map instead of writing past it.
        if (slot >= m_rowOfSlot.size()) {
            m_rowOfSlot.resize(slot + 1, -1);
        }
        m_rowOfSlot[slot] = static_cast<int>(row);
    }
}
