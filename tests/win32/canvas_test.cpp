// The canvas calls on the Win32 backend: pixels read and written, pictures
// drawn and rectangles painted with clipping, resizing, canvases of a window
// that is not there, and repaints that follow the passes' pixel writes
// without one repaint per pixel.

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/picture_store.h"
#include "host/win32/backend.h"
#include "picture_files.h"
#include "test_files.h"
#include "temp_folder.h"
#include "test_window.h"

using testWindow::pictureCanvas;
using testWindow::progressBar;

namespace {

constexpr host::Colour white = 0xFFFFFF;

// Swaps the red and blue bytes of an ARGB picture pixel and drops alpha, giving the host's byte
// order with red lowest: 0xFF123456 becomes 0x563412.
host::Colour hostColour(std::uint32_t argb) {
    return static_cast<host::Colour>((argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16);
}

// Fields are long long so that left + width stays exact when a width is INT_MAX; the all-zero
// default contains no pixel and stands for nothing painted.
struct Rect {
    long long left = 0, top = 0, width = 0, height = 0;
    bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

// Scans the whole canvas row by row and stops at the first pixel that differs from `expected(x,
// y)`, reporting its place and both colours in hex.
template <typename Expected>
testing::AssertionResult canvasMatches(host::Control canvas, Expected expected) {
    const int width = host::readWidth(canvas), height = host::readHeight(canvas);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const host::Colour actual = host::GetPixel(canvas, x, y);
            const host::Colour wanted = expected(x, y);
            if (actual != wanted)
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << actual
                                                   << ", expected " << wanted;
        }
    return testing::AssertionSuccess();
}

class Canvas : public testing::Test {
protected:
    // Opens the shared test window once for the suite; every test below draws on its canvases, so
    // none runs if the picture canvas was not created.
    static void SetUpTestSuite() {
        testWindow::open();
        ASSERT_TRUE(host::IsCreated(pictureCanvas));
    }

    // Created on first use and shared by every test, so a later load under the same name
    // overwrites the earlier file.
    static TempFolder& folder() {
        static TempFolder instance;
        return instance;
    }

    // The write is only EXPECTed, so a failed write is reported but the load is still attempted.
    static host::PictureHandle load(const std::wstring& name, const std::string& bytes) {
        const std::wstring path = folder() / name;
        EXPECT_TRUE(put(path, bytes));
        return host::LoadPicture(host::win32::toGbk(path));
    }
};

TEST_F(Canvas, PixelsRoundTripInsideAndAreIgnoredOutside) {
    host::ClearCanvas(pictureCanvas);
    EXPECT_EQ(host::GetPixel(pictureCanvas, 0, 0), white);

    const struct {
        int x, y;
        host::Colour colour;
    } inside[] = {{0, 0, 0x000000}, {527, 407, 0x123456}, {300, 200, 0x808080}, {527, 0, 0xFF0000}, {0, 407, 0x0000FF}};
    for (const auto& p : inside) {
        host::SetPixel(pictureCanvas, p.x, p.y, p.colour);
        EXPECT_EQ(host::GetPixel(pictureCanvas, p.x, p.y), p.colour);
    }

    const struct {
        int x, y;
    } outside[] = {{-1, 0}, {0, -1}, {528, 0}, {0, 408}, {528, 408}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
    for (const auto& p : outside) {
        host::SetPixel(pictureCanvas, p.x, p.y, 0x00FF00);
        EXPECT_EQ(host::GetPixel(pictureCanvas, p.x, p.y), 0);
    }
    // After all the off-canvas writes, only the five inside pixels may differ from white.
    EXPECT_TRUE(canvasMatches(pictureCanvas, [&](int x, int y) {
        for (const auto& p : inside)
            if (p.x == x && p.y == y) return p.colour;
        return white;
    }));
}

TEST_F(Canvas, PictureDrawnUnscaledAndClipped) {
    const pictures::Image picture = pictures::distinct(600, 500);  // larger than the canvas
    const host::PictureHandle handle = load(L"distinct.png", pictures::encoded(picture, "png"));
    const struct {
        const char* what;
        int x, y;
    } places[] = {{"top-left corner", 0, 0},
                  {"inside", 30, 20},
                  {"over the left and top edges", -100, -50},
                  {"over the right and bottom edges", 500, 400},
                  {"just past the right edge", 528, 0},
                  {"just past the bottom edge", 0, 408},
                  {"just before the left edge", -600, 0},
                  {"most negative", INT_MIN, INT_MIN},
                  {"most positive", INT_MAX, INT_MAX}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, place.x, place.y);
        EXPECT_TRUE(canvasMatches(pictureCanvas, [&](int cx, int cy) {
            // Done in long long because cx - INT_MIN overflows int; at place (-100, -50), canvas
            // pixel 0,0 shows picture pixel 100,50.
            const long long px = static_cast<long long>(cx) - place.x, py = static_cast<long long>(cy) - place.y;
            const bool covered = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
            return covered ? hostColour(picture.at(static_cast<int>(px), static_cast<int>(py))) : white;
        }));
    }
}

// The program's load sequence: clear, then draw the new picture.
TEST_F(Canvas, ClearLeavesNothingOfALargerPicture) {
    const host::PictureHandle large = load(L"large.png", pictures::encoded(pictures::distinct(600, 500), "png"));
    host::ClearCanvas(pictureCanvas);
    host::DrawPicture(pictureCanvas, large, 0, 0);

    const pictures::Image small = pictures::gradient(50, 40);
    const host::PictureHandle handle = load(L"small.bmp", pictures::encoded(small, "bmp"));
    host::ClearCanvas(pictureCanvas);
    host::DrawPicture(pictureCanvas, handle, 0, 0);
    EXPECT_TRUE(canvasMatches(pictureCanvas, [&](int x, int y) {
        return x < small.width && y < small.height ? hostColour(small.at(x, y)) : white;
    }));

    // An older handle keeps its size but draws nothing.
    host::ClearCanvas(pictureCanvas);
    host::DrawPicture(pictureCanvas, large, 0, 0);
    // The stale handle still reports its own width even though drawing it leaves the canvas white.
    EXPECT_EQ(host::GetPictureWidth(pictureCanvas, large), 600);
    EXPECT_TRUE(canvasMatches(pictureCanvas, [](int, int) { return white; }));
}

TEST_F(Canvas, RectanglesAreClippedToTheCanvas) {
    constexpr host::Colour red = 0x0000FF;
    const struct {
        const char* what;
        int left, top, width, height;
        Rect painted;  // on the 528 × 19 progress bar
    } cases[] = {
        {"inside", 10, 2, 5, 3, {10, 2, 5, 3}},
        {"progress strip", 7, 0, 1, 19, {7, 0, 1, 19}},
        {"last strip, past the bar", 528, 0, 1, 19, {}},
        {"over the left and top edges", -5, -5, 10, 10, {0, 0, 5, 5}},
        {"over the right and bottom edges", 520, 10, 100, 100, {520, 10, 8, 9}},
        {"negative width", 10, 0, -5, 19, {}},
        {"zero height", 10, 0, 5, 0, {}},
        {"largest extent", 500, 0, INT_MAX, INT_MAX, {500, 0, 28, 19}},
        {"ends before the bar", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
    };
    // Worked case "ends before the bar": INT_MIN + INT_MAX is -1, so the rectangle ends left of
    // and above the bar. "largest extent" from 500 is cut to the bar's last 28 columns and 19
    // rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::ClearCanvas(progressBar);
        // Mode 0 paints the first colour only; the last argument is unused here.
        host::PaintRectangle(progressBar, c.left, c.top, c.width, c.height, 0, red, 0xFF0000);
        EXPECT_TRUE(canvasMatches(progressBar, [&](int x, int y) { return c.painted.contains(x, y) ? red : white; }));
    }
}

// Mode 1: the progress strip's colours run from the first at the top to the
// second at the bottom, over the whole rectangle even where it is cut off.
TEST_F(Canvas, ModeOneIsAVerticalGradient) {
    host::ClearCanvas(progressBar);
    const int height = host::readHeight(progressBar);
    // In host order, 0xFF0090 to 0xFF0000 keeps blue at 0xFF and green at 0 while red falls from
    // 0x90 to 0, which the loop checks row by row.
    host::PaintRectangle(progressBar, 0, 0, 1, height, 1, 0xFF0090, 0xFF0000);
    EXPECT_EQ(host::GetPixel(progressBar, 0, 0), 0xFF0090);
    EXPECT_EQ(host::GetPixel(progressBar, 0, height - 1), 0xFF0000);
    for (int y = 1; y < height; ++y) {
        const host::Colour above = host::GetPixel(progressBar, 0, y - 1), here = host::GetPixel(progressBar, 0, y);
        EXPECT_LE(here & 0xFF, above & 0xFF);
        EXPECT_EQ(here >> 16, 0xFF);
        EXPECT_EQ(here >> 8 & 0xFF, 0);
    }
    // Only column 0 was painted; its neighbour stays white.
    EXPECT_EQ(host::GetPixel(progressBar, 1, 0), white);

    // 39 rows from y = -10: the bar shows rows 10 to 28, row 19 of them the middle colour.
    host::PaintRectangle(progressBar, 2, -10, 1, 39, 1, 0x000000, 0x0000FE);
    // The divisor is 39 - 1 = 38, so rectangle row 10 gets 254 * 10 / 38 = 66.8, which rounds to
    // 67 (0x43); row 19 gets 127 (0x7F) and row 28 gets 187.2, which rounds to 187 (0xBB).
    EXPECT_EQ(host::GetPixel(progressBar, 2, 0), 0x000043);  // 254 * 10 / 38, rounded
    EXPECT_EQ(host::GetPixel(progressBar, 2, 9), 0x00007F);
    EXPECT_EQ(host::GetPixel(progressBar, 2, 18), 0x0000BB);

    // Other modes paint the first colour alone.
    host::PaintRectangle(progressBar, 3, 0, 1, height, 0, 0x123456, 0x654321);
    // Mode 0 keeps the first colour even on the bottom row, where mode 1 would have reached the
    // second.
    EXPECT_EQ(host::GetPixel(progressBar, 3, height - 1), 0x123456);
}

// The passes resize the progress bar through its Width; what it held stays,
// any new area is blank, and a width of 0 leaves a canvas without pixels.
TEST_F(Canvas, ResizeKeepsThePixelsThatStillFit) {
    host::writeWidth(progressBar, 528);
    host::ClearCanvas(progressBar);
    host::SetPixel(progressBar, 10, 5, 0x0000FF);
    host::SetPixel(progressBar, 527, 18, 0xFF0000);

    host::writeWidth(progressBar, 20);
    EXPECT_EQ(host::readWidth(progressBar), 20);
    EXPECT_EQ(host::GetPixel(progressBar, 10, 5), 0x0000FF);
    // Column 527 is now past the 20-pixel width and reads as off the canvas.
    EXPECT_EQ(host::GetPixel(progressBar, 527, 18), 0);

    // With no pixels, every call must be harmless; only the read has an answer to check.
    for (const int nothing : {0, -5}) {
        host::writeWidth(progressBar, nothing);
        EXPECT_EQ(host::GetPixel(progressBar, 0, 0), 0);
        host::SetPixel(progressBar, 0, 0, 0);
        host::ClearCanvas(progressBar);
        host::PaintRectangle(progressBar, 0, 0, 1, 19, 1, 0xFF0090, 0xFF0000);
        host::DrawPicture(progressBar, load(L"tiny.png", pictures::encoded(pictures::gradient(5, 5), "png")), 0, 0);
        // Lets any repaint of the pixel-less canvas run too.
        host::ProcessEvents();
    }

    host::writeWidth(progressBar, 20);
    host::SetPixel(progressBar, 10, 5, 0x0000FF);
    host::writeWidth(progressBar, 528);
    EXPECT_EQ(host::readWidth(progressBar), 528);
    // The pixel at 527,18 is not expected back: shrinking dropped it, and growing adds only white.
    EXPECT_TRUE(canvasMatches(progressBar, [](int x, int y) { return x == 10 && y == 5 ? 0x0000FF : white; }));
}

// A canvas whose window was never loaded answers 0 and ignores writes.
TEST_F(Canvas, CanvasOfAnUnloadedWindowIsInert) {
    static constexpr host::ControlData controls[] = {
        {.name = "pictureCanvas", .controlClass = host::ControlClass::Canvas, .left = 0, .top = 0, .width = 10,
         .height = 10}};
    static constexpr host::FormData neverLoaded = {.name = "neverLoaded", .caption = "", .left = 0, .top = 0,
                                                   .width = 20, .height = 20, .resizable = false,
                                                   .backgroundPicture = "", .icon = "", .controls = controls};
    // A control built from form data that was never loaded; index 0 is its one canvas control.
    const host::Control canvas{&neverLoaded, 0};
    const host::PictureHandle handle = load(L"tiny.png", pictures::encoded(pictures::gradient(5, 5), "png"));

    host::ClearCanvas(canvas);
    host::DrawPicture(canvas, handle, 0, 0);
    host::SetPixel(canvas, 1, 1, 0x123456);
    host::PaintRectangle(canvas, 0, 0, 5, 5, 1, 0xFF0090, 0xFF0000);
    EXPECT_EQ(host::GetPixel(canvas, 1, 1), 0);
    EXPECT_EQ(host::GetPictureWidth(canvas, handle), 0);
    EXPECT_EQ(host::GetPictureHeight(canvas, handle), 0);
    // The same handle reports its size on the loaded canvas, so the zeros above come from the
    // inert canvas, not the picture.
    EXPECT_EQ(host::GetPictureWidth(pictureCanvas, handle), 5);
}

// What the window procedure of the picture canvas is asked to paint.
struct PaintRecorder {
    // Holds the canvas's previous window procedure, set when the test installs this one and
    // restored afterwards.
    static inline WNDPROC original = nullptr;
    static inline int paints = 0;
    // The union of every update region seen while recording.
    static inline HRGN painted = nullptr;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            ++paints;
            HRGN update = CreateRectRgn(0, 0, 0, 0);
            // The region is read before forwarding because BeginPaint in the original procedure
            // validates it, after which it would read as empty.
            if (GetUpdateRgn(window, update, FALSE) != ERROR) CombineRgn(painted, painted, update, RGN_OR);
            DeleteObject(update);
        }
        // Forwarding keeps the canvas painting normally while it is recorded.
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
};

// A pass changes one pixel per event dispatch: the screen must catch up with
// every change, in far fewer repaints than changes.
TEST_F(Canvas, ChangesReachTheScreenCoalesced) {
    HWND window = host::win32::controlWindow(pictureCanvas);
    ASSERT_TRUE(window);
    host::ClearCanvas(pictureCanvas);
    // Runs events for 100 ms so that the repaint caused by the clear finishes before counting
    // starts.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
         std::chrono::steady_clock::now() < until;)
        host::ProcessEvents();

