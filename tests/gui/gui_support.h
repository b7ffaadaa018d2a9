#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

class QWidget;

// Keeps window tests away from the user's real settings and Trash: a private HOME and XDG folders
// for the whole test program.
void UsePrivateHome(const QTemporaryDir& home);

// Writes files (path relative to `root`, contents) into a folder tree.
void WriteTree(const QString& root, const std::vector<std::pair<QString, QByteArray>>& files);

// Records every message box the program shows and answers it with OK; a text listed in
// `leaveOpen` shows the real box instead.
class MessageRecorder {
  public:
    explicit MessageRecorder(QStringList leaveOpen = {});
    ~MessageRecorder();

    QStringList Texts;

  private:
    QStringList m_leaveOpen;
};

// The child of `window` named `name` (its objectName): how a test reaches a widget or a command to
// check what a user sees, or to act as a user does. Ends the test program when there is none.
template <typename T>
T* Named(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    }
    return found;
}

// The child of `window` of class T: a dialog that the window owns, or its report window. Ends the
// test program when there is none.
template <typename T>
T* Owned(const QObject* window) {
    T* found = window->findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    if (found == nullptr) {
        qFatal("no %s in the window", T::staticMetaObject.className());
    }
    return found;
}

// Shows the main window's page named `page` (TabSheet1 to TabSheet3), as a click on its tab does.
void ShowPage(const QWidget* window, const char* page);

// The objectName of the main window's page shown now.
QString ShownPage(const QWidget* window);

// A key as a real X server delivers it to the focused `widget`, with its time stamp (ms): the
// shortcut check first, then the key event itself. Nothing marks a repeat.
void SendXKey(QWidget* widget, bool press, Qt::Key key, Qt::KeyboardModifiers modifiers,
              unsigned long timestamp);

// Holds `key` (with Ctrl or the like already down) for `heldMs` from `start`, as an X server
// sends it: a press, after 500 ms a release and a press with the same time stamp every 40 ms, and
// a release when it is let go.
void HoldXKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, unsigned long start,
              unsigned long heldMs);
