#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "func/group_export.h"

class GroupListModel;
class QFileDialog;
class QWidget;

// The export of the listed groups' file: asks for it in its save dialog (made when first used),
// CSV or JSON lines as the dialog's filter says; a file that cannot be written is named in a
// message.
class GroupExportDialog {
  public:
    struct Choice {
        std::string Path;  // bytes
        QString ShownPath;
        func::ExportFormat Format = func::ExportFormat::Csv;
    };

    explicit GroupExportDialog(QWidget* parent) : m_parent(parent) {}

    // The file to save the groups in; none when the user cancelled.
    std::optional<Choice> Choose();
    // Says that the file could not be written, and why.
    void ShowFailure(const Choice& choice, const std::error_code& error) const;

  private:
    QWidget* m_parent;
    QFileDialog* m_dialog = nullptr;
};
