/*
 * Builds the results page: the group list on the left of a splitter, the member list of a group on
 * the right under a size label, and a row of six buttons below. Both lists are views over models
 * of the same result table, and ShownGroup, given the member model and the size label, fills the
 * member list for a group. Buttons and member menu actions only emit the page's signals.
 * ShowCompareMode switches the layout between the content mode, with one size label and the group
 * list's surplus column, and the name modes, with size and content columns per member.
 */
#include "main/results_page.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/window_font.h"
#include "main/group_list_model.h"
#include "main/member_list_model.h"
#include "main/report_list.h"
#include "main/window_parts.h"

namespace {

// The designed window: 709 × 459 client pixels below a menu bar.
constexpr int kDesignedWidth = 709;
// Pixel widths; the surplus column's width moves between the two lists as the compare mode
// changes.
constexpr int kGroupListWidth = 217;
constexpr int kSurplusColumnWidth = 80;
// The member list's columns that only the name modes show.
constexpr int kSizeColumnWidth = 50;
constexpr int kContentColumnWidth = 40;

}  // namespace

ResultsPage::ResultsPage(search::ResultTable& table, KeepChoice keep, QWidget* parent)
    : QWidget(parent),
      m_groups(new GroupListModel(table, this)),
      m_members(new MemberListModel(table, this)) {
    // The menu's actions must exist before BuildLists attaches them to the member view, and
    // BuildButtons appends below the lists, so the order is fixed.
    BuildMemberMenu();
    BuildLists();
    BuildButtons();
    // Made last, as it needs the member model and the size label that BuildLists creates.
    m_shown = std::make_unique<ShownGroup>(table, *m_members, m_sizeLabel, std::move(keep));
}

ResultsPage::~ResultsPage() = default;

void ResultsPage::ShowMembersOf(int group) {
    m_shown->Show(group);
    // Only the content mode has one size for the whole group.
    if (m_mode != search::kCompareContent) {
        m_sizeLabel->clear();
    }
}

void ResultsPage::ShowSelectedGroup() {
    // With no group selected the member list stays as it is.
    if (const std::optional<int> group = SelectedGroup()) {
        ShowMembersOf(*group);
    }
}

void ResultsPage::Clear() {
    m_groups->Clear();
    m_members->Clear();
    // New rows come in the order found.
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_groupView->horizontalHeader()->setSortIndicatorShown(false);
}

void ResultsPage::BuildLists() {
    auto* page = NewColumn(this);
    QFrame* middle = NamedPanel(this, QStringLiteral("Panel14"));
    auto* row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    auto* splitter = m_splitter = new QSplitter(Qt::Horizontal, middle);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    row->addWidget(splitter);

    // The table-based view, as the group list can hold very many rows.
    m_groupView = NewLongReportView(splitter, m_groups, {130, 60, kSurplusColumnWidth});
    m_groupView->setObjectName(QStringLiteral("SameList"));
    m_groupView->horizontalHeader()->setSectionsClickable(true);

    QFrame* right = NamedPanel(splitter, QStringLiteral("Panel2"));
    auto* column = NewColumn(right);
    m_sizeLabel = new QLabel(right);
    m_sizeLabel->setObjectName(QStringLiteral("FileSizeView"));
    // At least 12 pixels, or one text line of the label's font if taller.
    m_sizeLabel->setFixedHeight(std::max(12, TextLineHeight(m_sizeLabel->font())));
    // Plain text, so a file name is never read as markup.
    m_sizeLabel->setTextFormat(Qt::PlainText);
    m_memberView =
        NewReportView(right, m_members, {150, 250, 130, kSizeColumnWidth, kContentColumnWidth});
    m_memberView->setObjectName(QStringLiteral("DetailList"));
    // The designed width, or as much as the longest date needs in the font that draws it.
    m_memberView->setColumnWidth(MemberListModel::kDateColumn,
                                 std::max(130, m_memberView->fontMetrics().horizontalAdvance(
                                                   QStringLiteral("0000/00/00 00:00:00")) +
                                                   10));
    // The content column stands beside the name, where it is seen without scrolling.
    m_memberView->header()->moveSection(MemberListModel::kContentColumn, 1);
    // The member order is the model's own and cannot be changed from the header.
    m_memberView->header()->setSectionsClickable(false);
    m_memberView->header()->setSortIndicatorShown(false);
    // In the content mode every member has the group's size, shown once above the list, and the
    // group's bytes.
    m_memberView->setColumnHidden(MemberListModel::kSizeColumn, true);
    // Together with the shown surplus column and the splitter sizes below, the page starts laid
    // out for the content mode.
    m_memberView->setColumnHidden(MemberListModel::kContentColumn, true);
    m_memberView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions sit on the view as well as on the menu, so their widget-context keys work while
    // the list has the focus.
    m_memberView->addActions(m_memberActions);
    connect(m_memberView, &QWidget::customContextMenuRequested, this,
            &ResultsPage::PopUpMemberMenu);
    column->addWidget(m_sizeLabel);
    column->addWidget(m_memberView, 1);
    // The designed width of the group list holds its first two columns; it is wider by the
    // surplus column, and the member list takes the rest.
    const int groupListWidth = kGroupListWidth + kSurplusColumnWidth;
    // Example: 217 + 80 = 297 pixels for the group list, 709 − 297 = 412 for the member list.
    splitter->setSizes({groupListWidth, kDesignedWidth - groupListWidth});
    // On a resize only the member list grows or shrinks.
    splitter->setStretchFactor(1, 1);
    page->addWidget(middle, 1);
}

