#include "host/canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "host/common/canvas_geometry.h"
#include "host/win32/backend.h"
#include "host/win32/picture_store.h"

namespace host::win32 {

namespace {

// One screen refresh: writes closer together than this reach the screen together.
constexpr auto frame = std::chrono::milliseconds(16);
constexpr UINT_PTR flushTimer = 1;

constexpr std::uint32_t blank = 0xFFFFFF;

using Clock = std::chrono::steady_clock;

using common::clipSpan;
using common::Span;

// What a canvas window owns: its pixels, a DIB section of its size in form
// pixels, and the part of them that changed since the screen last caught up.
// On screen each pixel is a block of the display's scale. The passes change
// one pixel per event dispatch, so changes are gathered into one dirty
// rectangle and handed to the window at most once per frame; the first change
// after a quiet frame goes out at once.
struct Canvas {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;  // top-down rows of `width` 0x00RRGGBB pixels
    int width = 0;
    int height = 0;

    RECT dirty{};  // empty while the screen is up to date
    bool timerRunning = false;
    Clock::time_point lastFlush{};
    bool flushedBefore = false;

    ~Canvas() {
        if (bitmap) DeleteObject(bitmap);
    }

    bool contains(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }
    std::uint32_t* row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * width; }

    // Keeps the pixels that still fit; what is new is blank. A side of 0 holds
    // no pixels at all.
    void resize(int newWidth, int newHeight) {
        newWidth = std::max(newWidth, 0);
        newHeight = std::max(newHeight, 0);
        if (newWidth == width && newHeight == height && (bits || width == 0 || height == 0)) return;

        HBITMAP newBitmap = nullptr;
        void* newBits = nullptr;
        if (newWidth > 0 && newHeight > 0) {
            newBitmap = createPixelBitmap(newWidth, newHeight, &newBits);
        }
        auto* pixels = static_cast<std::uint32_t*>(newBits);
        if (pixels) {
            const int keptWidth = std::min(width, newWidth), keptHeight = std::min(height, newHeight);
            for (int y = 0; y < newHeight; ++y) {
                std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(y) * newWidth;
                int from = 0;
                if (y < keptHeight && keptWidth > 0) {
                    std::memcpy(line, row(y), static_cast<std::size_t>(keptWidth) * sizeof *line);
                    from = keptWidth;
                }
                std::fill(line + from, line + newWidth, blank);
            }
        }
        if (bitmap) DeleteObject(bitmap);
        bitmap = newBitmap;
        bits = pixels;
        // Without memory for the pixels the canvas holds none, as at size 0.
        width = pixels ? newWidth : 0;
        height = pixels ? newHeight : 0;
        InvalidateRect(window, nullptr, FALSE);
    }

    void markDirty(int left, int top, int right, int bottom) {
        if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) {
            dirty = {left, top, right, bottom};
        } else {
            dirty.left = std::min<LONG>(dirty.left, left);
            dirty.top = std::min<LONG>(dirty.top, top);
            dirty.right = std::max<LONG>(dirty.right, right);
            dirty.bottom = std::max<LONG>(dirty.bottom, bottom);
        }
        if (!timerRunning) scheduleFlush();
    }

    void scheduleFlush() {
        const Clock::duration elapsed = flushedBefore ? Clock::now() - lastFlush : Clock::duration(frame);
        if (elapsed >= frame) {
            flush();
            return;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(frame - elapsed).count();
        timerRunning = SetTimer(window, flushTimer, static_cast<UINT>(std::max<long long>(wait, 1)), nullptr) != 0;
        if (!timerRunning) flush();
    }

    void flush() {
        if (dirty.left < dirty.right && dirty.top < dirty.bottom) {
            // A pixel more on each side: the stretch may round a block's edge
            // the other way than toScreen does.
            const RECT shown{toScreen(dirty.left) - 1, toScreen(dirty.top) - 1, toScreen(dirty.right) + 1,
                             toScreen(dirty.bottom) + 1};
            InvalidateRect(window, &shown, FALSE);
        }
        dirty = {};
        lastFlush = Clock::now();
        flushedBefore = true;
    }

    void timerFired() {
        KillTimer(window, flushTimer);
        timerRunning = false;
        flush();
    }

    void paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc && !bitmap) FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (dc && bitmap) {
            HDC memory = CreateCompatibleDC(dc);
            if (memory) {
                HGDIOBJ old = SelectObject(memory, bitmap);
                // Every pixel as a sharp block. The whole canvas is stretched
                // and the paint area clips it, so that a block covers the same
                // screen pixels however the area was cut.
                SetStretchBltMode(dc, COLORONCOLOR);
                StretchBlt(dc, 0, 0, toScreen(width), toScreen(height), memory, 0, 0, width, height, SRCCOPY);
                SelectObject(memory, old);
                DeleteDC(memory);
            }
            // The pixels are written directly after this; the copy must be done.
            GdiFlush();
        }
        EndPaint(window, &paint);
    }

    // --- the canvas calls ---

    void clear() {
        if (!bits) return;
        std::fill(bits, bits + static_cast<std::ptrdiff_t>(width) * height, blank);
        markDirty(0, 0, width, height);
    }

    void drawPicture(const PicturePixels& picture, int x, int y) {
        if (!picture.pixels || !bits) return;
        const Span columns = clipSpan(x, picture.width, width);
        const Span rows = clipSpan(y, picture.height, height);
        if (columns.empty() || rows.empty()) return;

        // In 64 bits: x and y may lie far outside, the covered part never does.
        const long long sourceLeft = static_cast<long long>(columns.begin) - x;
        const auto count = static_cast<std::size_t>(columns.end - columns.begin);
        for (int cy = rows.begin; cy < rows.end; ++cy) {
            const std::uint32_t* source =
                picture.pixels + (static_cast<long long>(cy) - y) * picture.width + sourceLeft;
            std::uint32_t* target = row(cy) + columns.begin;
            if (picture.opaque) {
                for (std::size_t i = 0; i < count; ++i) target[i] = source[i] & 0xFFFFFF;
                continue;
            }
            // Premultiplied: what the canvas holds shows through as alpha leaves it room.
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t s = source[i], d = target[i], rest = 0xFF - (s >> 24);
                std::uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t channel = (s >> shift & 0xFF) + ((d >> shift & 0xFF) * rest + 127) / 255;
                    out |= std::min<std::uint32_t>(channel, 0xFF) << shift;
                }
                target[i] = out;
            }
        }
        markDirty(columns.begin, rows.begin, columns.end, rows.end);
    }

    void paintRectangle(long long left, long long top, long long rectWidth, long long rectHeight,
                        std::uint32_t topColour, std::uint32_t bottomColour, bool gradient) {
        const Span columns = clipSpan(left, rectWidth, width);
        const Span rows = clipSpan(top, rectHeight, height);
        if (columns.empty() || rows.empty()) return;

        for (int y = rows.begin; y < rows.end; ++y) {
            const std::uint32_t colour =
                gradient ? common::gradientPixel(topColour, bottomColour, y, top, rectHeight) : topColour;
            std::fill(row(y) + columns.begin, row(y) + columns.end, colour);
        }
        markDirty(columns.begin, rows.begin, columns.end, rows.end);
    }
};

