/*
 * Tests the main window's bulk delete, bulk link, preview, restore and export commands end to end,
 * using real files in a temporary tree and a trash kept under a private home folder. Each test
 * writes identical files and turns them into result groups with AddGroup. It then starts a command
 * and waits with OperationEnds for the background file operation to finish. Finally it checks the
 * report window's rows, the trash folder, the files on disk, and the group and member lists.
 * Dialogs are answered by callbacks installed through UserDialogs, and the question callback
 * records every message text in m_messages. SetFileActions swaps in file actions that make one
 * delete fail, or that hold one delete on the operation thread so a test can stop the command
 * halfway.
 */
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include <QFileDialog>

#include "dialogs/Delform.h"
#include "dialogs/Opt_dialog.h"
#include "dialogs/folder_list_box.h"
#include "dialogs/radio_group.h"
#include "dialogs/user_dialogs.h"
#include "gui_support.h"
#include "main/file_operations_controller.h"
#include "main/group_list_model.h"
#include "main/main_form.h"
#include "main/member_list_model.h"
#include "main/results_page.h"
#include "platform/file_stamp.h"
#include "platform/trash.h"
#include "search/group_json.h"

namespace {

// Confirmation text of the bulk delete. AnswerQuestion gives the chosen answer only to this text
// and to kLinkQuestion, and answers every other message with Ok.
const QString kQuestion =
    QStringLiteral("内容の一致したファイルを一つだけ残して削除します。よろしいですか？");
// Confirmation text of the bulk link command. It is compared whole against request.Text, so it
// must match the window's text exactly, including the split literal joined here.
const QString kLinkQuestion = QStringLiteral(
    "内容の一致したファイルを一つだけ残し、残りをそのファイルへのリンクに置き換えます。よろしいです"
    "か？");
// Status of the rows that first list every member of a group. In the expected reports these rows
// carry the path in upper case, as Upper builds it.
const QString kKept = QStringLiteral("削除しません");
// Status of a row for a copy that went to the trash.
const QString kDeleted = QStringLiteral("削除");
// Status of a copy that stayed on disk, whether the trash call failed, the keeper was missing or
// the copy had changed since the search.
const QString kFailed = QStringLiteral("削除失敗");
// Status a deleted or linked row takes after the report's restore puts the file back.
const QString kRestored = QStringLiteral("復元");
// In RestoreThatCannotBeDoneChangesNothing this is followed by the reason in full-width
// parentheses.
const QString kRestoreFailed = QStringLiteral("復元失敗");

// What a restore must bring back of a file besides its name.
struct FileState {
    // The whole contents, so a restore that changes even one byte fails the comparison.
    QByteArray Bytes;
    // Mode bits as QFile reports them. RestoreBringsBackEveryDeletedFile gives one file owner-read
    // only to check that the mode survives the trash.
    QFileDevice::Permissions Mode;
    // The defaulted operator== below compares all three fields, so a lost modification time also
    // makes two states differ.
    QDateTime Modified;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Reads a file's contents, mode and modification time for comparison before and after a delete and
// restore.
FileState StateOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives a default-constructed state (empty bytes, no
        // permissions, invalid time), so two missing files compare equal.
        return {};
    }
    return {file.readAll(), file.permissions(), file.fileTime(QFileDevice::FileModificationTime)};
}

using Report = QList<QPair<QString, QString>>;

// The rows of the report window of `window`.
Report ReportRows(const QObject* window) {
    // Each report row becomes a pair: column 0 is the path and column 1 is the status text.
    Report rows;
    // The rows are read from the model behind the report window's ProgressList, in display order.
    const QAbstractItemModel* list = Owned<TDelListForm>(window)->ProgressList->model();
    for (int i = 0; i < list->rowCount(); ++i) {
        rows << qMakePair(list->index(i, 0).data().toString(), list->index(i, 1).data().toString());
    }
    return rows;
}

// Collects the display text of one column for every row, in row order. A model with no rows gives
// an empty list, which the tests compare against QStringList().
QStringList Column(const QAbstractItemModel& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row) {
        texts << list.index(row, column).data().toString();
    }
    return texts;
}

}  // namespace

// The QtTest object. Its private slots are run in declaration order, with init before and cleanup
// after each one, and each _data slot supplies the rows its matching test runs once per row.
class BulkDeleteTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once for the whole case and points the program's home at m_home, where the trash lives
    // under data/Trash.
    void initTestCase();
    // Runs before each test: a fresh tree, an empty trash, cleared messages, the Yes answer and a
    // new shown window.
    void init();
    void cleanup();

    void NoGroupRowsAsksNothing();
    void AnsweringNoChangesNothing();
    void ThreeCopiesKeepTheFirst();
    void ProtectedCopiesStayAndTheRowKeepsItsCount();
    void AllProtectedDeletesNothing();
    void FailedDeleteIsReportedAndStaysListed();
    void VanishedKeeperSparesTheGroup();
    void ChangedCopyIsNotDeleted();
    void RemovedRowsWalkTheRowBeforeAgain();
    void ReportKeepsRowsWhileOpenAndStartsAnewWhenShown();
    void RefusedWhileASearchRuns();
    void BulkLinksReplaceTheCopiesAndTheReportUndoesThem();
    // Rows name the four ways to stop the running command; the test itself holds the tenth delete
    // and stops while it waits.
    void StoppedHalfwayReportsWhatItDidAndUndoesExactlyThat_data();
    void StoppedHalfwayReportsWhatItDidAndUndoesExactlyThat();
    void ClosingTheWindowMeanwhileAsksAndThenStops();
    void RestoreBringsBackEveryDeletedFile();
    void RestoreOfSelectedRowsOnly();
    void RestoreThatCannotBeDoneChangesNothing_data();
    void RestoreThatCannotBeDoneChangesNothing();
    // Rows name three ways a held Ctrl+Z can arrive; each must restore only once.
    void HeldCtrlZRestoresOnce_data();
    void HeldCtrlZRestoresOnce();
    void PreviewListsWhatTheBulkDeleteThenTrashes_data();
    void PreviewListsWhatTheBulkDeleteThenTrashes();
    void ExportSavesTheListedGroups_data();
    void ExportSavesTheListedGroups();

  private:
    // Writes the files and makes a group of them, in this slot order, with a row on the results
    // page. Returns the group index.
    int AddGroup(const QStringList& files, const QByteArray& contents);
    // Absolute path of a file in this test's tree, joined with a plain slash.
    QString Path(const QString& file) const { return m_tree->path() + "/" + file; }
    // Upper-cases the whole path, temporary folder included, because the report's member rows show
    // paths that way.
    QString Upper(const QString& file) const { return Path(file).toUpper(); }
    void AnswerQuestion(QMessageBox::StandardButton answer);
    void AddNoDelEntry(const QString& text);
    // Sets the modification time of a member's file, and the member's stamp with it.
    void SetModified(int group, int slot, qint64 seconds);
    // Names of the files that lie in the trash.
    QStringList Trashed() const;
    // Makes `groups` groups of two copies, and file actions whose delete number `held` (from 1)
    // waits in the trash until the test lets it go.
    void AddGroupsAndHoldADelete(int groups, int held);
    // Lets the held delete go on.
    void ReleaseDelete();
    // The results tab of the window, holding the group list and the member list of the selected
    // group.
    ResultsPage& Page() { return m_window->ResultsTab(); }
    // Waits until the file operation that the last command started has ended.
    bool OperationEnds() {
        // qWaitFor keeps processing events while it polls, so queued results from the operation
        // thread reach the window. It gives false after 20 seconds, which fails the QVERIFY around
        // it.
        return QTest::qWaitFor([this] { return !m_window->FileOperations().IsBusy(); }, 20000);
    }
    TDelListForm* ReportWindow() const { return Owned<TDelListForm>(m_window); }
    // Finds a button by object name. It gives null when the window has no such child, so a renamed
    // button makes the click crash rather than fail.
    QPushButton* Button(const char* name) {
        return m_window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Lives for the whole case, so the private home set in initTestCase stays valid; init empties
    // its trash between tests.
    QTemporaryDir m_home;
    // Held by pointer so that init can make a new tree per test and cleanup can delete it with
    // reset.
    std::unique_ptr<QTemporaryDir> m_tree;
    // The held delete: how many deletes have begun, and whether the held one may end.
    std::atomic<int> m_deletesBegun{0};
    // Written by the test thread in ReleaseDelete and polled by the held delete on the operation
    // thread.
    std::atomic<bool> m_released{false};
    // Texts of every message the question callback has seen, in order.
    QStringList m_messages;
    TMainForm* m_window = nullptr;
    // Index the next AddGroup fills. It is reset in init, since every test gets a new window.
    int m_groups = 0;
};

void BulkDeleteTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set before any window exists, so every window reads its settings and trash location from
    // m_home.
    UsePrivateHome(m_home);
}

void BulkDeleteTest::init() {
    m_tree = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tree->isValid());
    // Clears what earlier tests left in the trash, so Trashed() sees only this test's files.
    QDir(m_home.path() + "/data/Trash").removeRecursively();
    m_messages.clear();
    // Installed before the window is made, so the default for every test is to accept the
    // confirmation.
    AnswerQuestion(QMessageBox::Yes);
    m_window = new TMainForm;
    m_window->show();
    m_groups = 0;
}

void BulkDeleteTest::cleanup() {
    // Teardown runs in reverse order of init: the window first, then the answerer, then the tree
    // of files.
    delete m_window;
    m_window = nullptr;
    UserDialogs::SetAnswerer({});
    m_tree.reset();
}

void BulkDeleteTest::AnswerQuestion(QMessageBox::StandardButton answer) {
    // The callback is called for each message the program would show; the std::optional return
    // carries the button the user would press.
    UserDialogs::SetAnswerer([this, answer](const UserDialogs::Request& request)
                                 -> std::optional<QMessageBox::StandardButton> {
        m_messages << request.Text;
        // Only the two confirmations get `answer`. Anything else, such as the refusal during a
        // search or the end-of-search notice, gets Ok.
        return request.Text == kQuestion || request.Text == kLinkQuestion ? answer
                                                                          : QMessageBox::Ok;
    });
}

int BulkDeleteTest::AddGroup(const QStringList& files, const QByteArray& contents) {
    // The index is taken before the increment, so the first group is 0, then 1, and so on.
    const int index = m_groups++;
    search::ResultGroup& group = m_window->Results().Group(index);
    // Clears any members already held at this index before the files are added in order.
    group.Members.clear();
    for (const QString& file : files) {
        // Writes one file per call with the shared contents, so every member of the group is a
        // true copy.
        WriteTree(m_tree->path(), {{file, contents}});
        const QFileInfo info(Path(file));
        search::ResultMember member;
        // Folder keeps its trailing slash, and both parts are stored in the encoded form that
        // FullPath joins back together.
        member.Folder = QFile::encodeName(info.path() + "/").toStdString();
        member.Name = QFile::encodeName(info.fileName()).toStdString();
        // The stamp is read from the file just written. A file changed or removed after this point
        // no longer matches, which ChangedCopyIsNotDeleted and VanishedKeeperSparesTheGroup rely
        // on.
        member.Stamp = platform::ReadFileStamp(member.FullPath()).value();
        group.Members.push_back(member);
    }
    // The member count shown in the group row comes from this field, not from the vector.
    group.MemberCount = static_cast<std::int32_t>(group.Members.size());
    // Gives the group its row on the results page, as the search would when it finds the group.
    m_window->PostGroupRow(index);
    return index;
}

void BulkDeleteTest::AddNoDelEntry(const QString& text) {
    // Types the entry and sends a carriage return through the key handler, the way the user adds a
    // no-delete entry.
    Named<QLineEdit>(m_window, "AddText")->setText(text);
    m_window->AddTextKeyPress('\r');
}

void BulkDeleteTest::SetModified(int group, int slot, qint64 seconds) {
    search::ResultMember& member =
        m_window->Results().Group(group).Members[static_cast<std::size_t>(slot)];
    // Decodes the encoded FullPath back into a QString so QFile can open it.
    QFile file(QFile::decodeName(QByteArray::fromStdString(member.FullPath())));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds),
                             QFileDevice::FileModificationTime));
    file.close();
    // Re-reads the stamp after setting the time, so the member matches the file again and is not
    // treated as changed since the search.
    member.Stamp = platform::ReadFileStamp(member.FullPath()).value();
}

QStringList BulkDeleteTest::Trashed() const {
    // Lists only regular files in Trash/files, so the info folder and any subfolders are not
    // counted. The list is sorted so comparisons do not depend on directory order.
    QStringList names = QDir(m_home.path() + "/data/Trash/files").entryList(QDir::Files);
    names.sort();
    return names;
}

// With no group rows, the command must neither ask nor open the report window.
void BulkDeleteTest::NoGroupRowsAsksNothing() {
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!ReportWindow()->isVisible());
}

void BulkDeleteTest::AnsweringNoChangesNothing() {
    // Answers No to the confirmation for this test only; init restores Yes for the next test.
    AnswerQuestion(QMessageBox::No);
    AddGroup({"a/one.txt", "b/two.txt"}, "same");
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    QCOMPARE(Page().Members().Count(), 2);

    // Clicks the button rather than calling the slot, so the button's connection is covered as
    // well.
    Button("AllDelete")->click();
    QVERIFY(OperationEnds());

    // Exactly one question was asked, and nothing else was shown after the No.
    QCOMPARE(m_messages, QStringList{kQuestion});
    QCOMPARE(Page().Members().Count(), 2);
    QCOMPARE(Page().Groups().Count(), 1);
    QVERIFY(QFile::exists(Path("a/one.txt")) && QFile::exists(Path("b/two.txt")));
    QVERIFY(!ReportWindow()->isVisible());
}

