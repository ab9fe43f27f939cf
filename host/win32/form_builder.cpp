/*
 * Builds a form's Win32 window and its child controls from the form data. buildWindow first fills
 * every ControlState from its ControlData (bound handler, text, place, sizes held at zero or more,
 * the 9-point font size), then registers the form class once and creates the form window, aborting
 * if it cannot. Only then does it give each control that has a face a child window at the
 * display's scale, with the default font and its text shown. releaseControls later frees the fonts
 * the controls own and clears every handle.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/win32/backend.h"
#include "host/win32/form_state.h"
#include "host/win32/resource.h"

namespace host::win32 {

namespace {

constexpr const wchar_t* formClass = L"MorvaneForm";

// The program's icon at a square size. LR_SHARED lets the system own it, so it is never destroyed
// here.
HICON icon(int size) {
    return static_cast<HICON>(
        LoadImageW(instance(), MAKEINTRESOURCEW(MORVANE_ICON), IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

void registerFormClass() {
    // Runs once per process. A failed registration is not reported here; the form window's
    // creation then fails, and buildWindow aborts.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = formWindowProc;
        windowClass.hInstance = instance();
        windowClass.hIcon = icon(GetSystemMetrics(SM_CXICON));
        windowClass.hIconSm = icon(GetSystemMetrics(SM_CXSMICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = formClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// The form's place is the window's outer top-left; its size is the client
// area's, as the controls' places count from there. Both at the display's scale.
HWND createFormWindow(WindowState& state) {
    const FormData& form = *state.form;
    const DWORD style = form.resizable ? WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN
                                       : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD extendedStyle = WS_EX_CONTROLPARENT;
    // The client area in screen pixels, grown by AdjustWindowRectEx to the outer frame. At 144
    // dpi, a 400×300 form becomes a 600×450 client area plus borders and caption. No menu is
    // counted.
    RECT frame{0, 0, toScreen(form.width), toScreen(form.height)};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return CreateWindowExW(extendedStyle, formClass, fromGbk(form.caption).c_str(), style, toScreen(form.left),
                           toScreen(form.top), frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance(), &state);
}

struct ChildKind {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

// A null class name marks a control without a face: dialogs and drop targets get no child window
// and keep hwnd nullptr.
ChildKind kindOf(const ControlData& data) {
    switch (data.controlClass) {
    case ControlClass::Canvas:
        return {canvasClass(), 0, 0};
    case ControlClass::Button:
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlClass::TransparentLabel:
        return {labelClass(), 0, 0};
    case ControlClass::EditBox: {
        DWORD style = WS_TABSTOP | ES_AUTOHSCROLL;
        if (data.multiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
        if (data.scrollBars) style |= WS_HSCROLL | WS_VSCROLL;
        return {L"EDIT", style, WS_EX_CLIENTEDGE};
    }
    case ControlClass::CommonDialog:
    case ControlClass::DropTarget:
        break;
    }
    return {nullptr, 0, 0};  // no face
}

}  // namespace

void buildWindow(WindowState& state) {
    registerFormClass();
    const FormData& form = *state.form;
    // The window's event binds here, as each control's does below, before any window exists.
    state.handler = common::bindingOf(form, "window", form.event, form.handler);
    state.controls.resize(form.controls.size());
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        const ControlData& data = form.controls[i];
        ControlState& c = state.controls[i];
        c.control = Control{&form, static_cast<int>(i)};
        c.handler = common::bindingOf(form, data.name, data.event, data.handler);
        c.text = Text(data.text);
        c.disabled = data.disabled;
        c.left = data.left;
        c.top = data.top;
        // Negative form sizes are held at 0, so a ControlState's sizes are never negative.
        c.width = std::max(data.width, 0);
        c.height = std::max(data.height, 0);
        c.fontSize = formPointSize;
    }

    // The window procedure finds this state from the first message on.
    createFormWindow(state);
    if (!state.hwnd) {
        std::fprintf(stderr, "morvane: window %.*s cannot be created (error %lu)\n", static_cast<int>(form.name.size()),
                     form.name.data(), GetLastError());
        std::abort();
    }

    for (ControlState& c : state.controls) {
        const ControlData& data = c.control.data();
        const ChildKind kind = kindOf(data);
        if (!kind.className) continue;
        DWORD style = WS_CHILD | kind.style;
        if (data.visible) style |= WS_VISIBLE;
        if (c.disabled) style |= WS_DISABLED;
        // Index 3 gets id 103, clear of IDOK and IDCANCEL.
        const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstControlId + c.control.index));
        c.hwnd = CreateWindowExW(kind.extendedStyle, kind.className, nullptr, style, toScreen(c.left), toScreen(c.top),
                                 toScreen(c.width), toScreen(c.height), state.hwnd, id, instance(), nullptr);
        // A child window that cannot be created leaves the control without a face rather than
        // stopping the build.
        if (!c.hwnd) continue;
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
        if (data.controlClass == ControlClass::EditBox) {
            // The result of a whole picture is far beyond an edit box's default limit.
            SendMessageW(c.hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
            // Applied after the default font, so the control's own size replaces it.
            applyFontSize(c, c.fontSize);
            if (data.multiLine) keepMultiLineText(c);
        }
        showText(c, c.text);
        // The text was just shown, so the box's text and `text` agree.
        c.textStale = false;
        if (std::holds_alternative<WheelHandler>(c.handler)) relayWheel(c);
    }
}

void releaseControls(WindowState& state) {
    for (ControlState& control : state.controls) {
        // Each font is owned by its control and freed only here, once its window is gone.
        if (control.font) DeleteObject(control.font);
        control.font = nullptr;
        control.hwnd = nullptr;
    }
    state.hwnd = nullptr;
}

}  // namespace host::win32
