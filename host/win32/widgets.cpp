// The controls' faces where the stock ones do not behave as the forms need:
// the interface font, texts in and out of the boxes, labels that fit their
// text into their small form boxes over the window's background picture, the
// wheel over a text box turned into the program's event, and multi-line boxes
// that keep their text under dialog navigation.
#include "host/win32/backend.h"  // windows.h comes before the other system headers

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "host/win32/form_state.h"
#include "host/win32/resource.h"

namespace host::win32 {

namespace {

// --- fonts --------------------------------------------------------------------

struct FontFace {
    std::wstring name;
    BYTE charSet;
};

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The forms' texts are Chinese: the first of the usual Chinese interface faces
// that the system has, else whatever face the font mapper offers for the
// Chinese character set (under Wine, a CJK font of the host system).
const FontFace& interfaceFace() {
    static const FontFace face = [] {
        const HDC screen = GetDC(nullptr);
        FontFace chosen{L"", GB2312_CHARSET};
        for (const wchar_t* name : {L"Microsoft YaHei", L"SimSun"}) {
            LOGFONTW wanted{};
            wanted.lfCharSet = DEFAULT_CHARSET;
            lstrcpynW(wanted.lfFaceName, name, LF_FACESIZE);
            bool found = false;
            EnumFontFamiliesExW(screen, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
            if (found) {
                chosen = FontFace{name, DEFAULT_CHARSET};
                break;
            }
        }
        ReleaseDC(nullptr, screen);
        return chosen;
    }();
    return face;
}

// The forms place their controls in pixels of a 96-dpi screen, and the fonts
// are measured in the same pixels, then scaled with the controls, so that
// texts fit their boxes at any scale.
int pixelsOf(std::int32_t points) { return toScreen(MulDiv(points, 96, 72)); }

HFONT fontOfPixels(int pixels) {
    LOGFONTW font{};
    font.lfHeight = -pixels;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = interfaceFace().charSet;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, interfaceFace().name.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// What is drawn stays within sizes a font can have; the value stays the program's.
std::int32_t drawnPoints(std::int32_t points) { return std::clamp<std::int32_t>(points, 1, 400); }

// --- the background picture ---------------------------------------------------

// The picture's pixels are form pixels. At another scale than 96 dpi it is
// drawn from a copy stretched smoothly to the screen's, but only of its
// top-left part that the windows have needed so far: the picture is far larger
// than either window, and stretched whole to 200 % it would take 37 MB.
struct Background {
    HBITMAP picture = nullptr;              // as decoded, a pixel per form pixel
    int width = 0, height = 0;              // its size in form pixels
    HBITMAP scaled = nullptr;               // its top-left part stretched; at 96 dpi the picture itself
    int scaledWidth = 0, scaledHeight = 0;  // that part's size in form pixels
};

// The form pixels, from the left or the top, of a stretched part that covers
// `screenPixels`. A part stretches by exactly the ratio of the whole picture,
// so that each of its screen pixels is the one the whole picture stretched
// would have there, when its form pixels come in steps of 96 / gcd(dpi, 96).
// A smooth stretch blends each screen pixel with its neighbours in the
// picture, which a part lacks at its edge: the part reaches a few form pixels
// beyond what is shown, so that its edge is never on screen unless it is the
// picture's own. Parts grow by 32 form pixels or more, so that a window being
// resized larger does not have the part stretched anew at every step.
int partCovering(int screenPixels, int whole) {
    const int grain = std::lcm(96 / std::gcd(screenDpi(), 96), 32);
    const int wanted = std::min(toForm(std::max(screenPixels, 0)), whole) + 4;
    return std::min((wanted + grain - 1) / grain * grain, whole);
}

// The top-left `width` × `height` form pixels of the picture, stretched
// smoothly to the screen's scale; nullptr when there is no room for them.
HBITMAP scaledToScreen(HBITMAP picture, int width, int height) {
    const int screenWidth = toScreen(width), screenHeight = toScreen(height);
    void* bits = nullptr;
    const HBITMAP scaled = createPixelBitmap(screenWidth, screenHeight, &bits);
    if (!scaled) return nullptr;
    const HDC source = CreateCompatibleDC(nullptr);
    const HDC target = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldSource = SelectObject(source, picture);
    const HGDIOBJ oldTarget = SelectObject(target, scaled);
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    StretchBlt(target, 0, 0, screenWidth, screenHeight, source, 0, 0, width, height, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    return scaled;
}

// Both forms name the same picture; it is embedded once and decoded once.
Background& background() {
    static Background picture = [] {
        Background decoded;
        const HRSRC resource = FindResourceW(instance(), MAKEINTRESOURCEW(MORVANE_BACKGROUND), RT_RCDATA);
        const HGLOBAL loaded = resource ? LoadResource(instance(), resource) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        decoded.picture = data ? decodeBitmap(data, SizeofResource(instance(), resource)) : nullptr;
        BITMAP size{};
        if (!decoded.picture || !GetObjectW(decoded.picture, sizeof size, &size)) {
            if (decoded.picture) DeleteObject(decoded.picture);
            return Background{};
        }
        decoded.width = size.bmWidth;
        decoded.height = size.bmHeight;
        if (toScreen(decoded.width) == decoded.width && toScreen(decoded.height) == decoded.height) {
            decoded.scaled = decoded.picture;
            decoded.scaledWidth = decoded.width;
            decoded.scaledHeight = decoded.height;
        }
        return decoded;
    }();
    return picture;
}

// The background with its stretched part covering the top-left `screenWidth`
// × `screenHeight` screen pixels, as far as the picture reaches.
const Background& backgroundPicture(int screenWidth, int screenHeight) {
    Background& shown = background();
    if (!shown.picture || shown.scaled == shown.picture) return shown;
    const int width = std::max(shown.scaledWidth, partCovering(screenWidth, shown.width));
    const int height = std::max(shown.scaledHeight, partCovering(screenHeight, shown.height));
    if (shown.scaled && width == shown.scaledWidth && height == shown.scaledHeight) return shown;
    // Stretched anew from the picture, not from the smaller part, which goes
    // first: the two are never held together.
    if (shown.scaled) DeleteObject(shown.scaled);
    shown.scaled = scaledToScreen(shown.picture, width, height);
    shown.scaledWidth = shown.scaled ? width : 0;
    shown.scaledHeight = shown.scaled ? height : 0;
    return shown;
}

// --- labels -------------------------------------------------------------------

constexpr UINT labelFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

std::wstring textOf(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(std::max(GetWindowTextLengthW(hwnd), 0)), L'\0');
    if (!text.empty()) text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()) + 1)));
    return text;
}

