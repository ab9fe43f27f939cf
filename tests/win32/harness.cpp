/*
 * Test harness for the Win32 host: it drives the user interface through real input and window
 * messages, and answers modal dialogs on its own. A ModalAnswerer makes itself the one active
 * answerer and starts a 10 ms thread timer. On each tick it finds the thread's visible, enabled
 * dialogs and answers one that it has not seen. Message boxes are recorded and confirmed. File
 * dialogs are recorded and then given the next queued path or cancelled. The timer only fires
 * while messages are dispatched, either by host::ProcessEvents inside waitFor and pump or by a
 * modal dialog's own loop, so tests wait through those calls. The other helpers read window text
 * and geometry, fake clicks, keys and file drops, manage temporary folders, write solid-colour
 * bitmaps and convert text to and from GBK.
 */
#include "harness.h"

#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <algorithm>
#include <cstring>

#include "host/event_pump.h"
#include "host/windows.h"
#include "resources/forms.h"

namespace harness {

namespace {

// The most recently constructed answerer; tick does nothing while this is null.
ModalAnswerer* active = nullptr;

// Dialog item identifiers of the common file dialogs: the file name field
// (a combo box in the explorer style, an edit box in older templates) and the
// file type list.
constexpr int fileNameCombo = 0x47C;
constexpr int fileNameEdit = 0x480;
constexpr int fileTypeList = 0x470;

// "#32770" is the system dialog class, which both message boxes and the common file dialogs use.
bool isDialog(HWND window) { return className(window) == L"#32770"; }

// Disabled dialogs are left out, so an owner dialog that sits under a modal box is skipped until
// that box closes; returning TRUE keeps the enumeration going.
BOOL CALLBACK collectDialog(HWND window, LPARAM found) {
    if (isDialog(window) && IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

struct BoxFaces {
    HWND text = nullptr;
    HICON icon = nullptr;
};

// An icon-style Static supplies the icon. A Static whose control id is 0xFFFF replaces any text
// picked before it; otherwise only the first other visible Static becomes the text.
BOOL CALLBACK collectFace(HWND child, LPARAM faces) {
    auto& found = *reinterpret_cast<BoxFaces*>(faces);
    if (className(child) != L"Static" || !IsWindowVisible(child)) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        found.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    else if (GetDlgCtrlID(child) == 0xFFFF || !found.text)
        found.text = child;
    return TRUE;
}

// The icon a message box shows, as the style bits that ask for it.
int styleOfIcon(HICON icon) {
    // Stock icons come back as shared handles, so comparing handles works. The values match the
    // MB_ICON flags, so a question icon gives 32, no icon gives 0 and an unknown icon gives -1.
    if (!icon) return 0;
    const struct {
        const wchar_t* name;
        int style;
    } icons[] = {{IDI_HAND, 16}, {IDI_QUESTION, 32}, {IDI_EXCLAMATION, 48}, {IDI_ASTERISK, 64}};
    for (const auto& known : icons)
        if (LoadIconW(nullptr, known.name) == icon) return known.style;
    return -1;
}

// The click is posted, not sent, so the dialog handles it in its own loop after the timer callback
// returns; lParam carries the button handle, as a real BN_CLICKED would.
void press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

// SetTimer with no window makes a thread timer whose callback runs during message dispatch on this
// thread.
ModalAnswerer::ModalAnswerer() {
    active = this;
    timer = SetTimer(nullptr, 0, 10, tick);
}

ModalAnswerer::~ModalAnswerer() {
    KillTimer(nullptr, timer);
    if (active == this) active = nullptr;
}

void ModalAnswerer::chooseFile(const std::wstring& path) { answers.push_back(path); }

// An empty entry is the marker that answer() treats as a cancel.
void ModalAnswerer::cancelFileDialog() { answers.push_back(std::wstring()); }

// Destroyed handles are pruned first, so the list stays short and a new dialog that reuses an old
// handle is not taken as already answered.
void CALLBACK ModalAnswerer::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!active) return;
    std::vector<HWND>& answered = active->answered;
    answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND window) { return !IsWindow(window); }),
                   answered.end());
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), collectDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
        if (std::find(answered.begin(), answered.end(), dialog) != answered.end()) continue;
        answered.push_back(dialog);
        active->answer(dialog);
        return;  // one per tick: an answer may open the next one
    }
}

