/*
 * Checks that the main window reads its settings file when it opens and writes it back when it
 * closes, including the defaults, reloading, tidying of list entries and recovery from files that
 * fail to read or write. initTestCase points the home folder at a private temporary folder once
 * for the whole case. Before any window exists, init gives each test its own folder, settings path
 * and message recorder. OpenWindow and CloseWindow wrap one show-and-close cycle, and cleanup
 * releases the window, recorder and folder in reverse order of creation. Tests seed the file with
 * WriteTree and compare the window's state and the exact bytes written back, CRLF line ends
 * included.
 */
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>

#include "dialogs/user_dialogs.h"
#include "dialogs/window_frame.h"
#include "gui_support.h"
#include "main/main_form.h"
#include "main/settings_io.h"

namespace {

// Returns a marker instead of empty bytes when the file cannot be opened, so a file that is absent
// never matches an expected empty or short content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Collects the first-column text of each top-level item, in the order the list shows them.
QStringList Captions(const QTreeWidget* list) {
    QStringList captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        captions << list->topLevelItem(i)->text(0);
    }
    return captions;
}

// Files may grow to `bytes` at most while it lives; a larger write fails with EFBIG instead of
// ending the process. It holds for root as well, unlike file permissions.
class FileSizeLimit {
  public:
    // The old limit is saved and SIGXFSZ is ignored before the limit is lowered. Only the soft
    // limit changes and the hard limit stays as it was, so the destructor can raise it back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit first, then the saved handler, so no oversized write can raise the
    // signal with its default action still pending.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_old{};
    // Handler that std::signal returned, put back by the destructor.
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void WithoutAFileTheDefaultsHold();
    void EverySettingComesBackAfterARestart();
    void LoadedEntriesAreUpperCasedAndTidied();
    void FailedSaveKeepsTheWindowOpenAndTheOldFile();
    void ExtremeValuesOpenAWindowAnyway();
    void AnUnreadableFileIsSaidAndReplacedOnlyWhenTheUserAgrees();
    void ADamagedFileIsSaidItsEntriesLoadedAndTheFileKeptAside();

  private:
    void OpenWindow();
    // The real frame around the open main window.
    QSize Frame() const;
    void CloseWindow();

    // Lives for the whole test case; m_folder, and the settings path in it, are made new for every
    // test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_iniPath;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_window;
};

void SettingsTest::initTestCase() {
    QVERIFY(m_home.isValid());
    UsePrivateHome(m_home);
}

void SettingsTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_iniPath = m_folder->filePath("dopplet.INI");
    // The path is passed as local 8-bit bytes, the same form that IniFile is compared against in
    // the defaults test.
    UseSettingsFile(QFile::encodeName(m_iniPath).toStdString());
    m_messages = std::make_unique<MessageRecorder>();
}

void SettingsTest::cleanup() {
    m_window.reset();
    m_messages.reset();
    m_folder.reset();
}

void SettingsTest::OpenWindow() {
    m_window = std::make_unique<TMainForm>();
    m_window->show();
    // The stored outer size is applied again once the window has its real frame.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The frame is known once the outer size differs from the client size; the short wait then
    // lets the re-applied size settle before a test measures anything.
    QTRY_VERIFY(m_window->frameGeometry().size() != m_window->size());
    QTest::qWait(100);
}

QSize SettingsTest::Frame() const {
    // Width and height that the decorations add: an outer 640x480 around a 620x450 client gives
    // 20x30.
    return m_window->frameGeometry().size() - m_window->size();
}

void SettingsTest::CloseWindow() {
    QSignalSpy closed(m_window.get(), &TMainForm::Closed);
    // close() returns true only when the window accepted the close, which includes a successful
    // save.
    QVERIFY(m_window->close());
    QCOMPARE(closed.count(), 1);
}

void SettingsTest::WithoutAFileTheDefaultsHold() {
    OpenWindow();
    QCOMPARE(m_window->IniFile(), QFile::encodeName(m_iniPath).toStdString());
    QCOMPARE(m_window->pos(), QPoint(0, 0));
    QCOMPARE(m_window->frameGeometry().size(), QSize(640, 480));
    // The defaults give a minimum client size that, plus the frame, is exactly the default outer
    // size of 640x480.
    QCOMPARE(m_window->minimumSize() + Frame(), QSize(640, 480));
    QCOMPARE(m_window->Options().PriorityClass, 32);
    QCOMPARE(m_window->Options().CompareMode, search::kCompareContent);
    QCOMPARE(m_window->Options().Keep, func::KeepRule::FirstFound);
    QCOMPARE(Named<QTreeWidget>(m_window.get(), "NoDelList")->topLevelItemCount(), 0);

    CloseWindow();
    // With an empty list, only the window section is written: geometry, priority and compare mode
    // in this order, each line ending in CRLF.
    QCOMPARE(ReadAll(m_iniPath), QByteArray("[DOPPLETF]\r\nposX=0\r\nposY=0\r\nwidth=640\r\n"
                                            "height=480\r\nPriority=32\r\nCompare_Mode=0\r\n"));
    QVERIFY(m_messages->Texts.isEmpty());
}