void BulkDeleteTest::ThreeCopiesKeepTheFirst() {
    // The first slot stays, although the member list sorts another name first.
    AddGroup({"b/Keep.txt", "a/Copy1.txt", "a/copy2.txt"}, "three copies");
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));

    Button("AllDelete")->click();
    QVERIFY(OperationEnds());

    QCOMPARE(m_messages, QStringList{kQuestion});
    QVERIFY(ReportWindow()->isVisible());
    // Three upper-case member rows come first, then one deleted row per removed copy, in slot
    // order.
    const Report expected{{Upper("b/Keep.txt"), kKept},
                          {Upper("a/Copy1.txt"), kKept},
                          {Upper("a/copy2.txt"), kKept},
                          {Path("a/Copy1.txt"), kDeleted},
                          {Path("a/copy2.txt"), kDeleted}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("b/Keep.txt")));
    QVERIFY(!QFile::exists(Path("a/Copy1.txt")) && !QFile::exists(Path("a/copy2.txt")));
    // The trash keeps the original names, so the two copies appear as Copy1.txt and copy2.txt.
    QCOMPARE(Trashed(), (QStringList{"Copy1.txt", "copy2.txt"}));
    // Each trashed file has its .trashinfo entry beside it in Trash/info.
    QVERIFY(QFile::exists(m_home.path() + "/data/Trash/info/Copy1.txt.trashinfo"));
    // With one member left, the group leaves the list. The header returns to the bare title, and
    // the status panel and progress position go back to empty and 0.
    QCOMPARE(Page().Groups().Count(), 0);
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索結果"));
    QCOMPARE(Page().Members().Count(), 0);
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel2")->text(), QString());
    QCOMPARE(m_window->Progress().Position.load(), 0);
}

void BulkDeleteTest::ProtectedCopiesStayAndTheRowKeepsItsCount() {
    // The entry is typed in lower case; it covers "keep/" and "keepsake/" alike.
    AddNoDelEntry(m_tree->path() + "/keep");
    // Slot 0 is the unprotected file, so it stays as the keeper; only it gets a deleted row
    // because the other two copies are protected.
    const int group = AddGroup({"other/x.dat", "keep/x.dat", "keepsake/x.dat"}, "protected");

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    const Report expected{{Upper("other/x.dat"), kKept},
                          {Upper("keep/x.dat"), kKept},
                          {Upper("keepsake/x.dat"), kKept},
                          {Path("other/x.dat"), kDeleted}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("keep/x.dat")) && QFile::exists(Path("keepsake/x.dat")));
    // Column 1 of the group row is its member count: 3 found minus 1 deleted gives 2.
    QCOMPARE(Column(Page().Groups(), 1), QStringList{"2"});
    // The header counts the groups still listed.
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("検索結果 1件"));
    // Selecting the group again shows the two that stayed.
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    // Column 1 of the member list is the folder with its trailing slash.
    QCOMPARE(Column(Page().Members(), 1), (QStringList{Path("keep/"), Path("keepsake/")}));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 2);
}

void BulkDeleteTest::AllProtectedDeletesNothing() {
    // "BAK" in upper case matches a.bak and the folder Bakery alike, so the match is on any part
    // of the path and ignores case.
    AddNoDelEntry(QStringLiteral("BAK"));  // a part of a name protects it in every folder
    AddGroup({"one/a.bak", "Bakery/a.txt"}, "all protected");

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    const Report expected{{Upper("one/a.bak"), kKept}, {Upper("Bakery/a.txt"), kKept}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("one/a.bak")) && QFile::exists(Path("Bakery/a.txt")));
    // Nothing was deleted, so the count stays at 2 and the trash stays empty.
    QCOMPARE(Column(Page().Groups(), 1), QStringList{"2"});
    QVERIFY(Trashed().isEmpty());
}

void BulkDeleteTest::FailedDeleteIsReportedAndStaysListed() {
    // A file that cannot be deleted (locked, or in a folder the user may not change).
    const std::string locked = QFile::encodeName(Path("b/locked.txt")).toStdString();
    func::FileActions actions = func::SystemFileActions();
    // Only MoveToTrash is replaced. Every other path is passed to the real platform trash call.
    actions.MoveToTrash = [locked](const std::string& path) -> platform::TrashResult {
        if (path == locked) {
            return {std::make_error_code(std::errc::permission_denied), {}};
        }
        return platform::MoveToTrash(path);
    };
    m_window->SetFileActions(actions);
    const int group = AddGroup({"a/keep.txt", "b/locked.txt", "c/gone.txt"}, "locked");

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    const Report expected{{Upper("a/keep.txt"), kKept},
                          {Upper("b/locked.txt"), kKept},
                          {Upper("c/gone.txt"), kKept},
                          {Path("b/locked.txt"), kFailed},
                          {Path("c/gone.txt"), kDeleted}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("b/locked.txt")));
    QCOMPARE(Trashed(), QStringList{"gone.txt"});
    // Only gone.txt counts: 1 file, and 6 bytes, the length of the contents "locked".
    QCOMPARE(ReportWindow()->SummaryLabel->text(),
             QStringLiteral("削除 1 ファイル、空いた容量 6 バイト"));
    // The file that stayed on disk is counted and listed, where the user may try again.
    QCOMPARE(Column(Page().Groups(), 1), QStringList{"2"});
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    QCOMPARE(Column(Page().Members(), 0), (QStringList{"keep.txt", "locked.txt"}));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 2);
    // Puts back the real file actions, so the single delete below goes to the trash.
    m_window->SetFileActions(func::SystemFileActions());
    // The member list is sorted by name as keep.txt, locked.txt, so row 1 is locked.txt.
    QVERIFY(Page().SelectMember(Page().Members().SlotAt(1)));
    m_window->FileDelButtonClick();
    QVERIFY(!QFile::exists(Path("b/locked.txt")));
    // Removing locked.txt leaves one member, and the group drops out of the list.
    QCOMPARE(Page().Groups().Count(), 0);
}

void BulkDeleteTest::VanishedKeeperSparesTheGroup() {
    AddGroup({"a/keeper.txt", "b/copy.txt", "c/copy.txt"}, "keeper gone");
    // The keeper is removed after its stamp was taken, so slot 0 no longer exists when the walk
    // reaches it.
    QVERIFY(QFile::remove(Path("a/keeper.txt")));

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    // With the file that would stay gone, deleting the others would lose the last copy.
    const Report expected{{Upper("a/keeper.txt"), kKept},
                          {Upper("b/copy.txt"), kKept},
                          {Upper("c/copy.txt"), kKept},
                          {Path("b/copy.txt"), kFailed},
                          {Path("c/copy.txt"), kFailed}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("b/copy.txt")) && QFile::exists(Path("c/copy.txt")));
    QVERIFY(Trashed().isEmpty());
}

