#include "host/win32/backend.h"  // windows.h comes before the other system headers

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "host/drop_target.h"
#include "host/win32/form_state.h"

namespace host::win32 {

namespace {

// The names of a drop, CR LF between them. A name holding CR or LF itself
// cannot be told apart in that text (it would name another file), so it is
// left out, as if that file had not been dropped.
Text droppedNames(HDROP drop) {
    Text names;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        if (name.empty()) continue;
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()) + 1));
        if (name.find_first_of(L"\r\n") != std::wstring::npos) continue;
        if (!names.empty()) names += "\r\n";
        names += fileNameToGbk(name);
    }
    return names;
}

LRESULT CALLBACK dropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, dropProc, id);
    if (message != WM_DROPFILES) return DefSubclassProc(hwnd, message, wParam, lParam);

    const auto drop = reinterpret_cast<HDROP>(wParam);
    const Text names = droppedNames(drop);
    DragFinish(drop);
    const ControlState* target = controlOfHwnd(hwnd);
    // A drop whose every name was left out drops nothing.
    if (target && target->dropTarget && !names.empty()) filesDropped(*target->dropTarget, names);
    return 0;
}

}  // namespace

}  // namespace host::win32

namespace host {

void RegisterDropTarget(Control dropTarget, std::int32_t windowHandle) {
    if (!win32::isCreated(dropTarget) || windowHandle == 0) return;
    win32::ControlState* target = win32::controlOfHwnd(static_cast<HWND>(LongToHandle(windowHandle)));
    if (!target) return;
    // A window raises one drop target's event; registering again retargets it.
    const bool registered = target->dropTarget.has_value();
    target->dropTarget = dropTarget;
    if (registered) return;
    DragAcceptFiles(target->hwnd, TRUE);
    // Drops from a less privileged Explorer reach an elevated program only
    // when it lets their messages through.
    ChangeWindowMessageFilterEx(target->hwnd, WM_DROPFILES, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(target->hwnd, 0x0049 /* WM_COPYGLOBALDATA */, MSGFLT_ALLOW, nullptr);
    SetWindowSubclass(target->hwnd, win32::dropProc, 1, 0);
}

}  // namespace host
