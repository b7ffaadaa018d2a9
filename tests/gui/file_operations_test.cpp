/*
 * Qt Test suite that drives the main window through deletes, moves, renames, link replacements and
 * undos on real files in a fresh temporary tree, with a trash of its own under that tree. Before
 * each test function, init builds the folders a, b, c, d and data and a new active window. A test
 * writes files and hands them over as result groups through AddGroup, picks rows with SelectGroup
 * and SelectMember, then acts through buttons, actions, keys or the window's slots. It checks the
 * disk, the trash, the group and member models and the messages the recorder caught. Installed
 * answerers reply to every dialog and message box so nothing waits for a user, and file URLs go to
 * RecordOpenedUrl instead of a real handler.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "dialogs/Dirselect.h"
#include "dialogs/Fileinfo.h"
#include "dialogs/Rename_dialog.h"
#include "dialogs/folder_list_box.h"
#include "dialogs/user_dialogs.h"
#include "gui_support.h"
#include "main/file_operations_controller.h"
#include "main/group_list_model.h"
#include "main/main_form.h"
#include "main/member_list_model.h"
#include "main/results_page.h"
#include "platform/file_stamp.h"
#include "platform/trash.h"

namespace {

// The exact text that a failed rename reports; the rename tests compare the recorded messages
// against it, so the list must hold it once per failure.
const QString kRenameFailed = QStringLiteral("名前変更出来ません");

using testing_support::Exists;
using testing_support::WriteFile;

// The contents of `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path) {
    // A missing file and an empty file both read as "" here, so tests that must tell them apart
    // use Exists instead.
    return testing_support::ReadFile(path).value_or("");
}

// The texts of a column of a list, top to bottom.
QStringList Captions(const QAbstractItemModel& list, int column = 0) {
    QStringList captions;
    // Only top-level rows are read, because rowCount() is asked with no parent, and data() with no
    // role gives the display text.
    for (int row = 0; row < list.rowCount(); ++row) {
        captions << list.index(row, column).data().toString();
    }
    return captions;
}

}  // namespace

// Fixture whose state lives for one test function: the window, the temporary tree, the message
// recorder, the next group number and the URLs that were opened. Only m_home lasts for the whole
// run.
class FileOperationsTest : public QObject {
    Q_OBJECT

  public slots:
    // Stands in for the desktop's handler of file URLs.
    void RecordOpenedUrl(const QUrl& url) { m_opened << url; }

  private slots:
    // Qt Test calls initTestCase once before every test, init before each test function (once per
    // data row), cleanup after each, and cleanupTestCase once at the end.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void DeletingOneOfThreeLeavesTwoRows();
    // A slot named like a test with the suffix _data supplies that test's rows; Qt Test runs the
    // test once per row, with init and cleanup around each run.
    void DeletingOneOfTwoRemovesTheGroupRow_data();
    void DeletingOneOfTwoRemovesTheGroupRow();
    void OneActionDeletesAtMostOneFile_data();
    void OneActionDeletesAtMostOneFile();
    void FailedDeleteChangesNothing_data();
    void FailedDeleteChangesNothing();
    void MoveReplacesASameNamedFileThroughTheTrash();
    void MoveOntoAnotherMemberTakesThatMemberOut();
    void RefusedMoveChangesNothing_data();
    void RefusedMoveChangesNothing();
    void RenameToAnExistingNameFailsAndTheDialogComesBack();
    void RenameThatDiffersOnlyInCaseIsARealRename();
    void InPlaceRenameAcceptsOrKeepsTheOldName();
    void TheMemberModelRenamesAnEditedName();
    void DelEditsTextWhileEditingAndDeletesAfterEsc();
    void CommandsWithoutASelectedRowDoNothing();
    void NameThatIsNotUtf8IsHandledByItsBytes();
    void CtrlZPutsBackSingleDeletesLastFirst();
    void UndoOntoATakenNameChangesNothing();
    void ReplacingWithALinkLeavesTheListAndIsUndoneLikeADelete();
    void ARefusedLinkSaysWhyAndChangesNothing();
    void FailedUndoMayBeTriedAgain();
    void HeldCtrlZPutsBackOneFile_data();
    void HeldCtrlZPutsBackOneFile();
    void UndoHasAnAccessKeyAndStandsApartFromDel();
    void ContentColumnFollowsTheNewFirstMember_data();
    void ContentColumnFollowsTheNewFirstMember();
    void ContentOfAMemberChangedSinceIsUnknown();
    void ProtectedFileIsDeletedOrMovedOnlyAfterAYes_data();
    void ProtectedFileIsDeletedOrMovedOnlyAfterAYes();
    void GroupListSortsByAClickedHeaderAndReversesOnTheNextClick();
    void SurplusBytesFollowDeletesAndUndo();

  private:
    // Writes the files (bytes relative to the tree) and hands them over as one group.
    int AddGroup(const std::vector<std::pair<std::string, std::string>>& files);
    // A failure inside this helper returns only from the helper, so the calling test carries on
    // after it.
    void SelectGroup(int group);
    // Selects the member row that shows the file; its slot.
    std::optional<int> SelectMember(const std::string& folder, const QString& name);
    // The result slot behind the member row of `slot`.
    const search::ResultMember& Member(int slot);
    // Every helper below reads through the results tab at call time, so it always sees the current
    // state of the models rather than a copy.
    ResultsPage& Page() { return m_window->ResultsTab(); }
    QTableView* GroupView() { return Page().GroupView(); }
    QTreeView* MemberView() { return Page().MemberView(); }
    // Slots index the group's member vector and stay fixed, while rows shift as members leave or
    // come back; RowOf turns a slot into its current row, and column 0 is the name.
    QModelIndex MemberIndex(int slot) {
        return Page().Members().index(Page().Members().RowOf(slot), 0);
    }
    // What the member row of `slot` shows in the column.
    QString Cell(int slot, int column) {
        // Column 0 holds the file name and column 1 the folder with its trailing slash, as the
        // tests compare them.
        return Page().Members().index(Page().Members().RowOf(slot), column).data().toString();
    }
    // What the selected group row shows in the column.
    QString SelectedGroupCell(int column) {
        // With no group selected, -1 goes to RowOf.
        const int row = Page().Groups().RowOf(Page().SelectedGroup().value_or(-1));
        return Page().Groups().index(row, column).data().toString();
    }
    // Column 0's header carries the result count, for example the count 2 after two groups were
    // added.
    QString GroupHeader() { return Page().Groups().headerData(0, Qt::Horizontal).toString(); }
    QPushButton* Button(const char* name) {
        // Looked up by object name among all of the window's descendants.
        return m_window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QAction* Action(const char* name) {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Valid only between init and cleanup, while m_tree holds a directory.
    std::string Tree() const { return m_tree->path().toStdString(); }
    // XDG_DATA_HOME points at Tree()/data, so the trash is its Trash folder: files/ holds the
    // trashed file and info/ its .trashinfo record.
    std::string Trash() const { return Tree() + "/data/Trash"; }

    // Lasts for the whole run and is handed to UsePrivateHome before any window exists.
    QTemporaryDir m_home;
    // Recreated in every init, so each data row starts with empty folders and an empty trash.
    std::unique_ptr<QTemporaryDir> m_tree;
    // Catches the texts of messages the window shows; recreated per test so Texts starts empty.
    std::unique_ptr<MessageRecorder> m_messages;
    // Created in init and deleted in cleanup; null in between.
    TMainForm* m_window = nullptr;
    // The index that the next AddGroup takes; reset to 0 per test so groups are numbered 0, 1, 2
    // in the order they are added.
    int m_groups = 0;
    // Filled by RecordOpenedUrl; cleared in init.
    QList<QUrl> m_opened;
};

void FileOperationsTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
    // The handler method is named by a string, so it has to be a slot; from here on, opening a
    // file URL calls RecordOpenedUrl and starts no program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "RecordOpenedUrl");
}

void FileOperationsTest::cleanupTestCase() {
    // Removed here so QDesktopServices holds no handler pointing at this object after the run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void FileOperationsTest::init() {
    m_tree = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tree->isValid());
    // A trash of this test's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_tree->path() + "/data"));
    // mkdir returns 0 only when it created the folder; data must exist as the base of the trash.
    for (const char* folder : {"/a", "/b", "/c", "/d", "/data"}) {
        QVERIFY(mkdir((Tree() + folder).c_str(), 0755) == 0);
    }
    m_messages = std::make_unique<MessageRecorder>();
    m_opened.clear();
    m_groups = 0;
    // Shown, activated and waited for, because key clicks and focus only reach a window that is
    // active.
    m_window = new TMainForm;
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void FileOperationsTest::cleanup() {
    delete m_window;
    m_window = nullptr;
    m_messages.reset();
    // The answerers capture test locals by reference, so they must not outlive the test that
    // installed them.
    UserDialogs::SetDialogAnswerer({});
    // Names that are not UTF-8 are removed by their bytes.
    std::error_code error;
    // The error_code overload does not throw when a path cannot be removed; the tree is gone
    // before m_tree's own removal runs.
    std::filesystem::remove_all(Tree(), error);
    m_tree.reset();
}

int FileOperationsTest::AddGroup(const std::vector<std::pair<std::string, std::string>>& files) {
    // The number is taken before the increment, so the first group of a test is 0.
    const int index = m_groups++;
    search::ResultGroup& group = m_window->Results().Group(index);
    // Cleared so that a result group reused at the same index does not keep members from before.
    group.Members.clear();
    for (const auto& [relative, contents] : files) {
        const std::string path = Tree() + "/" + relative;
        WriteFile(path, contents);
        search::ResultMember member;
        // For ".../a/x.txt", Folder becomes ".../a/" with its slash and Name becomes "x.txt", both
        // cut at the last slash.
        member.Folder = path.substr(0, path.rfind('/') + 1);
        member.Name = path.substr(path.rfind('/') + 1);
        member.Date = "2024/01/02 03:04:05";
        // The stamp taken right after the write is what later commands compare with the disk to
        // find files that changed since the search; value() throws if the file cannot be read.
        member.Stamp = platform::ReadFileStamp(path).value();
        group.Members.push_back(member);
    }
    // The count matches the files written, and the delete tests watch it fall and rise again.
    group.MemberCount = static_cast<std::int32_t>(files.size());
    // Until this call the group has no row in the group list.
    m_window->PostGroupRow(index);
    return index;
}

void FileOperationsTest::SelectGroup(int group) {
    QVERIFY2(Page().SelectGroup(group), "no such group row");
}

std::optional<int> FileOperationsTest::SelectMember(const std::string& folder,
                                                    const QString& name) {
    // Built with decodeName so a folder whose bytes are not UTF-8 compares the way the list shows
    // it, with the slash that column 1 ends in.
    const QString location = QFile::decodeName((Tree() + "/" + folder + "/").c_str());
    const MemberListModel& members = Page().Members();
    // Both name and folder must match, since the same name appears in every folder; the first
    // match is selected, and nullopt comes back when no row fits.
    for (int row = 0; row < members.Count(); ++row) {
        const int slot = members.SlotAt(row);
        if (Cell(slot, 0) == name && Cell(slot, 1) == location) {
            Page().SelectMember(slot);
            return slot;
        }
    }
    return std::nullopt;
}

const search::ResultMember& FileOperationsTest::Member(int slot) {
    // The group whose members the list shows at this moment, not necessarily the selected group
    // row.
    const int group = Page().Members().Group();
    // A reference into the live results, so it shows renames and moves made after this call.
    return m_window->Results().Group(group).Members[static_cast<std::size_t>(slot)];
}

void FileOperationsTest::DeletingOneOfThreeLeavesTwoRows() {
    // A second group exists so that the header's count of groups is checked to stay at 2 while
    // this group only loses a member.
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    AddGroup({{"a/y.txt", "other"}, {"b/y.txt", "other"}});
    SelectGroup(group);
    const std::optional<int> row = SelectMember("b", "x.txt");
    QVERIFY(row.has_value());
    const int slot = *row;

    // A real mouse click on the button, going through the same path as a user.
    QTest::mouseClick(Button("FileDelButton"), Qt::LeftButton);

    QVERIFY(!Exists(Tree() + "/b/x.txt"));
    QCOMPARE(Captions(Page().Members(), 1), (QStringList{QString::fromStdString(Tree() + "/a/"),
                                                         QString::fromStdString(Tree() + "/c/")}));
    QCOMPARE(SelectedGroupCell(1), QStringLiteral("2"));
    QCOMPARE(GroupHeader(), QStringLiteral("検索結果 2件"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 2);
    // The slot is marked free rather than erased, so the other members keep their slot numbers.
    QVERIFY(m_window->Results().Group(group).Members[static_cast<std::size_t>(slot)].IsFree());
    QVERIFY(m_messages->Texts.isEmpty());

    // It lies in the trash, which knows where it came from; 元に戻す puts it back, and its row.
    QCOMPARE(ReadFile(Trash() + "/files/x.txt"), std::string("same"));
    // The trash keeps a record beside the file; its Path line holds the file's absolute path
    // before the delete.
    const std::string info = ReadFile(Trash() + "/info/x.txt.trashinfo");
    QVERIFY(info.find("Path=" + Tree() + "/b/x.txt\n") != std::string::npos);
    // Enabled only while an undo is waiting.
    QVERIFY(Action("MenuUndo")->isEnabled());
    Action("MenuUndo")->trigger();
    QCOMPARE(ReadFile(Tree() + "/b/x.txt"), std::string("same"));
    // A file put back takes its record out of the trash as well.
    QVERIFY(!Exists(Trash() + "/info/x.txt.trashinfo"));
    QCOMPARE(Captions(Page().Members(), 1), (QStringList{QString::fromStdString(Tree() + "/a/"),
                                                         QString::fromStdString(Tree() + "/b/"),
                                                         QString::fromStdString(Tree() + "/c/")}));
    // The group row counts 3 again, and the results' MemberCount agrees.
    QCOMPARE(SelectedGroupCell(1), QStringLiteral("3"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 3);
    // One delete gives one undo, so the list of undos is empty now.
    QVERIFY(!Action("MenuUndo")->isEnabled());
    QVERIFY(m_messages->Texts.isEmpty());
}

void FileOperationsTest::DeletingOneOfTwoRemovesTheGroupRow_data() {
    QTest::addColumn<bool>("groupRowSelected");
    QTest::newRow("group row selected") << true;
    // The member list still shows the group after its row was deselected.
    QTest::newRow("group row deselected") << false;
}

void FileOperationsTest::DeletingOneOfTwoRemovesTheGroupRow() {
    QFETCH(bool, groupRowSelected);
    // Added first, so it holds row 0 and the pair under test row 1.
    const int other = AddGroup({{"a/y.txt", "other"}, {"b/y.txt", "other"}});
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    SelectGroup(group);
    if (!groupRowSelected) {
        GroupView()->clearSelection();
    }
    QVERIFY(SelectMember("a", "x.txt").has_value());

    // The menu command, not the button; both delete the selected member.
    Action("DetailDelete")->trigger();

    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QVERIFY(Exists(Tree() + "/b/x.txt"));
    // A group left with one member is no longer a group of copies, so its row leaves while its
    // results keep MemberCount 1.
    QCOMPARE(Page().Groups().Count(), 1);
    QCOMPARE(Page().Groups().GroupAt(0), other);
    QCOMPARE(GroupHeader(), QStringLiteral("検索結果 1件"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 1);
    // The row that took the removed row's place is selected and shows its members, and none of
    // them is selected.
    QCOMPARE(Page().SelectedGroup(), std::optional<int>(other));
    QCOMPARE(Captions(Page().Members()), (QStringList{"y.txt", "y.txt"}));
    QVERIFY(!Page().SelectedSlot().has_value());
    // 5 bytes is the size of "other", the content of the group that is now selected.
    QCOMPARE(Page().SizeLabel()->text(), QStringLiteral("  ﾌｧｲﾙ ｻｲｽﾞ 5ﾊﾞｲﾄ"));
}

void FileOperationsTest::OneActionDeletesAtMostOneFile_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("two quick taps of Del") << "taps";
    QTest::newRow("Del held down") << "held";
    QTest::newRow("double click on the button") << "double click";
    QTest::newRow("button, then the menu's command") << "button and menu";
}

void FileOperationsTest::OneActionDeletesAtMostOneFile() {
    QFETCH(QString, action);
    const int group = AddGroup(
        {{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}, {"d/x.txt", "same"}});
    SelectGroup(group);
    QVERIFY(SelectMember("b", "x.txt").has_value());
    // Key events from sendEvent and keyClick go to the view, which is given focus so its shortcuts
    // apply.
    MemberView()->setFocus();

    // Sends only a press, with the repeat flag as given and no release, the way a held key reaches
    // a widget.
    const auto pressDel = [this](bool autoRepeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(MemberView(), &press);
    };
    if (action == "taps") {
        // After the first delete no row is selected, so the second tap finds nothing to delete.
        QTest::keyClick(MemberView(), Qt::Key_Delete);
        QTest::keyClick(MemberView(), Qt::Key_Delete);
    } else if (action == "held") {
        // A real key press that repeats while held: only the first press deletes.
        MemberView()->selectionModel()->clear();
        QVERIFY(SelectMember("b", "x.txt").has_value());
        pressDel(false);
        QVERIFY(SelectMember("c", "x.txt").has_value());
        for (int i = 0; i < 5; ++i) {
            pressDel(true);
        }
    } else if (action == "double click") {
        // Click, double click, release: the event order of a real double click on the button.
        QTest::mouseClick(Button("FileDelButton"), Qt::LeftButton);
        QTest::mouseDClick(Button("FileDelButton"), Qt::LeftButton);
        QTest::mouseRelease(Button("FileDelButton"), Qt::LeftButton);
    } else {
        // The second command finds no selected row, because the first one left none.
        QTest::mouseClick(Button("FileDelButton"), Qt::LeftButton);
        Action("DetailDelete")->trigger();
    }

    QVERIFY(!Exists(Tree() + "/b/x.txt"));
    for (const char* kept : {"/a/x.txt", "/c/x.txt", "/d/x.txt"}) {
        QVERIFY2(Exists(Tree() + kept), kept);
    }
    // One of four files went, so 3 remain.
    QCOMPARE(m_window->Results().Group(group).MemberCount, 3);
    // In the held case c stays selected, so the check that no row is selected applies only to the
    // other cases.
    if (action != "held") {
        QVERIFY(!Page().SelectedSlot().has_value());
    }
}

void FileOperationsTest::FailedDeleteChangesNothing_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    // The first three rows share one reason: the file on disk no longer matches the one the search
    // found.
    const QString changed = QStringLiteral("検索の後で変わりました");
    QTest::newRow("file gone") << "gone" << changed;
    QTest::newRow("another file in its place") << "replaced" << changed;
    QTest::newRow("file changed since the search") << "changed" << changed;
    // The system's own words when it says why.
    QTest::newRow("no usable trash")
        << "no trash" << QString::fromLocal8Bit(std::generic_category().message(ENOTDIR));
}

void FileOperationsTest::FailedDeleteChangesNothing() {
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    const std::string path = Tree() + "/b/x.txt";
    if (cause == "gone") {
        // Unlinked after the group was handed over, so the stamp still describes a file that is
        // gone.
        QVERIFY(unlink(path.c_str()) == 0);
    } else if (cause == "replaced") {
        // Same name, size and times; only the file is another one.
        const platform::FileStamp found = platform::ReadFileStamp(path).value();
        WriteFile(path + ".new", "same");
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {found.Modified.Seconds, found.Modified.Nanoseconds}};
        QVERIFY(utimensat(AT_FDCWD, (path + ".new").c_str(), times, 0) == 0);
        QVERIFY(rename((path + ".new").c_str(), path.c_str()) == 0);
    } else if (cause == "changed") {
        // Three bytes instead of four, so the size no longer matches the stamp.
        WriteFile(path, "sam");
    } else {
        // A regular file at the trash's path; the delete's error is ENOTDIR, which the row gives
        // as the reason.
        WriteFile(Trash(), "a file where the trash folder should be");
    }
    SelectGroup(group);
    const QStringList rowsBefore = Captions(Page().Members(), 1);
    QVERIFY(SelectMember("b", "x.txt").has_value());

    // The button's slot is called directly; no click is needed for this check.
    m_window->FileDelButtonClick();

    QCOMPARE(Captions(Page().Members(), 1), rowsBefore);
    // Row 0 is this group, the only one, and still counts 3.
    QCOMPARE(Page().Groups().index(0, 1).data().toString(), QStringLiteral("3"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 3);
    // In the "gone" case the file was missing before the delete, so it is still missing.
    QCOMPARE(Exists(path), cause != "gone");
    // The user learns that the file stayed, and why.
    QCOMPARE(
        m_messages->Texts,
        QStringList{
            QStringLiteral("%1 を削除出来ません（%2）").arg(QString::fromStdString(path), reason)});
}

void FileOperationsTest::MoveReplacesASameNamedFileThroughTheTrash() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    // A file that is not a member sits at the name the move will take.
    WriteFile(Tree() + "/d/x.txt", "the file that the move replaces");
    SelectGroup(group);
    const std::optional<int> row = SelectMember("a", "x.txt");
    QVERIFY(row.has_value());
    QString title;
    // Only the folder-selection dialog is accepted, after its folder list is pointed at d; any
    // other dialog is rejected, so an unexpected question would stop the move.
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        if (&dialog != Owned<TDirSelectDialog>(m_window)) {
            return QDialog::Rejected;
        }
        title = dialog.windowTitle();
        Owned<TDirSelectDialog>(m_window)->DirectoryListBox->SetFolder(Tree() + "/d");
        return QDialog::Accepted;
    });

    Action("DetailMove")->trigger();

    QCOMPARE(title, QStringLiteral("移動先を指定して下さい"));
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(ReadFile(Tree() + "/d/x.txt"), std::string("same"));
    // The file that stood at the name went to the trash rather than being overwritten.
    QCOMPARE(ReadFile(Trash() + "/files/x.txt"), std::string("the file that the move replaces"));
    // The row, the result slot and the count all follow the move: same slot, new folder, still 3
    // members.
    QCOMPARE(Cell(*row, 1), QString::fromStdString(Tree() + "/d/"));
    QCOMPARE(Member(*row).Folder, Tree() + "/d/");
    QCOMPARE(Page().Members().Count(), 3);

    // The moved file is still the one the search found: it can be deleted from its new place.
    Page().SelectMember(*row);
    // Succeeds only if the stamp kept for the moved member still matches the file at its new
    // place.
    m_window->FileDelButtonClick();
    QVERIFY(!Exists(Tree() + "/d/x.txt"));
    QCOMPARE(Page().Members().Count(), 2);

    // Cancel moves nothing.
    QVERIFY(SelectMember("b", "x.txt").has_value());
    // A rejected folder dialog must leave b where it is.
    UserDialogs::SetDialogAnswerer([](QDialog&) { return QDialog::Rejected; });
    m_window->MoveButtonClick();
    QVERIFY(Exists(Tree() + "/b/x.txt"));
}

void FileOperationsTest::RefusedMoveChangesNothing_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    // Each message follows the source path and a space in the recorded text.
    QTest::newRow("another file in its place")
        << "replaced" << QStringLiteral("を移動出来ません（検索の後で変わりました）");
    QTest::newRow("attributes the target cannot keep")
        << "attributes"
        << QStringLiteral("の拡張属性（ACL を含む）を移動先で保てないため、移動しませんでした");
    QTest::newRow("the move fails")
        << "fails"
        << QStringLiteral("を移動出来ません（%1）")
               .arg(QString::fromLocal8Bit(std::generic_category().message(EIO)));
}

void FileOperationsTest::RefusedMoveChangesNothing() {
    QFETCH(QString, cause);
    QFETCH(QString, message);
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    SelectGroup(group);
    const std::optional<int> row = SelectMember("a", "x.txt");
    QVERIFY(row.has_value());
    const std::string source = Tree() + "/a/x.txt";
    // Unlike the delete case, the modified time is not carried over here.
    if (cause == "replaced") {
        // Another file with the same bytes took the name since the search.
        WriteFile(source + ".new", "same");
        QVERIFY(rename((source + ".new").c_str(), source.c_str()) == 0);
    }
    // Real file actions, except that for the other two causes the move is replaced by one that
    // touches no file and only reports the error.
    func::FileActions actions = func::SystemFileActions();
    if (cause != "replaced") {
        const int error = cause == "attributes" ? ENOTSUP : EIO;
        actions.MoveToFolder = [cause, error](const std::string&, const std::string&) {
            platform::MoveResult result;
            // ENOTSUP in the attribute category yields the message about attributes that cannot be
            // kept; EIO in the generic category yields the system's own text.
            result.Error = cause == "attributes"
                               ? std::error_code(error, platform::AttributeCategory())
                               : std::error_code(error, std::generic_category());
            return result;
        };
    }
    // Installed before the move, so this test's move uses these actions.
    m_window->SetFileActions(actions);
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        Owned<TDirSelectDialog>(m_window)->DirectoryListBox->SetFolder(Tree() + "/d");
        return QDialog::Accepted;
    });

    m_window->MoveButtonClick();

    QCOMPARE(ReadFile(source), std::string("same"));
    // No file reached d in any case.
    QVERIFY(testing_support::NamesIn(Tree() + "/d").empty());
    // Row and slot keep folder a, so the list still matches the disk.
    QCOMPARE(Cell(*row, 1), QString::fromStdString(Tree() + "/a/"));
    QCOMPARE(Member(*row).Folder, Tree() + "/a/");
    QCOMPARE(m_messages->Texts, QStringList{QString::fromStdString(source) + " " + message});
}

void FileOperationsTest::MoveOntoAnotherMemberTakesThatMemberOut() {
    // Only two members, so losing one takes the group off the list.
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    SelectGroup(group);
    QVERIFY(SelectMember("a", "x.txt").has_value());
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        // b holds the other member of the same group; its file goes to the trash and a's file
        // takes the name.
        Owned<TDirSelectDialog>(m_window)->DirectoryListBox->SetFolder(Tree() + "/b");
        return QDialog::Accepted;
    });

    m_window->MoveButtonClick();

    // b/x.txt went to the trash: the group has one file left and is no group any more.
    QCOMPARE(ReadFile(Trash() + "/files/x.txt"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QVERIFY(Exists(Tree() + "/b/x.txt"));
    // No group row is left, and the member list, which showed this group, is empty too.
    QCOMPARE(Page().Groups().Count(), 0);
    QCOMPARE(Page().Members().Count(), 0);
    // The results keep MemberCount 1 for the group that is no longer shown.
    QCOMPARE(m_window->Results().Group(group).MemberCount, 1);
}

void FileOperationsTest::RenameToAnExistingNameFailsAndTheDialogComesBack() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    // Not a member; it blocks the first name that will be typed.
    WriteFile(Tree() + "/a/y.txt", "someone else");
    SelectGroup(group);
    const std::optional<int> row = SelectMember("a", "x.txt");
    QVERIFY(row.has_value());
    QStringList shownNames;
    QString notice;
    // Records each showing's text; the first showing types the taken y.txt, every later one z.txt.
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        auto* rename = qobject_cast<TRenameDialog*>(&dialog);
        if (rename == nullptr) {
            return QDialog::Rejected;
        }
        notice = rename->NoticeLabel->text();
        shownNames << rename->NewName->text();
        rename->NewName->setText(shownNames.size() == 1 ? "y.txt" : "z.txt");
        return QDialog::Accepted;
    });

    // click() emits the button's clicked signal without a mouse event.
    Button("RenameButton")->click();

    // The notice quotes the current name.
    QCOMPARE(notice, QStringLiteral("'x.txt'の新しい名前を入力して下さい"));
    // Both showings start from "x.txt": after the failure the dialog comes back with the file's
    // name, not with the rejected text.
    QCOMPARE(shownNames, (QStringList{"x.txt", "x.txt"}));
    // One failure message, and y.txt keeps its own content.
    QCOMPARE(m_messages->Texts, QStringList{kRenameFailed});
    QCOMPARE(ReadFile(Tree() + "/a/y.txt"), std::string("someone else"));
    QCOMPARE(ReadFile(Tree() + "/a/z.txt"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(Cell(*row, 0), QStringLiteral("z.txt"));
    QCOMPARE(Member(*row).Name, std::string("z.txt"));

    // A name with a separator would leave the folder: refused like an existing name.
    int showings = 0;
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        if (++showings > 1) {
            return QDialog::Rejected;
        }
        Owned<TRenameDialog>(m_window)->NewName->setText("../c/z.txt");
        return QDialog::Accepted;
    });
    m_window->RenameButtonClick();
    // One message from before plus one for the refused name.
    QCOMPARE(m_messages->Texts.size(), 2);
    QVERIFY(Exists(Tree() + "/a/z.txt"));
    QVERIFY(!Exists(Tree() + "/c/z.txt"));
}

void FileOperationsTest::RenameThatDiffersOnlyInCaseIsARealRename() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    // The upper-case name is taken in b only, so the same typed name works in a and fails in b.
    WriteFile(Tree() + "/b/X.TXT", "a different file");
    SelectGroup(group);
    const std::optional<int> row = SelectMember("a", "x.txt");
    // The first showing types "X.TXT"; the one after a failure is cancelled.
    int showings = 0;
    // counts showings so that the dialog that comes back after a failure is cancelled rather than
    // typed into again.
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        if (++showings > 1) {
            return QDialog::Rejected;
        }
        Owned<TRenameDialog>(m_window)->NewName->setText("X.TXT");
        return QDialog::Accepted;
    });

    // In a no file holds "X.TXT", so x.txt is renamed and the row and slot take the new name.
    Action("MenuRename")->trigger();
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(ReadFile(Tree() + "/a/X.TXT"), std::string("same"));
    QCOMPARE(Cell(*row, 0), QStringLiteral("X.TXT"));
    QCOMPARE(Member(*row).Name, std::string("X.TXT"));
    QVERIFY(m_messages->Texts.isEmpty());

    // In b the name in upper case is taken by another file, which stays.
    QVERIFY(SelectMember("b", "x.txt").has_value());
    // Reset so the first showing in b types "X.TXT" again.
    showings = 0;
    m_window->RenameButtonClick();
    QCOMPARE(m_messages->Texts, QStringList{kRenameFailed});
    QCOMPARE(ReadFile(Tree() + "/b/X.TXT"), std::string("a different file"));
    // After the failure the dialog's second showing is cancelled, so b/x.txt keeps its name.
    QCOMPARE(ReadFile(Tree() + "/b/x.txt"), std::string("same"));
}

void FileOperationsTest::InPlaceRenameAcceptsOrKeepsTheOldName() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    WriteFile(Tree() + "/b/taken.txt", "someone else");
    SelectGroup(group);
    // One in-place edit: the folder of the row, the text typed, the name the row shows afterwards,
    // the name on disk, and how many messages it brings.
    struct Case {
        const char* Folder;
        const char* Typed;
        const char* Shown;  // the row's caption afterwards
        const char* OnDisk;
        int Messages;
    };
    const Case cases[] = {
        {"a", "x.txt", "x.txt", "x.txt", 0},        // unchanged text: nothing to do
        {"a", "new.txt", "new.txt", "new.txt", 0},  // renamed
        {"b", "taken.txt", "x.txt", "x.txt", 1},    // exists: the row keeps its old name
    };
    // The message about a failed rename comes once the editor has closed.
    QList<bool> editingAtMessage;
    // Message boxes are answered Ok here; each one's text goes to the recorder, together with
    // whether the editor was still open when it came.
    UserDialogs::SetAnswerer(
        [&](const UserDialogs::Request& request) -> std::optional<QMessageBox::StandardButton> {
            m_messages->Texts << request.Text;
            editingAtMessage << m_window->FileOperations().IsEditing();
            return QMessageBox::Ok;
        });
    for (const Case& test : cases) {
        const QString typed = QString::fromUtf8(test.Typed);
        std::optional<int> row;
        // Keeps the first name found, so a row renamed by an earlier case is still found under its
        // new name.
        for (const QString& name : {QStringLiteral("x.txt"), QStringLiteral("new.txt")}) {
            row = row ? row : SelectMember(test.Folder, name);
        }
        QVERIFY(row.has_value());
        m_messages->Texts.clear();

        // edit opens the delegate's line edit and gives it focus, which focusWidget then returns.
        MemberView()->edit(MemberIndex(*row));
        QVERIFY(m_window->FileOperations().IsEditing());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->setText(typed);
        // Return commits the typed text.
        QTest::keyClick(editor, Qt::Key_Return);

        // The list commits the edit once its editor has handled the key.
        QTRY_VERIFY(!m_window->FileOperations().IsEditing());
        // Waited for as well, because the message comes after the commit.
        QTRY_COMPARE(m_messages->Texts.size(), test.Messages);
        QCOMPARE(Cell(*row, 0), QString::fromUtf8(test.Shown));
        QCOMPARE(Member(*row).Name, std::string(test.OnDisk));
        QVERIFY(Exists(Tree() + "/" + test.Folder + "/" + test.OnDisk));
    }
    // Only the third case brings a message, and the editor had closed by then.
    QCOMPARE(editingAtMessage, QList<bool>{false});
    QCOMPARE(ReadFile(Tree() + "/b/taken.txt"), std::string("someone else"));
    // Six actions on the member view again once editing has ended, compared with none while the
    // editor is open.
    QCOMPARE(MemberView()->actions().size(), 6);
}

void FileOperationsTest::TheMemberModelRenamesAnEditedName() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    WriteFile(Tree() + "/b/taken.txt", "someone else");
    SelectGroup(group);
    MemberListModel& members = Page().Members();
    const std::optional<int> a = SelectMember("a", "x.txt");
    QVERIFY(a.has_value());
    // Only the name takes an edit.
    for (const int column : {MemberListModel::kFolderColumn, MemberListModel::kDateColumn}) {
        QVERIFY(!members.setData(members.index(members.RowOf(*a), column), "y", Qt::EditRole));
    }
    // The name column renames on disk through the model.
    QVERIFY(members.setData(MemberIndex(*a), QStringLiteral("y.txt"), Qt::EditRole));
    QCOMPARE(ReadFile(Tree() + "/a/y.txt"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(Cell(*a, 0), QStringLiteral("y.txt"));

    // A name that is taken: the row keeps the old name, and the message follows.
    const std::optional<int> b = SelectMember("b", "x.txt");
    QVERIFY(b.has_value());
    // setData still returns true for a taken name; the row keeps x.txt and the message is not
    // there yet when it returns.
    QVERIFY(members.setData(MemberIndex(*b), QStringLiteral("taken.txt"), Qt::EditRole));
    QVERIFY(m_messages->Texts.isEmpty());
    QCOMPARE(Cell(*b, 0), QStringLiteral("x.txt"));
    QCOMPARE(ReadFile(Tree() + "/b/taken.txt"), std::string("someone else"));
    // The message arrives later, once control is back in the event loop.
    QTRY_COMPARE(m_messages->Texts, QStringList{kRenameFailed});
}

void FileOperationsTest::DelEditsTextWhileEditingAndDeletesAfterEsc() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    SelectGroup(group);
    const std::optional<int> row = SelectMember("a", "x.txt");
    MemberView()->setFocus();

    MemberView()->edit(MemberIndex(*row));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    // While the editor is open the view holds no actions, so Del, F2 and F7 reach the line edit.
    QVERIFY(MemberView()->actions().isEmpty());  // the context menu is detached
    QStringList dialogs;
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        dialogs << dialog.windowTitle();
        return QDialog::Rejected;
    });
    // Home then Del removes the first character, so "x.txt" becomes ".txt".
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), QStringLiteral(".txt"));
    // Neither key opens a dialog while editing; the answerer would record any title.
    QTest::keyClick(editor, Qt::Key_F2);
    QTest::keyClick(editor, Qt::Key_F7);
    QVERIFY(dialogs.isEmpty());
    // Escape drops the edit, so no rename happens and the name stays x.txt.
    QTest::keyClick(editor, Qt::Key_Escape);

    QVERIFY(!m_window->FileOperations().IsEditing());
    QCOMPARE(MemberView()->actions().size(), 6);
    QCOMPARE(Captions(Page().Members()), (QStringList{"x.txt", "x.txt", "x.txt"}));
    QVERIFY(Exists(Tree() + "/a/x.txt"));

    // The context menu's shortcuts act again.
    MemberView()->setFocus();
    // Each dialog's title is recorded and the dialog rejected, so nothing changes on disk.
    QTest::keyClick(MemberView(), Qt::Key_F2);
    QTest::keyClick(MemberView(), Qt::Key_F7);
    QCOMPARE(dialogs, (QStringList{QStringLiteral("ファイル名変更"),
                                   QStringLiteral("移動先を指定して下さい")}));

    // Now Del deletes: one file per key press, with or without Shift.
    QVERIFY(SelectMember("a", "x.txt").has_value());
    // One key press deletes one file, with or without Shift.
    QTest::keyClick(MemberView(), Qt::Key_Delete);
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(Page().Members().Count(), 2);
    QVERIFY(SelectMember("b", "x.txt").has_value());
    QTest::keyClick(MemberView(), Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!Exists(Tree() + "/b/x.txt"));
    QVERIFY(Exists(Tree() + "/c/x.txt"));
    // Two of three deleted leaves one member, so the group row is gone.
    QCOMPARE(Page().Groups().Count(), 0);
}

void FileOperationsTest::CommandsWithoutASelectedRowDoNothing() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    SelectGroup(group);
    // The group is shown but no member row is selected.
    MemberView()->clearSelection();
    int dialogs = 0;
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        ++dialogs;
        return QDialog::Accepted;
    });

    // Open, rename, move, delete and properties are each called directly.
    m_window->OpenButtonClick();
    m_window->RenameButtonClick();
    m_window->MoveButtonClick();
    m_window->FileDelButtonClick();
    m_window->DetailPropertyClick();

    // None of them showed a dialog or opened a URL, and both files remain.
    QCOMPARE(dialogs, 0);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(Page().Members().Count(), 2);
    QVERIFY(Exists(Tree() + "/a/x.txt") && Exists(Tree() + "/b/x.txt"));
}

void FileOperationsTest::NameThatIsNotUtf8IsHandledByItsBytes() {
    // The bytes 0xFF and 0xFE are not valid UTF-8, so the name cannot be shown exactly.
    const std::string name = "bad\xff\xfe.txt";
    // c/ok keeps the group at two members after b is deleted.
    const int group = AddGroup({{"a/" + name, "same"}, {"b/" + name, "same"}, {"c/ok", "same"}});
    SelectGroup(group);
    // The text the list shows for those bytes, which SelectMember matches against.
    const QString shown = QFile::decodeName(name.c_str());
    const std::optional<int> row = SelectMember("a", shown);
    QVERIFY(row.has_value());

    // Open: the URL keeps the bytes, by a double click on the row (a press first, as a real
    // double click has) or on empty space below it.
    const QPoint onRow = MemberView()->visualRect(MemberIndex(*row)).center();
    // A click, a double click and a release on the row, then a double click on the empty area
    // below the last row; both open the selected file.
    QTest::mouseClick(MemberView()->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(MemberView()->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseRelease(MemberView()->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(MemberView()->viewport(), Qt::LeftButton, {},
                       QPoint(10, MemberView()->viewport()->height() - 5));
    // One URL per double click, both for a's file.
    QCOMPARE(m_opened.size(), 2);
    for (const QUrl& url : m_opened) {
        // The URL carries the raw bytes percent-encoded.
        QCOMPARE(url.toEncoded(),
                 QByteArray("file://" + QByteArray::fromStdString(Tree()) + "/a/bad%FF%FE.txt"));
    }

    // Properties get the bytes.
    std::string infoPath;
    // The answerer accepts every dialog and records the path of the properties dialog when that
    // one shows.
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        if (&dialog == Owned<TFileInfoDialog>(m_window)) {
            infoPath = Owned<TFileInfoDialog>(m_window)->FilePath;
        }
        return QDialog::Accepted;
    });
    Action("DetailProperty")->trigger();
    QCOMPARE(infoPath, Tree() + "/a/" + name);

    // Rename: unchanged text leaves the file alone; a new name renames the file by its bytes.
    m_window->RenameButtonClick();
    QVERIFY(Exists(Tree() + "/a/" + name));
    // An edit elsewhere in the name keeps the bytes that could not be shown.
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        QString text = Owned<TRenameDialog>(m_window)->NewName->text();
        text.replace(QStringLiteral(".txt"), QStringLiteral(".jpg"));
        Owned<TRenameDialog>(m_window)->NewName->setText(text);
        return QDialog::Accepted;
    });
    m_window->RenameButtonClick();
    QCOMPARE(ReadFile(Tree() + "/a/bad\xff\xfe.jpg"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/a/" + name));
    // The row is now found under its new name, and selected for the next rename.
    QVERIFY(SelectMember("a", QFile::decodeName("bad\xff\xfe.jpg")).has_value());
    UserDialogs::SetDialogAnswerer([&](QDialog&) -> std::optional<int> {
        Owned<TRenameDialog>(m_window)->NewName->setText("good.txt");
        return QDialog::Accepted;
    });
    m_window->RenameButtonClick();
    QVERIFY(!Exists(Tree() + "/a/bad\xff\xfe.jpg"));
    QCOMPARE(ReadFile(Tree() + "/a/good.txt"), std::string("same"));

    // Delete by its bytes: the trash records them percent-encoded.
    QVERIFY(SelectMember("b", shown).has_value());
    m_window->FileDelButtonClick();
    QVERIFY(!Exists(Tree() + "/b/" + name));
    // The trashed file keeps its raw name in the trash.
    QCOMPARE(ReadFile(Trash() + "/files/" + name), std::string("same"));
    QVERIFY(ReadFile(Trash() + "/info/" + name + ".trashinfo").find("/b/bad%FF%FE.txt") !=
            std::string::npos);
    QVERIFY(m_messages->Texts.isEmpty());
}

void FileOperationsTest::CtrlZPutsBackSingleDeletesLastFirst() {
    // Two groups: deleting one of two removes a row, deleting one of three does not.
    const int pair = AddGroup({{"a/x.txt", "pair"}, {"b/x.txt", "pair"}});
    const int three = AddGroup({{"a/y.txt", "three"}, {"b/y.txt", "three"}, {"c/y.txt", "three"}});
    SelectGroup(pair);
    QVERIFY(SelectMember("a", "x.txt").has_value());
    Action("DetailDelete")->trigger();
    SelectGroup(three);
    QVERIFY(SelectMember("b", "y.txt").has_value());
    Action("DetailDelete")->trigger();
    // Only the group of three is still listed.
    QCOMPARE(Page().Groups().Count(), 1);

    // The last delete first: the group keeps its row, now with three members again.
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReadFile(Tree() + "/b/y.txt"), std::string("three"));
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QCOMPARE(SelectedGroupCell(1), QStringLiteral("3"));
    QCOMPARE(Captions(Page().Members()), (QStringList{"y.txt", "y.txt", "y.txt"}));

    // Then the first: its group, which had dropped to one member, comes back.
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReadFile(Tree() + "/a/x.txt"), std::string("pair"));
    QCOMPARE(Page().Groups().Count(), 2);
    QCOMPARE(GroupHeader(), QStringLiteral("検索結果 2件"));
    // The group that came back joins as the second row, after the one that stayed.
    QCOMPARE(Page().Groups().GroupAt(1), pair);
    QCOMPARE(Page().Groups().index(1, 0).data().toString(), QStringLiteral("x.txt"));
    QCOMPARE(Page().Groups().index(1, 1).data().toString(), QStringLiteral("2"));
    QCOMPARE(m_window->Results().Group(pair).MemberCount, 2);
    SelectGroup(pair);
    QCOMPARE(Captions(Page().Members(), 1), (QStringList{QString::fromStdString(Tree() + "/a/"),
                                                         QString::fromStdString(Tree() + "/b/")}));

    // Nothing is left to put back.
    QVERIFY(!Action("MenuUndo")->isEnabled());
    // With nothing left, Ctrl+Z must show no message.
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_messages->Texts.isEmpty());
    // Every file that was put back left the trash.
    QVERIFY(QDir(QString::fromStdString(Trash() + "/files")).isEmpty());
}

void FileOperationsTest::UndoOntoATakenNameChangesNothing() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    SelectGroup(group);
    QVERIFY(SelectMember("b", "x.txt").has_value());
    Action("DetailDelete")->trigger();
    // A new file takes the name after the delete.
    WriteFile(Tree() + "/b/x.txt", "a new file");

    Action("MenuUndo")->trigger();

    // The undo refuses, and the new file keeps its content.
    QCOMPARE(ReadFile(Tree() + "/b/x.txt"), std::string("a new file"));
    QCOMPARE(ReadFile(Trash() + "/files/x.txt"), std::string("same"));
    QVERIFY(Exists(Trash() + "/info/x.txt.trashinfo"));
    QCOMPARE(m_messages->Texts,
             QStringList{QString::fromStdString(Tree() + "/b/x.txt") +
                         QStringLiteral(" を元に戻せません。同じ名前のファイルがあります")});
    // Counts stay at 2, since the file did not come back.
    QCOMPARE(m_window->Results().Group(group).MemberCount, 2);
    QCOMPARE(Page().Members().Count(), 2);
}

void FileOperationsTest::ReplacingWithALinkLeavesTheListAndIsUndoneLikeADelete() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    SelectGroup(group);
    QVERIFY(SelectMember("b", "x.txt").has_value());
    // The inode of b's own file, kept to check that undo brings back that very file.
    struct stat before {};
    QCOMPARE(lstat((Tree() + "/b/x.txt").c_str(), &before), 0);

    // Replaces b's file with a hard link to the first member's file.
    Action("DetailLink")->trigger();

    // b/x.txt is the first member's file now; its own file lies in the trash.
    struct stat a {};
    struct stat b {};
    QCOMPARE(lstat((Tree() + "/a/x.txt").c_str(), &a), 0);
    QCOMPARE(lstat((Tree() + "/b/x.txt").c_str(), &b), 0);
    // Same inode as a: b's name is now a link to a's file, not a copy.
    QCOMPARE(b.st_ino, a.st_ino);
    QCOMPARE(ReadFile(Trash() + "/files/x.txt"), std::string("same"));
    QVERIFY(m_messages->Texts.isEmpty());
    // The linked file leaves the list just as a deleted one would.
    QCOMPARE(Captions(Page().Members(), 1), (QStringList{QString::fromStdString(Tree() + "/a/"),
                                                         QString::fromStdString(Tree() + "/c/")}));
    QCOMPARE(SelectedGroupCell(1), QStringLiteral("2"));

    Action("MenuUndo")->trigger();
    QCOMPARE(lstat((Tree() + "/b/x.txt").c_str(), &b), 0);
    // Undo takes the link away and puts the trashed original back under its old inode.
    QCOMPARE(b.st_ino, before.st_ino);
    QVERIFY(!Exists(Trash() + "/info/x.txt.trashinfo"));
    QCOMPARE(SelectedGroupCell(1), QStringLiteral("3"));
    QCOMPARE(Page().Members().Count(), 3);
}

void FileOperationsTest::ARefusedLinkSaysWhyAndChangesNothing() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}});
    // b gets other permissions than a, which the link command refuses.
    QCOMPARE(chmod((Tree() + "/b/x.txt").c_str(), 0600), 0);
    // Re-read after the chmod, so the kept stamp matches b as it now is.
    m_window->Results().Group(group).Members[1].Stamp =
        *platform::ReadFileStamp(Tree() + "/b/x.txt");
    SelectGroup(group);
    QVERIFY(SelectMember("b", "x.txt").has_value());

    Action("DetailLink")->trigger();

    QCOMPARE(m_messages->Texts,
             QStringList{QString::fromStdString(Tree() + "/b/x.txt") +
                         QStringLiteral(" をリンクに置換しませんでした。所有者か許可が違います")});
    QCOMPARE(Page().Members().Count(), 2);
    // Nothing was done, so there is nothing to undo and nothing in the trash.
    QVERIFY(!Action("MenuUndo")->isEnabled());
    QVERIFY(!Exists(Trash() + "/files/x.txt"));
}

void FileOperationsTest::FailedUndoMayBeTriedAgain() {
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    // Its delete is the earlier undo entry, which must wait behind the failed one.
    const int other = AddGroup({{"a/y.txt", "pair"}, {"b/y.txt", "pair"}, {"c/y.txt", "pair"}});
    SelectGroup(other);
    QVERIFY(SelectMember("a", "y.txt").has_value());
    Action("DetailDelete")->trigger();
    SelectGroup(group);
    QVERIFY(SelectMember("b", "x.txt").has_value());
    Action("DetailDelete")->trigger();
    // Blocks the name for the undo of the later delete.
    WriteFile(Tree() + "/b/x.txt", "a new file");

    // The name is taken: the file stays in the trash, and the undo stays on the list.
    Action("MenuUndo")->trigger();
    QCOMPARE(m_messages->Texts.size(), 1);
    QVERIFY(Action("MenuUndo")->isEnabled());
    // The failed undo did not move on to the earlier delete.
    QVERIFY(!Exists(Tree() + "/a/y.txt"));

    // Once the user has moved the new file away, the same undo puts the file back.
    QVERIFY(std::filesystem::remove(Tree() + "/b/x.txt"));
    // The same entry is tried again and now succeeds.
    Action("MenuUndo")->trigger();
    QCOMPARE(ReadFile(Tree() + "/b/x.txt"), std::string("same"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 3);
    QVERIFY(!Exists(Tree() + "/a/y.txt"));

    // A file that the trash no longer holds cannot come back: the undo after it goes on with the
    // delete before.
    QVERIFY(SelectMember("c", "x.txt").has_value());
    Action("DetailDelete")->trigger();
    // The file is taken out of the trash, so its undo cannot succeed.
    QVERIFY(std::filesystem::remove(Trash() + "/files/x.txt"));
    Action("MenuUndo")->trigger();
    // The failed entry is dropped this time: the undo stays enabled and the next one restores the
    // earlier delete.
    QCOMPARE(m_messages->Texts.last(), QString::fromStdString(Tree() + "/c/x.txt") +
                                           QStringLiteral(" を元に戻せません。ごみ箱にありません"));
    QVERIFY(Action("MenuUndo")->isEnabled());
    Action("MenuUndo")->trigger();
    QCOMPARE(ReadFile(Tree() + "/a/y.txt"), std::string("pair"));
    // Both entries are used up.
    QVERIFY(!Action("MenuUndo")->isEnabled());
}

void FileOperationsTest::HeldCtrlZPutsBackOneFile_data() {
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<bool>("onMembers");
    // Three ways of delivering a held key, each tried on the group list and on the member list.
    for (const bool onMembers : {false, true}) {
        const char* list = onMembers ? ", member list" : ", group list";
        QTest::addRow("repeats marked as repeats%s", list) << "marked" << onMembers;
        // Some systems deliver a held key as presses without a release between them.
        QTest::addRow("presses without a release%s", list) << "presses" << onMembers;
        // An X server: a release and a press with the same time stamp every 40 ms.
        QTest::addRow("as an X server sends it%s", list) << "x" << onMembers;
    }
}

void FileOperationsTest::HeldCtrlZPutsBackOneFile() {
    QFETCH(QString, delivery);
    QFETCH(bool, onMembers);
    const int group = AddGroup(
        {{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}, {"d/x.txt", "same"}});
    // Three deletes, so undo restores d first, then c, then b.
    for (const char* folder : {"b", "c", "d"}) {
        SelectGroup(group);
        QVERIFY(SelectMember(folder, "x.txt").has_value());
        Action("DetailDelete")->trigger();
    }
    // One member left, so the group has no row any more.
    QCOMPARE(m_window->Results().Group(group).MemberCount, 1);
    // Activated again before keys are sent to a focused list.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QWidget* list = onMembers ? static_cast<QWidget*>(MemberView()) : GroupView();
    list->setFocus();
    QVERIFY(list->hasFocus());
    // Sends one press or release of Ctrl+Z to the list, with the repeat flag as given.
    const auto key = [list](bool press, bool repeat) {
        QTest::simulateEvent(list, press, Qt::Key_Z, Qt::ControlModifier, QString(), repeat);
    };

    // Held for a second.
    if (delivery == "x") {
        HoldXKey(list, Qt::Key_Z, Qt::ControlModifier, 10000, 1000);
    } else {
        // One plain press, then five presses marked as repeats or not, depending on the row.
        key(true, false);
        for (int i = 0; i < 5; ++i) {
            key(true, delivery == "marked");
        }
    }
    // Holding the key restored only d; c is still in the trash.
    QCOMPARE(ReadFile(Tree() + "/d/x.txt"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/c/x.txt"));
    QCOMPARE(m_window->Results().Group(group).MemberCount, 2);

    // Let go and pressed again: the next one.
    if (delivery == "x") {
        // A release and then a later press, in the X server pattern.
        SendXKey(list, true, Qt::Key_Z, Qt::ControlModifier, 11200);
        SendXKey(list, false, Qt::Key_Z, Qt::ControlModifier, 11300);
    } else {
        // A release and a fresh press count as a new key press.
        key(false, false);
        key(true, false);
    }
    // The second press restored c, and b stays in the trash.
    QCOMPARE(ReadFile(Tree() + "/c/x.txt"), std::string("same"));
    QVERIFY(!Exists(Tree() + "/b/x.txt"));
}

void FileOperationsTest::UndoHasAnAccessKeyAndStandsApartFromDel() {
    const QList<QAction*> items = Named<QMenu>(m_window, "MenuFile")->actions();
    // First in the menu, set off from 削除(&D) (which takes a folder off the target list).
    QCOMPARE(items.at(0), Action("MenuUndo"));
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(Action("MenuUndo")->text(), QStringLiteral("元に戻す(&U)"));
    QStringList keys;
    qsizetype commands = 0;
    // Every item but a separator must have a '&' with a character after it; for "元に戻す(&U)" the key
    // is U.
    for (const QAction* item : items) {
        if (!item->isSeparator()) {
            ++commands;
            const QString text = item->text();
            const qsizetype amp = text.indexOf(u'&');
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            keys << text.mid(amp + 1, 1).toUpper();
        }
    }
    // Duplicates fall out, so equal sizes mean every command has its own key.
    keys.removeDuplicates();
    QCOMPARE(keys.size(), commands);
}

void FileOperationsTest::ContentColumnFollowsTheNewFirstMember_data() {
    QTest::addColumn<QStringList>("contents");  // a, b, c, d: a is the first
    QTest::addColumn<QStringList>("shown");     // b, c, d after a has gone
    // b is the first now; d holds its bytes, c does not.
    QTest::newRow("two contents") << QStringList{"one", "two", "one", "two"}
                                  << QStringList{"同一", "相違", "同一"};
    // b matched only the deleted a: nobody else holds its bytes any more.
    QTest::newRow("the only copy went")
        << QStringList{"one", "one", "six", "ten"} << QStringList{"相違", "相違", "相違"};
}

void FileOperationsTest::ContentColumnFollowsTheNewFirstMember() {
    QFETCH(QStringList, contents);
    QFETCH(QStringList, shown);
    WindowOptions options = m_window->Options();
    // Compared by name, so the copies of a name may hold different bytes.
    options.CompareMode = search::kCompareName;
    m_window->SetOptions(options);
    const int group = AddGroup({{"a/x.txt", contents[0].toStdString()},
                                {"b/x.txt", contents[1].toStdString()},
                                {"c/x.txt", contents[2].toStdString()},
                                {"d/x.txt", contents[3].toStdString()}});
    // What the search handed over: each member beside the first, which has a copy in both rows.
    std::vector<search::ContentMatch> matches;
    QStringList before;
    // Each member, the first included, is the Same caption when its bytes equal a's and the
    // Different caption otherwise.
    for (const QString& bytes : contents) {
        const bool same = bytes == contents[0];
        matches.push_back(same ? search::ContentMatch::Same : search::ContentMatch::Different);
        before << (same ? QStringLiteral("同一") : QStringLiteral("相違"));
    }
    // The content matches go to the window in member order.
    m_window->PostContentMatches(group, matches);
    SelectGroup(group);
    QVERIFY(SelectMember("a", "x.txt").has_value());

    Action("DetailDelete")->trigger();

    // With a gone, b is first: in the first row d still holds b's bytes, so b shows Same, c
    // Different and d Same; in the second row nobody holds b's bytes and all three show Different.
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn), shown);
    // The undo brings the first back, and the column compares with it again.
    Action("MenuUndo")->trigger();
    // Undo brings a back, and every caption is the one from before the delete.
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn), before);
}

void FileOperationsTest::ContentOfAMemberChangedSinceIsUnknown() {
    WindowOptions options = m_window->Options();
    options.CompareMode = search::kCompareName;
    m_window->SetOptions(options);
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/x.txt", "same"}, {"c/x.txt", "same"}});
    // c as the search found it: modified at a time with a fraction of a second.
    const std::string changed = Tree() + "/c/x.txt";
    // A whole second, so the time the list shows loses only the half second.
    const time_t second = 1'700'000'000;
    const struct timespec found[2] = {{0, UTIME_OMIT}, {second, 500'000'000}};
    QVERIFY(utimensat(AT_FDCWD, changed.c_str(), found, 0) == 0);
    // The stamp kept for c is its modified time with the half second.
    m_window->Results().Group(group).Members[2].Stamp = platform::ReadFileStamp(changed).value();
    m_window->PostContentMatches(group,
                                 std::vector<search::ContentMatch>(3, search::ContentMatch::Same));
    SelectGroup(group);
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn),
             (QStringList{"同一", "同一", "同一"}));

    // c changes after the search: the same size, and the time that the list shows (to the
    // second) put back.
    WriteFile(changed, "diff");
    const struct timespec shown[2] = {{0, UTIME_OMIT}, {second, 0}};
    QVERIFY(utimensat(AT_FDCWD, changed.c_str(), shown, 0) == 0);
    // Deselecting and selecting again rebuilds the captions from the disk.
    GroupView()->clearSelection();
    SelectGroup(group);
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn),
             (QStringList{"同一", "同一", ""}));

    // When b changes too, the first member has no copy left that is known to hold its bytes.
    WriteFile(Tree() + "/b/x.txt", "diff");
    GroupView()->clearSelection();
    SelectGroup(group);
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn),
             (QStringList{"", "", ""}));

    // A first member that changed leaves every comparison unknown.
    WriteFile(Tree() + "/a/x.txt", "new!");
    GroupView()->clearSelection();
    SelectGroup(group);
    QCOMPARE(Captions(Page().Members(), MemberListModel::kContentColumn),
             (QStringList{"", "", ""}));
}

void FileOperationsTest::ProtectedFileIsDeletedOrMovedOnlyAfterAYes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");
    // Each command is tried with a No and with a Yes.
    for (const char* command : {"delete button", "Del key", "move"}) {
        QTest::addRow("%s, No", command) << command << false;
        QTest::addRow("%s, Yes", command) << command << true;
    }
}

void FileOperationsTest::ProtectedFileIsDeletedOrMovedOnlyAfterAYes() {
    QFETCH(QString, command);
    QFETCH(bool, yes);
    // Enter in the text field adds "/b/" to the list of protected folders.
    Named<QLineEdit>(m_window, "AddText")->setText(QStringLiteral("/b/"));
    m_window->AddTextKeyPress('\r');
    const int group = AddGroup({{"a/x.txt", "same"}, {"b/y.txt", "same"}, {"c/z.txt", "same"}});
    SelectGroup(group);
    QList<UserDialogs::Request> questions;
    // Every message box is recorded and answered Yes or No as the row says.
    UserDialogs::SetAnswerer([&](const UserDialogs::Request& request) {
        questions << request;
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    bool folderAsked = false;
    // Records whether the folder dialog was asked, then points it at d and accepts.
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        folderAsked = &dialog == Owned<TDirSelectDialog>(m_window);
        Owned<TDirSelectDialog>(m_window)->DirectoryListBox->SetFolder(Tree() + "/d");
        return QDialog::Accepted;
    });

    // A file that no entry covers goes without a question.
    QVERIFY(SelectMember("a", "x.txt").has_value());
    // The same command for both files, chosen by the row.
    const auto run = [&] {
        if (command == "delete button") {
            QTest::mouseClick(Button("FileDelButton"), Qt::LeftButton);
        } else if (command == "Del key") {
            QTest::keyClick(MemberView(), Qt::Key_Delete);
        } else {
            m_window->MoveButtonClick();
        }
    };
    // For a move, a/x.txt goes to d with no question asked.
    run();
    QVERIFY(!Exists(Tree() + "/a/x.txt"));
    QVERIFY(questions.isEmpty());

    folderAsked = false;
    QVERIFY(SelectMember("b", "y.txt").has_value());
    run();
    // One question for b/y.txt, quoting its path and the entry in upper case.
    QCOMPARE(questions.size(), 1);
    const QString action = command == "move" ? QStringLiteral("移動") : QStringLiteral("削除");
    QCOMPARE(questions.front().Text,
             QStringLiteral("%1/b/y.txt は削除しちゃ駄目リストの「/B/」に当たります。\n"
                            "それでも%2しますか？")
                 .arg(m_tree->path(), action));
    QCOMPARE(questions.front().Buttons, QMessageBox::Yes | QMessageBox::No);
    // With No the file stays; with Yes it was deleted or moved.
    QCOMPARE(Exists(Tree() + "/b/y.txt"), !yes);
    // A move that the user turned down asks for no folder either.
    QCOMPARE(folderAsked, command == "move" && yes);
    // Only a move after Yes puts y.txt in d.
    QCOMPARE(Exists(Tree() + "/d/y.txt"), command == "move" && yes);
}

// Surplus is the file size times the copies beyond the first: b has 4 bytes × 1, a 5 bytes × 2 =
// 10, c 1 byte × 1.
void FileOperationsTest::GroupListSortsByAClickedHeaderAndReversesOnTheNextClick() {
    // name, copies and bytes: surplus 4, 10 and 1
    const int b = AddGroup({{"a/b.txt", "same"}, {"b/b.txt", "same"}});
    const int a = AddGroup({{"a/a.txt", "other"}, {"b/a.txt", "other"}, {"c/a.txt", "other"}});
    const int c = AddGroup({{"a/c.txt", "1"}, {"b/c.txt", "1"}});
    SelectGroup(b);
    QHeaderView* header = GroupView()->horizontalHeader();
    // Clicks the middle of the header section of a column.
    const auto click = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Group numbers in row order.
    const auto groups = [&] {
        std::vector<int> shown;
        for (int row = 0; row < Page().Groups().Count(); ++row) {
            shown.push_back(Page().Groups().GroupAt(row));
        }
        return shown;
    };
    QCOMPARE(Captions(Page().Groups(), GroupListModel::kSurplusColumn),
             (QStringList{"4", "10", "1"}));
    // The surplus column's header title.
    QCOMPARE(Page().Groups().headerData(GroupListModel::kSurplusColumn, Qt::Horizontal).toString(),
             QStringLiteral("余分な容量"));
    // The order found until a click.
    QCOMPARE(groups(), (std::vector<int>{b, a, c}));

    // Each click and the order that must follow it: the first click on a column sorts ascending,
    // the next click on it descending.
    const struct {
        int Column;
        std::vector<int> Groups;
    } clicks[] = {
        {GroupListModel::kNameColumn, {a, b, c}},    {GroupListModel::kNameColumn, {c, b, a}},
        {GroupListModel::kSurplusColumn, {c, b, a}}, {GroupListModel::kSurplusColumn, {a, b, c}},
        {GroupListModel::kCountColumn, {b, c, a}},   {GroupListModel::kNameColumn, {a, b, c}},
    };
    for (const auto& test : clicks) {
        click(test.Column);
        QCOMPARE(groups(), test.Groups);
        // The selected group stays selected, and its members stay listed.
        QCOMPARE(Page().SelectedGroup(), std::optional<int>(b));
        // Sorting must not change which group's members the list shows.
        QCOMPARE(Page().Members().Group(), b);
    }
    // A row that comes later goes to the end.
    const int d = AddGroup({{"a/0.txt", "zero"}, {"b/0.txt", "zero"}});
    QCOMPARE(groups(), (std::vector<int>{a, b, c, d}));
    // The indicator still shows the last sort.
    QVERIFY(header->isSortIndicatorShown());

    // Emptied for another search, the list starts again in the order found: the next click on
    // the name sorts ascending.
    Page().Clear();
    QVERIFY(!header->isSortIndicatorShown());
    m_window->PostGroupRow(c);
    m_window->PostGroupRow(a);
    QCOMPARE(groups(), (std::vector<int>{c, a}));
    click(GroupListModel::kNameColumn);
    // The first click on the name after Clear sorts ascending.
    QCOMPARE(groups(), (std::vector<int>{a, c}));
}

void FileOperationsTest::SurplusBytesFollowDeletesAndUndo() {
    auto* label = m_window->findChild<QLabel*>(QStringLiteral("SurplusLabel"));
    QVERIFY(label != nullptr);
    // Hidden while there are no groups.
    QVERIFY(label->isHidden());
    AddGroup({{"a/b.txt", "same"}, {"b/b.txt", "same"}});
    const int three = AddGroup({{"a/a.txt", "other"}, {"b/a.txt", "other"}, {"c/a.txt", "other"}});
    const int pair = AddGroup({{"a/c.txt", "1"}, {"b/c.txt", "1"}});
    // 4 + 10 + 1 = 15 bytes over all three groups.
    QCOMPARE(label->text(), QStringLiteral("余分なコピー 15 バイト"));
    QVERIFY(label->isVisibleTo(m_window));

    // One of three copies goes; one of two takes its group off the list.
    SelectGroup(three);
    QVERIFY(SelectMember("b", "a.txt").has_value());
    m_window->FileDelButtonClick();
    // The group of three has two copies left, so its surplus is 5 × 1 = 5 and the total 4 + 5 + 1
    // = 10.
    QCOMPARE(label->text(), QStringLiteral("余分なコピー 10 バイト"));
    QCOMPARE(SelectedGroupCell(GroupListModel::kSurplusColumn), QStringLiteral("5"));
    SelectGroup(pair);
    QVERIFY(SelectMember("a", "c.txt").has_value());
    m_window->FileDelButtonClick();
    // The pair leaves the list, taking its 1 byte off: 9.
    QCOMPARE(label->text(), QStringLiteral("余分なコピー 9 バイト"));
    // Each undo adds back its group's share: 10, then 15.
    Action("MenuUndo")->trigger();
    QCOMPARE(label->text(), QStringLiteral("余分なコピー 10 バイト"));
    Action("MenuUndo")->trigger();
    QCOMPARE(label->text(), QStringLiteral("余分なコピー 15 バイト"));

    // The name modes show neither the column nor the total: copies of a name may differ.
    WindowOptions options = m_window->Options();
    options.CompareMode = search::kCompareName;
    m_window->SetOptions(options);
    // ShowResultCount applies the name mode to the column and the label.
    m_window->ShowResultCount();
    QVERIFY(GroupView()->isColumnHidden(GroupListModel::kSurplusColumn));
    QVERIFY(label->isHidden());
    options.CompareMode = search::kCompareContent;
    m_window->SetOptions(options);
    // The content mode shows the column again.
    QVERIFY(!GroupView()->isColumnHidden(GroupListModel::kSurplusColumn));
}

QTEST_MAIN(FileOperationsTest)
#include "file_operations_test.moc"