void BulkDeleteTest::ChangedCopyIsNotDeleted() {
    AddGroup({"a/keeper.txt", "b/changed.txt", "c/copy.txt"}, "as found");
    // Rewrites b/changed.txt after the search stamps were taken, so only that copy no longer
    // matches what was found.
    WriteTree(m_tree->path(), {{"b/changed.txt", "new contents since the search"}});

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    const Report expected{{Upper("a/keeper.txt"), kKept},
                          {Upper("b/changed.txt"), kKept},
                          {Upper("c/copy.txt"), kKept},
                          {Path("b/changed.txt"), kFailed},
                          {Path("c/copy.txt"), kDeleted}};
    QCOMPARE(ReportRows(m_window), expected);
    QVERIFY(QFile::exists(Path("b/changed.txt")));
    QCOMPARE(Trashed(), QStringList{"copy.txt"});
}

void BulkDeleteTest::RemovedRowsWalkTheRowBeforeAgain() {
    // Protects both files of group A, so A keeps its row and stays first in the list.
    AddNoDelEntry(QStringLiteral("safe/"));
    AddGroup({"safe/a1", "safe/a2"}, "group A");
    AddGroup({"b/b1", "b/b2"}, "group B");
    AddGroup({"c/c1", "c/c2"}, "group C");

    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());

    const Report a{{Upper("safe/a1"), kKept}, {Upper("safe/a2"), kKept}};
    Report expected = a;
    // B's listing and its single deletion: b/b1 stays as slot 0, and b/b2 goes.
    expected << qMakePair(Upper("b/b1"), kKept) << qMakePair(Upper("b/b2"), kKept)
             << qMakePair(Path("b/b2"), kDeleted);
    // Removing B's row makes the walk step back to the row before it, which lists A's members a
    // second time.
    expected << a;  // B's row went: A is walked again
    expected << qMakePair(Upper("c/c1"), kKept) << qMakePair(Upper("c/c2"), kKept)
             << qMakePair(Path("c/c2"), kDeleted);
    expected << a;  // and again after C's row went
    QCOMPARE(ReportRows(m_window), expected);
    // Column 0 of the group row shows a file name; only group A is left.
    QCOMPARE(Column(Page().Groups(), 0), QStringList{"a1"});
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("検索結果 1件"));
    // Each of B and C lost its second file, giving the trash b2 and c2.
    QCOMPARE(Trashed(), (QStringList{"b2", "c2"}));
}

void BulkDeleteTest::ReportKeepsRowsWhileOpenAndStartsAnewWhenShown() {
    AddGroup({"a/1", "a/2"}, "first");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    // Two member rows and one deleted row for the first group.
    QCOMPARE(ReportRows(m_window).size(), 3);

    // Still open: the next walk appends.
    AddGroup({"b/1", "b/2"}, "second");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    // The window stayed open, so the second walk appended its three rows: 3 + 3 = 6.
    QCOMPARE(ReportRows(m_window).size(), 6);

    // Closed with "終了": the rows stay until the window is shown again.
    ReportWindow()->ProgressExit->trigger();
    QVERIFY(!ReportWindow()->isVisible());
    QCOMPARE(ReportRows(m_window).size(), 6);
    AddGroup({"c/1", "c/2"}, "third");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    // Shown again for the third walk, the report holds only that walk's three rows.
    const Report expected{{Upper("c/1"), kKept}, {Upper("c/2"), kKept}, {Path("c/2"), kDeleted}};
    QCOMPARE(ReportRows(m_window), expected);
}

void BulkDeleteTest::AddGroupsAndHoldADelete(int groups, int held) {
    for (int group = 0; group < groups; ++group) {
        // Names folders g00, g01 and so on, zero-padded to two digits, so they sort in group
        // order.
        const QString folder = QStringLiteral("g%1/").arg(group, 2, 10, QLatin1Char('0'));
        // Each group's contents are its own number, so no two groups hold the same bytes.
        AddGroup({folder + "keep.txt", folder + "copy.txt"}, QByteArray::number(group));
    }
    m_deletesBegun = 0;
    m_released = false;
    func::FileActions actions = func::SystemFileActions();
    // Keeps the real trash call so the wrapper can hand every path on to it.
    const auto trash = actions.MoveToTrash;
    // Runs on the operation's own thread.
    actions.MoveToTrash = [this, held, trash](const std::string& path) {
        // The pre-increment numbers the calls from 1, so with held 10 the tenth call is the one
        // that waits.
        if (++m_deletesBegun == held) {
            while (!m_released) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return trash(path);
    };
    m_window->SetFileActions(actions);
}

void BulkDeleteTest::ReleaseDelete() {
    m_released = true;
}

void BulkDeleteTest::StoppedHalfwayReportsWhatItDidAndUndoesExactlyThat_data() {
    QTest::addColumn<QString>("stop");
    QTest::newRow("中止 in the report window") << "abort button";
    QTest::newRow("中断する in the main window") << "stop button";
    QTest::newRow("Esc in the report window") << "escape in report";
    QTest::newRow("Esc in the main window, the report window closed") << "escape";
}

void BulkDeleteTest::StoppedHalfwayReportsWhatItDidAndUndoesExactlyThat() {
    QFETCH(QString, stop);
    // Thirty groups of two: each group deletes its copy.txt and keeps keep.txt.
    constexpr int kGroups = 30;
    // Nine deletes finish before the tenth waits, so the stop arrives with the tenth file in hand.
    constexpr int kHeld = 10;
    AddGroupsAndHoldADelete(kGroups, kHeld);

    Button("AllDelete")->click();

    // The window goes on while the walk waits in its tenth delete: it shows the rows of the
    // nine files done and how far it has come, and takes commands.
    QTRY_COMPARE(m_deletesBegun.load(), kHeld);
    const auto deletedRows = [this] {
        const Report rows = ReportRows(m_window);
        return std::count_if(rows.begin(), rows.end(),
                             [](const auto& row) { return row.second == kDeleted; });
    };
    // Nine deleted rows are already shown, and the groups of those nine have left the list: 30 - 9
    // = 21.
    QTRY_COMPARE(deletedRows(), kHeld - 1);
    QTRY_COMPARE(Page().Groups().Count(), kGroups - (kHeld - 1));
    QVERIFY(m_window->FileOperations().IsBusy());
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel1")->text(), QStringLiteral("削除中"));
    QVERIFY(ReportWindow()->SummaryLabel->text().startsWith(QStringLiteral("削除中 ")));
    QVERIFY(!Button("SearchButton")->isEnabled());
    // Starting a search while the delete runs is ignored; the search button is disabled and the
    // slot does not start one.
    m_window->SearchButtonClick();
    QVERIFY(!m_window->IsSearching());
    if (stop == "abort button") {
        ReportWindow()->findChild<QPushButton*>(QStringLiteral("AbortButton"))->click();
    } else if (stop == "stop button") {
        Button("StopButton")->click();
    } else if (stop == "escape in report") {
        ReportWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ReportWindow()));
        QTest::keyClick(ReportWindow(), Qt::Key_Escape);
    } else {
        // The report window is closed first so that Escape reaches the main window.
        ReportWindow()->close();
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        QTest::keyClick(m_window, Qt::Key_Escape);
    }
    // Let go only after the stop request, so the tenth delete finishes and no eleventh one begins.
    ReleaseDelete();
    QVERIFY(OperationEnds());

    // The file in hand went; nothing after it was touched.
    QCOMPARE(m_deletesBegun.load(), kHeld);
    QCOMPARE(Trashed().size(), kHeld);
    QStringList deleted;
    for (const auto& [path, status] : ReportRows(m_window)) {
        if (status == kDeleted) {
            deleted << path;
        }
    }
    QCOMPARE(deleted.size(), kHeld);
    for (int group = 0; group < kGroups; ++group) {
        const QString copy =
            Path(QStringLiteral("g%1/copy.txt").arg(group, 2, 10, QLatin1Char('0')));
        // Copies of groups 0 to 9 are gone and listed as deleted; those of groups 10 to 29 are
        // untouched.
        QCOMPARE(QFile::exists(copy), group >= kHeld);
        QCOMPARE(deleted.contains(copy), group < kHeld);
    }
    QCOMPARE(Page().Groups().Count(), kGroups - kHeld);
    // The first group left in the list is group 10.
    QCOMPARE(Page().Groups().GroupAt(0), kHeld);
    QVERIFY(
        ReportWindow()->SummaryLabel->text().startsWith(QStringLiteral("中止しました。削除 10 ")));
    QVERIFY(Button("SearchButton")->isEnabled());

    // Undo puts back exactly those, and their groups come back into the list.
    ReportWindow()->ProgressList->clearSelection();
    ReportWindow()->ListRestore->trigger();
    QVERIFY(OperationEnds());
    QVERIFY(Trashed().isEmpty());
    QCOMPARE(ReportWindow()->SummaryLabel->text(), QStringLiteral("復元 10 ファイル"));
    for (int group = 0; group < kGroups; ++group) {
        QVERIFY(QFile::exists(
            Path(QStringLiteral("g%1/copy.txt").arg(group, 2, 10, QLatin1Char('0')))));
    }
    QCOMPARE(Page().Groups().Count(), kGroups);
    // Every group is back with both of its members.
    QCOMPARE(Column(Page().Groups(), 1), QStringList(kGroups, QStringLiteral("2")));
}

