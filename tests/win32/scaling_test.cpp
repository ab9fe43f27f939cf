// Both windows at the display's scale, which the test is started for: every
// form pixel covers dpi / 96 screen pixels, places, sizes and fonts alike, the
// canvases show each of their pixels as a sharp block, and the program still
// sees form pixels only, so that a run saves the same bytes at every scale.
// It runs at 96 dpi and, each in a wine session started at that scale, at 144
// and 192.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"  // windows.h first
#include <psapi.h>

#include "host/canvas.h"
#include "host/conversions.h"
#include "host/win32/resource.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

namespace {

using harness::windowOf;

// The scale the test was started for (MORVANE_TEST_DPI), not the one the
// program found: a display left at 96 must not pass for a scaled one.
int requestedDpi() {
    const char* dpi = std::getenv("MORVANE_TEST_DPI");
    return dpi ? std::atoi(dpi) : 96;
}

int scaled(int formPixels) { return MulDiv(formPixels, requestedDpi(), 96); }

RECT scaledPlace(int left, int top, int width, int height) {
    return RECT{scaled(left), scaled(top), scaled(left) + scaled(width), scaled(top) + scaled(height)};
}

std::string describe(const RECT& r) {
    return std::to_string(r.left) + ',' + std::to_string(r.top) + ' ' + std::to_string(r.right - r.left) + 'x' +
           std::to_string(r.bottom - r.top);
}

int fontPixels(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return -font.lfHeight;
}

// Font sizes in points become pixels of the 96-dpi forms, then screen pixels.
int scaledFontPixels(int points) { return scaled(MulDiv(points, 96, 72)); }

PROCESS_MEMORY_COUNTERS memoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Gives a window a client area of `width` × `height` screen pixels.
void setClientSize(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Screen pixels, 0x00RRGGBB each, row after row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> data;
    std::uint32_t at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

Pixels pixelsOf(HBITMAP bitmap, int width, int height, const void* bits) {
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    Pixels pixels{width, height, std::vector<std::uint32_t>(first, first + static_cast<std::size_t>(width) * height)};
    DeleteObject(bitmap);
    return pixels;
}

// What a window shows in its client area.
Pixels shownPixels(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    void* bits = nullptr;
    const HBITMAP copy = host::win32::createPixelBitmap(client.right, client.bottom, &bits);
    const HDC screen = GetDC(window);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    return pixelsOf(copy, client.right, client.bottom, bits);
}

// The embedded background picture stretched whole to the display's scale,
// smoothly, as both windows show it.
Pixels wholeBackground() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(MORVANE_BACKGROUND), RT_RCDATA);
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const HBITMAP picture = data ? host::win32::decodeBitmap(data, SizeofResource(module, resource)) : nullptr;
    BITMAP size{};
    if (!picture || !GetObjectW(picture, sizeof size, &size)) return {};
    const int width = scaled(size.bmWidth), height = scaled(size.bmHeight);
    void* bits = nullptr;
    const HBITMAP whole = host::win32::createPixelBitmap(width, height, &bits);
    const HDC source = CreateCompatibleDC(nullptr);
    const HDC target = CreateCompatibleDC(nullptr);
    const HGDIOBJ oldSource = SelectObject(source, picture);
    const HGDIOBJ oldTarget = SelectObject(target, whole);
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    StretchBlt(target, 0, 0, width, height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(picture);
    return pixelsOf(whole, width, height, bits);
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// Every screen pixel of a window's form-pixel `area` is the whole picture's
// pixel there, each channel within `tolerance`.
testing::AssertionResult showsBackground(const Pixels& shown, const Pixels& whole, const RECT& area, int tolerance) {
    const RECT screen{scaled(area.left), scaled(area.top), scaled(area.right), scaled(area.bottom)};
    int worst = 0, wrong = 0, firstX = -1, firstY = -1;
    for (int y = screen.top; y < screen.bottom; ++y)
        for (int x = screen.left; x < screen.right; ++x) {
            const int difference = channelDifference(shown.at(x, y), whole.at(x, y));
            worst = std::max(worst, difference);
            if (difference > tolerance && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " screen pixels of " << describe(screen) << " differ by up to "
                                       << worst << ", the first at " << firstX << ',' << firstY << ": " << std::hex
                                       << shown.at(firstX, firstY) << " is not " << whole.at(firstX, firstY);
}

class Scaling : public testing::Test {
protected:
    static void SetUpTestSuite() {
        answerer = new harness::ModalAnswerer;
        workingSetBeforeWindows = memoryCounters().WorkingSetSize;
        started = harness::startMainWindow(*answerer);
        main = harness::formOf(mainWindow::startButton);
    }
    static void TearDownTestSuite() {
        host::EndProgram(0);
        delete answerer;
    }
    void SetUp() override {
        const HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, requestedDpi()) << "the display is not at the scale the test was started for";
        ASSERT_TRUE(started);
        ASSERT_TRUE(main && IsWindowVisible(main));
    }

    static inline harness::ModalAnswerer* answerer = nullptr;
    static inline HWND main = nullptr;
    static inline bool started = false;
    static inline std::size_t workingSetBeforeWindows = 0;
    harness::TemporaryFolder folder;
};

TEST_F(Scaling, MainWindowIsItsFormAtTheScale) {
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, scaled(650));
    EXPECT_EQ(client.bottom, scaled(481));
    RECT frame;
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.left, scaled(50));
    EXPECT_EQ(frame.top, scaled(50));
    // The program keeps its form pixels.
    EXPECT_EQ(host::GetClientWidth(&form::mainWindow), 650);
    EXPECT_EQ(host::GetClientHeight(&form::mainWindow), 481);

    for (const host::Control control :
         {mainWindow::pictureCanvas, mainWindow::progressBar, mainWindow::openPictureButton, mainWindow::glyphBox2,
          mainWindow::glyphBox4, mainWindow::fillerBoxLabel, mainWindow::statusLabel, mainWindow::stopButton}) {
        const host::ControlData& data = control.data();
        SCOPED_TRACE(std::string(data.name));
        const RECT place = harness::placeOf(windowOf(control));
        const RECT expected = scaledPlace(data.left, data.top, data.width, data.height);
        EXPECT_TRUE(EqualRect(&place, &expected)) << describe(place) << " is not " << describe(expected);
        EXPECT_EQ(host::readWidth(control), data.width);
        EXPECT_EQ(host::readHeight(control), data.height);
    }

    for (const host::Control control :
         {mainWindow::openPictureButton, mainWindow::glyphBox1, mainWindow::startButton}) {
        SCOPED_TRACE(std::string(control.data().name));
        EXPECT_EQ(fontPixels(windowOf(control)), scaledFontPixels(9));
    }
}

TEST_F(Scaling, LabelsFitTheirBoxesInAScaledFont) {
    for (const host::Control control : {mainWindow::editFreelyLabel, mainWindow::oneCharacterLabel,
                                        mainWindow::fillerBoxLabel, mainWindow::statusLabel}) {
        SCOPED_TRACE(std::string(control.data().name));
        const harness::DrawnText drawn = harness::measureLabel(windowOf(control));
        EXPECT_GE(drawn.fontPixels, scaled(10));
        EXPECT_LE(drawn.needed.right, drawn.box.right);
        EXPECT_LE(drawn.needed.bottom, drawn.box.bottom);
    }
}

TEST_F(Scaling, ResultWindowFitsItsBoxInFormPixels) {
    host::LoadWindow(&form::resultWindow, false);
    const HWND result = harness::formOf(resultWindow::resultText);
    const HWND box = windowOf(resultWindow::resultText);
    ASSERT_TRUE(result && box);
    RECT client;
    GetClientRect(result, &client);
    EXPECT_EQ(client.right, scaled(654));
    EXPECT_EQ(client.bottom, scaled(395));

    const struct {
        int screenWidth, screenHeight;  // 0: as loaded
        int formWidth, formHeight;      // the client area as the program sees it
    } rows[] = {{0, 0, 654, 395}, {scaled(700), scaled(500), 700, 500}, {scaled(654), scaled(395), 654, 395}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.formWidth) + "x" + std::to_string(row.formHeight));
        if (row.screenWidth) setClientSize(result, row.screenWidth, row.screenHeight);
        // The program fits the box 5,50 with margins of 45 and 20 form pixels.
        const RECT expected = scaledPlace(5, 50, row.formWidth - 50, row.formHeight - 70);
        EXPECT_TRUE(harness::waitFor([&] {
            const RECT place = harness::placeOf(box);
            return EqualRect(&place, &expected) != FALSE;
        })) << describe(harness::placeOf(box)) << " is not " << describe(expected);
        EXPECT_EQ(host::GetClientWidth(&form::resultWindow), row.formWidth);
        EXPECT_EQ(host::GetClientHeight(&form::resultWindow), row.formHeight);
        EXPECT_EQ(host::readWidth(resultWindow::resultText), row.formWidth - 50);
    }

    EXPECT_EQ(fontPixels(box), scaledFontPixels(9));
    host::writeFontSize(resultWindow::resultText, 14);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 14);
    EXPECT_EQ(fontPixels(box), scaledFontPixels(14));
    host::writeFontSize(resultWindow::resultText, 9);
    SendMessageW(result, WM_CLOSE, 0, 0);
}

