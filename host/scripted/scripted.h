// A scripted host for tests: every host facility over a simulated world, with
// user input delivered from a script at exact points of the run, so that the
// program's real handlers can be driven deterministically (nested runs and a
// Stop before a given pixel included) and every host operation they asked for
// can be read back, in order, as readable entries.
//
// How entries read: a call is rendered as `name(arguments)`. A control of the
// main window shows by its form name alone (`画板1`), one of another window as
// `window.name` (`resultWindow.编辑框1`); texts are shown decoded from GBK and
// quoted, with CR LF as \r\n and undecodable bytes as \xNN; colours as
// 0x00BBGGRR in hexadecimal; truth values as true/false.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/form.h"
#include "host/types.h"

namespace scripted {

// ---- Texts -----------------------------------------------------------------

// The GBK bytes of a UTF-8 text, so tests can write their texts readably.
host::Text gbk(std::string_view utf8);

// A GBK text decoded for display, with control characters and undecodable
// bytes escaped; `quoted` adds the quotes that entries show around texts.
std::string readable(const host::Text& text);
std::string quoted(const host::Text& text);

// ---- The record --------------------------------------------------------------

struct Entry {
    enum class Kind { HostCall, Event };
    Kind kind;
    std::string call;    // `writeText(透明标签3, "正在处理灰度...")`, or an event: `click(按钮3)`
    std::string result;  // what a call returned, or why an event was ignored; empty if nothing

    bool isEvent() const { return kind == Kind::Event; }
    bool ignored() const { return isEvent() && !result.empty(); }
};

const std::vector<Entry>& entries();

// The host calls in order, each as its `call` text. With prefixes, only the
// calls that start with one of them (e.g. "writeText(透明标签3", "ShowMessageBox").
std::vector<std::string> calls();
std::vector<std::string> calls(std::initializer_list<std::string_view> prefixes);

// Every entry, events marked `» ` and results after ` → `; for failure messages.
std::string transcript();

void clearRecord();

// ---- Script --------------------------------------------------------------------

// One scripted user action. Delivering it records an event entry and, unless the
// world ignores it (its window not shown, a disabled button, no bound handler),
// runs the bound handler on the caller's stack.
struct Action {
    std::string description;
    std::function<void()> deliver;
};

Action click(host::Control control);                   // a disabled button raises no click
Action edit(host::Control control, host::Text text);   // the user types a new text
Action drop(host::Text fileNames);                     // files dropped on the picture canvas 画板1
Action dropOn(host::Control control, host::Text fileNames);  // ... on another control's window
Action close(host::Window window);  // the main window closes for good and takes the others with it
Action wheel(host::Control control, std::int32_t distance, std::int32_t keyState);
Action resize(host::Window window, std::int32_t clientWidth, std::int32_t clientHeight);
Action call(std::string description, std::function<void()> code);  // test code in place

// Delivered inside the n-th call of ProcessEvents, counted from 1 over the
// whole test, in the order scheduled.
void atDispatch(int n, Action action);

// Delivered in order by RunMessageLoop once the start window's created event
// has been handled; the loop returns when they are exhausted or the main
// window was closed.
void afterStart(Action action);

// Delivered while the k-th message box (counted from 1 over the whole test,
// suppressed boxes not counted) is shown.
void duringMessageBox(int k, Action action);

struct DialogAnswer {
    bool confirm;
    host::Text fileName;
};
inline DialogAnswer confirm(host::Text fileName) { return {true, std::move(fileName)}; }
inline DialogAnswer cancel() { return {false, {}}; }

// Answers for the dialogs shown, in order. A dialog shown with no answer left is
// cancelled and counted as a violation.
void answerDialog(DialogAnswer answer);

// Scheduled actions and dialog answers not used so far.
int undeliveredActions();
int unusedDialogAnswers();

// ---- The simulated world -----------------------------------------------------------

// Back to nothing: no window loaded, no picture, no file, an empty record and
// script, every counter at 0. The program's own globals are the test's business.
void reset();

// The colour of a blank canvas pixel. Not a grey, so a stray conversion shows.
inline constexpr host::Colour blank = 0x00F0E0D0;

// A picture file that LoadPicture can read; `pixels` row by row. Any other name
// loads as a picture of size 0.
void registerPicture(host::Text fileName, std::int32_t width, std::int32_t height, std::vector<host::Colour> pixels);

// A file that WriteBytesToFile fails to write (an existing file keeps its bytes).
void failWritesTo(host::Text fileName);
std::optional<host::Bytes> file(const host::Text& fileName);
void putFile(host::Text fileName, host::Bytes bytes);

// Current state, read without recording. A window that was never loaded shows
// its form data.
host::Text textOf(host::Control control);
bool disabledOf(host::Control control);
std::int32_t fontSizeOf(host::Control control);
std::int32_t widthOf(host::Control control);
std::int32_t heightOf(host::Control control);
struct Place {
    std::int32_t left, top, width, height;
    friend bool operator==(const Place&, const Place&) = default;
};
Place placeOf(host::Control control);
host::Colour pixelOf(host::Control canvas, std::int32_t x, std::int32_t y);
std::int32_t windowHandleOf(host::Control control);
bool loaded(host::Window window);
bool shown(host::Window window);
bool mainWindowClosed();

// Set-up and mid-test changes that the user cannot make, not recorded.
void setText(host::Control control, host::Text text);
void setSize(host::Control control, std::int32_t width, std::int32_t height);  // canvases keep their pixels
void setClientSize(host::Window window, std::int32_t width, std::int32_t height);

int dispatchCount();  // calls of ProcessEvents so far
bool programEnded();
std::int32_t exitStatus();

// What the program did that the host forbids or the script did not foresee:
// a pixel read or written outside its canvas, a dialog shown without an
// answer, a handler name the program does not offer.
const std::vector<std::string>& violations();

}  // namespace scripted
