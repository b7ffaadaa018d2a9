// What the user sees of the windows as a whole: where they open, that no text is cut, and that
// the program leaves no file behind but its own settings.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "dialogs/About.h"
#include "dialogs/Delform.h"
#include "dialogs/Dirselect.h"
#include "dialogs/Fileinfo.h"
#include "dialogs/Opt_dialog.h"
#include "dialogs/Rename_dialog.h"
#include "dialogs/user_dialogs.h"
#include "gui_support.h"
#include "main/main_form.h"
#include "main/member_list_model.h"
#include "main/qt_texts.h"
#include "main/results_page.h"

// Each test builds its own main window or dialog; only the private home folder is shared across
// the case.
class WindowLookTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void OptionsDialogOpensAtTheCentreOfTheScreen();
    void DialogsOpenAtTheCentreOfTheScreenNotOverTheMainWindow();
    void FramesHaveOnlyTheirBoxes();
    void MessageBoxesAreWideEnoughForTheirTitle();
    void NoLabelCutsItsText();
    void RowsAreTallEnoughForTheirText();
    void TheResultsPageShowsItsTextsWholeAtTheDefaultSize();
    void NothingButTheSettingsFileIsWritten();
    void QtsOwnTextsAreJapanese();

  private:
    QTemporaryDir m_home;
};

// Redirecting the home lets NothingButTheSettingsFileIsWritten inspect everything the program
// might leave there.
void WindowLookTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
}

void WindowLookTest::OptionsDialogOpensAtTheCentreOfTheScreen() {
    auto window = std::make_unique<TMainForm>();
    // With the main window at the top-left corner, a dialog centred over it lands clearly away
    // from the screen centre, so the two placements can be told apart.
    window->move(0, 0);
    window->show();
    TOptSettingForm* options = Owned<TOptSettingForm>(window.get());
    options->show();
    QVERIFY(QTest::qWaitForWindowExposed(options));
    const QPoint centre = options->screen()->availableGeometry().center();
    // A Manhattan distance of up to 2 pixels allows for halving odd sizes: a centre off by 1 in
    // each direction still passes.
    QVERIFY2((options->frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("dialog centre %1,%2")
                            .arg(options->frameGeometry().center().x())
                            .arg(options->frameGeometry().center().y())));
    options->hide();
}

void WindowLookTest::DialogsOpenAtTheCentreOfTheScreenNotOverTheMainWindow() {
    auto window = std::make_unique<TMainForm>();
    window->move(0, 0);
    window->show();
    // The three dialogs are checked in turn, each hidden before the next is shown, so only one is
    // on screen at a time.
    for (QDialog* dialog : std::initializer_list<QDialog*>{Owned<TRenameDialog>(window.get()),
                                                           Owned<TDirSelectDialog>(window.get()),
                                                           Owned<TFileInfoDialog>(window.get())}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPoint centre = dialog->screen()->availableGeometry().center();
        QVERIFY2((dialog->frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(dialog->objectName() + QStringLiteral(" centre %1,%2")
                                                       .arg(dialog->frameGeometry().center().x())
                                                       .arg(dialog->frameGeometry().center().y())));
        dialog->hide();
    }
}

void WindowLookTest::FramesHaveOnlyTheirBoxes() {
    auto window = std::make_unique<TMainForm>();
    // Only the close box, fixed in size: no minimise or maximise box.
    const auto checkDialogFrame = [](const QWidget* window) {
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY2(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint) &&
                     flags.testFlag(Qt::WindowCloseButtonHint) &&
                     !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
                     !flags.testFlag(Qt::WindowMaximizeButtonHint) &&
                     (flags & Qt::WindowType_Mask) == Qt::Dialog,
                 qPrintable(window->windowTitle()));
        QCOMPARE(window->minimumSize(), window->maximumSize());
    };
    for (const QWidget* dialog : std::initializer_list<const QWidget*>{
             Owned<TAboutBox>(window.get()), Owned<TRenameDialog>(window.get()),
             Owned<TFileInfoDialog>(window.get()), Owned<TDirSelectDialog>(window.get()),
             Owned<TOptSettingForm>(window.get())}) {
        checkDialogFrame(dialog);
    }
    // Every message box: the one that waits, and the one that comes back at once.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window);
                box != nullptr && box->isVisible()) {
                checkDialogFrame(box);
                box->accept();
            }
        }
    });
    UserDialogs::Show(window.get(), QMessageBox::Warning, QStringLiteral("検索終了"));
    // Open returns while its box is still on screen, so that box is checked directly and then
    // closed.
    QMessageBox* box =
        UserDialogs::Open(window.get(), QStringLiteral("検索終了"), Qt::WindowModal, [] {});
    QVERIFY(box != nullptr);
    checkDialogFrame(box);
    box->close();

    // The main window: sizeable, with minimise and close boxes but no maximise box.
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
    // The main window must have the plain Window type, unlike the dialogs above, and differing
    // minimum and maximum sizes, so the user can resize it.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(window->minimumSize() != window->maximumSize());
}