void paintLabel(HWND hwnd) {
    PAINTSTRUCT paint;
    const HDC screen = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    // Drawn off screen, background and text together, so the text never
    // flickers as it changes during a run.
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP buffer = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    const HGDIOBJ oldBitmap = SelectObject(dc, buffer);

    POINT origin{0, 0};
    MapWindowPoints(hwnd, GetParent(hwnd), &origin, 1);
    paintBackground(dc, client, origin);

    const ControlState* label = controlOfHwnd(hwnd);
    const HGDIOBJ oldFont = SelectObject(dc, label && label->font ? label->font : defaultFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring text = textOf(hwnd);
    RECT area = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, labelFormat);
    SelectObject(dc, oldFont);

    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(buffer);
    DeleteDC(dc);
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK labelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // painted with the text
    case WM_PAINT:
        paintLabel(hwnd);
        return 0;
    case WM_GETFONT: {
        const ControlState* label = controlOfHwnd(hwnd);
        return reinterpret_cast<LRESULT>(label && label->font ? label->font : defaultFont());
    }
    case WM_SETFONT:
        return 0;  // the label picks its own size
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_SIZE:
        if (ControlState* label = controlOfHwnd(hwnd)) fitLabel(*label);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// --- the wheel ----------------------------------------------------------------

// Set while a box handles a wheel turn: a turn that the box passes on to its
// window must not come back to it.
bool inWheel = false;

LRESULT CALLBACK wheelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, wheelProc, id);
    ControlState* box = message == WM_MOUSEWHEEL && !inWheel ? controlOfHwnd(hwnd) : nullptr;
    if (!box) return DefSubclassProc(hwnd, message, wParam, lParam);

    const std::int32_t keyState = keyStateOf(wParam);
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Whole notches of 120; a turn back starts afresh rather than paying off a remainder.
    if ((delta > 0 && box->pendingWheel < 0) || (delta < 0 && box->pendingWheel > 0)) box->pendingWheel = 0;
    box->pendingWheel += delta;
    const int notches = box->pendingWheel / WHEEL_DELTA;
    box->pendingWheel -= notches * WHEEL_DELTA;

    inWheel = true;
    if (notches != 0) wheelScrolled(box->control, notches, keyState);
    // Ctrl alone belongs to the program; any other key state keeps the box's
    // own scrolling.
    const LRESULT result = keyState == 1 ? 0 : DefSubclassProc(hwnd, message, wParam, lParam);
    inWheel = false;
    return result;
}

