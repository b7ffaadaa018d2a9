/*
 * Support for the window tests: they point HOME and the XDG folders into a private temporary
 * folder, write small file trees, stand in for the user at message boxes through the UserDialogs
 * answerer while recording each text, switch the main window's pages through its PageControl tab
 * widget, and replay keys with time stamps the way an X server delivers them, key repeat included.
 */
#include "gui_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>

#include "dialogs/user_dialogs.h"

// Only the environment changes: the data, config and cache folders under `home` are named here but
// not created.
void UsePrivateHome(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
}

void WriteTree(const QString& root, const std::vector<std::pair<QString, QByteArray>>& files) {
    for (const auto& [path, contents] : files) {
        const QString full = root + "/" + path;
        // mkpath makes each missing parent folder, so a path such as "b/c/b.dat" works in an empty
        // root; a file that cannot be opened is skipped without a report.
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(contents);
        }
    }
}

MessageRecorder::MessageRecorder(QStringList leaveOpen) : m_leaveOpen(std::move(leaveOpen)) {
    // The answerer captures this, so the recorder must outlive any box shown while it is set; the
    // destructor takes it away again.
    UserDialogs::SetAnswerer(
        [this](const UserDialogs::Request& request) -> std::optional<QMessageBox::StandardButton> {
            Texts << request.Text;
            if (m_leaveOpen.contains(request.Text)) {
                return std::nullopt;
            }
            return QMessageBox::Ok;
        });
}

MessageRecorder::~MessageRecorder() {
    // An empty answerer is set back so that no later box calls into a destroyed recorder.
    UserDialogs::SetAnswerer({});
}

void ShowPage(const QWidget* window, const char* page) {
    Named<QTabWidget>(window, "PageControl")->setCurrentWidget(Named<QWidget>(window, page));
}

QString ShownPage(const QWidget* window) {
    return Named<QTabWidget>(window, "PageControl")->currentWidget()->objectName();
}

void SendXKey(QWidget* widget, bool press, Qt::Key key, Qt::KeyboardModifiers modifiers,
              unsigned long timestamp) {
    // As the toolkit's own delivery of a window system's key: a press that a shortcut takes goes
    // no further.
    if (press && qt_sendShortcutOverrideEvent(widget, timestamp, key, modifiers)) {
        return;
    }
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers);
    event.setTimestamp(timestamp);
    // Marked spontaneous, the event looks as if the window system sent it rather than sendEvent.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(widget, &event);
}

void HoldXKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, unsigned long start,
              unsigned long heldMs) {
    constexpr unsigned long kDelay = 500;
    constexpr unsigned long kInterval = 40;
    SendXKey(widget, true, key, modifiers, start);
    // With start 1000 and heldMs 700, repeats come at 1500, 1540, 1580, 1620 and 1660, and the
    // last release at 1700; a hold of 500 ms or less sends no repeat.
    for (unsigned long at = start + kDelay; at < start + heldMs; at += kInterval) {
        SendXKey(widget, false, key, modifiers, at);
        SendXKey(widget, true, key, modifiers, at);
    }
    SendXKey(widget, false, key, modifiers, start + heldMs);
}