void ResultsPage::BuildButtons() {
    QFrame* buttons = NamedPanel(this, QStringLiteral("Panel5"));
    buttons->setFixedHeight(41);
    // Six buttons in the width of the smallest window.
    const struct {
        const char* Name;
        QString Caption;
        int Left;
        int Width;
        // A pointer to the page's signal, emitted when the button is clicked.
        void (ResultsPage::*Signal)();
    } commands[] = {
        {"OpenButton", QStringLiteral("開く(&O)"), 16, 80, &ResultsPage::OpenRequested},
        {"RenameButton", QStringLiteral("名前を変える(&M)"), 104, 105,
         &ResultsPage::RenameRequested},
        {"MoveButton", QStringLiteral("移動する(&T)"), 217, 90, &ResultsPage::MoveRequested},
        {"FileDelButton", QStringLiteral("削除する(&D)"), 315, 90, &ResultsPage::DeleteRequested},
        {"AllDelete", QStringLiteral("まとめて削除(&A)"), 413, 105,
         &ResultsPage::BulkDeleteRequested},
        {"PreviewButton", QStringLiteral("下見する(&V)"), 526, 90, &ResultsPage::PreviewRequested},
    };
    // Fixed positions, 8 pixels apart: Open from 16 to 96, Rename from 104 to 209, and so on to
    // Preview ending at 616.
    for (const auto& command : commands) {
        QPushButton* button =
            NewButton(buttons, command.Caption, command.Left, 16, command.Width, 25);
        button->setObjectName(QString::fromLatin1(command.Name));
        connect(button, &QPushButton::clicked, this, command.Signal);
    }
    QFrame* bottom = NamedPanel(this, QStringLiteral("Panel4"));
    bottom->setFixedHeight(13);
    // Relies on BuildLists having given the page a vertical layout.
    auto* page = static_cast<QVBoxLayout*>(layout());
    page->addWidget(buttons);
    page->addWidget(bottom);
}

