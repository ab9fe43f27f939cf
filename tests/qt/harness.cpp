/*
 * Implements the test harness declared in harness.h. A ModalAnswerer polls every 10 ms for the
 * active modal widget and answers it from a queued call: message boxes are recorded and confirmed,
 * and file dialogs take the closures queued for them. Because the timer fires inside whatever
 * event loop is running, it keeps answering while the program under test sits in a modal loop. The
 * free functions start the main window, look up top-level windows and their direct children by
 * object name, send drag-enter and drop events to a window's QWindow and write single-colour BMP
 * files.
 */
#include "harness.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "host/windows.h"
#include "resources/forms.h"

namespace harness {

// Polling starts at construction, so an answerer only has to exist before the program opens its
// first modal window.
ModalAnswerer::ModalAnswerer() {
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start(10);
}

void ModalAnswerer::answerFileDialog(std::function<void(QFileDialog*)> answer) {
    answers.push_back(std::move(answer));
}

// The closure joins the queue behind any earlier answers and runs on the file dialog that takes
// its turn.
void ModalAnswerer::chooseFile(const QString& path) {
    answerFileDialog([path](QFileDialog* dialog) {
        // Typed into the name field, as a person would: the dialog leaves a
        // field that has the focus alone when told to select a file.
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        // The fileNameEdit child exists only in Qt's widget-based dialog; without it the path is
        // selected directly.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file.fileName());
        else
            dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
}

void ModalAnswerer::cancelFileDialog() {
    answerFileDialog([](QFileDialog* dialog) { dialog->reject(); });
}

void ModalAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Skips a window that is already being answered, so a modal still open when the next tick
    // fires is not answered twice.
    if (!modal || !modal->isVisible() || modal == answering) return;
    answering = modal;
    // Answered from a fresh event, not from this timer's slot: an answer may
    // open another modal window (the overwrite question), and this timer must
    // be free to fire inside that one's event loop. By then the window may be
    // answered and gone.
    QMetaObject::invokeMethod(
        this,
        [this, modal = QPointer<QWidget>(modal)] {
            // Checked again when the queued call runs: the QPointer is null if the window was
            // destroyed, and the window must still be the active modal one.
            if (modal && modal->isVisible() && modal == QApplication::activeModalWidget())
                answer(modal);
            else
                answering = nullptr;
        },
        Qt::QueuedConnection);
}

void ModalAnswerer::answer(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Recorded before the callback and the click, so a test sees the box even though the click
        // closes it.
        messageBoxes.push_back({box->windowTitle(), box->text(), box->icon()});
        if (onMessageBox) onMessageBox(box);
        // Yes is preferred, then OK, then the default button; a box with none of these is closed.
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button) button = box->button(QMessageBox::Ok);
        if (!button) button = box->defaultButton();
        // Cleared before the click, because the click may open another modal window that must be
        // answerable from inside its loop.
        answering = nullptr;
        if (button)
            button->click();
        else
            box->close();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++fileDialogsSeen;
        answering = nullptr;
        // With nothing queued, the dialog is rejected, so an unexpected dialog cannot hold the
        // test.
        if (answers.empty()) {
            dialog->reject();
            return;
        }
        // Taken out of the queue before it runs, so an answer that leads to another file dialog
        // hands that dialog the next answer rather than this one.
        const std::function<void(QFileDialog*)> next = std::move(answers.front());
        answers.pop_front();
        next(dialog);
    } else {
        answering = nullptr;
    }
}

bool startMainWindow(ModalAnswerer& answerer) {
    const std::size_t boxesBefore = answerer.messageBoxes.size();
    host::LoadStartWindow(&form::mainWindow);
    // qWaitFor spins the event loop, letting the answerer confirm the notice; the result is false
    // if no new box is recorded within 5000 ms.
    return QTest::qWaitFor([&] { return answerer.messageBoxes.size() > boxesBefore; }, 5000);
}

QWidget* window(const char* objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName)) return widget;
    return nullptr;
}

QWidget* widget(host::Control control) {
    // First the control's window by its name, then a direct child by the control's form name;
    // nullptr when either is missing.
    QWidget* parent = window(std::string(control.window->name).c_str());
    const std::string_view formName = control.data().name;
    return parent ? parent->findChild<QWidget*>(QString::fromUtf8(formName.data(), static_cast<qsizetype>(formName.size())),
                                                Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool drop(QWidget* window, QPoint at, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QWindow* handle = window->windowHandle();
    // Both events go to the window handle, so Qt's own dispatch picks the child under `at` as it
    // would for a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &dropped);
    // True only if both the enter and the drop were accepted.
    return enter.isAccepted() && dropped.isAccepted();
}

QString writePicture(const QString& directory, const QString& name, int width, int height, QRgb rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(rgb);
    const QString path = directory + u'/' + name;
    // An empty string when the save fails, which callers check with isEmpty.
    return image.save(path, "BMP") ? path : QString();
}

}  // namespace harness