void BulkDeleteTest::ClosingTheWindowMeanwhileAsksAndThenStops() {
    // Five groups, with the second delete held.
    AddGroupsAndHoldADelete(5, 2);
    QStringList questions;
    UserDialogs::SetAnswerer([&questions](const UserDialogs::Request& request)
                                 -> std::optional<QMessageBox::StandardButton> {
        questions << request.Text;
        // Answers Yes only to the bulk delete confirmation, so the closing question is answered
        // No.
        return request.Text == kQuestion ? QMessageBox::Yes : QMessageBox::No;
    });
    // Counts emissions of Closed, so the test can wait for the window to finish closing.
    QSignalSpy closed(m_window, &TMainForm::Closed);
    m_window->AllDeleteClick();
    QTRY_COMPARE(m_deletesBegun.load(), 2);

    // No: the delete goes on, and the window stays.
    m_window->close();
    // The question the window asks when it is closed while a file operation runs.
    const QString closing = QStringLiteral("ファイル操作の途中です。中止して終了しますか？");
    QCOMPARE(questions, (QStringList{kQuestion, closing}));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->FileOperations().IsBusy());

    // Yes: it ends after the file in hand, and then the window closes.
    UserDialogs::SetAnswerer(
        [](const UserDialogs::Request&) -> std::optional<QMessageBox::StandardButton> {
            return QMessageBox::Yes;
        });
    m_window->close();
    // Even after Yes, the window stays until the held delete finishes.
    QVERIFY(m_window->isVisible());
    ReleaseDelete();
    // Waits up to 20 seconds for Closed, which comes once the file in hand is done.
    QVERIFY(closed.wait(20000));
    QVERIFY(!m_window->isVisible());
    // Only the first two copies went; the third group's copy.txt shows that the walk stopped.
    QCOMPARE(Trashed().size(), 2);
    QVERIFY(QFile::exists(Path("g02/copy.txt")));
}

void BulkDeleteTest::BulkLinksReplaceTheCopiesAndTheReportUndoesThem() {
    const int group = AddGroup({"a/keep.txt", "b/copy.txt", "c/copy.txt"}, "linked contents");
    // Reads the inode from the file stamp, so two names can be checked for being one file.
    const auto inode = [this](const QString& file) {
        return platform::ReadFileStamp(QFile::encodeName(Path(file)).toStdString())
            .value()
            .Identity.Inode;
    };
    // Remembers the copy's own inode, to check later that the restore brings back that same file.
    const auto before = inode("b/copy.txt");

    m_window->findChild<QAction*>(QStringLiteral("MenuBulkLink"))->trigger();
    QVERIFY(OperationEnds());

    QCOMPARE(m_messages, QStringList{kLinkQuestion});
    const QString linked = QStringLiteral("リンクに置換");
    const Report expected{{Upper("a/keep.txt"), kKept},
                          {Upper("b/copy.txt"), kKept},
                          {Upper("c/copy.txt"), kKept},
                          {Path("b/copy.txt"), linked},
                          {Path("c/copy.txt"), linked}};
    QCOMPARE(ReportRows(m_window), expected);
    // Every path stays, one file under three names; the copies' own files wait in the trash.
    QCOMPARE(inode("b/copy.txt"), inode("a/keep.txt"));
    QCOMPARE(inode("c/copy.txt"), inode("a/keep.txt"));
    QCOMPARE(StateOf(Path("c/copy.txt")).Bytes, QByteArray("linked contents"));
    // The two replaced copies wait in the trash, where the undo takes them from.
    QCOMPARE(Trashed().size(), 2);
    QCOMPARE(Page().Groups().Count(), 0);
    QVERIFY(
        ReportWindow()->SummaryLabel->text().startsWith(QStringLiteral("リンクに置換 2 ファイル")));

    // Undo: the links go and the copies come back as files of their own.
    ReportWindow()->ProgressList->clearSelection();
    ReportWindow()->ListRestore->trigger();
    QVERIFY(OperationEnds());
    // Rows 3 and 4 are the two linked rows, each now marked restored.
    QCOMPARE(ReportRows(m_window).at(3).second, kRestored);
    QCOMPARE(ReportRows(m_window).at(4).second, kRestored);
    QVERIFY(Trashed().isEmpty());
    // The restored b/copy.txt has its old inode again, so it is the trashed file itself and not a
    // new copy.
    QCOMPARE(inode("b/copy.txt"), before);
    QVERIFY(inode("c/copy.txt") != inode("a/keep.txt"));
    QCOMPARE(Page().Groups().Count(), 1);
    // The group is listed again with all three members.
    QCOMPARE(m_window->Results().Group(group).MemberCount, 3);
}