// The screen pixels of a window's column `x`, from its top down to `height`.
std::wstring shownColumn(HWND window, int x, int height, COLORREF mark) {
    std::wstring column;
    const HDC dc = GetDC(window);
    for (int y = 0; y < height; ++y) {
        const COLORREF shown = GetPixel(dc, x, y);
        column += shown == mark ? L'#' : shown == RGB(255, 255, 255) ? L'.' : L'?';
    }
    ReleaseDC(window, dc);
    return column;
}

TEST_F(Scaling, RunShowsSharpBlocksAndSavesTheFormsText) {
    // Two rows as wide as the canvas and a little more: the text holds the
    // 528 columns of the form's canvas, whatever the scale.
    const std::wstring picture =
        harness::writePicture(folder.file(L"wide.bmp"), 530, 2, host::ComposeColour(80, 80, 80));
    ASSERT_FALSE(picture.empty());
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {picture});
    const std::size_t boxes = answerer->messageBoxes.size();
    harness::click(windowOf(mainWindow::startButton));
    ASSERT_TRUE(harness::waitFor([&] { return answerer->messageBoxes.size() > boxes; }, 60000));
    EXPECT_EQ(answerer->messageBoxes.back().text, L"处理成功！");
    harness::pump(100);

    // Grey 80 on white, each form pixel a block of whole screen pixels: the
    // two rows of the picture cover the canvas's top scaled(2) screen rows,
    // with nothing in between grey and white.
    const HWND canvas = windowOf(mainWindow::pictureCanvas);
    RECT client;
    GetClientRect(canvas, &client);
    EXPECT_EQ(client.right, scaled(528));
    EXPECT_EQ(client.bottom, scaled(408));
    const std::wstring grey(static_cast<std::size_t>(scaled(2)), L'#');
    const std::wstring white(static_cast<std::size_t>(scaled(4) - scaled(2)), L'.');
    for (const int x : {0, scaled(100) + 1, scaled(528) - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(shownColumn(canvas, x, scaled(4), RGB(80, 80, 80)), grey + white);
    }
    // The canvas's pixels stay the form's.
    EXPECT_EQ(host::readWidth(mainWindow::pictureCanvas), 528);
    EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 527, 1), host::ComposeColour(80, 80, 80));
    EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 527, 2), host::ComposeColour(255, 255, 255));
    EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 528, 0), 0);  // outside

    // The text pass narrows the progress bar to one strip per row: two form
    // pixels, drawn across the bar's whole scaled height.
    const HWND bar = windowOf(mainWindow::progressBar);
    EXPECT_EQ(host::readWidth(mainWindow::progressBar), 2);
    GetClientRect(bar, &client);
    EXPECT_EQ(client.right, scaled(2));
    EXPECT_EQ(client.bottom, scaled(19));

    const std::wstring saved = folder.file(L"saved.txt");
    answerer->chooseFile(saved);
    harness::click(windowOf(resultWindow::saveButton));
    ASSERT_TRUE(harness::waitFor([&] {
        return answerer->pendingAnswers() == 0 && GetFileAttributesW(saved.c_str()) != INVALID_FILE_ATTRIBUTES;
    }));
    harness::pump(50);
    std::ifstream file(std::filesystem::path(saved), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string row;
    for (int x = 0; x < 528; ++x) row += texts::glyphSheng;
    row += "\r\n";
    EXPECT_EQ(bytes.size(), 2 * row.size());
    EXPECT_TRUE(bytes == row + row);
    SendMessageW(harness::formOf(resultWindow::resultText), WM_CLOSE, 0, 0);
}