void WindowLookTest::MessageBoxesAreWideEnoughForTheirTitle() {
    auto window = std::make_unique<TMainForm>();
    window->show();
    QMessageBox* box =
        UserDialogs::Open(window.get(), QStringLiteral("検索終了"), Qt::WindowModal, [] {});
    QVERIFY(box != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The box must be at least the library's minimum width, printed on failure.
    QVERIFY2(box->width() >= UserDialogs::kMinimumBoxWidth,
             qPrintable(QString::number(box->width())));
    // Room for the title beside the title bar's boxes.
    QVERIFY(box->width() >= QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + 100);
    box->close();
}

void WindowLookTest::NoLabelCutsItsText() {
    TOptSettingForm options;
    QLabel* warning = options.Label1;
    // heightForWidth gives the height the wrapped text needs at the label's width, and the label's
    // bottom must stay above the OK button.
    QVERIFY(warning->height() >= warning->heightForWidth(warning->width()));
    QVERIFY(warning->geometry().bottom() < options.OKButton->y());

    // The About box as the program fills it.
    auto window = std::make_unique<TMainForm>();
    // Accepting every dialog at once lets MenuAboutClick fill and run the About box without
    // blocking; the answerer is cleared straight after.
    UserDialogs::SetDialogAnswerer([](QDialog&) { return QDialog::Accepted; });
    window->MenuAboutClick();
    UserDialogs::SetDialogAnswerer({});
    const TAboutBox* about = Owned<TAboutBox>(window.get());
    // Each label must fit its whole text and end inside Panel1.
    for (const QLabel* label : {about->ProductName, about->Version, about->Copyright}) {
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
        QVERIFY(label->geometry().right() < about->Panel1->width());
    }
}

void WindowLookTest::RowsAreTallEnoughForTheirText() {
    auto window = std::make_unique<TMainForm>();
    window->show();
    // Every row is as tall as the first; a first row of plain Latin letters must leave room for
    // the taller glyphs of a Japanese name below it, and for the grid line.
    search::ResultGroup& group = window->Results().Group(0);
    // A plain Latin name first, then one with Japanese glyphs and the descenders g and y, which
    // need more height than the first row.
    for (const char* name : {"report.txt", "報告書2024_g_y.txt"}) {
        search::ResultMember member;
        member.Folder = "/nowhere/";
        member.Name = name;
        group.Members.push_back(member);
    }
    // The count is set by hand to match the two members pushed above, before the row is posted.
    group.MemberCount = 2;
    window->PostGroupRow(0);
    ResultsPage& page = window->ResultsTab();
    QVERIFY(page.SelectGroup(0));
    // RowOf maps member 1 to the row the view shows it in, so the check does not rely on insertion
    // order.
    const QModelIndex row = page.Members().index(page.Members().RowOf(1), 0);
    QCOMPARE(row.data().toString(), QStringLiteral("報告書2024_g_y.txt"));
    const QRect cell = page.MemberView()->visualRect(row);
    const QFontMetrics metrics(page.MemberView()->font());
    // The cell must fit the text's bounding box plus 2 pixels for the grid line.
    QVERIFY2(cell.height() >= metrics.boundingRect(row.data().toString()).height() + 2,
             qPrintable(QString::number(cell.height())));
    // The date column at its designed width holds the longest date.
    const QString longestDate = QStringLiteral("2024/12/31 23:59:59");
    // The date column must hold the widest date plus 8 pixels of margin.
    QVERIFY2(page.MemberView()->columnWidth(2) >= metrics.horizontalAdvance(longestDate) + 8,
             qPrintable(QString::number(metrics.horizontalAdvance(longestDate))));
}

// At the size that the window opens with the first time, the group list shows all three columns
// whole, and the status bar both what the surplus copies take and the link to what the search
// could not look at.
void WindowLookTest::TheResultsPageShowsItsTextsWholeAtTheDefaultSize() {
    auto window = std::make_unique<TMainForm>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->SearchStarted();
    search::ResultGroup& group = window->Results().Group(0);
    for (const char* name : {"report.txt", "報告書2024_g_y.txt"}) {
        search::ResultMember member;
        member.Folder = "/nowhere/";
        member.Name = name;
        member.Stamp.Size = 1834595;
        group.Members.push_back(member);
    }
    group.MemberCount = 2;
    window->PostGroupRow(0);
    // Twelve skipped paths, the first nine unreadable files and the last three unreadable folders,
    // all denied permission, so the skipped label has something to show.
    for (int skipped = 0; skipped < 12; ++skipped) {
        window->PathSkipped({"/nowhere/" + std::to_string(skipped),
                             skipped < 9 ? search::SkipReason::FileUnreadable
                                         : search::SkipReason::FolderUnreadable,
                             std::make_error_code(std::errc::permission_denied)});
    }
    window->SearchFinished();
    // Lets the queued updates reach the views and labels before anything is measured.
    QCoreApplication::processEvents();

    const QTableView* groups = window->ResultsTab().GroupView();
    int right = 0;
    for (int column = 0; column < groups->model()->columnCount(); ++column) {
        QVERIFY(!groups->isColumnHidden(column));
        const int width = groups->columnWidth(column);
        const QString header = groups->model()->headerData(column, Qt::Horizontal).toString();
        const QString value = groups->model()->index(0, column).data().toString();
        for (const QString& text : {header, value}) {
            // Both the header and the first row's value must fit in the column with 12 pixels to
            // spare.
            QVERIFY2(groups->fontMetrics().horizontalAdvance(text) + 12 <= width,
                     qPrintable(QStringLiteral("%1: %2 in %3").arg(column).arg(text).arg(width)));
        }
        right += width;
    }
    // The columns together fit in the viewport, so no horizontal scrolling is needed.
    QVERIFY2(right <= groups->viewport()->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(right).arg(groups->viewport()->width())));
    // The size appears with thousands separators, 1834595 as "1,834,595".
    QCOMPARE(groups->model()->index(0, 2).data().toString(), QStringLiteral("1,834,595"));

    for (const char* name : {"SkippedLabel", "SurplusLabel"}) {
        const auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY(label->isVisible());
        QVERIFY2(label->width() >= label->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 of %3")
                                .arg(label->text())
                                .arg(label->width())
                                .arg(label->sizeHint().width())));
        // Left of the size grip in the window's corner.
        const QRect shown(label->mapTo(window.get(), QPoint()), label->size());
        // The label's right edge, mapped into window coordinates, must stay more than 16 pixels
        // from the window's right edge.
        QVERIFY2(shown.right() < window->width() - 16,
                 qPrintable(QStringLiteral("%1 in %2").arg(shown.right()).arg(window->width())));
    }
    // Two copies of 1,834,595 bytes each leave one surplus copy, so the surplus is the size of one
    // file.
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("SurplusLabel"))->text(),
             QStringLiteral("余分なコピー 1,834,595 バイト"));
}