void BulkDeleteTest::RefusedWhileASearchRuns() {
    // Two identical files, so the search finds one group.
    WriteTree(m_tree->path(), {{"s/1", "search me"}, {"s/2", "search me"}});
    Named<FolderListBox>(m_window, "DirectoryList")
        ->SetFolder(QFile::encodeName(m_tree->path() + "/s").toStdString());
    m_window->AddButtonClick();
    // The command arrives while the search hands its first group over.
    bool running = false;
    // The handler runs when the search inserts its first group row, so the command arrives while
    // the search is still running.
    connect(&Page().Groups(), &QAbstractItemModel::rowsInserted, this, [&] {
        running = m_window->IsSearching();
        m_window->AllDeleteClick();
        // Waits inside the handler so that any operation the command started would end before the
        // search goes on.
        QVERIFY(OperationEnds());
    });
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    m_window->SearchButtonClick();
    // SearchJobEnded marks the end of the search; the wait gives up after 30 seconds.
    QVERIFY(ended.wait(30000));

    QVERIFY(running);
    // The refusal message and then the end-of-search notice, both answered Ok. No bulk delete
    // confirmation was asked.
    QCOMPARE(m_messages, (QStringList{QStringLiteral("検索中はまとめて削除出来ません"),
                                      QStringLiteral("検索終了")}));
    QVERIFY(QFile::exists(Path("s/1")) && QFile::exists(Path("s/2")));
    QVERIFY(!ReportWindow()->isVisible());
}

void BulkDeleteTest::RestoreBringsBackEveryDeletedFile() {
    const int first = AddGroup({"a/x.txt", "b/x.txt", "c/x.txt"}, "first contents");
    // The explicit length of 15 keeps the embedded NUL byte, which a plain C string literal would
    // cut off.
    const int second =
        AddGroup({"a/y.bin", "b/y.bin", "c/y.bin"}, QByteArray("second\0contents", 15));
    // Modes and times of their own, which the trash and the way back must keep; the search
    // found the files so.
    QVERIFY(QFile::setPermissions(Path("b/x.txt"), QFileDevice::ReadOwner));
    QFile y(Path("c/y.bin"));
    QVERIFY(y.open(QIODevice::ReadWrite));
    QVERIFY(y.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000),
                          QFileDevice::FileModificationTime));
    y.close();
    // Re-reads every stamp after these changes, so the search's record matches the files as they
    // now are.
    for (const int group : {first, second}) {
        for (search::ResultMember& member : m_window->Results().Group(group).Members) {
            member.Stamp = platform::ReadFileStamp(member.FullPath()).value();
        }
    }
    const QStringList deleted{"b/x.txt", "c/x.txt", "b/y.bin", "c/y.bin"};
    // Takes each copy's contents, mode and time before the delete.
    QMap<QString, FileState> before;
    for (const QString& file : deleted) {
        before[file] = StateOf(Path(file));
    }
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    QCOMPARE(Trashed().size(), 4);

    // Nothing selected: every deleted row.
    ReportWindow()->ProgressList->clearSelection();
    ReportWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ReportWindow()));
    // Ctrl+Z in the active report window starts the restore.
    QTest::keyClick(ReportWindow(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(OperationEnds());

    for (const QString& file : deleted) {
        // Each file's contents, mode and modification time must match what it had before the
        // delete.
        QVERIFY2(StateOf(Path(file)) == before[file], qPrintable(file));
    }
    QVERIFY(Trashed().isEmpty());
    // The .trashinfo entries go too, not only the files.
    QVERIFY(QDir(m_home.path() + "/data/Trash/info").isEmpty());
    const Report expected{{Upper("a/x.txt"), kKept},    {Upper("b/x.txt"), kKept},
                          {Upper("c/x.txt"), kKept},    {Path("b/x.txt"), kRestored},
                          {Path("c/x.txt"), kRestored}, {Upper("a/y.bin"), kKept},
                          {Upper("b/y.bin"), kKept},    {Upper("c/y.bin"), kKept},
                          {Path("b/y.bin"), kRestored}, {Path("c/y.bin"), kRestored}};
    QCOMPARE(ReportRows(m_window), expected);
    // The only message was the delete confirmation; a successful restore shows none.
    QVERIFY(m_messages.size() == 1);  // the question only
    // Nothing is left to put back.
    QVERIFY(!ReportWindow()->ListRestore->isEnabled());
    // The files are back in the lists, as after the main window's own undo.
    QCOMPARE(Column(Page().Groups(), 1), (QStringList{"3", "3"}));
    QCOMPARE(m_window->Results().Group(first).MemberCount, 3);
    QCOMPARE(m_window->Results().Group(second).MemberCount, 3);
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    QCOMPARE(Page().Members().Count(), 3);
}

void BulkDeleteTest::RestoreOfSelectedRowsOnly() {
    AddGroup({"a/x.txt", "b/x.txt", "c/x.txt"}, "same");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    QTableView* list = ReportWindow()->ProgressList;
    // The rows: three kept, then b/x.txt and c/x.txt deleted. A kept row among the chosen is
    // left as it is.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Row 0 is a kept member row and row 4 is c/x.txt's deleted row. Only the deleted row is acted
    // on.
    list->selectRow(0);
    list->selectRow(4);

    ReportWindow()->ListRestore->trigger();
    QVERIFY(OperationEnds());

    QVERIFY(QFile::exists(Path("c/x.txt")));
    QVERIFY(!QFile::exists(Path("b/x.txt")));
    QCOMPARE(Trashed(), QStringList{"x.txt"});
    QCOMPARE(ReportRows(m_window).at(0).second, kKept);
    // Row 3, b/x.txt, was not selected, so it stays deleted and stays in the trash.
    QCOMPARE(ReportRows(m_window).at(3).second, kDeleted);
    QCOMPARE(ReportRows(m_window).at(4).second, kRestored);
}

void BulkDeleteTest::RestoreThatCannotBeDoneChangesNothing_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a new file took the name") << "name taken";
    QTest::newRow("the user emptied the trash") << "emptied";
}

