// Internal to the Win32 backend: how its parts find each other's windows and
// data. The window and control part (application, properties, dialogs, drops)
// owns every HWND; the canvas and picture part draws into the canvas windows
// it is handed. Nothing outside host/win32 includes this.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/form.h"
#include "host/types.h"

namespace host::win32 {

// --- windows and controls (application.cpp) --------------------------------

// The module the windows and resources belong to.
HINSTANCE instance();

// The window built for a control; nullptr for controls without a face (dialogs,
// drop targets), for controls of a window that was never loaded, and once the
// program is closing.
HWND controlWindow(Control control);

// False for controls of a window that was never loaded, and for every control
// of both windows once the main window has been closed: the program is ending.
bool isCreated(Control control);
bool programClosed();

// The top-level window that dialogs and message boxes belong to: the window
// the user works in, else `preferred`'s, else the start window; nullptr if none
// is visible.
HWND dialogOwner(Window preferred = nullptr);

// --- the display's scale (display_scale.cpp) ----------------------------------

// The forms are laid out in pixels of a 96-dpi screen, and the program hears
// of places and sizes in those form pixels only. On screen a form pixel covers
// dpi / 96 screen pixels, at the system's scale, read once: the program is
// system-DPI aware (see the manifest). These are the only conversions between
// the two; everything that meets the screen goes through them.
int screenDpi();
int toScreen(int formPixels);
int toForm(int screenPixels);

// --- texts (encoding.cpp) ---------------------------------------------------

// The code page the program's GBK texts are converted with: 54936 (GB18030,
// lossless) where the system has it, else 936 (GBK).
UINT textCodePage();

// GBK bytes <-> UTF-16, for every API boundary. A character the code page
// lacks becomes '?'.
std::wstring fromGbk(std::string_view text);
Text toGbk(std::wstring_view text);

// A file name from the system, for the program. One that GBK cannot hold
// exactly comes out as a name every file call of the backend refuses (it ends
// in a NUL), never as the name of another file.
Text fileNameToGbk(std::wstring_view name);

// --- canvases and pictures (canvas.cpp, picture_store.cpp) ------------------

// The window class of canvas controls, registered on first use. A canvas
// window owns its pixels (a DIB section of its client size, blank = white) and
// keeps them matched to its size when it is resized.
const wchar_t* canvasClass();

// A 32-bit top-down DIB section of `width` × `height` pixels (both above 0),
// its pixels at `bits`, one 0x00RRGGBB word each, row after row; nullptr when
// the system has no room for it.
HBITMAP createPixelBitmap(int width, int height, void** bits);

// Decodes a picture held in memory (the embedded background) into a 32-bit
// top-down DIB section; nullptr when it cannot be decoded.
HBITMAP decodeBitmap(const void* data, std::size_t size);

// --- colours ------------------------------------------------------------------

// Host 0x00BBGGRR <-> a 32-bit DIB pixel 0x00RRGGBB (and COLORREF, which is
// already 0x00BBGGRR).
inline std::uint32_t toPixel(Colour colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
inline Colour fromPixel(std::uint32_t pixel) {
    return static_cast<Colour>((pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF));
}

}  // namespace host::win32