void WindowLookTest::NothingButTheSettingsFileIsWritten() {
    // The report's save dialog exists from the start; Qt's file dialog keeps a history of its own
    // unless told otherwise.
    auto window = std::make_unique<TMainForm>();
    window->show();
    QFileDialog* dialog = Owned<TDelListForm>(window.get())->SaveDialog;
    // Showing and hiding the dialog once makes it do whatever it does when first shown, before the
    // home folder is checked.
    dialog->show();
    dialog->hide();
    // Destroying the window first means every file it writes is in place before the home folder is
    // listed.
    window.reset();
    const QStringList written =
        QDir(m_home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : written) {
        const QDir folder(m_home.filePath(entry));
        // Hidden entries are included; a plain file passes because QDir of it does not exist as a
        // folder, so only a folder with something inside fails.
        QVERIFY2(!folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                 qPrintable(entry + ": " + folder.entryList().join(u' ')));
    }
}

void WindowLookTest::QtsOwnTextsAreJapanese() {
    // The translations must install for the buttons and dialog labels below to be in Japanese.
    QVERIFY(InstallJapaneseQtTexts(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Dopplet"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY(box.button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));

    // The report's save dialog, as the program creates it.
    auto window = std::make_unique<TMainForm>();
    QFileDialog* dialog = Owned<TDelListForm>(window.get())->SaveDialog;
    // The non-native dialog is built from Qt widgets, so findChildren can reach its labels and
    // buttons.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        labels << label->text();
    }
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        labels << button->text();
    }
    dialog->hide();
    // The Japanese file name label must be present and none of the English defaults, and every
    // collected text is printed on failure.
    QVERIFY2(labels.contains(QStringLiteral("ファイル名(&N):")), qPrintable(labels.join(u'|')));
    for (const char* english : {"File &name:", "Look in:", "&Save", "Cancel"}) {
        QVERIFY2(!labels.contains(QString::fromLatin1(english)), english);
    }
}

QTEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
