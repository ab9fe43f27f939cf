// Internal to the Win32 backend's window-and-control part: what it keeps for
// every loaded window and control, and the entry points through which window
// procedures hand events to the program. The program addresses controls by
// form data, so everything here is found from a host::Control or an HWND; no
// pointer to this state leaves the backend.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/bindings.h"
#include "host/form.h"
#include "host/program.h"
#include "host/types.h"
#include "host/win32/backend.h"

namespace host::win32 {

using common::Handler;

struct ControlState {
    Control control{};
    HWND hwnd = nullptr;  // a child of the form window; nullptr without a face
    Handler handler;

    Text text;               // the Text property, as written or as last read
    bool textStale = false;  // the user edited the box since `text` was taken
    bool disabled = false;
    int left = 0, top = 0, width = 0, height = 0;  // the place as applied, in form pixels; sizes never negative
    std::int32_t fontSize = 0;                     // as last written, unbounded
    HFONT font = nullptr;    // owned; the control's own font, nullptr while it has the default one
    Text fileName;           // dialogs: the file last confirmed
    std::optional<Control> dropTarget;  // whose files-dropped event drops on this window raise
    int pendingWheel = 0;    // a high-resolution wheel turn that has not made a notch yet
};

struct WindowState {
    Window form = nullptr;
    HWND hwnd = nullptr;
    std::vector<ControlState> controls;  // in form order; never resized once built
    Handler handler;
    bool createdPending = false;  // the created event waits for the first dispatch
    bool resizePending = false;   // one resized event is queued; more resizes join it
    HWND lastFocus = nullptr;     // the control that had the focus when the window was left
};

// Private messages of the form windows; WM_APP and up, since dialog navigation
// sends WM_USER-based messages to every window it works on.
inline constexpr UINT createdMessage = WM_APP + 1;
inline constexpr UINT resizedMessage = WM_APP + 2;

// Control identifiers: the form index plus this, clear of IDOK and IDCANCEL,
// which dialog navigation sends for Enter and Escape.
inline constexpr int firstControlId = 100;

// The state of a loaded window or control; nullptr before its window is loaded
// and after EndProgram.
WindowState* windowState(Window window);
ControlState* controlState(Control control);
WindowState* windowOfHwnd(HWND hwnd);
ControlState* controlOfHwnd(HWND hwnd);

// Moves a control's window to its place as applied, at the display's scale.
void applyPlace(const ControlState& control);

// Every loaded form window, to disable around modal boxes.
std::vector<HWND> formWindows();

// The status that EndProgram received (0 before it is called).
std::int32_t exitStatus();

// Entry points for the window procedures. Each runs the bound handler, if any,
// unless the program is closing.
void controlClicked(Control control);
void filesDropped(Control dropTarget, const Text& fileNames);
void wheelScrolled(Control control, std::int32_t distance, std::int32_t keyState);

// --- building (form_builder.cpp) ---------------------------------------------

// The window class of the form windows and its procedure (application.cpp).
LRESULT CALLBACK formWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the window of `state.form` and its controls, hidden, from the form
// data. Aborts with a message when a binding names no handler of the program
// or one that takes other arguments.
void buildWindow(WindowState& state);

// Releases what the controls own once their windows are gone.
void releaseControls(WindowState& state);

// --- controls (widgets.cpp) ---------------------------------------------------

// The forms were laid out for a 9-point interface font.
inline constexpr std::int32_t formPointSize = 9;

// The interface font at `points` (drawn within 1..400) and at the form size.
HFONT makeFont(std::int32_t points);
HFONT defaultFont();

// Applies a FontSize to a control's window; the value stays the program's.
void applyFontSize(ControlState& control, std::int32_t points);

// Shows a Text in a control's window, and reads it back from a box the user
// can edit; multi-line boxes give their line breaks back as CR LF.
void showText(ControlState& control, const Text& text);
Text windowText(const ControlState& control);

// The same text with CR LF, lone CR and lone LF all as CR LF.
std::wstring withCrLf(std::wstring_view text);

// The window class of transparent labels: the text drawn over the form's
// background, wrapped, in a font shrunk until it fits the label's box.
const wchar_t* labelClass();
void fitLabel(ControlState& label);

// Paints the form's background picture into `dc`, whose origin lies at
// `origin` in the form window's client area; what the picture does not cover
// takes the dialog colour.
void paintBackground(HDC dc, const RECT& area, POINT origin);

// Turns wheel turns over a text box into the control's wheel event.
void relayWheel(ControlState& box);
// A wheel turn that reached the form window: true when it was handed on to a
// wheel-bound box under the pointer.
bool forwardWheel(HWND form, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Keeps a multi-line box's text under dialog navigation: Tab brings the focus
// in without selecting the whole text, and Escape does nothing.
void keepMultiLineText(ControlState& box);

// The key state of the program's events: Ctrl 1, Shift 2, Alt 4, Windows key 8.
std::int32_t keyStateOf(WPARAM mouseKeys);

}  // namespace host::win32
