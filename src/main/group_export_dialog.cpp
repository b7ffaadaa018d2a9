/*
 * Asks the user for the export file through one save dialog, which is built on the first call and
 * reused after that, and reports a failed write in a warning message. Choose turns the accepted
 * path into bytes and picks CSV or JSON Lines. ShowFailure names the shown path and gives the
 * error's text.
 */
#include "main/group_export_dialog.h"

#include <QFileDialog>

#include "dialogs/path_text.h"
#include "dialogs/user_dialogs.h"

namespace {

const QString kCsvFilter = QStringLiteral("CSV ファイル (*.csv)");
const QString kJsonFilter = QStringLiteral("JSON Lines ファイル (*.jsonl)");

}  // namespace

std::optional<GroupExportDialog::Choice> GroupExportDialog::Choose() {
    if (m_dialog == nullptr) {
        m_dialog = new QFileDialog(m_parent, QStringLiteral("検索結果の書き出し"));
        m_dialog->setAcceptMode(QFileDialog::AcceptSave);
        m_dialog->setFileMode(QFileDialog::AnyFile);
        m_dialog->setNameFilters({kCsvFilter, kJsonFilter});
        m_dialog->setDefaultSuffix(QStringLiteral("csv"));
        // Each filter switch resets the default suffix, so a name typed without an extension gets
        // the extension of the filter in view. The connection's context is the dialog itself, so
        // it lasts exactly as long as the dialog does.
        QObject::connect(m_dialog, &QFileDialog::filterSelected, m_dialog,
                         [dialog = m_dialog](const QString& filter) {
                             dialog->setDefaultSuffix(filter == kJsonFilter
                                                          ? QStringLiteral("jsonl")
                                                          : QStringLiteral("csv"));
                         });
    }
    if (UserDialogs::Exec(*m_dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = m_dialog->selectedFiles();
    // An accepted dialog with no file, or with an empty name, is treated the same as a cancel.
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    const std::string path = PathBytes(chosen.front());
    // A typed extension outweighs the filter that was chosen last.
    const func::ExportFormat format = func::ExportFormatFor(
        path, m_dialog->selectedNameFilter() == kJsonFilter ? func::ExportFormat::JsonLines
                                                            : func::ExportFormat::Csv);
    return Choice{path, chosen.front(), format};
}

void GroupExportDialog::ShowFailure(const Choice& choice, const std::error_code& error) const {
    UserDialogs::Show(m_parent, QMessageBox::Warning,
                      QStringLiteral("%1 に書き込めません（%2）")
                          .arg(choice.ShownPath, QString::fromLocal8Bit(error.message())));
}
