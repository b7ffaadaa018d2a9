#include "main/report_list.h"

#include <QCollator>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

#include "dialogs/window_font.h"

namespace {

// Draws the grid lines on the right and the bottom of every cell; in a table, without a focus
// frame around the current cell (the row's selection shows where the list stands, as in a tree
// view).
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        if (qobject_cast<const QTableView*>(cell.widget) != nullptr) {
            cell.state &= ~QStyle::State_HasFocus;
        }
        QStyledItemDelegate::paint(painter, cell, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    // One height for every row, from the font rather than from a row's text: tall enough for
    // descenders and for the Japanese glyphs that a fallback font draws, plus the grid line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), TextLineHeight(option.font) + 3));
        return size;
    }
};

// A table that moves by rows as a tree view does: Home and End go to the first and the last row
// (a table's own go to the first and the last column).
class LongReportView : public QTableView {
  public:
    using QTableView::QTableView;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action == MoveHome || action == MoveEnd) {
            modifiers |= Qt::ControlModifier;
        }
        return QTableView::moveCursor(action, modifiers);
    }
};

const QCollator& Collator() {
    static const QCollator collator;
    return collator;
}

// The look that every report-style list shares.
void SetUpItemView(QAbstractItemView* list, QHeaderView* header) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new GridDelegate(list));
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
}

void SetUpReportList(QTreeView* list) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    SetUpItemView(list, list->header());
}

template <typename View>
void SetColumnWidths(View* list, const std::vector<int>& widths) {
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        if (widths[static_cast<std::size_t>(i)] == 0) {
            list->setColumnHidden(i, true);
        } else {
            list->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
        }
    }
}

}  // namespace

bool CollatedItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    return Collator().compare(text(column), other.text(column)) < 0;
}

QTreeWidget* NewReportList(QWidget* parent, const std::vector<ReportColumn>& columns) {
    auto* list = new QTreeWidget(parent);
    SetUpReportList(list);
    QStringList captions;
    std::vector<int> widths;
    for (const ReportColumn& column : columns) {
        captions << column.Caption;
        widths.push_back(column.Width);
    }
    list->setHeaderLabels(captions);
    SetColumnWidths(list, widths);
    return list;
}

QTreeView* NewReportView(QWidget* parent, QAbstractItemModel* model,
                         const std::vector<int>& widths) {
    auto* list = new QTreeView(parent);
    SetUpReportList(list);
    list->setModel(model);
    SetColumnWidths(list, widths);
    return list;
}

QTableView* NewLongReportView(QWidget* parent, QAbstractItemModel* model,
                              const std::vector<int>& widths) {
    auto* list = new LongReportView(parent);
    SetUpItemView(list, list->horizontalHeader());
    // What a table does differently from a tree view by default.
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setTabKeyNavigation(false);
    list->setCornerButtonEnabled(false);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeader()->setHighlightSections(false);
    list->verticalHeader()->hide();
    // One height for every row, as GridDelegate gives it: no row is measured.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(TextLineHeight(list->font()) + 3);
    list->setModel(model);
    SetColumnWidths(list, widths);
    return list;
}
