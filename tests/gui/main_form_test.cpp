/*
 * Qt Test cases for the program's main window, TMainForm: each case builds a new window over a
 * small temporary tree of files with known duplicates, drives it through its commands, named child
 * widgets and actions, and checks the lists, labels, options and messages that follow. Message
 * boxes are answered by a MessageRecorder, and the option and about dialogs by a dialog answerer
 * that a case sets, so nothing waits for a user. A search runs on a worker while the window
 * signals SearchStateChanged and SearchJobEnded, and the helpers wait on the latter. The
 * command-line parser is checked directly, and once more by starting the built program with no
 * display.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QTreeWidget>

#include "dialogs/About.h"
#include "dialogs/Opt_dialog.h"
#include "dialogs/Skipped_list.h"
#include "dialogs/folder_list_box.h"
#include "dialogs/radio_group.h"
#include "dialogs/search_filter_box.h"
#include "dialogs/user_dialogs.h"
#include "gui_support.h"
#include "main/command_line.h"
#include "main/group_list_model.h"
#include "main/main_form.h"
#include "main/member_list_model.h"
#include "main/progress_panel.h"
#include "main/results_page.h"
#include "main/targets_page.h"

// Lets WindowRequest values sit in Qt Test data columns and be compared with QCOMPARE.
Q_DECLARE_METATYPE(WindowRequest)

namespace {

// The end message after a full search and after a stop; cases compare the recorded message texts
// with these.
const QString kFinished = QStringLiteral("検索終了");
const QString kStopped = QStringLiteral("検索を中断しました");

// Reads column `column` of each top-level item in order; child items are not read.
QStringList Captions(const QTreeWidget* list, int column = 0) {
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        captions << list->topLevelItem(i)->text(column);
    }
    return captions;
}

// Reads the display text of each row of a flat model, in row order; an empty model gives an empty
// list.
QStringList Captions(const QAbstractItemModel& list, int column = 0) {
    QStringList captions;
    for (int row = 0; row < list.rowCount(); ++row) {
        captions << list.index(row, column).data().toString();
    }
    return captions;
}

// The group whose row shows `count` members.
std::optional<int> GroupWithCount(const GroupListModel& groups, const QString& count) {
    // Rows are scanned in order and the first whose count column equals `count` wins, so of two
    // groups of the same size only the first is found.
    for (int row = 0; row < groups.Count(); ++row) {
        if (groups.index(row, GroupListModel::kCountColumn).data().toString() == count) {
            return groups.GroupAt(row);
        }
    }
    return std::nullopt;
}

}  // namespace

// Qt Test calls initTestCase once, then init, a test slot and cleanup for each slot, so every case
// starts with a new window, a new file tree and a new recorder.
class MainFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void SearchListsEachGroupAndTheCount();
    void SelectingAGroupFillsMembersSortedByName();
    void GroupListMovesByRowsWithTheKeys();
    void NameModeShowsSizesAndWhichCopiesMatch();
    void StopDuringASearchEndsStoppedAndIdle();
    void ClosingDuringASearchStopsItFirst();
    void SecondStartBeforeTheSearchHasStartedIsRefused();
    void NewSearchMayStartWhileTheEndMessageIsOpen();
    void TargetListKeepsOneEntryPerFolderSorted();
    void CommandLineFoldersBecomeTargetsOnce();
    void CommandLineAnswersAndRefuses_data();
    void CommandLineAnswersAndRefuses();
    void ToolkitOptionsAreLeftToTheToolkit();
    void ProgramAnswersWithoutADisplay_data();
    void ProgramAnswersWithoutADisplay();
    void OptionsCancelChangesNothing();
    void OptionsNewCompareModeClearsTheLists();
    void ListsTakeTheLayoutOfTheModeWhenItChanges();
    void OptionsFilterLeavesFilesOutOfTheNextSearch();
    void ProgressPanelDrawsABarOnlyWithBothCounters();
    void AboutBoxShowsNameAndVersion();
    void PathsTheSearchCouldNotLookAtAreCountedAndListed();
    void AKeyAfterASearchNeverEndsTheProgram_data();
    void AKeyAfterASearchNeverEndsTheProgram();
    void SecondSearchGroupsByRecordedDigestsUntilTheCacheIsCleared();

  private:
    void AddTarget(const QString& folder);
    void RunSearch();
    // Reaches into m_window, so it is valid only between init and cleanup.
    ResultsPage& Page() { return m_window->ResultsTab(); }

    // Lives for the whole run because UsePrivateHome points the environment at it once; m_tree
    // instead is made again for each case.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_tree;
    std::unique_ptr<MessageRecorder> m_messages;
    // Made in init and deleted in cleanup, before the recorder, so a box shown while the window is
    // destroyed is still answered.
    TMainForm* m_window = nullptr;
};

void MainFormTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
}

void MainFormTest::init() {
    m_tree = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tree->isValid());
    // Three groups by content: two of "alpha" (different names), three of "beta"; "gamma" and
    // "delta" stand alone. Names chosen so that members sort differently from their walk order.
    WriteTree(m_tree->path(), {{"a/zeta.txt", "alpha contents"},
                               {"b/Alpha.txt", "alpha contents"},
                               {"a/m.dat", "beta contents, longer"},
                               {"b/c/b.dat", "beta contents, longer"},
                               {"b/写真.dat", "beta contents, longer"},
                               {"a/gamma.txt", "gamma"},
                               {"b/delta.txt", "delta!"},
                               {"b/gamma.txt", "another"}});
    // The recorder is set before the window is built so that any message shown while the window
    // starts is answered too.
    m_messages = std::make_unique<MessageRecorder>();
    m_window = new TMainForm;
    m_window->show();
}

void MainFormTest::cleanup() {
    // The window goes first while the recorder still answers; the dialog answerer is cleared so
    // the next case does not inherit one; the tree is removed only once the window is gone.
    delete m_window;
    m_window = nullptr;
    m_messages.reset();
    UserDialogs::SetDialogAnswerer({});
    m_tree.reset();
}

void MainFormTest::AddTarget(const QString& folder) {
    // Types the folder into DirectoryList and presses Add, as a user does.
    Named<FolderListBox>(m_window, "DirectoryList")->SetFolder(folder.toStdString());
    m_window->AddButtonClick();
}

void MainFormTest::RunSearch() {
    // The spy exists before the click so that a search ending quickly is still counted; waiting
    // fails after 30 s.
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    m_window->SearchButtonClick();
    QVERIFY(ended.wait(30000));
}

// In the tree from init, the two "alpha" files and the three "beta" files make two groups;
// gamma.txt, delta.txt and the "another" file each stand alone and make none.
void MainFormTest::SearchListsEachGroupAndTheCount() {
    AddTarget(m_tree->path());
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索結果"));
    // The nice value of this thread rather than the process, read before the search to be compared
    // once it is over.
    const int windowNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    WindowOptions options = m_window->Options();
    // The search gets a priority class of its own, so the last check can show that the window
    // thread kept its value.
    options.PriorityClass = 64;
    m_window->SetOptions(options);

    RunSearch();

    // Exactly one message, the end one; an extra box or an error text fails here.
    QCOMPARE(m_messages->Texts, QStringList{kFinished});
    QCOMPARE(Page().Groups().Count(), 2);
    // After a search the header adds the number of groups.
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("検索結果 2件"));
    QVERIFY(GroupWithCount(Page().Groups(), "2").has_value());
    QVERIFY(GroupWithCount(Page().Groups(), "3").has_value());
    // Back to idle, status bar empty, and the window thread never took the search's priority.
    QVERIFY(Named<QPushButton>(m_window, "SearchButton")->isEnabled());
    QVERIFY(Named<QAction>(m_window, "MenuStart")->isEnabled());
    QVERIFY(!Named<QPushButton>(m_window, "StopButton")->isEnabled());
    QVERIFY(!Named<QAction>(m_window, "MenuStop")->isEnabled());
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel1")->text(), QString());
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel2")->text(), QString());
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), windowNice);
}

void MainFormTest::SelectingAGroupFillsMembersSortedByName() {
    AddTarget(m_tree->path());
    RunSearch();
    const std::optional<int> group = GroupWithCount(Page().Groups(), "3");
    QVERIFY(group.has_value());
    QVERIFY(Page().SelectGroup(*group));

    // Sorted by name, the ASCII names come first and 写真.dat last, its code points being above
    // ASCII.
    QCOMPARE(Captions(Page().Members()),
             (QStringList{"b.dat", "m.dat", QStringLiteral("写真.dat")}));
    // 21 is the length of "beta contents, longer"; in content mode the shared size is shown once
    // in the label, and the size and content columns are hidden.
    QCOMPARE(Page().SizeLabel()->text(), QStringLiteral("  ﾌｧｲﾙ ｻｲｽﾞ 21ﾊﾞｲﾄ"));
    QVERIFY(Page().MemberView()->isColumnHidden(MemberListModel::kSizeColumn));
    QVERIFY(Page().MemberView()->isColumnHidden(MemberListModel::kContentColumn));
    // Each row leads back to its result slot, whose bytes name the file shown.
    const MemberListModel& members = Page().Members();
    QCOMPARE(members.Group(), *group);
    for (int row = 0; row < members.Count(); ++row) {
        // kSlotRole holds the member's index into the result group's Members, whatever the row's
        // sorted place.
        const QVariant slot = members.index(row, 0).data(MemberListModel::kSlotRole);
        QVERIFY(slot.isValid());
        const search::ResultMember& member =
            m_window->Results().Group(*group).Members[slot.value<std::size_t>()];
        // Column 1 holds the folder with its trailing separator and column 0 the name, so together
        // they make the full path.
        QCOMPARE(QString::fromStdString(member.FullPath()),
                 members.index(row, 1).data().toString() + members.index(row, 0).data().toString());
        // Column 3 is read although the view hides it, since hiding a view column leaves the model
        // as it is.
        QCOMPARE(members.index(row, 3).data().toString(), QStringLiteral("21"));
    }

    // A member deleted since the search keeps its row and slot key, with an empty size.
    QVERIFY(QFile::remove(m_tree->path() + "/a/m.dat"));
    Page().GroupView()->clearSelection();
    QCOMPARE(members.Count(), 3);  // deselecting changes nothing
    QVERIFY(Page().SelectGroup(*group));
    QCOMPARE(members.index(1, 0).data().toString(), QStringLiteral("m.dat"));
    // The row keeps its place and slot, and only its size is empty once the file is gone and the
    // group is selected again.
    QCOMPARE(members.index(1, 3).data().toString(), QString());
    QVERIFY(members.index(1, 0).data(MemberListModel::kSlotRole).isValid());
}

void MainFormTest::GroupListMovesByRowsWithTheKeys() {
    // Two more files with equal contents add a third group.
    WriteTree(m_tree->path(), {{"c/one.txt", "third"}, {"c/two.txt", "third"}});
    AddTarget(m_tree->path());
    RunSearch();
    const GroupListModel& groups = Page().Groups();
    QCOMPARE(groups.Count(), 3);
    QTableView* list = Page().GroupView();
    QVERIFY(Page().SelectGroup(groups.GroupAt(1)));
    list->setFocus();
    // Each key goes through the view's own key handling; the lambda returns the group the page
    // reports as selected afterwards.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(list, key);
        return Page().SelectedGroup();
    };
    QCOMPARE(press(Qt::Key_End), groups.GroupAt(groups.Count() - 1));
    // The member list follows the selection moved by a key, not only a selection made through
    // SelectGroup.
    QCOMPARE(Page().Members().Group(), groups.GroupAt(groups.Count() - 1));
    QCOMPARE(press(Qt::Key_Home), groups.GroupAt(0));
    QCOMPARE(press(Qt::Key_Down), groups.GroupAt(1));
    // Right leaves the selection on the same row: keys move by rows only.
    QCOMPARE(press(Qt::Key_Right), groups.GroupAt(1));
    QCOMPARE(press(Qt::Key_Up), groups.GroupAt(0));
    QCOMPARE(Page().Members().Group(), groups.GroupAt(0));
}

void MainFormTest::NameModeShowsSizesAndWhichCopiesMatch() {
    // In name mode the new c/gamma.txt ("gamma", 5 bytes) joins a/gamma.txt ("gamma") and
    // b/gamma.txt ("another", 7 bytes) in one group; every other name in the tree occurs once.
    WriteTree(m_tree->path(), {{"c/gamma.txt", "gamma"}});
    WindowOptions options = m_window->Options();
    options.CompareMode = search::kCompareName;
    m_window->SetOptions(options);
    AddTarget(m_tree->path());
    RunSearch();
    QCOMPARE(m_messages->Texts, QStringList{kFinished});
    QCOMPARE(Captions(Page().Groups()), QStringList{"gamma.txt"});
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));

    QStringList sizes = Captions(Page().Members(), 3);
    sizes.sort();  // every row is named gamma.txt
    QCOMPARE(sizes, (QStringList{"5", "5", "7"}));
    // In the name modes the size column shows and is 50 pixels wide.
    QCOMPARE(Page().MemberView()->columnWidth(3), 50);
    // 内容: 同一 for the members that hold the first member's bytes, 相違 for the others.
    const MemberListModel& members = Page().Members();
    QCOMPARE(members.headerData(MemberListModel::kContentColumn, Qt::Horizontal).toString(),
             QStringLiteral("内容"));
    QVERIFY(Page().MemberView()->columnWidth(MemberListModel::kContentColumn) > 0);
    // Keyed by slot, so the map's first entry is the result group's first member whatever the
    // sorted row order.
    QMap<int, QPair<QByteArray, QString>> bySlot;
    for (int row = 0; row < members.Count(); ++row) {
        QFile file(members.index(row, 1).data().toString() +
                   members.index(row, 0).data().toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        bySlot[members.SlotAt(row)] = {
            file.readAll(), members.index(row, MemberListModel::kContentColumn).data().toString()};
    }
    // The first member says 同一 only when another member holds its bytes.
    const QByteArray first = bySlot.first().first;
    // Counts the members with the first member's bytes, itself included.
    int copies = 0;
    for (const auto& [bytes, shown] : bySlot) {
        copies += bytes == first ? 1 : 0;
    }
    for (auto member = bySlot.begin(); member != bySlot.end(); ++member) {
        // If the first member is a 5-byte "gamma" file, copies is 2 and both 5-byte rows show 同一
        // and the 7-byte row 相違; if it is the 7-byte file, copies is 1 and all three show 相違.
        const bool same = member->first == first && (member != bySlot.begin() || copies > 1);
        QCOMPARE(member->second, same ? QStringLiteral("同一") : QStringLiteral("相違"));
    }
    // With sizes in the rows, the size label is hidden and empty in name mode.
    QVERIFY(Page().SizeLabel()->isHidden());
    QCOMPARE(Page().SizeLabel()->text(), QString());
}

void MainFormTest::StopDuringASearchEndsStoppedAndIdle() {
    AddTarget(m_tree->path());
    // The stop arrives while the worker waits in SearchStarted's hand-over, so it is served
    // before any later hand-over: the search cannot finish on its own first.
    connect(m_window, &TMainForm::SearchStateChanged, this, [this](bool running) {
        if (running) {
            // Queued, so the stop runs from the event loop after the signal's emission returns,
            // not inside it.
            QMetaObject::invokeMethod(
                m_window, [this] { m_window->StopButtonClick(); }, Qt::QueuedConnection);
        }
    });
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    m_window->SearchButtonClick();
    // The polling of QTRY runs the event loop, which delivers the queued stop and then the end.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);

    // Only the stop message appears: kFinished here would mean that the search ran to its end.
    QCOMPARE(m_messages->Texts, QStringList{kStopped});
    QVERIFY(Named<QPushButton>(m_window, "SearchButton")->isEnabled());
    QVERIFY(!Named<QPushButton>(m_window, "StopButton")->isEnabled());
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel1")->text(), QString());

    // With no search running the stop command does nothing.
    m_window->StopButtonClick();
    QCOMPARE(m_messages->Texts.size(), 1);
}

void MainFormTest::ClosingDuringASearchStopsItFirst() {
    AddTarget(m_tree->path());
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    QSignalSpy closed(m_window, &TMainForm::Closed);
    // -1 until the queued close has run; then it holds how many ends had been signalled when
    // close() returned.
    int endedWhenCloseReturned = -1;
    connect(m_window, &TMainForm::SearchStateChanged, this, [&](bool running) {
        if (running) {
            QMetaObject::invokeMethod(
                m_window,
                [&] {
                    m_window->close();
                    endedWhenCloseReturned = static_cast<int>(ended.count());
                },
                Qt::QueuedConnection);
        }
    });
    m_window->SearchButtonClick();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);

    // One end already signalled when close() returned shows that closing waited for the search to
    // stop.
    QCOMPARE(endedWhenCloseReturned, 1);
    QCOMPARE(m_messages->Texts, QStringList{kStopped});
    QVERIFY(!m_window->isVisible());
}

void MainFormTest::SecondStartBeforeTheSearchHasStartedIsRefused() {
    AddTarget(m_tree->path());
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    m_window->SearchButtonClick();
    // Read straight after the first click, before the worker reports that it has started.
    const auto first = m_window->SearchJob;
    m_window->SearchButtonClick();
    // The second click leaves the same job in place, and only one end message follows.
    QCOMPARE(m_window->SearchJob, first);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QCOMPARE(m_messages->Texts, QStringList{kFinished});
}

void MainFormTest::NewSearchMayStartWhileTheEndMessageIsOpen() {
    // The recorder from init goes first: made while it still lived, the new recorder would have
    // its answerer cleared by the old one's destructor.
    m_messages.reset();
    m_messages = std::make_unique<MessageRecorder>(QStringList{kFinished});
    AddTarget(m_tree->path());
    QSignalSpy states(m_window, &TMainForm::SearchStateChanged);
    m_window->SearchButtonClick();
    // The end box stays open because its text is in leaveOpen, so the first worker keeps waiting
    // on it.
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, 30000);  // started, finished
    QTRY_COMPARE(m_messages->Texts, QStringList{kFinished});
    QVERIFY(Named<QPushButton>(m_window, "SearchButton")->isEnabled());

    // The first worker still waits for its box; the window is idle and searches again.
    m_window->StopButtonClick();
    m_window->SearchButtonClick();
    // Four state changes in all: two for each search.
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 4, 30000);
    QTRY_COMPARE(m_messages->Texts.size(), 2);
    QCOMPARE(Page().Groups().Count(), 2);

    // Dismissing the boxes lets both workers end.
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);
    // Each box still open is the end message of one search; pressing its OK lets that worker
    // return.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            QCOMPARE(box->text(), kFinished);
            box->button(QMessageBox::Ok)->click();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 30000);
}

void MainFormTest::TargetListKeepsOneEntryPerFolderSorted() {
    auto* targets = Named<QTreeWidget>(m_window, "SearchList");
    AddTarget(m_tree->path() + "/b");
    AddTarget(m_tree->path() + "/a");
    // The repeated /b is not added again, and /a comes first though it was added second.
    AddTarget(m_tree->path() + "/b");
    QCOMPARE(Captions(targets), (QStringList{m_tree->path() + "/a", m_tree->path() + "/b"}));

    // The File menu's delete removes the selected target and no file.
    targets->clearSelection();
    Named<QAction>(m_window, "MenuDel")->trigger();
    // With nothing selected, delete removes no target.
    QCOMPARE(targets->topLevelItemCount(), 2);
    targets->setCurrentItem(targets->topLevelItem(0));
    Named<QAction>(m_window, "MenuDel")->trigger();
    QCOMPARE(Captions(targets), QStringList{m_tree->path() + "/b"});
    QVERIFY(QFile::exists(m_tree->path() + "/a/zeta.txt"));

    // A row edited in place is searched under its new text: b/ alone holds one group, the whole
    // tree two.
    targets->topLevelItem(0)->setText(0, m_tree->path());
    QCOMPARE(Named<TargetsPage>(m_window, "TabSheet2")->Targets(),
             std::vector<std::string>{QFile::encodeName(m_tree->path()).toStdString()});
    RunSearch();
    QCOMPARE(Page().Groups().Count(), 2);
    QCOMPARE(m_messages->Texts, QStringList{kFinished});
}

void MainFormTest::OptionsCancelChangesNothing() {
    AddTarget(m_tree->path());
    RunSearch();
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    const int groups = Page().Groups().Count();
    const int members = Page().Members().Count();
    WindowOptions options = m_window->Options();
    // 16384 matches no item of the priority list, which is why the dialog should show item 2.
    options.PriorityClass = 16384;
    m_window->SetOptions(options);

    // The answerer changes both controls and then cancels, so a cancel that still stored them
    // would show in the checks below.
    UserDialogs::SetDialogAnswerer([](QDialog& dialog) -> std::optional<int> {
        auto& options = dynamic_cast<TOptSettingForm&>(dialog);
        // An unknown class shows "普通"; the stored mode is preselected.
        if (options.SPriority->ItemIndex() != 2 || options.SearchMode->ItemIndex() != 0) {
            return -1;
        }
        options.SPriority->SetItemIndex(0);
        options.SearchMode->SetItemIndex(2);
        return QDialog::Rejected;
    });
    Named<QAction>(m_window, "MenuOptSet")->trigger();

    QCOMPARE(m_window->Options().PriorityClass, 16384);
    // Content mode, item 0, is the mode a new window starts with.
    QCOMPARE(m_window->Options().CompareMode, search::kCompareContent);
    QCOMPARE(Page().Groups().Count(), groups);
    QCOMPARE(Page().Members().Count(), members);
}

void MainFormTest::OptionsNewCompareModeClearsTheLists() {
    AddTarget(m_tree->path());
    RunSearch();
    QVERIFY(Page().SelectGroup(Page().Groups().GroupAt(0)));
    QVERIFY(!Page().SizeLabel()->text().isEmpty());

    struct Case {
        int PriorityItem;
        int ModeItem;
        int ExpectedClass;
        bool ListsKept;
    };
    // Same mode with a new priority keeps the lists; a new mode empties them.
    const Case cases[] = {{3, 0, 64, true}, {1, 1, 128, false}};
    for (const Case& c : cases) {
        UserDialogs::SetDialogAnswerer([&c](QDialog& dialog) -> std::optional<int> {
            auto& options = dynamic_cast<TOptSettingForm&>(dialog);
            options.SPriority->SetItemIndex(c.PriorityItem);
            options.SearchMode->SetItemIndex(c.ModeItem);
            return QDialog::Accepted;
        });
        Named<QAction>(m_window, "MenuOptSet")->trigger();
        QCOMPARE(m_window->Options().PriorityClass, c.ExpectedClass);
        // The mode item's index is cast straight to CompareMode, so the items follow the enum's
        // order.
        QCOMPARE(m_window->Options().CompareMode, static_cast<search::CompareMode>(c.ModeItem));
        QCOMPARE(Page().Groups().Count() > 0, c.ListsKept);
        QCOMPARE(Page().Members().Count() > 0, c.ListsKept);
    }
    // Once the lists are cleared the header loses its count, the size label is empty and column 3
    // has the name-mode width 50.
    QCOMPARE(Page().Groups().headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索結果"));
    QCOMPARE(Page().SizeLabel()->text(), QString());
    QCOMPARE(Page().MemberView()->columnWidth(3), 50);
}

void MainFormTest::ListsTakeTheLayoutOfTheModeWhenItChanges() {
    QTableView* groups = Page().GroupView();
    QTreeView* members = Page().MemberView();
    const auto* splitter = Named<QSplitter>(m_window, "Splitter1");
    // Once the window is exposed the splitter has real sizes, which are saved to compare with
    // later.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const QList<int> contentSizes = splitter->sizes();
    const auto checkContentLayout = [&] {
        QVERIFY(!groups->isColumnHidden(GroupListModel::kSurplusColumn));
        QVERIFY(members->isColumnHidden(MemberListModel::kSizeColumn));
        QVERIFY(members->isColumnHidden(MemberListModel::kContentColumn));
        QVERIFY(!Page().SizeLabel()->isHidden());
        QCOMPARE(splitter->sizes(), contentSizes);
    };
    checkContentLayout();

    // A name mode: no painting needed for its layout.
    WindowOptions options = m_window->Options();
    options.CompareMode = search::kCompareStem;
    m_window->SetOptions(options);
    QVERIFY(groups->isColumnHidden(GroupListModel::kSurplusColumn));
    QCOMPARE(members->columnWidth(MemberListModel::kSizeColumn), 50);
    QCOMPARE(members->columnWidth(MemberListModel::kContentColumn), 40);
    QVERIFY(Page().SizeLabel()->isHidden());
    // The member list takes the surplus column's room.
    QCOMPARE(splitter->sizes()[1] - contentSizes[1], 80);
    // A column that the user widened stays so when the window paints.
    members->setColumnWidth(MemberListModel::kSizeColumn, 120);
    // Both the window and the member view repaint, and the width set by hand must outlast them.
    m_window->repaint();
    members->viewport()->repaint();
    QCOMPARE(members->columnWidth(MemberListModel::kSizeColumn), 120);

    options.CompareMode = search::kCompareContent;
    m_window->SetOptions(options);
    checkContentLayout();
}

void MainFormTest::OptionsFilterLeavesFilesOutOfTheNextSearch() {
    AddTarget(m_tree->path());
    struct Case {
        const char* Pattern;
        const char* MinSize;
        int Groups;
    };
    // "alpha" (14 bytes, .txt) and "beta" (21 bytes, .dat) form the groups.
    const Case cases[] = {{"", "", 2}, {"*.txt", "", 1}, {"", "15", 1}, {"c", "", 2}, {"b", "", 0}};
    for (const Case& c : cases) {
        UserDialogs::SetDialogAnswerer([&c](QDialog& dialog) -> std::optional<int> {
            auto& options = dynamic_cast<TOptSettingForm&>(dialog);
            // The list is emptied first so that patterns of earlier cases do not carry over.
            options.FilterBox->SetFilter({});
            options.FilterBox->ExcludeText->setText(QString::fromUtf8(c.Pattern));
            // Return in the exclude box adds the typed pattern to the list.
            QTest::keyClick(options.FilterBox->ExcludeText, Qt::Key_Return);
            options.FilterBox->MinSizeText->setText(QString::fromUtf8(c.MinSize));
            return QDialog::Accepted;
        });
        Named<QAction>(m_window, "MenuOptSet")->trigger();
        RunSearch();
        QCOMPARE(Page().Groups().Count(), c.Groups);
    }
    // Each accepted dialog replaced the list, so only the last case's pattern remains.
    QCOMPARE(m_window->Options().Filter.ExcludeList, std::vector<std::string>{"b"});
}

void MainFormTest::ProgressPanelDrawsABarOnlyWithBothCounters() {
    struct Case {
        std::int32_t Position;
        std::int32_t Total;
        int BlueUpTo;  // last blue column, -1 for none
    };
    const int width = Named<ProgressPanel>(m_window, "StatusPanel0")->width();
    QCOMPARE(width, 100);
    // With a width of 100, 50 of 100 fills columns 0 to 49; a zero in either counter draws no bar,
    // and a position past the total fills the full width and no more.
    const Case cases[] = {
        {0, 100, -1}, {50, 0, -1}, {0, 0, -1}, {50, 100, 49}, {100, 100, 99}, {300, 100, 99},
    };
    for (const Case& c : cases) {
        m_window->Progress().Set(c.Position, c.Total);
        const QImage image = Named<ProgressPanel>(m_window, "StatusPanel0")->grab().toImage();
        int lastBlue = -1;
        for (int x = 0; x < image.width(); ++x) {
            // Only pure blue on the middle row counts as bar.
            if (image.pixelColor(x, image.height() / 2) == QColor(0, 0, 255)) {
                lastBlue = x;
            }
        }
        QVERIFY2(lastBlue == c.BlueUpTo, qPrintable(QString("position %1 total %2: blue up to %3")
                                                        .arg(c.Position)
                                                        .arg(c.Total)
                                                        .arg(lastBlue)));
    }
}

void MainFormTest::AboutBoxShowsNameAndVersion() {
    QString product;
    QString support;
    UserDialogs::SetDialogAnswerer([&](QDialog& dialog) -> std::optional<int> {
        auto& about = dynamic_cast<TAboutBox&>(dialog);
        product = about.ProductName->text();
        support = about.OtherInfo->text();
        return QDialog::Accepted;
    });
    Named<QAction>(m_window, "MenuAbout")->trigger();
    QCOMPARE(product, QStringLiteral("Dopplet"));
    // The installed README beside the program's folder, whatever the prefix.
    const QString prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    QCOMPARE(support, "サポートページ\r\nfile://" + prefix + "/share/doc/dopplet/README.md");
}

void MainFormTest::AKeyAfterASearchNeverEndsTheProgram_data() {
    QTest::addColumn<bool>("resultsShown");
    QTest::addColumn<int>("key");
    QTest::newRow("results page, Space") << true << int(Qt::Key_Space);
    QTest::newRow("results page, Enter") << true << int(Qt::Key_Return);
    QTest::newRow("targets page, Space") << false << int(Qt::Key_Space);
}

void MainFormTest::AKeyAfterASearchNeverEndsTheProgram() {
    QFETCH(bool, resultsShown);
    QFETCH(int, key);
    AddTarget(m_tree->path());
    ShowPage(m_window, resultsShown ? "TabSheet1" : "TabSheet2");
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy closed(m_window, &TMainForm::Closed);
    QSignalSpy ended(m_window, &TMainForm::SearchJobEnded);

    // As a user does it: a click on 検索する, which takes the focus, then a key once it is over.
    QTest::mouseClick(Named<QPushButton>(m_window, "SearchButton"), Qt::LeftButton);
    QVERIFY(ended.wait(30000));
    QWidget* focus = QApplication::focusWidget();
    // Were the exit button to hold the focus, Space or Enter would press it.
    QVERIFY(focus != Named<QPushButton>(m_window, "ExitButton"));
    // On the results page the group list takes the focus after the search; on the targets page it
    // stays on 検索する, so Space there starts another search.
    QCOMPARE(focus, resultsShown
                        ? static_cast<QWidget*>(Page().GroupView())
                        : static_cast<QWidget*>(Named<QPushButton>(m_window, "SearchButton")));
    QTest::keyClick(focus, static_cast<Qt::Key>(key));
    if (!resultsShown) {
        QVERIFY(ended.wait(30000));  // 検索する searches again
    }
    // A short wait lets any queued close arrive before it is checked.
    QTest::qWait(50);

    QCOMPARE(closed.count(), 0);
    QVERIFY(m_window->isVisible());
    QCOMPARE(Page().Groups().Count(), 2);
}

void MainFormTest::PathsTheSearchCouldNotLookAtAreCountedAndListed() {
    // The search hands over what it left out while it runs; a hundred thousand cost the window
    // a record each, and the list is made when the user opens it.
    constexpr int kFiles = 99'998;
    m_window->SearchStarted();
    m_window->PathSkipped({"/data/secret", search::SkipReason::FolderUnreadable,
                           std::make_error_code(std::errc::permission_denied)});
    for (int i = 0; i < kFiles; ++i) {
        m_window->PathSkipped({"/data/f" + std::to_string(i), search::SkipReason::FileUnreadable,
                               std::make_error_code(std::errc::io_error)});
    }
    m_window->PathSkipped({"/data/moving", search::SkipReason::FileChanged, {}});
    m_window->PathSkipped({"/data/long", search::SkipReason::EntryUnreadable,
                           std::make_error_code(std::errc::filename_too_long)});
    m_window->PathSkipped({"/data/lost", search::SkipReason::FolderUnreadable,
                           std::make_error_code(std::errc::no_such_file_or_directory)});
    // While the search runs nothing is shown: the label and the menu command come with
    // SearchFinished.
    QVERIFY(Named<QLabel>(m_window, "SkippedLabel")->isHidden());
    QVERIFY(!Named<QAction>(m_window, "MenuSkipped")->isEnabled());
    m_window->SearchFinished();

    QVERIFY(!Named<QLabel>(m_window, "SkippedLabel")->isHidden());
    QCOMPARE(QTextDocumentFragment::fromHtml(Named<QLabel>(m_window, "SkippedLabel")->text())
                 .toPlainText(),
             QStringLiteral("調べられなかったファイル 100000件・フォルダ 2件"));
    QVERIFY(Named<QAction>(m_window, "MenuSkipped")->isEnabled());
    // The list form is not built until the user asks for it.
    QVERIFY(m_window->findChild<TSkippedListForm*>() == nullptr);

    // The link opens the list, as the menu command does.
    emit Named<QLabel>(m_window, "SkippedLabel")->linkActivated(QStringLiteral("#"));
    auto* list = m_window->findChild<TSkippedListForm*>();
    QVERIFY(list != nullptr && list->isVisible());
    // kFiles + 4 rows, in the order handed over: the secret folder, the files, then moving, long
    // and lost.
    QCOMPARE(list->PathList->model()->rowCount(), kFiles + 4);
    QCOMPARE(list->CountLabel->text(),
             QStringLiteral("調べられなかったファイル 100000件・フォルダ 2件"));
    QCOMPARE(list->RowText(0, 0), QStringLiteral("/data/secret"));
    QCOMPARE(list->RowText(0, 1),
             QStringLiteral("フォルダを読めません（%1）")
                 .arg(QString::fromStdString(
                     std::make_error_code(std::errc::permission_denied).message())));
    QCOMPARE(list->RowText(kFiles + 1, 1), QStringLiteral("比較中に変更されました"));
    // The text for filename_too_long comes from the C library, so only the prefix is compared.
    QVERIFY(list->RowText(kFiles + 2, 1).startsWith(QStringLiteral("調べられません（")));

    // A new search starts afresh: the open list empties, and without skipped paths nothing is
    // said.
    m_window->SearchStarted();
    QCOMPARE(list->PathList->model()->rowCount(), 0);
    m_window->SearchFinished();
    QVERIFY(Named<QLabel>(m_window, "SkippedLabel")->isHidden());
    QVERIFY(!Named<QAction>(m_window, "MenuSkipped")->isEnabled());
    QCOMPARE(list->PathList->model()->rowCount(), 0);
}

void MainFormTest::CommandLineFoldersBecomeTargetsOnce() {
    const std::string root = QDir(m_tree->path()).canonicalPath().toStdString();
    // Four spellings of two folders, one of them relative to the current folder.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(root)));
    const WindowArguments arguments =
        ParseWindowArguments({root + "/a/", "a", "--", root + "/./b", root + "//a/."});
    // The current folder is set back before any check that could end the case.
    QVERIFY(QDir::setCurrent(current));
    QCOMPARE(arguments.Request, WindowRequest::Run);
    const std::vector<std::string> expected = {root + "/a", root + "/a", root + "/b", root + "/a"};
    QCOMPARE(arguments.Folders, expected);

    AddTarget(QString::fromStdString(root + "/b"));
    ShowPage(m_window, "TabSheet1");
    // AddTargets leaves out the repeats of /a and the /b already listed, and switches to the
    // targets page.
    m_window->AddTargets(arguments.Folders);
    QCOMPARE(
        Captions(Named<QTreeWidget>(m_window, "SearchList")),
        (QStringList{QString::fromStdString(root + "/a"), QString::fromStdString(root + "/b")}));
    QCOMPARE(ShownPage(m_window), QStringLiteral("TabSheet2"));
}

void MainFormTest::CommandLineAnswersAndRefuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<WindowRequest>("request");
    QTest::addColumn<QString>("problem");
    QTest::newRow("none") << QStringList{} << WindowRequest::Run << QString();
    // --help wins even after a folder and before an unknown option; an unknown option that comes
    // first gives Usage instead.
    QTest::newRow("help") << QStringList{"/", "--help", "--bogus"} << WindowRequest::Help
                          << QString();
    QTest::newRow("-h") << QStringList{"-h"} << WindowRequest::Help << QString();
    QTest::newRow("version") << QStringList{"--version"} << WindowRequest::Version << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus", "--help"} << WindowRequest::Usage << "unknown option: --bogus";
    QTest::newRow("missing folder") << QStringList{"/no/such/folder"} << WindowRequest::Usage
                                    << "not a folder: /no/such/folder";
    QTest::newRow("a device") << QStringList{"/dev/null"} << WindowRequest::Usage
                              << "not a folder: /dev/null";
    // An empty argument is refused as a folder and named with nothing after the colon.
    QTest::newRow("empty") << QStringList{""} << WindowRequest::Usage << "not a folder: ";
    QTest::newRow("option after --")
        << QStringList{"--", "--help"} << WindowRequest::Usage << "not a folder: --help";
}

void MainFormTest::CommandLineAnswersAndRefuses() {
    QFETCH(QStringList, arguments);
    QFETCH(WindowRequest, request);
    QFETCH(QString, problem);
    std::vector<std::string> given;
    for (const QString& argument : arguments) {
        given.push_back(argument.toStdString());
    }
    const WindowArguments parsed = ParseWindowArguments(given);
    QCOMPARE(parsed.Request, request);
    QCOMPARE(QString::fromStdString(parsed.Problem), problem);
    // Folders are only returned with Run.
    QVERIFY(request == WindowRequest::Run || parsed.Folders.empty());
}

void MainFormTest::ToolkitOptionsAreLeftToTheToolkit() {
    const std::vector<std::string> given = {
        "-platform", "offscreen",  "/a", "--style=fusion", "-reverse", "--bogus", "-stylesheet",
        "x.qss",     "-reverse=1", "--", "-platform"};
    // Toolkit options are dropped with their values, whether separate (-platform offscreen,
    // -stylesheet x.qss) or joined by "=" (--style=fusion); -reverse goes but -reverse=1 stays,
    // and nothing after "--" is dropped.
    const std::vector<std::string> expected = {"/a", "--bogus", "-reverse=1", "--", "-platform"};
    QCOMPARE(WithoutToolkitOptions(given), expected);
}

void MainFormTest::ProgramAnswersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine");
    // Help ends with status 0 on standard output; a refusal ends with 2 on standard error, even
    // after a toolkit option.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: dopplet [FOLDER...]";
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << "dopplet: unknown option: --bogus";
    QTest::newRow("missing folder")
        << QStringList{"/nonexistent"} << 2 << "dopplet: not a folder: /nonexistent";
    QTest::newRow("after a toolkit option") << QStringList{"-platform", "xcb", "/nonexistent"} << 2
                                            << "dopplet: not a folder: /nonexistent";
}

// With no display to open, the toolkit would abort the program: what needs none is answered
// before it starts.
void MainFormTest::ProgramAnswersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the toolkit has no display to open.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(environment);
    // DOPPLET_WINDOW_PROGRAM is the program's path as defined when building.
    program.start(QStringLiteral(DOPPLET_WINDOW_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QByteArray output =
        status == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
    // Only the first line of output is compared.
    QCOMPARE(QString::fromUtf8(output).section(u'\n', 0, 0), firstLine);
}

QTEST_MAIN(MainFormTest)
void MainFormTest::SecondSearchGroupsByRecordedDigestsUntilTheCacheIsCleared() {
#ifndef DOPPLET_DIGEST_CACHE
    QSKIP("built without the digest cache");
#endif
    AddTarget(m_tree->path());
    // The cache lives under the private home's XDG cache folder.
    const QString cacheFile = m_home.path() + "/cache/dopplet/digests.sqlite";
    // Removed first so the first search starts with no recorded digest.
    QFile::remove(cacheFile);
    const auto tooltips = [this] {
        QStringList texts;
        const GroupListModel& groups = Page().Groups();
        for (int row = 0; row < groups.Count(); ++row) {
            texts << groups.data(groups.index(row, 0), Qt::ToolTipRole).toString();
        }
        return texts;
    };
    QVERIFY(Named<QAction>(m_window, "MenuUseCache")->isChecked());
    // The cache keeps only files whose last change lies two seconds before the search.
    QTest::qWait(2100);
    RunSearch();
    QVERIFY(QFileInfo::exists(cacheFile));
    // Empty tooltips on the first search: its groups were found by reading bytes, while the cache
    // only recorded the digests.
    QCOMPARE(tooltips(), (QStringList{QString(), QString()}));  // compared by their bytes

    RunSearch();
    QCOMPARE(Page().Groups().Count(), 2);
    // The second search groups by the recorded digests, and each group's tooltip says so.
    for (const QString& tip : tooltips()) {
        QVERIFY2(tip.contains(QStringLiteral("ダイジェスト")), qPrintable(tip));
    }

    Named<QAction>(m_window, "MenuClearCache")->trigger();
    QVERIFY(!QFileInfo::exists(cacheFile));
    QCOMPARE(Named<QLabel>(m_window, "StatusPanel2")->text(),
             QStringLiteral("キャッシュを消去しました"));
    RunSearch();
    QCOMPARE(tooltips(), (QStringList{QString(), QString()}));

    // A damaged file: the search runs without it and says so.
    {
        QFile damaged(cacheFile);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, 'x'));
    }
    // SQLite's write-ahead and shared-memory side files are removed, so only the damaged main file
    // is found.
    QFile::remove(cacheFile + "-wal");
    QFile::remove(cacheFile + "-shm");
    RunSearch();
    QCOMPARE(Page().Groups().Count(), 2);
    QVERIFY2(Named<QLabel>(m_window, "StatusPanel2")
                 ->text()
                 .startsWith(
                     QStringLiteral("キャッシュを使わずに検索しました（ファイルが壊れています）")),
             qPrintable(Named<QLabel>(m_window, "StatusPanel2")->text()));

    // Turned off, the search neither reads nor writes it, and the settings keep the choice.
    QVERIFY(QFile::remove(cacheFile));
    // Unchecking the menu command is enough to turn the cache off, and Options() reflects it.
    Named<QAction>(m_window, "MenuUseCache")->setChecked(false);
    RunSearch();
    QVERIFY(!QFileInfo::exists(cacheFile));
    QVERIFY(!m_window->Options().UseCache);
}

#include "main_form_test.moc"