void ModalAnswerer::answer(HWND dialog) {
    // A dialog with a file-name field is a file dialog; any other dialog is handled as a message
    // box.
    const HWND name = GetDlgItem(dialog, fileNameCombo) ? GetDlgItem(dialog, fileNameCombo) : GetDlgItem(dialog, fileNameEdit);
    if (!name) {
        BoxFaces faces;
        EnumChildWindows(dialog, collectFace, reinterpret_cast<LPARAM>(&faces));
        messageBoxes.push_back({textOf(dialog), faces.text ? textOf(faces.text) : std::wstring(), styleOfIcon(faces.icon)});
        if (onMessageBox) onMessageBox(dialog);
        // Callbacks always see the dialog and the record, even when answering is off and the
        // dialog is left for the test to close.
        if (!answering) return;
        // A box with a Yes button gets Yes; any other box gets OK.
        const bool question = GetDlgItem(dialog, IDYES) != nullptr;
        // A box that refuses a file dialog's answer (no such file) leaves the
        // dialog open: it takes the next answer once the box is gone.
        if (!question) std::erase(answered, GetWindow(dialog, GW_OWNER));
        press(dialog, question ? IDYES : IDOK);
        return;
    }

    SeenFileDialog seen{textOf(dialog), {}};
    const HWND types = GetDlgItem(dialog, fileTypeList);
    // CB_GETLBTEXTLEN leaves out the terminator, but a std::wstring's buffer has room for one past
    // size(), so CB_GETLBTEXT fits.
    const int count = types ? static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        std::wstring entry(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)), L'\0');
        SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
        seen.filters.push_back(entry);
    }
    fileDialogs.push_back(seen);
    if (onFileDialog) onFileDialog(dialog);
    if (!answering) return;
    // An empty queue and an empty entry both cancel, but only an actual entry is consumed.
    if (answers.empty() || answers.front().empty()) {
        if (!answers.empty()) answers.pop_front();
        press(dialog, IDCANCEL);
        return;
    }
    // Typed into the name field, as a person would, then OK.
    SetWindowTextW(name, answers.front().c_str());
    answers.pop_front();
    press(dialog, IDOK);
}

// Returns true once at least one new message box has been recorded within waitFor's default time.
bool startMainWindow(ModalAnswerer& answerer) {
    const std::size_t boxesBefore = answerer.messageBoxes.size();
    host::LoadStartWindow(&form::mainWindow);
    return waitFor([&] { return answerer.messageBoxes.size() > boxesBefore; });
}

// done is checked after every event pass, so a condition that already holds returns true even with
// zero milliseconds. Between passes the thread sleeps for up to 5 ms or until input arrives.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        host::ProcessEvents();
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pump(int milliseconds) { waitFor([] { return false; }, milliseconds); }

// The host reports the handle as a long; LongToHandle sign-extends it back into an HWND.
HWND windowOf(host::Control control) { return static_cast<HWND>(LongToHandle(host::GetWindowHandle(control))); }

// The root ancestor is the top-level form; the result is null when the control has no window.
HWND formOf(host::Control control) {
    const HWND window = windowOf(control);
    return window ? GetAncestor(window, GA_ROOT) : nullptr;
}

// The window rectangle is in screen coordinates. Its two corners are mapped as two POINTs into the
// parent's client coordinates.
RECT placeOf(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The buffer size passed includes room for the terminator. The string is then cut to the count
// actually copied, in case the text got shorter in between.
std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)), L'\0');
    if (!text.empty())
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1)));
    return text;
}

