// The options dialog's search filters: sizes in units, the pattern list's editing, read-back.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/Opt_dialog.h"
#include "dialogs/search_filter_box.h"

namespace {

using Filter = func::SearchFilterSettings;

QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        rows << list.topLevelItem(i)->text(0);
    }
    return rows;
}

// The text is set without moving the focus, then Return is sent straight to the field.
void Type(SearchFilterBox& box, const QString& text) {
    box.ExcludeText->setText(text);
    QTest::keyClick(box.ExcludeText, Qt::Key_Return);
}

}  // namespace

class SearchFilterBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void SizesGoInUnitsOf1024();
    void ShowsAFilterAndReadsItBack();
    void ThePatternListIsEditedLikeTheMustNotDeleteList();
    void AMinimumAboveTheMaximumHoldsBackOk();
    void AMinimumAboveTheMaximumMovesNothing();
    void EnterInThePatternFieldAddsAndStays();
};

void SearchFilterBoxTest::SizesGoInUnitsOf1024() {
    struct Case {
        const char* Number;
        int Unit;
        std::int64_t Size;
    };
    // Unit indexes 0 to 3 multiply by 1, 1024, 1048576 and 2^30; an empty number gives the default
    // passed in, here -1. 999999999 << 30 is about 1.07e18, which still fits in int64.
    const Case cases[] = {
        {"", 0, -1},
        {"0", 0, 0},
        {"1", 1, 1024},
        {"1", 2, 1048576},
        {"3", 3, 3LL << 30},
        {"1536", 1, 1536 * 1024},
        {"999999999", 3, 999999999LL << 30},
    };
    for (const Case& c : cases) {
        const QString number = QString::fromLatin1(c.Number);
        QCOMPARE(SizeOf(number, c.Unit, -1), c.Size);
        // Only positive sizes are sent back through SizeText; an empty number and a size of zero
        // are not round-tripped here.
        if (c.Size > 0) {
            // Shown in the largest unit that holds it whole.
            const auto [text, unit] = SizeText(c.Size, -1);
            QCOMPARE(SizeOf(text, unit, -1), c.Size);
        }
    }
    // 1536 KiB is 1.5 MiB, not a whole number of MiB, so it stays "1536" in unit 1; 1023 bytes is
    // below one KiB and stays in unit 0.
    QCOMPARE(SizeText(1536 * 1024, -1), std::make_pair(QStringLiteral("1536"), 1));
    QCOMPARE(SizeText(1023, -1), std::make_pair(QStringLiteral("1023"), 0));
    QCOMPARE(SizeText(-1, -1), std::make_pair(QString(), 0));
}

void SearchFilterBoxTest::ShowsAFilterAndReadsItBack() {
    SearchFilterBox box;
    Filter changed;
    changed.MinSize = 1 << 20;
    changed.MaxSize = 5LL << 30;
    changed.EmptyFiles = false;
    changed.HiddenFiles = false;
    changed.ExcludeList = {"node_modules", "*.tmp"};
    // A maximum of zero must read back as zero, not as the default with no limit.
    Filter zeroMaximum;
    zeroMaximum.MaxSize = 0;
    for (const Filter& filter : {Filter{}, changed, zeroMaximum}) {
        box.SetFilter(filter);
        const Filter read = box.Filter();
        QCOMPARE(read.MinSize, filter.MinSize);
        QCOMPARE(read.MaxSize, filter.MaxSize);
        QCOMPARE(read.EmptyFiles, filter.EmptyFiles);
        QCOMPARE(read.HiddenFiles, filter.HiddenFiles);
        std::vector<std::string> patterns = filter.ExcludeList;
        // The pattern list reads back sorted, so the expected list is sorted too.
        std::sort(patterns.begin(), patterns.end());
        QCOMPARE(read.ExcludeList, patterns);
    }
    // The default shows no limits at all.
    box.SetFilter({});
    QVERIFY(box.MinSizeText->text().isEmpty());
    QVERIFY(box.MaxSizeText->text().isEmpty());
    QVERIFY(box.EmptyFilesCheck->isChecked());
    QVERIFY(box.HiddenFilesCheck->isChecked());
}

