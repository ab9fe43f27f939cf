// Both windows at the display's scale, which the test is started for: every
// form pixel covers dpi / 96 screen pixels, places, sizes and fonts alike, the
// canvases show each of their pixels as a sharp block, and the program still
// sees form pixels only, so that a run saves the same bytes at every scale.
// It runs at 96 dpi and, each in a wine prefix of that scale, at 144 and 192.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "host/canvas.h"
#include "host/conversions.h"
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

class Scaling : public testing::Test {
protected:
    static void SetUpTestSuite() {
        answerer = new harness::ModalAnswerer;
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
        if (row.screenWidth) {
            RECT frame{0, 0, row.screenWidth, row.screenHeight};
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(result, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongW(result, GWL_EXSTYLE)));
            SetWindowPos(result, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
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

}  // namespace
