// Drives the program's windows from a test under Wine: starts them without
// blocking, answers the message boxes and file dialogs they open (which would
// otherwise wait for a person), finds the controls' windows through the same
// names the program uses, and delivers input the way the system does.
#pragma once

#include "host/win32/backend.h"  // windows.h first

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/form.h"
#include "host/types.h"

namespace harness {

struct SeenMessageBox {
    std::wstring title;
    std::wstring text;
    int icon;  // the program's style bits for the icon shown: 0 none, 16 error, 64 information, ...
};

struct SeenFileDialog {
    std::wstring title;
    std::vector<std::wstring> filters;  // the entries of its file type list
};

// Watches for message boxes and file dialogs from a timer that fires inside
// whatever modal loop is running. Message boxes are recorded and confirmed
// (Yes or OK); file dialogs get the answers queued for them, in order, or are
// cancelled when none is queued. One at a time.
class ModalAnswerer {
public:
    ModalAnswerer();
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // The next file dialog gets `path` typed as its file name and is confirmed.
    void chooseFile(const std::wstring& path);
    void cancelFileDialog();

    // Called with each message box before it is confirmed, and with each file
    // dialog before it is answered.
    std::function<void(HWND)> onMessageBox;
    std::function<void(HWND)> onFileDialog;
    // False: boxes and dialogs are only recorded, and left open.
    bool answering = true;

    std::vector<SeenMessageBox> messageBoxes;
    std::vector<SeenFileDialog> fileDialogs;
    int pendingAnswers() const { return static_cast<int>(answers.size()); }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    void answer(HWND dialog);

    UINT_PTR timer = 0;
    std::vector<HWND> answered;  // answered and not yet gone
    std::deque<std::wstring> answers;  // a path to type, or empty to cancel
};

// Loads the main window as the program starts it, lets its created event run
// and confirms the notice. False if that did not happen in time.
bool startMainWindow(ModalAnswerer& answerer);

// Runs the event pump until `done` holds or `milliseconds` have passed.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);
void pump(int milliseconds);

// The window the program's GetWindowHandle names, and the form window holding it.
HWND windowOf(host::Control control);
HWND formOf(host::Control control);

// A control's place in its form window's client area.
RECT placeOf(HWND control);
std::wstring textOf(HWND window);
std::wstring className(HWND window);

// A label's text as it draws it, wrapped in its client area in its own font:
// the area, the rectangle the text needs, the font's pixel height and one
// line's height.
struct DrawnText {
    RECT box{};
    RECT needed{};
    int fontPixels = 0;
    int lineHeight = 0;
};
DrawnText measureLabel(HWND label);

// A left click in the middle of the window, as the mouse makes it.
void click(HWND window);

// Types `text` on the keyboard into the window with the focus: '\r' as the
// Enter key, '\x1b' as Escape, ' ' as the space bar, everything else as the
// characters themselves.
void type(const std::wstring& text);

// Drops files on a window the way the shell does: a WM_DROPFILES carrying
// their names. Returns once it is dispatched.
void dropFiles(HWND window, const std::vector<std::wstring>& paths);

// A fresh folder under the temporary folder, removed with what it holds.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::wstring& path() const { return folder; }
    std::wstring file(const std::wstring& name) const { return folder + L'\\' + name; }

private:
    std::wstring folder;
};

// A BMP file of `width` × `height` pixels, every pixel of colour 0x00BBGGRR;
// its path, empty if it could not be written.
std::wstring writePicture(const std::wstring& path, int width, int height, host::Colour colour);

// Texts as the program and the screen hold them.
host::Text gbk(const std::wstring& text);
std::wstring wide(const host::Text& text);

}  // namespace harness
