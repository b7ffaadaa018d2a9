/*
 * Drives the no-delete page of TMainForm through its own widgets under Qt Test. Each test gets a
 * fresh window with the page shown, then types into the add box and presses Return, or edits rows
 * in place. It then checks the list's captions, the window's NoDelEntries and the page's
 * ProtectingEntry. initTestCase hands the temporary directory to UsePrivateHome once, before any
 * window is built. init and cleanup then build and delete one window around each test, and every
 * test reaches the widgets only through the pointers init stores.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "gui_support.h"
#include "main/main_form.h"
#include "main/no_delete_page.h"

namespace {

// Reads column 0 of the top-level rows in display order, so one comparison checks both the entries
// and their order.
QStringList Captions(const QTreeWidget* list) {
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        captions << list->topLevelItem(i)->text(0);
    }
    return captions;
}

}  // namespace

class NoDeletePageTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void EnterAddsTheUpperCasedTextOnce();
    void EntriesStaySorted();
    void EditsWaitForTheFocusToLeave();
    void EditorTypingUpperCasesTheEntry();
    void TextWithLineBreaksBecomesOneEntryPerLine_data();
    void TextWithLineBreaksBecomesOneEntryPerLine();
    void AFileIsProtectedByTheFirstEntryItsPathHolds();

  private:
    void Type(const QString& text);
    QTreeWidgetItem* Row(const QString& caption) const;

    // A member, so the directory given to UsePrivateHome exists until the test object, and with it
    // the whole run, ends.
    QTemporaryDir m_home;
    TMainForm* m_window = nullptr;
    // Owned by m_window's widget tree and looked up by object name in init; valid only between
    // init and cleanup.
    QLineEdit* m_addText = nullptr;
    QTreeWidget* m_noDelList = nullptr;
};

void NoDeletePageTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
}

void NoDeletePageTest::init() {
    m_window = new TMainForm;
    m_addText = Named<QLineEdit>(m_window, "AddText");
    m_noDelList = Named<QTreeWidget>(m_window, "NoDelList");
    ShowPage(m_window, "TabSheet3");
    m_window->show();
    // Focus changes only produce focus events in the active window, and several tests rely on the
    // focus leaving the list.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void NoDeletePageTest::cleanup() {
    // Deleting the window deletes its child widgets too, so the cached child pointers are cleared
    // to keep them from dangling.
    delete m_window;
    m_window = nullptr;
    m_addText = nullptr;
    m_noDelList = nullptr;
}

void NoDeletePageTest::Type(const QString& text) {
    // The focus goes to the add box first so the Return key reaches it as a user's would; an
    // accepted entry then empties the box.
    m_addText->setFocus();
    m_addText->setText(text);
    QTest::keyClick(m_addText, Qt::Key_Return);
}

QTreeWidgetItem* NoDeletePageTest::Row(const QString& caption) const {
    const QList<QTreeWidgetItem*> rows = m_noDelList->findItems(caption, Qt::MatchExactly, 0);
    // findItems with MatchExactly compares case and all; zero matches or a doubled caption both
    // give nullptr.
    return rows.size() == 1 ? rows.front() : nullptr;
}

void NoDeletePageTest::EnterAddsTheUpperCasedTextOnce() {
    QCOMPARE(m_noDelList->headerItem()->text(0), QStringLiteral("削除しちゃ駄目リスト"));
    QCOMPARE(Named<QLabel>(m_window, "Label1")->text(), QStringLiteral("追加する"));

    // The C string holds c:\work, which must come back as C:\WORK.
    Type(QStringLiteral("c:\\work"));
    QCOMPARE(Captions(m_noDelList), QStringList{QStringLiteral("C:\\WORK")});
    QCOMPARE(m_addText->text(), QString());

    // After upper-casing this equals the listed entry, so it must not add a second row.
    Type(QStringLiteral("C:\\work"));  // already listed
    Type(QString());                   // nothing typed
    Type(QStringLiteral(" \t "));      // only blanks
    QCOMPARE(Captions(m_noDelList), QStringList{QStringLiteral("C:\\WORK")});

    // Blanks around a real entry stay; letters beyond a to z keep their case.
    Type(QStringLiteral(" c:\\x"));
    Type(QStringLiteral("ｄａｔａ/写真"));
    QVERIFY(Row(QStringLiteral(" C:\\X")) != nullptr);
    QVERIFY(Row(QStringLiteral("ｄａｔａ/写真")) != nullptr);
    // Three rows means both new lines were added as entries of their own.
    QCOMPARE(m_noDelList->topLevelItemCount(), 3);
}

void NoDeletePageTest::EntriesStaySorted() {
    for (const char* entry : {"/zeta", "/alpha", "/MIDDLE", "/beta"}) {
        Type(entry);
    }
    QCOMPARE(Captions(m_noDelList), (QStringList{"/ALPHA", "/BETA", "/MIDDLE", "/ZETA"}));
    QCOMPARE(m_window->NoDelEntries(),
             (std::vector<std::string>{"/ALPHA", "/BETA", "/MIDDLE", "/ZETA"}));
}

void NoDeletePageTest::EditsWaitForTheFocusToLeave() {
    for (const char* entry : {"/a", "/b", "/c"}) {
        Type(entry);
    }
    // Editing starts with the focus in the list, so moving it to the add box later counts as
    // leaving.
    m_noDelList->setFocus();
    // An accepted in-place edit is upper-cased at once; a blank or a doubled entry stays...
    Row("/A")->setText(0, QStringLiteral("   "));
    Row("/B")->setText(0, QStringLiteral("/c"));
    QCOMPARE(Captions(m_noDelList), (QStringList{"   ", "/C", "/C"}));
    // Runs pending events to show that no deferred tidy fires while the focus is still in the
    // list.
    QTest::qWait(0);
    QCOMPARE(m_noDelList->topLevelItemCount(), 3);

    // ...until the focus leaves the list.
    m_addText->setFocus();
    // QTRY polls because the tidy may run from an event after the focus change; the blank row goes
    // and the two /C rows become one.
    QTRY_COMPARE(Captions(m_noDelList), QStringList{"/C"});
}

void NoDeletePageTest::EditorTypingUpperCasesTheEntry() {
    Type(QStringLiteral("/one"));
    Type(QStringLiteral("/two"));
    QTreeWidget* list = m_noDelList;
    list->setFocus();
    list->setCurrentItem(Row("/TWO"));
    // F2 opens the in-place editor, which takes the focus; the test reads it back from
    // focusWidget.
    QTest::keyClick(list, Qt::Key_F2);  // edit in place
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    // Going into the editor is not leaving the list: nothing is tidied meanwhile.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("/one"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0);
    QCOMPARE(Captions(list), (QStringList{"/ONE", "/ONE"}));

    m_addText->setFocus();
    QTRY_COMPARE(Captions(list), QStringList{"/ONE"});
}

void NoDeletePageTest::TextWithLineBreaksBecomesOneEntryPerLine_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("pasted into the add box") << "add";
    QTest::newRow("pasted into an in-place edit") << "edit";
}

void NoDeletePageTest::TextWithLineBreaksBecomesOneEntryPerLine() {
    QFETCH(QString, how);
    // Four line breaks in three styles (LF, CRLF, CR) and one empty line; the expected result
    // drops the empty line and sorts /b, /a, /c into /A, /B, /C.
    const QString pasted = QStringLiteral("/b\n/a\r\n\r\n/c\r");
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(pasted);
    // Where the clipboard does not return the same text, the paste could not be checked, so the
    // row is skipped.
    if (clipboard->text() != pasted) {
        QSKIP("this platform's clipboard does not keep the text");
    }
    QLineEdit* editor = m_addText;
    if (how == "edit") {
        Type(QStringLiteral("/old"));
        m_noDelList->setFocus();
        m_noDelList->setCurrentItem(Row("/OLD"));
        QTest::keyClick(m_noDelList, Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        // Selecting everything makes the paste replace /OLD, which therefore does not appear among
        // the expected entries.
        editor->selectAll();
    } else {
        editor->setFocus();
    }
    editor->paste();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0);

    // No entry holds a line break, not even before the tidy.
    for (const QString& caption : Captions(m_noDelList)) {
        QVERIFY2(!caption.contains(QLatin1Char('\n')) && !caption.contains(QLatin1Char('\r')),
                 qPrintable(caption));
    }
    // Any widget outside the list will do to trigger the tidy.
    Named<QPushButton>(m_window, "SearchButton")->setFocus();
    QTRY_COMPARE(Captions(m_noDelList), (QStringList{"/A", "/B", "/C"}));
    QCOMPARE(m_window->NoDelEntries(), (std::vector<std::string>{"/A", "/B", "/C"}));
}

void NoDeletePageTest::AFileIsProtectedByTheFirstEntryItsPathHolds() {
    for (const char* entry : {"/keep", "c:\\work", "/photos/2023"}) {
        Type(entry);
    }
    // Looks up the page by its object name, TabSheet3.
    const NoDeletePage* page = Named<NoDeletePage>(m_window, "TabSheet3");
    struct Case {
        const char* Path;
        const char* Entry;  // nullptr: the file may go
    };
    // Letters a to z match in either case, anywhere in the path.
    const Case cases[] = {
        {"/home/u/Keep/x.txt", "/KEEP"},   {"/home/u/keeper.txt", "/KEEP"},
        {"c:\\Work\\a.txt", "C:\\WORK"},   {"/photos/2023/sea.jpg", "/PHOTOS/2023"},
        {"/photos/2024/sea.jpg", nullptr}, {"/home/u/kee/p.txt", nullptr},
    };
    // /home/u/keeper.txt contains /keep and so is protected, whereas /home/u/kee/p.txt never holds
    // the run of characters /keep.
    for (const Case& c : cases) {
        const std::optional<std::string> entry = page->ProtectingEntry(c.Path);
        QVERIFY2(entry.has_value() == (c.Entry != nullptr), c.Path);
        if (c.Entry != nullptr) {
            QCOMPARE(*entry, std::string(c.Entry));
        }
    }
}

// QTEST_MAIN creates the QApplication that the widgets need; the moc include is required because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(NoDeletePageTest)
#include "no_delete_page_test.moc"