void ResultsPage::BuildMemberMenu() {
    m_memberMenu = new QMenu(this);
    m_memberMenu->setObjectName(QStringLiteral("DetailMenu"));
    // Returns the action so that callers can add a key or a font.
    const auto add = [this](const char* name, const QString& text, void (ResultsPage::*signal)()) {
        QAction* action = m_memberMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        // The keys act on the member list only.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, signal);
        m_memberActions << action;
        return action;
    };
    QAction* open = add("DetailOpen", QStringLiteral("開く(&O)"), &ResultsPage::OpenRequested);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    // The default action is also drawn in bold through its font.
    m_memberMenu->setDefaultAction(open);
    add("DetailRename", QStringLiteral("名前変更(&M)"), &ResultsPage::RenameRequested)
        ->setShortcut(Qt::Key_F2);
    add("DetailMove", QStringLiteral("移動(&T)"), &ResultsPage::MoveRequested)
        ->setShortcut(Qt::Key_F7);
    QAction* remove =
        add("DetailDelete", QStringLiteral("削除(&D)"), &ResultsPage::DeleteRequested);
    remove->setShortcut(Qt::Key_Delete);
    // A held Del key repeats; one press deletes one file.
    remove->setAutoRepeat(false);
    add("DetailLink", QStringLiteral("リンクに置換(&L)"), &ResultsPage::LinkRequested);
    m_memberMenu->addSeparator();
    add("DetailProperty", QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ(&R)"), &ResultsPage::PropertiesRequested);
}

bool ResultsPage::SelectGroup(int group) {
    // The group's row, which differs from the group number once the list is sorted.
    const int row = m_groups->RowOf(group);
    if (row < 0) {
        return false;
    }
    // Under single row selection this also selects the row, which shows its members when the page
    // reacts to the selection.
    m_groupView->setCurrentIndex(m_groups->index(row, 0));
    return true;
}

std::optional<int> ResultsPage::SelectedGroup() const {
    // At most one row, as the list allows one selected row.
    const QModelIndexList rows = m_groupView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return m_groups->GroupAt(rows.front().row());
}

bool ResultsPage::SelectMember(int slot) {
    const int row = m_members->RowOf(slot);
    if (row < 0) {
        return false;
    }
    m_memberView->setCurrentIndex(m_members->index(row, 0));
    return true;
}

std::optional<int> ResultsPage::SelectedSlot() const {
    const QModelIndexList rows = m_memberView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return m_members->SlotAt(rows.front().row());
}

void ResultsPage::SortGroupsBy(int column) {
    // The same column clicked again while ascending sorts descending; any other click sorts
    // ascending. Example: column 1 ascending, then 1 descending, then 1 ascending, then column 2
    // ascending.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    m_groups->sort(column, m_sortOrder);
    m_groupView->horizontalHeader()->setSortIndicatorShown(true);
    m_groupView->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

void ResultsPage::ShowCompareMode(search::CompareMode mode) {
    const bool content = mode == search::kCompareContent;
    // A switch between two name modes changes nothing on the screen, only the mode kept.
    if (content == (m_mode == search::kCompareContent)) {
        m_mode = mode;
        return;
    }
    m_mode = mode;
    m_groupView->setColumnHidden(GroupListModel::kSurplusColumn, !content);
    // The group list gives its room for the surplus column to the member list, or takes it back.
    const QList<int> sizes = m_splitter->sizes();
    const int shift = content ? kSurplusColumnWidth : -kSurplusColumnWidth;
    // The splitter changes only while both sides stay wider than zero. Example: {297, 412} turns
    // into {217, 492} on leaving the content mode.
    if (sizes.size() == 2 && sizes[0] + shift > 0 && sizes[1] - shift > 0) {
        m_splitter->setSizes({sizes[0] + shift, sizes[1] - shift});
    }
    m_sizeLabel->clear();
    m_sizeLabel->setVisible(content);
    m_memberView->setColumnHidden(MemberListModel::kSizeColumn, content);
    m_memberView->setColumnHidden(MemberListModel::kContentColumn, content);
    if (!content) {
        // The columns get their designed widths each time they are shown again.
        m_memberView->setColumnWidth(MemberListModel::kSizeColumn, kSizeColumnWidth);
        m_memberView->setColumnWidth(MemberListModel::kContentColumn, kContentColumnWidth);
    }
}

void ResultsPage::AttachMemberMenu(bool attached) {
    if (attached) {
        m_memberView->addActions(m_memberActions);
        m_memberView->setContextMenuPolicy(Qt::CustomContextMenu);
    } else {
        for (QAction* action : m_memberActions) {
            m_memberView->removeAction(action);
        }
        // Removing the actions also takes away their keys; no menu pops up while detached.
        m_memberView->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

void ResultsPage::PopUpMemberMenu(const QPoint& position) {
    // The position comes in the viewport's coordinates and is mapped to the screen; popup returns
    // at once.
    m_memberMenu->popup(m_memberView->viewport()->mapToGlobal(position));
}
