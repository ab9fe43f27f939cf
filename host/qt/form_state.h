// Internal to the Qt backend: what it keeps for every loaded window and control,
// and the entry points through which widgets hand events to the program. The
// program addresses controls by form data, so everything here is found from a
// host::Control; no pointer to this state leaves the backend.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/bindings.h"
#include "host/form.h"
#include "host/program.h"
#include "host/types.h"

class QWidget;

namespace host::qt {

class FormWindow;

using common::Handler;

struct ControlState {
    QWidget* widget = nullptr;  // a child of the window's widget; nullptr without a face
    std::int32_t handle = 0;    // what GetWindowHandle answers; 0 without a widget
    Handler handler;

    Text text;               // the Text property, as written or as last read
    bool textStale = false;  // the user edited the widget since `text` was taken
    bool disabled = false;
    int left = 0, top = 0, width = 0, height = 0;  // the place as applied; sizes never negative
    std::int32_t fontSize = 0;                     // as last written, unbounded
    Text fileName;                                 // dialogs: the file last confirmed
};

struct WindowState {
    Window form = nullptr;
    std::unique_ptr<FormWindow> widget;
    std::vector<ControlState> controls;  // in form order; never resized once built
    Handler handler;
    bool createdPending = false;  // the created event waits for the first dispatch
    bool resizePending = false;   // one resized event is queued; more resizes join it
};

// Builds a window and its controls from the form data, hidden, and adds a
// window handle for each control widget to `handles` (handle h names
// handles[h - 1]). Aborts with a message when a binding names no handler of
// the program or one that takes other arguments.
std::unique_ptr<WindowState> buildWindow(Window form, std::vector<Control>& handles);

// Shows a Text in a control's widget, and reads it back from one the user can
// edit; multi-line boxes give their line breaks back as CR LF.
void showText(QWidget* widget, const Text& text);
Text widgetText(QWidget* widget);

// The state of a loaded window or control; nullptr before its window is loaded
// and after EndProgram.
WindowState* windowState(Window window);
ControlState* controlState(Control control);

// The control whose widget GetWindowHandle named `handle`; nullptr for a handle
// it never gave out or once the program has ended.
const Control* controlOfHandle(std::int32_t handle);

// True once the main window was closed: from then on controls report that they
// no longer exist, writes do nothing and no window, dialog or box opens.
bool programClosed();

// The widget of the window the user is working in, to parent dialogs and boxes to.
QWidget* dialogParent(Window preferred = nullptr);

// The status that EndProgram received (0 before it is called).
std::int32_t exitStatus();

// Entry points for the widgets. Each runs the bound handler, if any, unless the
// program is closing.
void controlClicked(Control control);
void filesDropped(Control dropTarget, const Text& fileNames);
void wheelScrolled(Control control, std::int32_t distance, std::int32_t keyState);
void windowResized(WindowState& window);
void windowClosing(WindowState& window);

}  // namespace host::qt