void SearchFilterBoxTest::ThePatternListIsEditedLikeTheMustNotDeleteList() {
    SearchFilterBox box;
    Type(box, QStringLiteral("*.tmp"));
    Type(box, QStringLiteral("*.tmp"));  // already listed
    Type(box, QStringLiteral("   "));    // blank
    Type(box, QStringLiteral("*.TMP"));  // case counts in patterns
    // The two patterns differ only in case, so both stay; "*.TMP" is listed first because 'T'
    // comes before 't'.
    QCOMPARE(Rows(*box.ExcludeList), (QStringList{"*.TMP", "*.tmp"}));
    QVERIFY(box.ExcludeText->text().isEmpty());

    // An entry edited to nothing goes, a doubled one is kept once, and pasted lines become one
    // entry each: all at the tidy when the focus leaves the list.
    box.ExcludeList->topLevelItem(0)->setText(0, QString());
    box.ExcludeList->topLevelItem(1)->setText(0, QStringLiteral(".git\nnode_modules"));
    // Three rows remain, with no focus change yet, while Filter() already returns just the two
    // patterns, sorted and with no empty entry.
    QCOMPARE(box.ExcludeList->topLevelItemCount(), 3);
    QCOMPARE(box.Filter().ExcludeList, (std::vector<std::string>{".git", "node_modules"}));
}

void SearchFilterBoxTest::AMinimumAboveTheMaximumHoldsBackOk() {
    TOptSettingForm form;
    SearchFilterBox& box = *form.FilterBox;
    form.show();
    struct Case {
        const char* Min;
        int MinUnit;
        const char* Max;
        int MaxUnit;
        bool Valid;
    };
    // 2 MiB is above 1 MiB; 1 MiB equals 1024 KiB and passes; 1025 KiB is above 1 MiB; an empty
    // maximum sets no limit; an empty minimum with a maximum of 0 passes.
    const Case cases[] = {
        {"2", 2, "1", 2, false}, {"1", 2, "1024", 1, true}, {"1025", 1, "1", 2, false},
        {"5", 3, "", 0, true},   {"", 0, "0", 0, true},
    };
    for (const Case& c : cases) {
        box.MinSizeText->setText(QString::fromLatin1(c.Min));
        box.MinSizeUnit->setCurrentIndex(c.MinUnit);
        box.MaxSizeText->setText(QString::fromLatin1(c.Max));
        box.MaxSizeUnit->setCurrentIndex(c.MaxUnit);
        QCOMPARE(box.IsValid(), c.Valid);
        QCOMPARE(form.OKButton->isEnabled(), c.Valid);
        // isVisible is only true once the form has been shown, hence the show above.
        QCOMPARE(box.SizeProblem->isVisible(), !c.Valid);
    }
}

// The red message about the sizes moves nothing: the box, its pattern list and the buttons stay
// where they are, and the box ends above the buttons.
void SearchFilterBoxTest::AMinimumAboveTheMaximumMovesNothing() {
    TOptSettingForm form;
    SearchFilterBox& box = *form.FilterBox;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto places = [&] {
        // Processes pending layout events so each geometry read reflects the current state.
        QCoreApplication::processEvents();
        return QList<QRect>{box.geometry(), box.ExcludeList->geometry(),
                            box.ExcludeText->geometry(), form.OKButton->geometry(),
                            QRect(QPoint(), form.size())};
    };
    const QList<QRect> before = places();
    box.MinSizeText->setText(QStringLiteral("2"));
    box.MaxSizeText->setText(QStringLiteral("1"));
    QVERIFY(box.SizeProblem->isVisible());
    QCOMPARE(places(), before);
    // The box must end above OK, and the pattern list must sit inside the box and below the
    // message.
    QVERIFY(box.geometry().bottom() < form.OKButton->geometry().top());
    QVERIFY(box.ExcludeList->geometry().bottom() < box.contentsRect().bottom());
    QVERIFY(box.ExcludeList->geometry().top() > box.SizeProblem->geometry().bottom());
}

// Enter in the pattern field adds the pattern and leaves the dialog open with the focus there,
// as on the must-not-delete page; OK is the dialog's default button everywhere else.
void SearchFilterBoxTest::EnterInThePatternFieldAddsAndStays() {
    TOptSettingForm form;
    SearchFilterBox& box = *form.FilterBox;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window must be active for setFocus to give the field the focus.
    form.activateWindow();
    box.ExcludeText->setFocus();
    QSignalSpy finished(&form, &QDialog::finished);
    for (const char* pattern : {"*.tmp", "node_modules"}) {
        QTest::keyClicks(box.ExcludeText, QString::fromLatin1(pattern));
        QTest::keyClick(box.ExcludeText, Qt::Key_Return);
    }
    QTest::keyClicks(box.ExcludeText, QStringLiteral(".git"));
    // The keypad Enter key is handled like Return; ".git" is listed between "*.tmp" and
    // "node_modules" because '*' comes before '.', which comes before 'n'.
    QTest::keyClick(box.ExcludeText, Qt::Key_Enter);
    QCOMPARE(Rows(*box.ExcludeList), (QStringList{"*.tmp", ".git", "node_modules"}));
    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(box.ExcludeText->hasFocus());

    box.MinSizeText->setFocus();
    // Outside the pattern field, Return triggers the default OK button, so the dialog finishes
    // once as accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

QTEST_MAIN(SearchFilterBoxTest)
#include "search_filter_box_test.moc"
