// Shows the real windows as a user sees them and saves a picture of each: the three pages of the
// main window after a search of FOLDER, the options dialog, the About box, the rename, folder
// selection and file information dialogs, the list of paths the search could not look at, the
// deletion report and a preview of the bulk delete. The settings live in a temporary file; every
// question is answered with OK. Run it under a desktop (or Xvfb with a window manager): the
// pictures are taken of the whole screen, so they show the window frames.
//
// Usage: dopplet-window-tour FOLDER OUTPUT_FOLDER

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <string>
#include <system_error>

#include "dialogs/Delform.h"
#include "dialogs/Skipped_list.h"
#include "dialogs/folder_list_box.h"
#include "dialogs/user_dialogs.h"
#include "main/file_operations_controller.h"
#include "main/group_list_model.h"
#include "main/main_form.h"
#include "main/member_list_model.h"
#include "main/qt_texts.h"
#include "main/results_page.h"
#include "main/settings_io.h"

namespace {

QString g_output;
// The main window that the tour shows.
TMainForm* g_window = nullptr;

void Snap(const QString& name) {
    // Long enough for the window manager to frame and the window to paint.
    QTest::qWait(400);
    const QString file = QDir(g_output).filePath(name + QStringLiteral(".png"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::printf("%s\n", qPrintable(file));
}

// The main window's part named `name` (its objectName).
template <typename T>
T* Named(const char* name) {
    return g_window->findChild<T*>(QString::fromLatin1(name));
}

// Shows the main window's page named `page` (TabSheet1 to TabSheet3).
void ShowPage(const char* page) {
    Named<QTabWidget>("PageControl")->setCurrentWidget(Named<QWidget>(page));
}

void SnapPage(const char* page, const QString& name) {
    ShowPage(page);
    Snap(name);
}

// Shows each modal dialog for a moment instead of running it, takes its picture and cancels it.
void PhotographDialogs() {
    UserDialogs::SetDialogAnswerer([](QDialog& dialog) -> std::optional<int> {
        dialog.show();
        Snap(QStringLiteral("dialog-") + QLatin1String(dialog.metaObject()->className()));
        dialog.hide();
        return QDialog::Rejected;
    });
}

// Runs a search of the target list and selects the first group row.
void Search() {
    bool ended = false;
    const QMetaObject::Connection connection =
        QObject::connect(g_window, &TMainForm::SearchJobEnded, [&ended] { ended = true; });
    g_window->SearchButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 600000);
    QObject::disconnect(connection);
    ResultsPage& page = g_window->ResultsTab();
    if (page.Groups().Count() > 0) {
        page.SelectGroup(page.Groups().GroupAt(0));
    }
}

// Selects the group row that shows `name`, if there is one.
void SelectGroupNamed(const QString& name) {
    const GroupListModel& groups = g_window->ResultsTab().Groups();
    for (int row = 0; row < groups.Count(); ++row) {
        if (groups.index(row, GroupListModel::kNameColumn).data().toString() == name) {
            g_window->ResultsTab().SelectGroup(groups.GroupAt(row));
        }
    }
}

void Tour(const QString& folder) {
    const std::string root = QFile::encodeName(folder).toStdString();
    Named<FolderListBox>("DirectoryList")->SetFolder(root);
    g_window->AddButtonClick();
    // The first search also meets paths that it cannot look at, as the search would report them
    // on a real disk (this tour runs where every file may be read).
    const QMetaObject::Connection skips =
        QObject::connect(g_window, &TMainForm::SearchStateChanged, [root](bool running) {
            if (!running) {
                return;
            }
            g_window->PathSkipped({root + "/非公開", search::SkipReason::FolderUnreadable,
                                   std::make_error_code(std::errc::permission_denied)});
            g_window->PathSkipped({root + "/docs/壊れた.dat", search::SkipReason::FileUnreadable,
                                   std::make_error_code(std::errc::io_error)});
            g_window->PathSkipped(
                {root + "/docs/書きかけ.txt", search::SkipReason::FileChanged, {}});
            g_window->PathSkipped({root + "/写真/" + std::string(300, 'x'),
                                   search::SkipReason::EntryUnreadable,
                                   std::make_error_code(std::errc::filename_too_long)});
        });
    // The member list marks the copy that the bulk delete keeps: here the one with the shortest
    // path, which need not be the first.
    WindowOptions options = g_window->Options();
    options.Keep = func::KeepRule::ShortestPath;
    g_window->SetOptions(options);
    Search();
    QObject::disconnect(skips);
    SnapPage("TabSheet1", QStringLiteral("results"));
    g_window->MenuSkippedClick();
    Snap(QStringLiteral("skipped-list"));
    g_window->findChild<TSkippedListForm*>()->hide();
    SnapPage("TabSheet2", QStringLiteral("targets"));
    SnapPage("TabSheet3", QStringLiteral("no-delete"));
    ShowPage("TabSheet1");

    PhotographDialogs();
    // The options dialog with filters set, as a user would fill them.
    const WindowOptions before = g_window->Options();
    WindowOptions filtered = before;
    filtered.Filter.MinSize = 1 << 20;
    filtered.Filter.HiddenFiles = false;
    filtered.Filter.ExcludeList = {"*.tmp", "node_modules", ".git", "一時フォルダ"};
    g_window->SetOptions(filtered);
    g_window->MenuOptSetClick();
    g_window->SetOptions(before);
    g_window->MenuAboutClick();
    const MemberListModel& members = g_window->ResultsTab().Members();
    if (members.Count() > 0) {
        g_window->ResultsTab().SelectMember(members.SlotAt(0));
        g_window->RenameButtonClick();
        g_window->MoveButtonClick();
        g_window->DetailPropertyClick();
    }
    // The report window, as a bulk delete would show it, without deleting anything.
    auto* report = g_window->findChild<TDelListForm*>();
    report->show();
    report->AddReportRow(QFile::encodeName(folder).toStdString() + "/example.txt",
                         func::ReportStatus::NotDeleted);
    report->AddReportRow(QFile::encodeName(folder).toStdString() + "/example (1).txt",
                         func::ReportStatus::Restored);
    // A restore that fails because a new file took the name.
    report->AddReportRow(QFile::encodeName(folder).toStdString() + "/docs/report.txt",
                         func::ReportStatus::Deleted);
    report->ShowRestoreResults({{2, std::make_error_code(std::errc::file_exists)}});
    Snap(QStringLiteral("report"));
    report->hide();

    // The preview of the bulk delete, which deletes nothing.
    g_window->PreviewDeleteClick();
    while (g_window->FileOperations().IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Snap(QStringLiteral("preview"));
    report->hide();

    // A name mode: the member list says which copies hold the first one's bytes.
    options = g_window->Options();
    options.CompareMode = search::kCompareName;
    g_window->SetOptions(options);
    Search();
    // Three files of one name and three contents: none holds the first one's bytes.
    SelectGroupNamed(QStringLiteral("報告書.txt"));
    Snap(QStringLiteral("results-names"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("dopplet"));
    InstallJapaneseQtTexts(app);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_output = QFile::decodeName(argv[2]);
    QDir().mkpath(g_output);
    QTemporaryDir settings;
    UseSettingsFile(
        QFile::encodeName(settings.filePath(QStringLiteral("dopplet.INI"))).toStdString());
    UserDialogs::SetAnswerer([](const UserDialogs::Request&) { return QMessageBox::Ok; });

    TMainForm window;
    g_window = &window;
    window.show();
    window.activateWindow();
    Tour(QDir(QFile::decodeName(argv[1])).absolutePath());
    window.close();
    return 0;
}