void BulkDeleteTest::RestoreThatCannotBeDoneChangesNothing() {
    QFETCH(QString, change);
    AddGroup({"a/x.txt", "b/x.txt"}, "same");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    // The trash keeps the file's own name.
    const QString trashed = m_home.path() + "/data/Trash/files/x.txt";
    QVERIFY(QFile::exists(trashed));
    if (change == "name taken") {
        // A new file now takes b/x.txt's name.
        WriteTree(m_tree->path(), {{"b/x.txt", "a new file"}});
    } else {
        // Removes the trashed file, as emptying the trash would.
        QVERIFY(QFile::remove(trashed));
    }

    ReportWindow()->ListRestore->trigger();
    QVERIFY(OperationEnds());

    // The row says why, in the words of the main window's undo; the file may be tried again.
    const QString reason = change == "name taken" ? QStringLiteral("同じ名前のファイルがあります")
                                                  : QStringLiteral("ごみ箱にありません");
    // The last row is b/x.txt's restore row, and its reason matches the case.
    QCOMPARE(ReportRows(m_window).last(),
             qMakePair(Path("b/x.txt"), kRestoreFailed + QStringLiteral("（%1）").arg(reason)));
    // The restore action stays enabled, so the row can be tried again.
    QVERIFY(ReportWindow()->ListRestore->isEnabled());
    // No group is put back in the list when its restore fails.
    QCOMPARE(Column(Page().Groups(), 1), QStringList());
    if (change == "name taken") {
        QCOMPARE(StateOf(Path("b/x.txt")).Bytes, QByteArray("a new file"));
        // The new file and the trashed file are both left as they were, and the trashinfo entry
        // remains.
        QCOMPARE(StateOf(trashed).Bytes, QByteArray("same"));
        QVERIFY(QFile::exists(m_home.path() + "/data/Trash/info/x.txt.trashinfo"));
    } else {
        QVERIFY(!QFile::exists(Path("b/x.txt")));
    }
}

void BulkDeleteTest::HeldCtrlZRestoresOnce_data() {
    QTest::addColumn<QString>("delivery");
    QTest::newRow("repeats marked as repeats") << "marked";
    // Some systems deliver a held key as presses without a release between them.
    QTest::newRow("repeats as presses without a release") << "presses";
    // An X server: a release and a press with the same time stamp every 40 ms.
    QTest::newRow("as an X server sends it") << "x";
}

void BulkDeleteTest::HeldCtrlZRestoresOnce() {
    QFETCH(QString, delivery);
    AddGroup({"a/x.txt", "b/x.txt", "c/x.txt"}, "same");
    m_window->AllDeleteClick();
    QVERIFY(OperationEnds());
    QTableView* list = ReportWindow()->ProgressList;
    ReportWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ReportWindow()));
    list->setFocus();
    // Sends one press or release of Ctrl+Z, optionally marked as an auto-repeat, and then waits
    // for any operation it started to end.
    const auto key = [this, list](bool press, bool repeat) {
        QTest::simulateEvent(list, press, Qt::Key_Z, Qt::ControlModifier, QString(), repeat);
        QVERIFY(OperationEnds());
    };

    // Held down on b/x.txt's row; meanwhile c/x.txt's row is chosen.
    list->selectRow(3);
    if (delivery == "x") {
        // The fourth argument is the event's time stamp. The first press happens at 10000.
        SendXKey(list, true, Qt::Key_Z, Qt::ControlModifier, 10000);
        // The selection moves to c/x.txt while the key is still down, so any repeat that counted
        // as a new press would restore c/x.txt.
        list->selectRow(4);
        // Sends a release and a press with the same stamp every 40 ms from 10500 up to 10960.
        // These must count as a held key, not as new presses.
        for (unsigned long at = 10500; at < 11000; at += 40) {
            SendXKey(list, false, Qt::Key_Z, Qt::ControlModifier, at);
            SendXKey(list, true, Qt::Key_Z, Qt::ControlModifier, at);
        }
        // The final release at 11000 ends the hold.
        SendXKey(list, false, Qt::Key_Z, Qt::ControlModifier, 11000);
        QVERIFY(OperationEnds());
    } else {
        key(true, false);
        list->selectRow(4);
        for (int i = 0; i < 5; ++i) {
            // Five more presses: marked as repeats in one case, and unmarked with no release
            // between them in the other.
            key(true, delivery == "marked");
        }
    }
    // Only the first press acted: b/x.txt is back and c/x.txt is still in the trash.
    QVERIFY(QFile::exists(Path("b/x.txt")));
    QVERIFY(!QFile::exists(Path("c/x.txt")));

    // Let go and pressed again.
    if (delivery == "x") {
        // A press at 11200, with no release stamped the same, counts as a new press.
        SendXKey(list, true, Qt::Key_Z, Qt::ControlModifier, 11200);
        QVERIFY(OperationEnds());
    } else {
        key(false, false);
        key(true, false);
    }
    // The new press restores the selected row, c/x.txt.
    QVERIFY(QFile::exists(Path("c/x.txt")));
}

void BulkDeleteTest::PreviewListsWhatTheBulkDeleteThenTrashes_data() {
    // The rule is the index into the options dialog's KeepChoice.
    QTest::addColumn<int>("rule");
    QTest::addColumn<QStringList>("planned");
    // Ties go to the earlier slot. With "shortest", a/1.txt and a/3.txt tie for group 0 and
    // a/1.txt stays; all of group 2 ties, so c/y1 stays.
    QTest::newRow("first found") << 0 << QStringList{"a/2.txt", "a/3.txt", "c/y2", "c/y3"};
    // Oldest: group 0's times are 3000, 2000 and 1000, so a/3.txt stays. Group 2's are 500, 9000
    // and 100, so c/y3 stays.
    QTest::newRow("oldest") << 1 << QStringList{"a/1.txt", "a/2.txt", "c/y1", "c/y2"};
    // Newest: a/1.txt at 3000 stays, and c/y2 at 9000 stays.
    QTest::newRow("newest") << 2 << QStringList{"a/2.txt", "a/3.txt", "c/y1", "c/y3"};
    QTest::newRow("shortest") << 3 << QStringList{"a/2.txt", "a/3.txt", "c/y2", "c/y3"};
}