// --- multi-line boxes ---------------------------------------------------------

// The stock multi-line edit box, under dialog navigation, selects its whole
// text when Tab brings the focus in, so the next key typed replaces it, and
// posts WM_CLOSE to its window on Escape. Here the focus comes in with the
// caret where it was, and Escape does nothing.
// It also takes Tab for itself and asks its parent to move the focus on with
// WM_NEXTDLGCTL, which only a dialog answers: in a form window the focus would
// stay in the box. Here it leaves Tab to the dialog navigation, which moves on
// (or back, with Shift) as from any other control.
LRESULT CALLBACK multiLineProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    switch (message) {
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, multiLineProc, id);
        break;
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam) & ~DLGC_HASSETSEL;
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        return code;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
        if (wParam == VK_ESCAPE) return 0;
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

HFONT makeFont(std::int32_t points) { return fontOfPixels(pixelsOf(drawnPoints(points))); }

HFONT defaultFont() {
    static const HFONT font = makeFont(formPointSize);
    return font;
}

void applyFontSize(ControlState& control, std::int32_t points) {
    if (!control.hwnd) return;
    const ControlClass kind = control.control.data().controlClass;
    if (kind == ControlClass::TransparentLabel) {
        fitLabel(control);
        return;
    }
    if (kind == ControlClass::Canvas) return;
    const HFONT font = drawnPoints(points) == formPointSize ? nullptr : makeFont(points);
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : defaultFont()), TRUE);
    if (control.font) DeleteObject(control.font);
    control.font = font;
    // A new font resets an edit box's margins to the font's own, which for
    // Chinese faces leave no room in the 24-pixel glyph boxes.
    if (kind == ControlClass::EditBox) {
        const int margin = toScreen(2);
        SendMessageW(control.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    }
}

std::wstring withCrLf(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            result += L"\r\n";
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            result += c;
        }
    }
    return result;
}

void showText(ControlState& control, const Text& text) {
    if (!control.hwnd) return;
    const ControlData& data = control.control.data();
    switch (data.controlClass) {
    case ControlClass::TransparentLabel:
        SetWindowTextW(control.hwnd, withCrLf(fromGbk(text)).c_str());
        fitLabel(control);
        break;
    case ControlClass::EditBox:
        SetWindowTextW(control.hwnd, (data.multiLine ? withCrLf(fromGbk(text)) : fromGbk(text)).c_str());
        break;
    case ControlClass::Button:
        SetWindowTextW(control.hwnd, fromGbk(text).c_str());
        break;
    default:
        break;
    }
}

