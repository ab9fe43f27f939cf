#include <algorithm>

#include "host/win32/backend.h"
#include "host/win32/form_state.h"
#include "host/windows.h"

namespace host {

// Reads come from the backend's own copy, so the character pass, which reads a
// glyph box once per pixel, converts a box's text only after the user edited it.
Text readText(Control control) {
    win32::ControlState* state = win32::controlState(control);
    if (!state) return {};
    if (state->textStale) {
        state->text = win32::windowText(*state);
        state->textStale = false;
    }
    return state->text;
}

void writeText(Control control, const Text& text) {
    if (!win32::isCreated(control)) return;
    win32::ControlState& state = *win32::controlState(control);
    win32::showText(state, text);
    // Read back as written, byte for byte, until the user edits it.
    state.text = text;
    state.textStale = false;
}

bool readDisabled(Control control) {
    const win32::ControlState* state = win32::controlState(control);
    return state && state->disabled;
}

void writeDisabled(Control control, bool disabled) {
    if (!win32::isCreated(control)) return;
    win32::ControlState& state = *win32::controlState(control);
    state.disabled = disabled;
    if (!state.hwnd) return;
    // A control that loses its use keeps no focus: the keyboard moves on, as it
    // would had the user pressed Tab.
    if (disabled && GetFocus() == state.hwnd) {
        const HWND window = GetParent(state.hwnd);
        const HWND next = GetNextDlgTabItem(window, state.hwnd, FALSE);
        SetFocus(next && next != state.hwnd ? next : window);
    }
    EnableWindow(state.hwnd, !disabled);
}

std::int32_t readWidth(Control control) {
    const win32::ControlState* state = win32::controlState(control);
    return state ? state->width : 0;
}

void writeWidth(Control control, std::int32_t width) {
    if (!win32::isCreated(control)) return;
    win32::ControlState& state = *win32::controlState(control);
    state.width = std::max(width, 0);
    win32::applyPlace(state);
}

std::int32_t readHeight(Control control) {
    const win32::ControlState* state = win32::controlState(control);
    return state ? state->height : 0;
}

std::int32_t readFontSize(Control control) {
    const win32::ControlState* state = win32::controlState(control);
    return state ? state->fontSize : 0;
}

void writeFontSize(Control control, std::int32_t size) {
    if (!win32::isCreated(control)) return;
    win32::ControlState& state = *win32::controlState(control);
    state.fontSize = size;
    win32::applyFontSize(state, size);
}

}  // namespace host
