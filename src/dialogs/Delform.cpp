/*
 * Holds the deletion report window and the table model behind it. Rows arrive through AddReportRow
 * or AddReportRows and are stored in ReportRowsModel. The model also keeps a count of restorable
 * rows and, per row, the error from the last failed restore. That count and the busy flag decide
 * whether the restore command is enabled. A restore request leaves as a signal carrying the sorted
 * selected rows, and its results come back through ShowRestoreResults. A non-spontaneous show
 * empties the list, and Save writes the rows out as a report.
 */
#include "dialogs/Delform.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <unordered_map>

#include "dialogs/path_text.h"
#include "dialogs/single_press_shortcut.h"
#include "dialogs/user_dialogs.h"
#include "dialogs/window_font.h"
#include "dialogs/window_frame.h"
#include "func/single_file_operations.h"
#include "platform/trash.h"

namespace {

// The outer size is also used below to centre the window on the primary screen.
constexpr int kOuterWidth = 640;
constexpr int kOuterHeight = 480;

}  // namespace

// The report's rows: a path and what became of it, for the list and for the saved report.
class ReportRowsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // The table is flat: a valid parent has no child rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Only display text is served; an index past the end returns an empty value instead of
        // reading past the vector.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        // Column 0 shows the stored path bytes as text; every other column shows the status.
        return index.column() == 0 ? PathText(m_rows[static_cast<std::size_t>(index.row())].Path)
                                   : StatusText(index.row());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        return section == 0 ? QStringLiteral("対象ファイル") : QStringLiteral("状況");
    }

    // The status text is UTF-8. A RestoreFailed row with a stored error gets its reason appended
    // in full-width parentheses; without one, only the status is shown.
    QString StatusText(int row) const {
        const auto index = static_cast<std::size_t>(row);
        const std::string_view text = func::ReportStatusText(m_rows[index].Status);
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (m_rows[index].Status == func::ReportStatus::RestoreFailed) {
            if (const auto failed = m_restoreErrors.find(index); failed != m_restoreErrors.end()) {
                shown += QStringLiteral("（%1）").arg(FileFailureReason(failed->second));
            }
        }
        return shown;
    }

    // An empty batch returns early because beginInsertRows needs last >= first. For example, 3
    // existing rows plus 2 new ones insert rows 3 to 4 in a single notification.
    void Append(std::vector<func::ReportRow> rows) {
        if (rows.empty()) {
            return;
        }
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        for (func::ReportRow& row : rows) {
            // The bool adds 1 for each row MayBeRestored accepts.
            m_restorable += func::MayBeRestored(row.Status);
            m_rows.push_back(std::move(row));
        }
        endInsertRows();
    }

    // The rows' files are back, or each error says why not; one change for the rows at once.
    void SetRestored(const std::vector<std::pair<int, std::error_code>>& results) {
        // `first` starts past the end and `last` at -1, so the range ends up covering only changed
        // rows, and no signal is sent when nothing changed.
        int first = rowCount();
        int last = -1;
        for (const auto& [row, error] : results) {
            const auto index = static_cast<std::size_t>(row);
            func::ReportRow& changed = m_rows[index];
            // Rows whose status does not allow a restore are skipped and affect neither the count
            // nor the range.
            if (!func::MayBeRestored(changed.Status)) {
                continue;
            }
            changed.Status =
                error ? func::ReportStatus::RestoreFailed : func::ReportStatus::Restored;
            if (error) {
                m_restoreErrors[index] = error;
            } else {
                m_restoreErrors.erase(index);
            }
            // Only a success leaves the restorable count; a failed row stays counted, which keeps
            // the restore command enabled for it.
            m_restorable -= !error;
            first = std::min(first, row);
            last = std::max(last, row);
        }
        if (last >= 0) {
            // One notification spans column 1 from the lowest to the highest changed row, so
            // unchanged rows in between are repainted too.
            emit dataChanged(index(first, 1), index(last, 1), {Qt::DisplayRole});
        }
    }

    void Clear() {
        // A full reset, because every row and stored error goes at once.
        beginResetModel();
        m_rows.clear();
        m_restoreErrors.clear();
        m_restorable = 0;
        endResetModel();
    }

    const func::ReportRows& Rows() const { return m_rows; }
    bool HasRestorable() const { return m_restorable > 0; }

  private:
    func::ReportRows m_rows;
    // By row, why its last restore failed.
    std::unordered_map<std::size_t, std::error_code> m_restoreErrors;
    // Rows whose files lie in the trash.
    std::int64_t m_restorable = 0;
};