Canvas* canvasOfWindow(HWND window) { return reinterpret_cast<Canvas*>(GetWindowLongPtrW(window, 0)); }

LRESULT CALLBACK canvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        auto* canvas = new Canvas;
        canvas->window = window;
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(canvas));
        break;
    }
    case WM_CREATE:
    case WM_SIZE:
        if (Canvas* canvas = canvasOfWindow(window)) {
            RECT client{};
            GetClientRect(window, &client);
            canvas->resize(toForm(client.right - client.left), toForm(client.bottom - client.top));
        }
        if (message == WM_CREATE) return 0;
        break;
    case WM_ERASEBKGND:
        return 1;  // the pixels cover the whole client area
    case WM_PAINT:
        if (Canvas* canvas = canvasOfWindow(window)) {
            canvas->paint();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == flushTimer) {
            if (Canvas* canvas = canvasOfWindow(window)) canvas->timerFired();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        if (Canvas* canvas = canvasOfWindow(window)) {
            if (canvas->timerRunning) KillTimer(window, flushTimer);
            SetWindowLongPtrW(window, 0, 0);
            delete canvas;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The canvas behind a control while its window is up; nullptr once it is gone,
// which turns every call below into a harmless no-op.
Canvas* canvasOf(Control control) {
    if (!isCreated(control) || control.data().controlClass != ControlClass::Canvas) return nullptr;
    HWND window = controlWindow(control);
    return window ? canvasOfWindow(window) : nullptr;
}

}  // namespace

HBITMAP createPixelBitmap(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

const wchar_t* canvasClass() {
    static const wchar_t* const name = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = canvasProc;
        windowClass.cbWndExtra = sizeof(Canvas*);
        windowClass.hInstance = instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"MorvaneCanvas";
        RegisterClassExW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

}  // namespace host::win32

namespace host {

void ClearCanvas(Control canvas) {
    if (win32::Canvas* c = win32::canvasOf(canvas)) c->clear();
}

void DrawPicture(Control canvas, PictureHandle picture, std::int32_t x, std::int32_t y) {
    if (win32::Canvas* c = win32::canvasOf(canvas)) c->drawPicture(win32::picturePixels(picture), x, y);
}

std::int32_t GetPictureWidth(Control canvas, PictureHandle picture) {
    return win32::canvasOf(canvas) ? win32::pictureSize(picture).width : 0;
}

std::int32_t GetPictureHeight(Control canvas, PictureHandle picture) {
    return win32::canvasOf(canvas) ? win32::pictureSize(picture).height : 0;
}

Colour GetPixel(Control canvas, std::int32_t x, std::int32_t y) {
    win32::Canvas* c = win32::canvasOf(canvas);
    return c && c->contains(x, y) ? win32::fromPixel(c->row(y)[x]) : 0;
}

void SetPixel(Control canvas, std::int32_t x, std::int32_t y, Colour colour) {
    win32::Canvas* c = win32::canvasOf(canvas);
    if (!c || !c->contains(x, y)) return;
    c->row(y)[x] = win32::toPixel(colour);
    c->markDirty(x, y, x + 1, y + 1);
}

void PaintRectangle(Control canvas, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    std::int32_t mode, Colour colour1, Colour colour2) {
    if (win32::Canvas* c = win32::canvasOf(canvas))
        c->paintRectangle(left, top, width, height, win32::toPixel(colour1), win32::toPixel(colour2), mode == 1);
}

}  // namespace host