    PaintRecorder::painted = CreateRectRgn(0, 0, 0, 0);
    PaintRecorder::paints = 0;
    PaintRecorder::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintRecorder::procedure)));

    constexpr int changes = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < changes; ++i) {
        // Pixel i lands at column i % 200, row i / 200, so the 2000 changes fill the 200 × 10
        // block at the top left.
        host::SetPixel(pictureCanvas, i % 200, i / 200, 0x000000);
        host::ProcessEvents();
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // A second 100 ms of events lets the last coalesced repaint arrive before the procedure is
    // restored.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
         std::chrono::steady_clock::now() < until;)
        host::ProcessEvents();
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::original));

    RECT changed{0, 0, 200, changes / 200};
    HRGN changedRegion = CreateRectRgnIndirect(&changed);
    // The block minus everything painted; NULLREGION means every changed pixel was inside some
    // repaint.
    const int uncovered = CombineRgn(changedRegion, changedRegion, PaintRecorder::painted, RGN_DIFF);
    EXPECT_EQ(uncovered, NULLREGION) << "changed pixels never repainted";
    DeleteObject(changedRegion);
    DeleteObject(PaintRecorder::painted);
    // At most one repaint per 16 ms of the change loop plus 3: a loop of 800 ms allows 53 repaints
    // against 2000 changes.
    EXPECT_LE(PaintRecorder::paints, elapsedMs / 16 + 3) << PaintRecorder::paints << " repaints in " << elapsedMs << " ms";
    EXPECT_GE(PaintRecorder::paints, 1);

    // And the screen shows them.
    HDC screen = GetDC(window);
    ASSERT_TRUE(screen);
    // This is GDI's GetPixel on the window's own DC, reading what is on screen rather than the
    // canvas's stored pixels; 300,300 lies outside the block and stays white.
    EXPECT_EQ(::GetPixel(screen, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(screen, 199, changes / 200 - 1), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(screen, 300, 300), RGB(255, 255, 255));
    ReleaseDC(window, screen);
}

}  // namespace
