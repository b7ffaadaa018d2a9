/*
 * Qt Test cases for TDelListForm, a window that lists target files with their deletion status and
 * saves that list as a text report. Each test starts with a freshly shown form, a new temporary
 * folder and a MessageRecorder whose Texts collects any messages shown. init builds these and
 * cleanup tears them down. ChooseFile installs a UserDialogs answerer that stands in for the user
 * at the save dialog, recording its title and then either picking a path or cancelling. Tests
 * drive the form through its menu actions and check the model rows, the exact bytes written and
 * the recorded messages.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/Delform.h"
#include "dialogs/user_dialogs.h"
#include "gui_support.h"

namespace {

// Returns a marker text when the file cannot be opened, so a missing file fails a comparison
// instead of matching an expected empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class DelFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void LayoutAndRows();
    void ShowingFromHiddenEmptiesTheList();
    void SavedReportHasOneLinePerRow();
    void SavingReplacesAnExistingFile();
    void CancelledSaveWritesNothing();
    void UnwritableFileShowsAMessage();

  private:
    // Answers the save dialog with `path`, or cancels it when `path` is empty.
    void ChooseFile(const QString& path);

    // The private home is set once for the whole run, while the folder is recreated in init so
    // that no test sees another test's files.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TDelListForm> m_form;
    std::unique_ptr<MessageRecorder> m_messages;
    // Title of the last file dialog seen by ChooseFile's answerer; stays empty until such a dialog
    // is answered.
    QString m_dialogTitle;
};

void DelFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
}

void DelFormTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_messages = std::make_unique<MessageRecorder>();
    m_form = std::make_unique<TDelListForm>();
    m_form->show();
}

void DelFormTest::cleanup() {
    // The form goes first, before the recorder and answerer it may call into. The answerer is
    // cleared so a stale path cannot answer a later test's dialog, and the folder is removed last.
    m_form.reset();
    m_messages.reset();
    UserDialogs::SetDialogAnswerer({});
    m_folder.reset();
}

void DelFormTest::ChooseFile(const QString& path) {
    UserDialogs::SetDialogAnswerer([this, path](QDialog& dialog) -> std::optional<int> {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        // Any dialog that is not a file dialog is rejected, so an unexpected prompt cancels
        // instead of waiting for input.
        if (save == nullptr) {
            return QDialog::Rejected;
        }
        m_dialogTitle = save->windowTitle();
        // An empty path means cancel; the title is recorded before this check, so it is still
        // captured when cancelling.
        if (path.isEmpty()) {
            return QDialog::Rejected;
        }
        save->selectFile(path);
        return QDialog::Accepted;
    });
}

void DelFormTest::LayoutAndRows() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("一括削除状態表示"));
    const QTableView* list = m_form->ProgressList;
    const QAbstractItemModel* rows = list->model();
    QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("対象ファイル"));
    QCOMPARE(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("状況"));
    QCOMPARE(list->columnWidth(0), 400);
    QCOMPARE(list->columnWidth(1), 150);
    QCOMPARE(m_form->File1->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    QCOMPARE(m_form->ListSave->text(), QStringLiteral("保存"));
    QVERIFY(m_form->N1->isSeparator());
    QCOMPARE(m_form->ProgressExit->text(), QStringLiteral("終了"));

    // The first two names differ only in case and still become separate rows. The three statuses
    // map, in row order, to the three texts checked below.
    m_form->AddReportRow("/TMP/A.TXT", func::ReportStatus::NotDeleted);
    m_form->AddReportRow("/tmp/a.txt", func::ReportStatus::Deleted);
    m_form->AddReportRow("/tmp/b.txt", func::ReportStatus::DeleteFailed);
    QCOMPARE(rows->rowCount(), 3);
    const auto text = [rows](int row, int column) {
        return rows->index(row, column).data().toString();
    };
    const QStringList statuses{text(0, 1), text(1, 1), text(2, 1)};
    QCOMPARE(statuses, (QStringList{QStringLiteral("削除しません"), QStringLiteral("削除"),
                                    QStringLiteral("削除失敗")}));
    QCOMPARE(text(1, 0), QStringLiteral("/tmp/a.txt"));
    // The list's cells are not editable.
    QVERIFY(!(rows->flags(rows->index(0, 0)) & Qt::ItemIsEditable));
}

void DelFormTest::ShowingFromHiddenEmptiesTheList() {
    m_form->AddReportRow("/x", func::ReportStatus::Deleted);
    m_form->show();  // already visible: the rows stay
    QCOMPARE(m_form->ProgressList->model()->rowCount(), 1);

    // Exit only hides the window. The rows are cleared later, when the hidden form is shown again.
    m_form->ProgressExit->trigger();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->ProgressList->model()->rowCount(), 1);  // closing only hides

    m_form->show();
    QCOMPARE(m_form->ProgressList->model()->rowCount(), 0);
    QVERIFY(m_form->Rows().empty());
}

void DelFormTest::SavedReportHasOneLinePerRow() {
    // A name that is not valid UTF-8 is written with its own bytes.
    m_form->AddReportRow("/DATA/A.TXT", func::ReportStatus::NotDeleted);
    m_form->AddReportRow("/data/\xff\xfe.txt", func::ReportStatus::Deleted);
    const QString path = m_folder->filePath("report.txt");
    ChooseFile(path);

    m_form->ListSave->trigger();

    QCOMPARE(m_dialogTitle, QStringLiteral("削除結果の保存"));
    // Each line is the name, a space and a colon, the status text, then CRLF. The name bytes are
    // kept exactly as given.
    QCOMPARE(ReadAll(path), QByteArray("/DATA/A.TXT :削除しません\r\n"
                                       "/data/\xff\xfe.txt :削除\r\n"));
    QVERIFY(m_messages->Texts.isEmpty());
}

void DelFormTest::SavingReplacesAnExistingFile() {
    const QString path = m_folder->filePath("old.txt");
    WriteTree(m_folder->path(), {{"old.txt", "an older and longer report\r\n"}});
    ChooseFile(path);

    // The older and longer content is gone, so saving truncates rather than appends. The second
    // save overwrites again with one row.
    m_form->ListSave->trigger();  // an empty list gives an empty file
    QCOMPARE(ReadAll(path), QByteArray());

    m_form->AddReportRow("/b", func::ReportStatus::DeleteFailed);
    m_form->ListSave->trigger();
    QCOMPARE(ReadAll(path), QByteArray("/b :削除失敗\r\n"));
    QVERIFY(m_messages->Texts.isEmpty());
}

void DelFormTest::CancelledSaveWritesNothing() {
    m_form->AddReportRow("/a", func::ReportStatus::Deleted);
    ChooseFile(QString());
    m_form->ListSave->trigger();
    // Only files are listed, so an empty result shows that no report was created.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(m_messages->Texts.isEmpty());
}

void DelFormTest::UnwritableFileShowsAMessage() {
    m_form->AddReportRow("/a", func::ReportStatus::Deleted);
    // A file below a plain file cannot be created, whoever runs the test.
    WriteTree(m_folder->path(), {{"plain", "not a folder"}});
    ChooseFile(m_folder->filePath("plain/report.txt"));

    m_form->ListSave->trigger();

    QCOMPARE(m_messages->Texts, QStringList{QStringLiteral("ファイルが開けません")});
    // The blocking file keeps its content, so the failed save left it untouched.
    QCOMPARE(ReadAll(m_folder->filePath("plain")), QByteArray("not a folder"));
}

QTEST_MAIN(DelFormTest)
#include "delform_test.moc"