void SettingsTest::EverySettingComesBackAfterARestart() {
    OpenWindow();
    m_window->move(4, 37);
    m_window->resize(800, 600);
    WindowOptions options = m_window->Options();
    options.PriorityClass = 64;
    options.CompareMode = static_cast<search::CompareMode>(7);  // kept as it is, whatever it means
    options.Filter.MinSize = 1 << 20;
    options.Filter.MaxSize = 0;
    options.Filter.EmptyFiles = false;
    options.Filter.ExcludeList = {"*.tmp"};
    options.Keep = func::KeepRule::Newest;
    m_window->SetOptions(options);
    // The first path is entered twice; after the reload the list holds it once, upper-cased.
    for (const QString& entry : {QStringLiteral("d:\\archive"), QStringLiteral("/home/Bak"),
                                 QStringLiteral("d:\\archive")}) {
        Named<QLineEdit>(m_window.get(), "AddText")->setText(entry);
        m_window->AddTextKeyPress('\r');
    }
    // Measured while the window is open, because the file stores the outer size: an 800x600 client
    // with a 20x30 frame is stored as 820x630.
    const QSize frame = Frame();
    CloseWindow();
    QVERIFY(
        ReadAll(m_iniPath).contains(QStringLiteral("posX=4\r\nposY=37\r\nwidth=%1\r\nheight=%2\r\n")
                                        .arg(800 + frame.width())
                                        .arg(600 + frame.height())
                                        .toLatin1()));

    OpenWindow();
    QCOMPARE(m_window->pos(), QPoint(4, 37));
    QCOMPARE(m_window->size(), QSize(800, 600));
    const WindowOptions loaded = m_window->Options();
    QCOMPARE(loaded.PriorityClass, 64);
    QCOMPARE(loaded.CompareMode, static_cast<search::CompareMode>(7));
    QCOMPARE(loaded.Filter.MinSize, 1 << 20);
    QCOMPARE(loaded.Filter.MaxSize, 0);
    QVERIFY(!loaded.Filter.EmptyFiles);
    // Never set by the test, so it shows that a filter left at its default survives the save and
    // reload.
    QVERIFY(loaded.Filter.HiddenFiles);
    QCOMPARE(loaded.Filter.ExcludeList, std::vector<std::string>{"*.tmp"});
    QCOMPARE(loaded.Keep, func::KeepRule::Newest);
    QCOMPARE(Captions(Named<QTreeWidget>(m_window.get(), "NoDelList")),
             (QStringList{QStringLiteral("/HOME/BAK"), QStringLiteral("D:\\ARCHIVE")}));
    QVERIFY(m_messages->Texts.isEmpty());
}

void SettingsTest::LoadedEntriesAreUpperCasedAndTidied() {
    // Every key of the section counts, in file order; a name that is not valid UTF-8 keeps its
    // bytes through the list and back into the file.
    WriteTree(m_folder->path(), {{"dopplet.INI",
                                  "[DOPPLETD]\r\nX=c:\\temp\r\nNODEL00001=C:\\DATA\r\n"
                                  "NODEL00002=/m\xe9"
                                  "dia\r\nNODEL00003=C:\\DATA\r\n"
                                  "[DOPPLETF]\r\nPriority=0x100\r\nwidth=abc\r\n"}});
    OpenWindow();
    // "0x100" is read as hexadecimal, giving 256; "width=abc" cannot be read, so the default width
    // of 640 holds.
    QCOMPARE(m_window->Options().PriorityClass, 256);
    QCOMPARE(m_window->frameGeometry().width(), 640);
    // The X key counts as an entry, the duplicate C:\DATA collapses to one, and the byte order
    // puts '/' before 'C'; the byte \xe9 passes through upper-casing unchanged.
    QCOMPARE(m_window->NoDelEntries(), (std::vector<std::string>{"/M\xe9"
                                                                 "DIA",
                                                                 "C:\\DATA", "C:\\TEMP"}));

    CloseWindow();
    // On saving, keys are numbered again from 00001 in sorted order, so the X key is written back
    // under a number.
    QVERIFY(
        ReadAll(m_iniPath).endsWith("[DOPPLETD]\r\nNODEL00001=/M\xe9"
                                    "DIA\r\n"
                                    "NODEL00002=C:\\DATA\r\nNODEL00003=C:\\TEMP\r\n"));
}

