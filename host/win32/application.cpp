#include "host/win32/backend.h"  // windows.h comes before the other system headers

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "host/event_pump.h"
#include "host/win32/form_state.h"
#include "host/windows.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

struct Backend {
    std::vector<std::unique_ptr<WindowState>> windows;
    Window startWindow = nullptr;
    bool closed = false;
    std::int32_t status = 0;
};

Backend& backend() {
    static Backend instance;
    return instance;
}

using common::call;

// Once per process: the common controls of the manifest's version, and a
// single-threaded apartment, which the common file dialogs need.
void initialise() {
    static const bool done = [] {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        return true;
    }();
    (void)done;
}

void dispatchCreated(Window form) {
    WindowState* window = windowState(form);
    if (!window || !window->createdPending) return;
    window->createdPending = false;
    if (!programClosed()) call<PlainHandler>(window->handler);
}

void dispatchResized(WindowState& window) {
    window.resizePending = false;
    if (!programClosed()) call<PlainHandler>(window.handler);
}

WindowState& loaded(Window form) {
    if (WindowState* window = windowState(form)) return *window;
    initialise();
    Backend& b = backend();
    b.windows.push_back(std::make_unique<WindowState>());
    WindowState& window = *b.windows.back();
    window.form = form;
    buildWindow(window);
    if (form->event == Event::Created) {
        // The program hears of its new window from the event pump, never from
        // inside the call that loads it.
        window.createdPending = true;
        PostMessageW(window.hwnd, createdMessage, 0, 0);
    }
    return window;
}

void show(WindowState& window) {
    ShowWindow(window.hwnd, IsIconic(window.hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window.hwnd);
    BringWindowToTop(window.hwnd);
    UpdateWindow(window.hwnd);
}

void windowResized(WindowState& window) {
    // Windows resizes synchronously, inside SetWindowPos and ShowWindow too;
    // the program hears of it at the next event dispatch, once for any number
    // of resizes in between.
    if (window.form->event != Event::Resized || window.resizePending || programClosed()) return;
    window.resizePending = true;
    PostMessageW(window.hwnd, resizedMessage, 0, 0);
}

BOOL CALLBACK cancelDialog(HWND hwnd, LPARAM) {
    wchar_t name[16];
    // Message boxes and the common dialogs are all of the dialog class; Cancel
    // (Escape for a box with OK alone) ends each as its user would.
    if (GetClassNameW(hwnd, name, 16) && std::wstring_view(name) == L"#32770")
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
}

void windowClosing(WindowState& window) {
    Backend& b = backend();
    if (window.form != b.startWindow) {
        // Only hidden: LoadWindow shows it again as the user left it.
        ShowWindow(window.hwnd, SW_HIDE);
        return;
    }
    if (b.closed) return;
    // Closing the start window ends the program: every window goes, runs in
    // progress see their controls gone and unwind, open boxes and menus are
    // cancelled, and the message loop ends. Nothing is destroyed here: a
    // handler still running below this dispatch may use these windows.
    b.closed = true;
    for (const std::unique_ptr<WindowState>& other : b.windows) ShowWindow(other->hwnd, SW_HIDE);
    EndMenu();
    EnumThreadWindows(GetCurrentThreadId(), cancelDialog, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);  // wakes a loop waiting for input
}

void keepFocus(WindowState& window, WPARAM activation) {
    // Plain windows forget which control had the focus when the user leaves
    // them; dialog navigation needs it back.
    if (LOWORD(activation) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window.hwnd, focus)) window.lastFocus = focus;
        return;
    }
    if (HIWORD(activation)) return;  // activated while minimised: nothing to focus
    HWND focus = window.lastFocus;
    if (!focus || !IsWindow(focus) || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
        focus = GetNextDlgTabItem(window.hwnd, nullptr, FALSE);
    if (focus) SetFocus(focus);
}

void commandFrom(WindowState& window, WPARAM wParam, LPARAM lParam) {
    ControlState* control = controlOfHwnd(reinterpret_cast<HWND>(lParam));
    if (!control || control->control.window != window.form) return;
    const ControlClass kind = control->control.data().controlClass;
    if (kind == ControlClass::EditBox && HIWORD(wParam) == EN_CHANGE) {
        control->textStale = true;
    } else if (kind == ControlClass::Button && HIWORD(wParam) == BN_CLICKED &&
               LOWORD(wParam) == firstControlId + control->control.index) {
        // Enter arrives as IDOK from dialog navigation and is no click. A
        // disabled button raises none, however the message came.
        if (control->disabled) return;
        // The handler may run long and pump events: the button must not keep
        // the mouse to itself meanwhile.
        if (GetCapture() == control->hwnd) ReleaseCapture();
        controlClicked(control->control);
    }
}

}  // namespace

LRESULT CALLBACK formWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<WindowState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        window->hwnd = hwnd;
    }
    WindowState* window = windowOfHwnd(hwnd);
    if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_ERASEBKGND: {
        // Painted once, straight from the picture: no flicker, and themed
        // buttons that ask their parent for the background get it too.
        const auto dc = reinterpret_cast<HDC>(wParam);
        RECT area;
        if (GetClipBox(dc, &area) != ERROR) paintBackground(dc, area, POINT{0, 0});
        return 1;
    }
    case WM_PRINTCLIENT: {
        RECT area;
        GetClientRect(hwnd, &area);
        paintBackground(reinterpret_cast<HDC>(wParam), area, POINT{0, 0});
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CTLCOLOREDIT: {
        const ControlState* box = controlOfHwnd(reinterpret_cast<HWND>(lParam));
        const bool inverted = box && box->control.data().invertedColours;
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, inverted ? RGB(255, 255, 255) : RGB(0, 0, 0));
        SetBkColor(dc, inverted ? RGB(0, 0, 0) : RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(inverted ? BLACK_BRUSH : WHITE_BRUSH));
    }
    case WM_COMMAND:
        if (lParam) commandFrom(*window, wParam, lParam);
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) windowResized(*window);
        return 0;
    case WM_CLOSE:
        windowClosing(*window);
        return 0;
    case WM_ACTIVATE:
        keepFocus(*window, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        LRESULT result = 0;
        if (forwardWheel(hwnd, wParam, lParam, &result)) return result;
        break;
    }
    case createdMessage:
        dispatchCreated(window->form);
        return 0;
    case resizedMessage:
        if (window->resizePending) dispatchResized(*window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HINSTANCE instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }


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