namespace {

QTableView* NewProgressList(QWidget* parent, QAbstractItemModel* model) {
    auto* list = new QTableView(parent);
    list->setModel(model);
    list->setColumnWidth(0, 400);
    list->setColumnWidth(1, 150);
    // Without stretching, column 1 keeps the width set here or widened in ShowRestoreResults.
    list->horizontalHeader()->setStretchLastSection(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->verticalHeader()->hide();
    // Every row as high as the next: a list of a million rows is laid out without measuring them.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be chosen for a restore.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

}  // namespace

TDelListForm::TDelListForm(QWidget* parent) : QMainWindow(parent) {
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("一括削除状態表示"));
    setFont(WindowFont(QStringLiteral("ＭＳ Ｐゴシック")));

    File1 = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    ListSave = File1->addAction(QStringLiteral("保存"));
    ListRestore = File1->addAction(QStringLiteral("元に戻す"));
    ListRestore->setShortcut(QKeySequence::Undo);
    // A held key restores once, not once per repeat.
    ListRestore->setAutoRepeat(false);
    new SinglePressShortcut(ListRestore);
    // Disabled until a row with a file in the trash arrives.
    ListRestore->setEnabled(false);
    N1 = File1->addSeparator();
    ProgressExit = File1->addAction(QStringLiteral("終了"));

    m_model = new ReportRowsModel(this);
    ProgressList = NewProgressList(this, m_model);
    setCentralWidget(ProgressList);
    StatusBar = statusBar();
    SummaryLabel = new QLabel(StatusBar);
    SummaryLabel->setTextFormat(Qt::PlainText);
    // Hidden until ShowSummary receives non-empty text.
    SummaryLabel->hide();
    StatusBar->addWidget(SummaryLabel, 1);
    AbortButton = new QPushButton(QStringLiteral("中止"), StatusBar);
    AbortButton->setObjectName(QStringLiteral("AbortButton"));
    AbortButton->hide();
    StatusBar->addPermanentWidget(AbortButton);
    // The button only emits a request; stopping is left to whatever listens.
    connect(AbortButton, &QPushButton::clicked, this, &TDelListForm::StopRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc does something only while busy; at any other time it is ignored.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_busy) {
            emit StopRequested();
        }
    });

    SaveDialog = new QFileDialog(this, QStringLiteral("削除結果の保存"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without asking.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);

    connect(ListSave, &QAction::triggered, this, &TDelListForm::ListSaveClick);
    connect(ListRestore, &QAction::triggered, this, &TDelListForm::ListRestoreClick);
    connect(ProgressExit, &QAction::triggered, this, &TDelListForm::ProgressExitClick);

    SetOuterSize(*this, QSize(kOuterWidth, kOuterHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centred from the constant outer size rather than a measured one; without a primary
        // screen, the window stays where it was placed.
        move(available.center() - QPoint(kOuterWidth / 2, kOuterHeight / 2));
    }
}

void TDelListForm::AddReportRow(const std::string& path, func::ReportStatus status,
                                const platform::TrashedFile& trashed) {
    // A single row is wrapped as a one-element batch.
    AddReportRows({{path, status, trashed}});
}

void TDelListForm::AddReportRows(std::vector<func::ReportRow> rows) {
    m_model->Append(std::move(rows));
    // Rechecked after each append because new rows may be restorable.
    UpdateRestoreCommand();
}

const func::ReportRows& TDelListForm::Rows() const {
    return m_model->Rows();
}

QString TDelListForm::StatusText(int row) const {
    return m_model->StatusText(row);
}

void TDelListForm::ShowRestoreResults(const std::vector<std::pair<int, std::error_code>>& results) {
    m_model->SetRestored(results);
    // Only failed rows are measured, in the list's font, plus 12 pixels of padding. For example, a
    // 200-pixel reason in a 150-pixel column widens it to 212. The column never shrinks here.
    int widest = 0;
    for (const auto& [row, error] : results) {
        if (error) {
            widest = std::max(
                widest, ProgressList->fontMetrics().horizontalAdvance(m_model->StatusText(row)));
        }
    }
    // A failed restore says why: the column grows to show it whole.
    if (widest + 12 > ProgressList->columnWidth(1)) {
        ProgressList->setColumnWidth(1, widest + 12);
    }
    UpdateRestoreCommand();
}

void TDelListForm::SetBusy(bool busy) {
    m_busy = busy;
    AbortButton->setVisible(busy);
    // Re-enabled on every call.
    AbortButton->setEnabled(true);
    UpdateRestoreCommand();
}

void TDelListForm::UpdateRestoreCommand() {
    // Also rechecked whenever the busy flag or the rows change.
    ListRestore->setEnabled(!m_busy && m_model->HasRestorable());
}

void TDelListForm::ListRestoreClick() {
    std::vector<int> chosen;
    for (const QModelIndex& index : ProgressList->selectionModel()->selectedRows()) {
        chosen.push_back(index.row());
    }
    // Sorted ascending; the list is empty when nothing is selected.
    std::sort(chosen.begin(), chosen.end());
    emit RestoreRequested(chosen);
}

void TDelListForm::showEvent(QShowEvent* event) {
    // Only a window that goes from hidden to visible starts a new list; coming back from the
    // task bar keeps the rows.
    if (!event->spontaneous()) {
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TDelListForm::ShowSummary(const QString& text) {
    SummaryLabel->setText(text);
    SummaryLabel->setVisible(!text.isEmpty());
}

void TDelListForm::FormShow() {
    // A new list starts with no summary and no rows, so the restore command ends up disabled.
    ShowSummary({});
    m_model->Clear();
    UpdateRestoreCommand();
}

void TDelListForm::ListSaveClick() {
    // A cancelled dialog does nothing.
    if (UserDialogs::Exec(*SaveDialog) != QDialog::Accepted) {
        return;
    }
    const QStringList chosen = SaveDialog->selectedFiles();
    // No file chosen, or an empty name, also does nothing.
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return;
    }
    // The chosen name is turned back into path bytes for the file system.
    const std::string path = PathBytes(chosen.front());
    // A true result from SaveDeletionReport is taken as a failure to open the file.
    if (func::SaveDeletionReport(path, m_model->Rows())) {
        UserDialogs::Show(this, QMessageBox::Warning, QStringLiteral("ファイルが開けません"));
    }
}

void TDelListForm::ProgressExitClick() {
    close();
}

// Known codes are checked in order with ==, which also matches equivalent codes from other
// categories. Anything else falls back to the code's own message, decoded from the local 8-bit
// encoding.
QString FileFailureReason(const std::error_code& error) {
    if (error == std::errc::file_exists) {
        return QStringLiteral("同じ名前のファイルがあります");
    }
    if (error == platform::TrashErrc::NotInTrash) {
        return QStringLiteral("ごみ箱にありません");
    }
    if (error == platform::TrashErrc::NoUsableTrash) {
        return QStringLiteral("このファイルシステムには使えるごみ箱がありません");
    }
    if (error == platform::TrashErrc::NoHomeFolder) {
        return QStringLiteral("ごみ箱のあるホームフォルダが分かりません");
    }
    if (error == platform::TrashErrc::NoFreeName) {
        return QStringLiteral("ごみ箱に空いた名前がありません");
    }
    if (error == func::FileOperationErrc::ChangedSinceSearch) {
        return QStringLiteral("検索の後で変わりました");
    }
    return QString::fromLocal8Bit(error.message());
}