void BulkDeleteTest::PreviewListsWhatTheBulkDeleteThenTrashes() {
    QFETCH(int, rule);
    QFETCH(QStringList, planned);
    // The rule is chosen in the options dialog.
    int shownRule = -1;
    // Reads the rule the dialog shows, sets the wanted rule and accepts. Any other dialog is
    // rejected.
    UserDialogs::SetDialogAnswerer([rule, &shownRule](QDialog& dialog) -> std::optional<int> {
        auto* options = qobject_cast<TOptSettingForm*>(&dialog);
        if (options == nullptr) {
            return QDialog::Rejected;
        }
        shownRule = options->KeepChoice->ItemIndex();
        options->KeepChoice->SetItemIndex(rule);
        return QDialog::Accepted;
    });
    m_window->MenuOptSetClick();
    // Cleared right after, so later dialogs are not answered by this callback.
    UserDialogs::SetDialogAnswerer({});
    // The options dialog starts at rule 0, the first found.
    QCOMPARE(shownRule, 0);

    // Protects group 1 entirely, so it plans no deletion.
    AddNoDelEntry(QStringLiteral("/keep/"));
    AddGroup({"a/1.txt", "a/long/2.txt", "a/3.txt"}, "one");
    SetModified(0, 0, 3000);
    SetModified(0, 1, 2000);
    SetModified(0, 2, 1000);
    AddGroup({"keep/x1", "keep/x2"}, "two");
    AddGroup({"c/y1", "c/y2", "c/y3"}, "three");
    SetModified(2, 0, 500);
    SetModified(2, 1, 9000);
    SetModified(2, 2, 100);
    // Selects group 0 so the member list shows its three files.
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    const QStringList slotPaths = {Path("a/1.txt"), Path("a/long/2.txt"), Path("a/3.txt")};
    QStringList plannedPaths;
    for (const QString& file : planned) {
        // The data rows write "a/2.txt" for short; its file lies in a/long.
        plannedPaths << Path(file == "a/2.txt" ? "a/long/2.txt" : file);
    }

    // The member list marks the file that stays.
    QStringList marked;
    const MemberListModel& members = Page().Members();
    for (int row = 0; row < members.Count(); ++row) {
        // A bold font in column 0 marks the file that will stay.
        if (members.index(row, 0).data(Qt::FontRole).value<QFont>().bold()) {
            // Column 1 (the folder, ending in a slash) joined with column 0 (the name) gives the
            // full path.
            marked << members.index(row, 1).data().toString() +
                          members.index(row, 0).data().toString();
        }
    }
    QCOMPARE(marked.size(), 1);
    // The marked file is one of group 0's files and is not among those planned for deletion.
    QVERIFY(slotPaths.contains(marked.front()) && !plannedPaths.contains(marked.front()));

    Button("PreviewButton")->click();
    QVERIFY(OperationEnds());

    // The preview asks no question and trashes nothing.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(ReportWindow()->isVisible());
    QVERIFY(Trashed().isEmpty());
    QStringList previewed;
    for (const auto& [path, status] : ReportRows(m_window)) {
        // Every preview row holds a real path, with no upper-case member rows.
        QVERIFY(QFile::exists(path));
        QVERIFY2(status == QStringLiteral("削除予定") || status == kKept, qPrintable(status));
        if (status == QStringLiteral("削除予定")) {
            previewed << path;
        }
    }
    // Each member appears once, either kept or planned: 3 + 2 + 3 = 8 rows, 4 of them planned.
    QCOMPARE(ReportRows(m_window).size(), 8);
    QCOMPARE(previewed, plannedPaths);
    qint64 bytes = 0;
    for (const QString& path : plannedPaths) {
        // Group 0's files hold "one" and group 2's hold "three", so for any rule the four planned
        // files give 3 + 3 + 5 + 5 = 16 bytes.
        bytes += QFileInfo(path).size();
    }
    QCOMPARE(ReportWindow()->SummaryLabel->text(),
             QStringLiteral("削除予定 4 ファイル、空く容量 %1 バイト").arg(bytes));
    // The preview leaves all three groups in the list.
    QCOMPARE(Page().Groups().Count(), 3);

    Button("AllDelete")->click();
    QVERIFY(OperationEnds());

    QStringList deleted;
    for (const auto& [path, status] : ReportRows(m_window)) {
        if (status == kDeleted) {
            deleted << path;
        }
    }
    // The real delete removes exactly what the preview planned, in the same order.
    QCOMPARE(deleted, plannedPaths);
    QStringList trashedNames;
    for (const QString& path : plannedPaths) {
        trashedNames << QFileInfo(path).fileName();
        QVERIFY(!QFile::exists(path));
    }
    trashedNames.sort();
    QCOMPARE(Trashed(), trashedNames);
}

void BulkDeleteTest::ExportSavesTheListedGroups_data() {
    // The filter chosen last, the name typed, the file written and whether it holds JSON lines.
    QTest::addColumn<bool>("jsonFilter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("json");
    // With nothing typed after the name, the extension follows the chosen filter.
    QTest::newRow("CSV") << false << "export"
                         << "export.csv" << false;
    QTest::newRow("JSON lines") << true << "export"
                                << "export.jsonl" << true;
    // A typed extension wins over the filter, in both directions.
    QTest::newRow("typed .csv, JSON filter") << true << "plain.csv"
                                             << "plain.csv" << false;
    QTest::newRow("typed .jsonl, CSV filter") << false << "x.jsonl"
                                              << "x.jsonl" << true;
}

void BulkDeleteTest::ExportSavesTheListedGroups() {
    QFETCH(bool, jsonFilter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, json);
    // Non-ASCII names, to check that the export writes UTF-8 paths.
    const int first = AddGroup({"a/写真.jpg", "b/写真.jpg"}, "photo");
    // A comma and a double quote in the names exercise CSV quoting.
    const int second = AddGroup({"c/x,1", "c/x\"2"}, "quoted");
    const QString target = m_tree->path() + '/' + typed;
    QString title;
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        auto* save = qobject_cast<QFileDialog*>(&dialog);
        if (save == nullptr) {
            return QDialog::Rejected;
        }
        title = save->windowTitle();
        // As the user's choice of a filter does.
        save->selectNameFilter(save->nameFilters().at(jsonFilter ? 1 : 0));
        emit save->filterSelected(save->selectedNameFilter());
        save->selectFile(target);
        return QDialog::Accepted;
    });

    m_window->findChild<QAction*>(QStringLiteral("MenuExport"))->trigger();
    QVERIFY(OperationEnds());

    QCOMPARE(title, QStringLiteral("検索結果の書き出し"));
    QVERIFY(m_messages.isEmpty());
    QFile file(m_tree->path() + '/' + written);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();
    const search::ResultTable& results = m_window->Results();
    if (json) {
        // The JSON lines file is each group's GroupJsonLine, one after another, with nothing else.
        QCOMPARE(bytes.toStdString(), search::GroupJsonLine(results.Group(first)) +
                                          search::GroupJsonLine(results.Group(second)));
        return;
    }
    // CSV output starts with the UTF-8 byte order mark, which the next line skips.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CRLF, so splitting on it gives a header, one line per member and an empty piece
    // after the last CRLF.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // One header line, four member lines and a trailing empty piece make 6.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("グループ,パス,サイズ,日付"));
    // Group number 1, the quoted path, then the size 5, the length of "photo".
    QVERIFY(lines.at(1).startsWith(QStringLiteral("1,\"%1\",5,").arg(Path("a/写真.jpg"))));
    QVERIFY(lines.at(4).startsWith(QStringLiteral("2,\"%1\",6,").arg(Path("c/x\"\"2"))));
    QCOMPARE(lines.at(5), QString());
}

QTEST_MAIN(BulkDeleteTest)
#include "bulk_delete_test.moc"