void SettingsTest::FailedSaveKeepsTheWindowOpenAndTheOldFile() {
    const QByteArray old = "[DOPPLETF]\r\nPriority=64\r\n";
    WriteTree(m_folder->path(), {{"dopplet.INI", old}});
    OpenWindow();
    WindowOptions options = m_window->Options();
    options.PriorityClass = 128;
    m_window->SetOptions(options);
    QSignalSpy closed(m_window.get(), &TMainForm::Closed);
    {
        // The limit equals the old file's size, so writing the longer new content fails and the
        // close must be refused.
        const FileSizeLimit limit(static_cast<rlim_t>(old.size()));
        QVERIFY(!m_window->close());
    }
    // Exactly one message, naming the settings path.
    QCOMPARE(m_messages->Texts, QStringList{m_iniPath + QStringLiteral(" に書き込めません")});
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_window->isVisible());
    QCOMPARE(ReadAll(m_iniPath), old);
    // The failed write leaves no temporary or partial file beside the old one.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"dopplet.INI"});

    // The next close runs the whole close again, and this time the save succeeds.
    QVERIFY(m_window->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(ReadAll(m_iniPath).contains("Priority=128\r\n"));
}

void SettingsTest::ExtremeValuesOpenAWindowAnyway() {
    WriteTree(m_folder->path(), {{"dopplet.INI",
                                  "[DOPPLETF]\r\nposX=-4\r\nposY=2147483647\r\n"
                                  "width=-2147483648\r\nheight=3\r\n"}});
    OpenWindow();
    // An off-screen place is applied; a size below the window's minimum gives the minimum.
    QVERIFY(m_window->x() < 0);
    QVERIFY(m_window->y() > 1000000);
    // A negative width and a height of 3 are both below the minimum, so the outer size falls back
    // to 640x480.
    QCOMPARE(m_window->frameGeometry().size(), QSize(640, 480));
}

void SettingsTest::AnUnreadableFileIsSaidAndReplacedOnlyWhenTheUserAgrees() {
    // A folder where the file should be cannot be read, whoever runs the test.
    QVERIFY(QDir().mkpath(m_iniPath + "/inside"));
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Records every message text. Yes/No questions get the current value of answer, captured by
    // reference so that the change further down affects the second window; every other box gets
    // Ok.
    UserDialogs::SetAnswerer([&](const UserDialogs::Request& request) {
        texts << request.Text;
        return request.Buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
    });
    OpenWindow();
    // The read error is reported after the window shows, so the test waits for it rather than
    // checking at once.
    QTRY_COMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(m_iniPath + " を読み込めません"), qPrintable(texts[0]));

    // No: the window closes and writes nothing.
    CloseWindow();
    // The close asks a second, Yes/No question about replacing the unreadable file; with No
    // nothing is written and the folder is left as it was.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith(m_iniPath + " は読み込めなかったため"), qPrintable(texts[1]));
    QVERIFY(QFileInfo(m_iniPath + "/inside").isDir());

    // Yes: the write is tried, fails here, and the window stays open.
    answer = QMessageBox::Yes;
    texts.clear();
    OpenWindow();
    QTRY_COMPARE(texts.size(), 1);
    QVERIFY(!m_window->close());
    // texts[0] is the read error and texts[1] the replace question, only checked to be present;
    // the third text is the write failure, since the path is a folder.
    QCOMPARE(texts.mid(1), (QStringList{texts[1], m_iniPath + " に書き込めません"}));
    QVERIFY(m_window->isVisible());
    // Clears the answerer so later tests get the default dialog behaviour.
    UserDialogs::SetAnswerer({});
}

void SettingsTest::ADamagedFileIsSaidItsEntriesLoadedAndTheFileKeptAside() {
    // NUL bytes where a crash left the end of the file unwritten.
    const QByteArray damaged =
        QByteArray("[DOPPLETD]\r\nNODEL00001=/X\r\nNODEL00002=/Y\r\n") + QByteArray(512, '\0');
    WriteTree(m_folder->path(), {{"dopplet.INI", damaged}});
    OpenWindow();
    // One message: part of the file could not be read, and the two entries before the NUL bytes
    // were loaded.
    QTRY_COMPARE(m_messages->Texts.size(), 1);
    QVERIFY2(m_messages->Texts[0].startsWith(m_iniPath + " には読めない部分があります。"),
             qPrintable(m_messages->Texts[0]));
    QVERIFY2(m_messages->Texts[0].contains("読めた 2 件"), qPrintable(m_messages->Texts[0]));
    QCOMPARE(Captions(Named<QTreeWidget>(m_window.get(), "NoDelList")), (QStringList{"/X", "/Y"}));

    CloseWindow();
    // On closing, the damaged original is kept byte for byte under the .bad name and a fresh file
    // is written in its place.
    QCOMPARE(m_messages->Texts.mid(1),
             QStringList{m_iniPath + " には読めない部分があったため、元のファイルを " + m_iniPath +
                         ".bad として残しました"});
    QCOMPARE(ReadAll(m_iniPath + ".bad"), damaged);
    QVERIFY(ReadAll(m_iniPath).startsWith("[DOPPLETF]\r\n"));
    // The rewritten file starts with the window section and ends with the two loaded entries,
    // numbered from 00001.
    QVERIFY(ReadAll(m_iniPath).endsWith("[DOPPLETD]\r\nNODEL00001=/X\r\nNODEL00002=/Y\r\n"));
}

// QTEST_MAIN makes the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