WindowState* windowOfHwnd(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (const std::unique_ptr<WindowState>& state : backend().windows)
        if (state->hwnd == hwnd) return state.get();
    return nullptr;
}

ControlState* controlOfHwnd(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (const std::unique_ptr<WindowState>& window : backend().windows)
        for (ControlState& control : window->controls)
            if (control.hwnd == hwnd) return &control;
    return nullptr;
}

void applyPlace(const ControlState& control) {
    if (control.hwnd)
        SetWindowPos(control.hwnd, nullptr, toScreen(control.left), toScreen(control.top), toScreen(control.width),
                     toScreen(control.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<HWND> formWindows() {
    std::vector<HWND> windows;
    for (const std::unique_ptr<WindowState>& window : backend().windows) windows.push_back(window->hwnd);
    return windows;
}

HWND controlWindow(Control control) {
    if (programClosed()) return nullptr;
    const ControlState* state = controlState(control);
    return state ? state->hwnd : nullptr;
}

bool programClosed() { return backend().closed; }

std::int32_t exitStatus() { return backend().status; }

bool isCreated(Control control) { return !programClosed() && controlState(control) != nullptr; }

HWND dialogOwner(Window preferred) {
    const HWND active = GetActiveWindow();
    if (windowOfHwnd(active) && IsWindowVisible(active)) return active;
    for (Window form : {preferred, backend().startWindow}) {
        const WindowState* window = form ? windowState(form) : nullptr;
        if (window && IsWindowVisible(window->hwnd)) return window->hwnd;
    }
    return nullptr;
}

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

namespace {

// Keyboard navigation (Tab, arrows, Space on a button) as in a dialog, in
// every form window; everything else is dispatched as usual.
void dispatch(MSG& message) {
    const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && windowOfHwnd(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

}  // namespace host::win32

namespace host {

// Nothing of the host calls back into the program outside its form bindings.
void RegisterRoutine(std::int32_t, void (*)()) {}

void LoadStartWindow(Window window) {
    win32::Backend& b = win32::backend();
    if (b.closed) return;
    b.startWindow = window;
    win32::show(win32::loaded(window));
}

std::int32_t RunMessageLoop(std::int32_t status) {
    // The created events come before anything the user does.
    for (std::size_t i = 0; i < win32::backend().windows.size(); ++i)
        win32::dispatchCreated(win32::backend().windows[i]->form);
    MSG message;
    while (!win32::programClosed()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;  // WM_QUIT from elsewhere ends the loop too
        win32::dispatch(message);
    }
    return status;
}

void EndProgram(std::int32_t status) {
    win32::Backend& b = win32::backend();
    b.status = status;
    b.closed = true;
    // Lookups made while the windows go must find nothing.
    std::vector<std::unique_ptr<win32::WindowState>> windows = std::exchange(b.windows, {});
    for (const std::unique_ptr<win32::WindowState>& window : windows) {
        if (window->hwnd) DestroyWindow(window->hwnd);
        win32::releaseControls(*window);
    }
}

void LoadWindow(Window window, bool modal) {
    if (win32::programClosed()) return;
    win32::WindowState& state = win32::loaded(window);
    win32::show(state);
    if (!modal) return;
    // Modal: every other form window waits until this one is hidden again.
    std::vector<HWND> disabled;
    for (HWND other : win32::formWindows())
        if (other != state.hwnd && IsWindowEnabled(other)) {
            EnableWindow(other, FALSE);
            disabled.push_back(other);
        }
    MSG message;
    while (!win32::programClosed() && IsWindowVisible(state.hwnd)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the loop below this one
            break;
        }
        win32::dispatch(message);
    }
    for (HWND other : disabled)
        if (IsWindow(other)) EnableWindow(other, TRUE);
}

bool IsCreated(Control control) { return win32::isCreated(control); }

std::int32_t GetWindowHandle(Control control) {
    const win32::ControlState* state = win32::controlState(control);
    // Window handles carry 32 significant bits on 64-bit Windows too.
    return state && state->hwnd ? HandleToLong(state->hwnd) : 0;
}

std::int32_t GetClientWidth(Window window) {
    const win32::WindowState* state = win32::windowState(window);
    RECT client{};
    if (state) GetClientRect(state->hwnd, &client);
    return win32::toForm(client.right - client.left);
}

std::int32_t GetClientHeight(Window window) {
    const win32::WindowState* state = win32::windowState(window);
    RECT client{};
    if (state) GetClientRect(state->hwnd, &client);
    return win32::toForm(client.bottom - client.top);
}

void MoveControl(Control control, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    if (!win32::isCreated(control)) return;
    win32::ControlState& state = *win32::controlState(control);
    state.left = left;
    state.top = top;
    state.width = std::max(width, 0);
    state.height = std::max(height, 0);
    win32::applyPlace(state);
}

void ProcessEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to act on here: leave it for the loop that waits for it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        win32::dispatch(message);
    }
}

}  // namespace host