// needed starts as the client box, so DT_CALCRECT wraps at the label's width and returns the
// height the text needs. Comparing it with box shows whether the text is clipped. fontPixels is
// the negated lfHeight and stays at its default when the label has no font.
DrawnText measureLabel(HWND label) {
    DrawnText drawn;
    GetClientRect(label, &drawn.box);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    if (font && GetObjectW(font, sizeof face, &face)) drawn.fontPixels = -face.lfHeight;
    const HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    drawn.lineHeight = metrics.tmHeight;
    const std::wstring text = textOf(label);
    drawn.needed = drawn.box;
    DrawTextW(dc, text.c_str(), -1, &drawn.needed, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return drawn;
}

// Names longer than 63 characters are cut short.
std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// This is real mouse input at the window's screen centre, so it lands on whatever window is
// topmost at that point. The 50 ms pump lets the click be handled.
void click(HWND window) {
    RECT place;
    GetWindowRect(window, &place);
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    pump(50);
}

// Carriage return, Escape and space go out as virtual keys; every other character goes out as a
// Unicode packet. Each character becomes a down and an up event, so "a\r" sends four inputs.
void type(const std::wstring& text) {
    std::vector<INPUT> keys;
    for (wchar_t c : text) {
        INPUT key{};
        key.type = INPUT_KEYBOARD;
        if (c == L'\r' || c == L'\x1b' || c == L' ') {
            key.ki.wVk = c == L'\r' ? VK_RETURN : c == L' ' ? VK_SPACE : VK_ESCAPE;
        } else {
            key.ki.wScan = c;
            key.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        keys.push_back(key);
        key.ki.dwFlags |= KEYEVENTF_KEYUP;
        keys.push_back(key);
    }
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    pump(50);
}

void dropFiles(HWND window, const std::vector<std::wstring>& paths) {
    // The layout is the DROPFILES header, then each path with its NUL, then one more NUL. For
    // example, "a" and "bc" need 1 + 2 + 3 = 6 characters.
    std::size_t characters = 1;  // the list's closing NUL
    for (const std::wstring& path : paths) characters += path.size() + 1;
    // GHND zero-fills the block, so the final NUL is already in place.
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = POINT{10, 10};
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    // The memory handle travels with the message, and the receiving window releases it with
    // DragFinish.
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    host::ProcessEvents();
}

TemporaryFolder::TemporaryFolder() {
    static int made = 0;
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    // The process id and a counter kept across instances keep the folder names apart between runs
    // and within one run.
    folder = std::wstring(base) + L"morvane-test-" + std::to_wstring(GetCurrentProcessId()) + L'-' + std::to_wstring(++made);
    CreateDirectoryW(folder.c_str(), nullptr);
}

// Only files directly inside the folder are removed, and read-only flags are cleared first so
// DeleteFileW can succeed. RemoveDirectoryW succeeds only if the folder is then empty.
TemporaryFolder::~TemporaryFolder() {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            SetFileAttributesW(file(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file(name).c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring writePicture(const std::wstring& path, int width, int height, host::Colour colour) {
    // Each BMP row is padded to a multiple of 4 bytes; a width of 5 needs 15 bytes, padded to 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const DWORD pixelBytes = static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + pixelBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height makes the rows bottom-up, which makes no difference for a single colour.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(pixelBytes);
    const auto c = static_cast<std::uint32_t>(colour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[static_cast<std::size_t>(y * rowBytes + x * 3)];
            pixel[0] = static_cast<std::uint8_t>(c >> 16);  // blue, green, red
            pixel[1] = static_cast<std::uint8_t>(c >> 8);
            pixel[2] = static_cast<std::uint8_t>(c);
        }
    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && WriteFile(out, &info, sizeof info, &written, nullptr) &&
              WriteFile(out, pixels.data(), pixelBytes, &written, nullptr);
    CloseHandle(out);
    // Returns the path on success, or an empty string if the file could not be created or fully
    // written.
    return ok ? path : std::wstring();
}

host::Text gbk(const std::wstring& text) { return host::win32::toGbk(text); }
std::wstring wide(const host::Text& text) { return host::win32::fromGbk(text); }

}  // namespace harness