// The background picture is far larger than either window: at a higher
// scale, only what grows with the windows' screen pixels may cost more
// (their surfaces, the canvases, the part of the background behind them),
// never the whole picture stretched. Under wine, starting, a run and both
// windows peak about 28 MB above the start at 96 dpi; the screen pixels grow
// with the square of the scale, and at 200 % may add 20 MB to that peak, in
// proportion at the scales between. Runs before any test that holds a large
// picture of its own.
TEST_F(Scaling, PeakMemoryThroughARunGrowsOnlyWithTheWindows) {
    const std::wstring picture = harness::writePicture(folder.file(L"small.bmp"), 8, 6, host::ComposeColour(90, 90, 90));
    ASSERT_FALSE(picture.empty());
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {picture});
    const std::size_t boxes = answerer->messageBoxes.size();
    harness::click(windowOf(mainWindow::startButton));
    ASSERT_TRUE(harness::waitFor([&] { return answerer->messageBoxes.size() > boxes; }, 60000));
    const HWND result = harness::formOf(resultWindow::resultText);
    ASSERT_TRUE(result && IsWindowVisible(result));
    harness::pump(300);

    ASSERT_GT(workingSetBeforeWindows, 0u);
    const std::size_t growth = memoryCounters().PeakWorkingSetSize - workingSetBeforeWindows;
    const double area = static_cast<double>(requestedDpi()) * requestedDpi() / (96 * 96);
    const double bound = (36 + 20 * (area - 1) / 3) * (1 << 20);
    EXPECT_LE(static_cast<double>(growth), bound)
        << "the peak working set rose " << growth / 1024 << " kB, beyond " << static_cast<std::size_t>(bound) / 1024;
    SendMessageW(result, WM_CLOSE, 0, 0);
}

