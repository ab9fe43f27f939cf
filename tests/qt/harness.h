// Drives the program's windows from a QtTest: starts them without blocking,
// answers the modal boxes and file dialogs they open (which would otherwise
// wait for a person), finds their widgets by form name and delivers drops the
// way Qt delivers a real one.
#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

#include "host/form.h"
#include "host/types.h"

namespace harness {

struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// Watches for modal windows from inside whatever event loop is running.
// Message boxes are recorded and confirmed (Yes or OK); file dialogs get the
// answers queued for them, in order, or are cancelled when none is queued.
class ModalAnswerer : public QObject {
    Q_OBJECT

public:
    ModalAnswerer();

    // The next file dialog is handed to `answer`, which must accept or reject it.
    void answerFileDialog(std::function<void(QFileDialog*)> answer);
    // The next file dialog is confirmed with `path` typed as its file name.
    void chooseFile(const QString& path);
    void cancelFileDialog();

    // Called with each message box before it is confirmed.
    std::function<void(QMessageBox*)> onMessageBox;

    std::vector<SeenMessageBox> messageBoxes;
    int fileDialogsSeen = 0;
    int pendingAnswers() const { return static_cast<int>(answers.size()); }

private:
    void poll();
    void answer(QWidget* modal);

    QTimer timer;
    QPointer<QWidget> answering;  // a window gone since cannot be mistaken for a new one at its address
    std::deque<std::function<void(QFileDialog*)>> answers;
};

// Loads the main window as the program starts it, lets its created event run
// and confirms the notice. False if that did not happen in time.
bool startMainWindow(ModalAnswerer& answerer);

QWidget* window(const char* objectName);

// The widget built for a control, found as the program's host finds it: by the
// control's form name inside its window. nullptr for controls without a face.
QWidget* widget(host::Control control);
template <typename T>
T* widget(host::Control control) {
    return qobject_cast<T*>(widget(control));
}

// Drags `urls` over the window to `at` (window coordinates) and drops them,
// through the window's own drag-and-drop dispatch. True if the drop was taken.
bool drop(QWidget* window, QPoint at, const QList<QUrl>& urls);

// Host texts as QByteArray, so that QCOMPARE shows them when they differ.
inline QByteArray bytes(const host::Text& text) { return QByteArray::fromStdString(text); }
inline host::Text text(const QByteArray& bytes) { return bytes.toStdString(); }

// A small BMP of `width` × `height` pixels, every pixel `rgb`; its path.
QString writePicture(const QString& directory, const QString& name, int width, int height, QRgb rgb);

}  // namespace harness

Q_DECLARE_METATYPE(host::Control)
