#include <QApplication>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QTranslator>

#include <algorithm>
#include <utility>

#include "host/event_pump.h"
#include "host/qt/backend.h"
#include "host/qt/form_state.h"
#include "host/qt/widgets.h"
#include "host/windows.h"

namespace host::qt {

namespace {

struct Backend {
    std::vector<std::unique_ptr<WindowState>> windows;
    std::vector<Control> handles;  // handle h names handles[h - 1]
    Window startWindow = nullptr;
    bool closed = false;
    std::int32_t status = 0;
};

// Never destroyed: the widgets it may still hold must go before QApplication,
// which EndProgram sees to; after main returns it is too late to delete them.
Backend& backend() {
    static Backend* instance = new Backend;
    return *instance;
}

using common::call;

// Qt's own dialogs and buttons ("OK", "Open", "Look in") would speak English
// in a program whose every text is Chinese, whatever the user's locale; the
// Windows build gets the system's own, Chinese on a Chinese Windows. Installed
// as the application object is made, before any widget reads a text.
void translateQtsOwnTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
Q_COREAPP_STARTUP_FUNCTION(translateQtsOwnTexts)

void dispatchCreated(Window form) {
    WindowState* window = windowState(form);
    if (!window || !window->createdPending) return;
    window->createdPending = false;
    if (!programClosed()) call<PlainHandler>(window->handler);
}

WindowState& loaded(Window form) {
    if (WindowState* window = windowState(form)) return *window;
    Backend& b = backend();
    if (b.windows.empty()) QApplication::setQuitOnLastWindowClosed(false);  // closing is ours to handle
    b.windows.push_back(buildWindow(form, b.handles));
    WindowState& window = *b.windows.back();
    if (form->event == Event::Created) {
        // The program hears of its new window from the event pump, never from
        // inside the call that loads it.
        window.createdPending = true;
        QMetaObject::invokeMethod(window.widget.get(), [form] { dispatchCreated(form); }, Qt::QueuedConnection);
    }
    return window;
}

void show(WindowState& window) {
    FormWindow* widget = window.widget.get();
    if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->show();
    widget->raise();
    widget->activateWindow();
}

}  // namespace


WindowState* windowState(Window window) {
    for (const std::unique_ptr<WindowState>& state : backend().windows)
        if (state->form == window) return state.get();
    return nullptr;
}

ControlState* controlState(Control control) {
    WindowState* window = windowState(control.window);
    if (!window || control.index < 0 || static_cast<std::size_t>(control.index) >= window->controls.size())
        return nullptr;
    return &window->controls[static_cast<std::size_t>(control.index)];
}

const Control* controlOfHandle(std::int32_t handle) {
    const std::vector<Control>& handles = backend().handles;
    if (handle < 1 || static_cast<std::size_t>(handle) > handles.size()) return nullptr;
    return &handles[static_cast<std::size_t>(handle) - 1];
}

bool programClosed() { return backend().closed; }

std::int32_t exitStatus() { return backend().status; }

QWidget* dialogParent(Window preferred) {
    QWidget* active = QApplication::activeWindow();
    for (const std::unique_ptr<WindowState>& window : backend().windows)
        if (window->widget.get() == active && active->isVisible()) return active;
    for (Window form : {preferred, backend().startWindow}) {
        WindowState* window = form ? windowState(form) : nullptr;
        if (window && window->widget->isVisible()) return window->widget.get();
    }
    return nullptr;
}

QWidget* widgetOf(Control control) {
    const ControlState* state = controlState(control);
    return state ? state->widget : nullptr;
}

bool isCreated(Control control) { return !programClosed() && controlState(control) != nullptr; }

void controlClicked(Control control) {
    const ControlState* state = controlState(control);
    if (state && !programClosed()) call<PlainHandler>(state->handler);
}

void filesDropped(Control dropTarget, const Text& fileNames) {
    const ControlState* state = controlState(dropTarget);
    if (state && !programClosed()) call<FilesDroppedHandler>(state->handler, fileNames);
}

void wheelScrolled(Control control, std::int32_t distance, std::int32_t keyState) {
    const ControlState* state = controlState(control);
    if (state && !programClosed()) call<WheelHandler>(state->handler, distance, keyState);
}

void windowResized(WindowState& window) {
    // Qt resizes synchronously, inside show() too; the program hears of it at
    // the next event dispatch, once for any number of resizes in between.
    if (window.form->event != Event::Resized || window.resizePending || programClosed()) return;
    window.resizePending = true;
    const Window form = window.form;
    QMetaObject::invokeMethod(
        window.widget.get(),
        [form] {
            WindowState* state = windowState(form);
            if (!state) return;
            state->resizePending = false;
            if (!programClosed()) call<PlainHandler>(state->handler);
        },
        Qt::QueuedConnection);
}

void windowClosing(WindowState& window) {
    Backend& b = backend();
    if (window.form != b.startWindow || b.closed) return;
    // Closing the start window ends the program: every window goes, runs in
    // progress see their controls gone and unwind, and the message loop ends.
    b.closed = true;
    for (const std::unique_ptr<WindowState>& other : b.windows) other->widget->hide();
    QCoreApplication::exit(0);
}

}  // namespace host::qt

namespace host {

// Nothing of the host calls back into the program outside its form bindings.
void RegisterRoutine(std::int32_t, void (*)()) {}

void LoadStartWindow(Window window) {
    qt::Backend& b = qt::backend();
    if (b.closed) return;
    b.startWindow = window;
    qt::show(qt::loaded(window));
}

std::int32_t RunMessageLoop(std::int32_t status) {
    // The created events come before anything the user does.
    for (std::size_t i = 0; i < qt::backend().windows.size(); ++i) qt::dispatchCreated(qt::backend().windows[i]->form);
    // exec() would clear a quit that came before it and then wait forever.
    if (qt::programClosed()) return status;
    return QApplication::exec();
}

void EndProgram(std::int32_t status) {
    qt::Backend& b = qt::backend();
    b.status = status;
    b.closed = true;
    // Lookups made while the widgets go must find nothing.
    std::vector<std::unique_ptr<qt::WindowState>> windows = std::exchange(b.windows, {});
    b.handles.clear();
    windows.clear();
}

void LoadWindow(Window window, bool modal) {
    if (qt::programClosed()) return;
    qt::WindowState& state = qt::loaded(window);
    if (modal)
        state.widget->runModal();
    else
        qt::show(state);
}

bool IsCreated(Control control) { return qt::isCreated(control); }

std::int32_t GetWindowHandle(Control control) {
    const qt::ControlState* state = qt::controlState(control);
    return state ? state->handle : 0;
}

std::int32_t GetClientWidth(Window window) {
    const qt::WindowState* state = qt::windowState(window);
    return state ? state->widget->width() : 0;
}

std::int32_t GetClientHeight(Window window) {
    const qt::WindowState* state = qt::windowState(window);
    return state ? state->widget->height() : 0;
}

void MoveControl(Control control, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    if (!qt::isCreated(control)) return;
    qt::ControlState& state = *qt::controlState(control);
    state.left = left;
    state.top = top;
    state.width = std::max(width, 0);
    state.height = std::max(height, 0);
    if (state.widget) state.widget->setGeometry(state.left, state.top, state.width, state.height);
}

void ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace host