// The background at the screen's scale looks the same wherever a window shows
// it, however far the window reaches and in whatever pieces it was painted:
// the main window, and the result window resized beyond its form size (only
// the strips it gains are painted anew), in the places no control covers.
TEST_F(Scaling, BackgroundIsThePictureStretchedWhole) {
    const Pixels whole = wholeBackground();
    ASSERT_GT(whole.width, scaled(1000));
    ASSERT_GT(whole.height, scaled(720));
    constexpr int tolerance = 2;

    // As painted so far, in parts, some of them before the background last grew.
    const Pixels mainShown = shownPixels(main);
    ASSERT_EQ(mainShown.width, scaled(650));
    // Left of the canvases, and the strip under the progress bar to the bottom-right corner.
    for (const RECT& area : {RECT{0, 0, 8, 481}, RECT{0, 444, 650, 481}}) {
        SCOPED_TRACE("main window");
        EXPECT_TRUE(showsBackground(mainShown, whole, area, tolerance));
    }

    host::LoadWindow(&form::resultWindow, false);
    const HWND result = harness::formOf(resultWindow::resultText);
    ASSERT_TRUE(result);
    // First at its form size, then larger: the background must reach on.
    for (const auto& [width, height] : {std::pair{654, 395}, std::pair{1000, 720}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        setClientSize(result, scaled(width), scaled(height));
        const RECT box = scaledPlace(5, 50, width - 50, height - 70);
        ASSERT_TRUE(harness::waitFor([&] {
            const RECT place = harness::placeOf(windowOf(resultWindow::resultText));
            return EqualRect(&place, &box) != FALSE;
        }));
        harness::pump(100);
        const Pixels shown = shownPixels(result);
        ASSERT_EQ(shown.width, scaled(width));
        // Between the button and the box, right of the box, and under it.
        for (const RECT& area :
             {RECT{0, 30, width, 50}, RECT{width - 45, 0, width, height}, RECT{0, height - 20, width, height}})
            EXPECT_TRUE(showsBackground(shown, whole, area, tolerance));
    }
    SendMessageW(result, WM_CLOSE, 0, 0);
}

}  // namespace
