#pragma once

#include <QMainWindow>
#include <QString>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "func/deletion_report.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class ReportRowsModel;

// The deletion report window: what a bulk delete did with each path, which the user may save as
// a text file. Closing it only hides it; its rows stay until it is shown again. While an
// operation that fills it runs, its foot shows the progress and a button that stops it.
class TDelListForm : public QMainWindow {
    Q_OBJECT

  public:
    explicit TDelListForm(QWidget* parent = nullptr);

    QTableView* ProgressList;
    QStatusBar* StatusBar;
    // How far the operation has come, or what it did in all.
    QLabel* SummaryLabel;
    // 中止: shown while an operation runs.
    QPushButton* AbortButton;
    QMenu* File1;
    QAction* ListSave;
    QAction* ListRestore;
    QAction* N1;
    QAction* ProgressExit;
    QFileDialog* SaveDialog;

    // Appends one row: the path as the bulk delete passed it, the text of `status`, and for a
    // deleted file where it went in the trash.
    void AddReportRow(const std::string& path, func::ReportStatus status,
                      const platform::TrashedFile& trashed = {});
    // Appends the rows at once.
    void AddReportRows(std::vector<func::ReportRow> rows);
    // Shows `text` at the foot of the window; empty hides it.
    void ShowSummary(const QString& text);
    // While an operation runs: 中止 is shown, and nothing is put back meanwhile.
    void SetBusy(bool busy);
    // The rows, with their paths as bytes.
    const func::ReportRows& Rows() const;
    // The text of a row's 状況 column: the status, and why a restore failed.
    QString StatusText(int row) const;
    // What became of the restores of rows (row index, error): 復元, or 復元失敗 with the reason.
    void ShowRestoreResults(const std::vector<std::pair<int, std::error_code>>& results);

    void FormShow();
    void ListSaveClick();
    // Asks for the files of the selected rows to be put back from the trash, or of every deleted
    // row when none is selected.
    void ListRestoreClick();
    void ProgressExitClick();

  signals:
    // The rows whose files to put back (indexes; empty for every row).
    void RestoreRequested(const std::vector<int>& rows);
    void StopRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // 元に戻す is there while a row has a file in the trash and no operation runs.
    void UpdateRestoreCommand();

    ReportRowsModel* m_model;
    bool m_busy = false;
};

// Why a file could not be deleted, moved or put back, in a few words:
// "同じ名前のファイルがあります", "ごみ箱にありません", "検索の後で変わりました", ..., or the
// system's own text.
QString FileFailureReason(const std::error_code& error);