Text windowText(const ControlState& control) {
    if (!control.hwnd || control.control.data().controlClass != ControlClass::EditBox) return {};
    const std::wstring text = textOf(control.hwnd);
    return toGbk(control.control.data().multiLine ? withCrLf(text) : text);
}

const wchar_t* labelClass() {
    static const wchar_t* name = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = labelProc;
        windowClass.hInstance = instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"MorvaneLabel";
        RegisterClassExW(&windowClass);
        return L"MorvaneLabel";
    }();
    return name;
}

void fitLabel(ControlState& label) {
    if (!label.hwnd) return;
    // The form boxes are small: the font shrinks below its size until the
    // wrapped text fits the box, if it can.
    const int smallestPixels = toScreen(6);
    const int largestPixels = pixelsOf(drawnPoints(label.fontSize));
    const int width = toScreen(label.width), height = toScreen(label.height);
    const std::wstring text = textOf(label.hwnd);
    const HDC dc = GetDC(label.hwnd);
    HFONT chosen = nullptr;
    for (int pixels = largestPixels;; --pixels) {
        const HFONT font = fontOfPixels(pixels);
        const HGDIOBJ old = SelectObject(dc, font);
        RECT needed{0, 0, width, height};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, labelFormat | DT_CALCRECT);
        SelectObject(dc, old);
        if ((needed.right <= width && needed.bottom <= height) || pixels <= smallestPixels) {
            chosen = font;
            break;
        }
        DeleteObject(font);
    }
    ReleaseDC(label.hwnd, dc);
    if (label.font) DeleteObject(label.font);
    label.font = chosen;
    InvalidateRect(label.hwnd, nullptr, FALSE);
}

void paintBackground(HDC dc, const RECT& area, POINT origin) {
    const Background& picture = backgroundPicture(area.right + origin.x, area.bottom + origin.y);
    if (!picture.scaled) {
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    // The picture, at the screen's scale, from the client area's top-left;
    // beyond it, the dialog colour.
    const RECT covered{-origin.x, -origin.y, toScreen(picture.scaledWidth) - origin.x,
                       toScreen(picture.scaledHeight) - origin.y};
    RECT drawn;
    if (IntersectRect(&drawn, &area, &covered)) {
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(source, picture.scaled);
        BitBlt(dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top, source,
               drawn.left + origin.x, drawn.top + origin.y, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (!EqualRect(&drawn, &area)) {
        const int saved = SaveDC(dc);
        ExcludeClipRect(dc, covered.left, covered.top, covered.right, covered.bottom);
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        RestoreDC(dc, saved);
    }
}

void relayWheel(ControlState& box) {
    if (box.hwnd) SetWindowSubclass(box.hwnd, wheelProc, 1, 0);
}

void keepMultiLineText(ControlState& box) {
    if (box.hwnd) SetWindowSubclass(box.hwnd, multiLineProc, 1, 0);
}

bool forwardWheel(HWND form, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The wheel goes to the control with the focus, and from there to its
    // window; a turn over a wheel-bound box belongs to that box, as the
    // pointer says.
    if (inWheel) return false;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const HWND under = WindowFromPoint(at);
    const ControlState* box = controlOfHwnd(under);
    if (!box || GetParent(under) != form || !std::holds_alternative<WheelHandler>(box->handler)) return false;
    *result = SendMessageW(under, WM_MOUSEWHEEL, wParam, lParam);
    return true;
}

std::int32_t keyStateOf(WPARAM mouseKeys) {
    const WORD keys = GET_KEYSTATE_WPARAM(mouseKeys);
    std::int32_t state = 0;
    if (keys & MK_CONTROL) state |= 1;
    if (keys & MK_SHIFT) state |= 2;
    if (GetKeyState(VK_MENU) < 0) state |= 4;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) state |= 8;
    return state;
}

}  // namespace host::win32
