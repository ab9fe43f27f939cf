#include "host/win32/backend.h"  // windows.h comes before the other system headers

#include <commdlg.h>

#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/message_box.h"
#include "host/win32/form_state.h"

namespace host::win32 {

namespace {

// The form's "description|patterns|description|patterns" (patterns separated
// by ';', which the dialogs take as they are) as the dialogs' list of pairs,
// each string ended by a NUL and the list by one more.
std::wstring filterList(std::string_view filter) {
    std::vector<std::wstring> parts(1);
    for (wchar_t c : fromGbk(filter)) {
        if (c == L'|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::wstring list;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        list += parts[i];
        list += L'\0';
        list += parts[i + 1];
        list += L'\0';
    }
    if (!list.empty()) list += L'\0';
    return list;
}

// A box or dialog is modal to the whole program, as it is on the other
// backends: the owner is disabled by the system, the other form window here.
class ApplicationModal {
public:
    explicit ApplicationModal(HWND owner) {
        for (HWND window : formWindows())
            if (window != owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
                EnableWindow(window, FALSE);
                disabled.push_back(window);
            }
    }
    ~ApplicationModal() {
        for (HWND window : disabled)
            if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    ApplicationModal(const ApplicationModal&) = delete;
    ApplicationModal& operator=(const ApplicationModal&) = delete;

private:
    std::vector<HWND> disabled;
};

UINT iconOf(std::int32_t style) {
    switch (style & 0xF0) {
    case messageError:
        return MB_ICONERROR;
    case 32:
        return MB_ICONQUESTION;
    case 48:
        return MB_ICONWARNING;
    case messageInformation:
        return MB_ICONINFORMATION;
    default:
        return 0;
    }
}

}  // namespace

}  // namespace host::win32

namespace host {

bool ShowDialog(Control dialog) {
    if (!win32::isCreated(dialog)) return false;
    const ControlData& data = dialog.data();
    const bool save = data.dialogKind == DialogKind::Save;

    const std::wstring title = win32::fromGbk(data.dialogTitle);
    const std::wstring filter = win32::filterList(data.dialogFilter);
    const std::wstring extension = win32::fromGbk(data.defaultExtension);
    // Long enough for the longest path the system can hand back.
    std::wstring file(32768, L'\0');

    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = win32::dialogOwner(dialog.window);
    box.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    box.nFilterIndex = 1;
    box.lpstrFile = file.data();
    box.nMaxFile = static_cast<DWORD>(file.size());
    // An empty title leaves the system's own "Open" or "Save As".
    box.lpstrTitle = title.empty() ? nullptr : title.c_str();
    box.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    box.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);

    BOOL confirmed = FALSE;
    {
        const win32::ApplicationModal modal(box.hwndOwner);
        confirmed = save ? GetSaveFileNameW(&box) : GetOpenFileNameW(&box);
    }
    // Closing the program cancels the dialog; what it held no longer counts.
    if (!confirmed || win32::programClosed()) return false;
    win32::controlState(dialog)->fileName = win32::fileNameToGbk(file.c_str());
    return true;
}

Text readFileName(Control dialog) {
    const win32::ControlState* state = win32::controlState(dialog);
    return state ? state->fileName : Text();
}

void ShowMessageBox(const Text& text, std::int32_t style, const Text& title) {
    if (win32::programClosed()) return;
    const HWND owner = win32::dialogOwner();
    const win32::ApplicationModal modal(owner);
    MessageBoxW(owner, win32::withCrLf(win32::fromGbk(text)).c_str(), win32::fromGbk(title).c_str(),
                MB_OK | win32::iconOf(style) | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace host
