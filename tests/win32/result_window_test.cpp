// The result window on Windows: loaded and shown again on request, its text
// box fitted on resize from the event pump (never inside the call that
// resized), the wheel turned into whole notches with the program's key state,
// font sizes kept as written and drawn within bounds, texts that come back
// byte for byte, CR LF included, Tab and Shift+Tab that move out of the text
// box, and the save dialog's name and extension.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "harness.h"
#include "host/dialogs.h"
#include "host/event_pump.h"
#include "host/win32/form_state.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

namespace {

using harness::windowOf;

std::string bytes(const host::Text& text) { return text; }

class ResultWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        answerer = new harness::ModalAnswerer;
        started = harness::startMainWindow(*answerer);
    }
    static void TearDownTestSuite() {
        host::EndProgram(0);
        delete answerer;
    }
    void SetUp() override {
        ASSERT_TRUE(started);
        host::LoadWindow(&form::resultWindow, false);
        result = harness::formOf(resultWindow::resultText);
        box = windowOf(resultWindow::resultText);
        ASSERT_TRUE(result && box && IsWindowVisible(result));
    }

    // The box's place once the program has heard of the window's size.
    RECT fitted() const {
        RECT client;
        GetClientRect(result, &client);
        return RECT{5, 50, 5 + std::max<LONG>(client.right - 50, 0), 50 + std::max<LONG>(client.bottom - 70, 0)};
    }
    bool boxAt(const RECT& place) const {
        const RECT now = harness::placeOf(box);
        return EqualRect(&now, &place) != FALSE;
    }
    void resizeClient(int width, int height) {
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(result, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(result, GWL_EXSTYLE)));
        SetWindowPos(result, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A wheel turn over the box, as the system delivers it; the modifier keys
    // Alt and Windows come from the keyboard state.
    void wheel(int delta, WORD mouseKeys = 0) {
        RECT place;
        GetWindowRect(box, &place);
        PostMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeys, static_cast<WORD>(static_cast<short>(delta))),
                     MAKELPARAM(place.left + 20, place.top + 20));
        host::ProcessEvents();
    }
    int drawnPixels() const {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), sizeof font, &font);
        return -font.lfHeight;
    }
    // Font sizes are in points of the forms' 96-dpi pixels.
    static int pixelsOf(int points) { return MulDiv(points, 96, 72); }

    static inline harness::ModalAnswerer* answerer = nullptr;
    static inline bool started = false;
    HWND result = nullptr;
    HWND box = nullptr;
};

TEST_F(ResultWindowTest, LoadsResizableAndFitsTheBoxAtTheNextDispatch) {
    // The first test of the suite sees the window as LoadWindow left it: shown,
    // but the program has not heard of its size yet.
    RECT place = harness::placeOf(box);
    const RECT formPlace{6, 32, 648, 368};
    EXPECT_TRUE(EqualRect(&place, &formPlace));
    RECT client;
    GetClientRect(result, &client);
    EXPECT_EQ(client.right, 654);
    EXPECT_EQ(client.bottom, 395);
    EXPECT_EQ(harness::textOf(result), L"Morvane");
    EXPECT_TRUE(GetWindowLongW(result, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_NE(GetClassLongPtrW(result, GCLP_HICON), 0u);

    EXPECT_TRUE(harness::waitFor([&] { return boxAt(RECT{5, 50, 609, 375}); }));
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
    EXPECT_EQ(drawnPixels(), pixelsOf(9));

    // Several lines, both scroll bars, no wrapping, white on black.
    const LONG style = GetWindowLongW(box, GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    const HDC dc = CreateCompatibleDC(nullptr);
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(result, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    LOGBRUSH fill{};
    GetObjectW(brush, sizeof fill, &fill);
    EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(fill.lbColor, RGB(0, 0, 0));
    // The glyph boxes the other way round.
    SendMessageW(harness::formOf(mainWindow::glyphBox1), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(windowOf(mainWindow::glyphBox1)));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    DeleteDC(dc);
}

TEST_F(ResultWindowTest, ResizeFitsTheTextBox) {
    const struct {
        int width, height;
        RECT place;  // {0,0,0,0}: the smallest client area the system allows, fitted by the rule
    } rows[] = {
        {700, 500, {5, 50, 655, 480}},
        {654, 395, {5, 50, 609, 375}},
        {50, 70, {}},
        {20, 30, {}},
        {654, 395, {5, 50, 609, 375}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        const RECT before = harness::placeOf(box);
        // Several resizes before the next dispatch reach the program as one,
        // and never inside the call that resized.
        resizeClient(row.width + 30, row.height + 30);
        resizeClient(row.width, row.height);
        const RECT now = harness::placeOf(box);
        EXPECT_TRUE(EqualRect(&now, &before));

        const bool exact = row.place.right != 0;
        const RECT expected = exact ? row.place : fitted();
        EXPECT_TRUE(harness::waitFor([&] { return boxAt(expected); }));
        if (exact) {
            EXPECT_EQ(host::GetClientWidth(&form::resultWindow), row.width);
            EXPECT_EQ(host::GetClientHeight(&form::resultWindow), row.height);
        }
        EXPECT_EQ(host::readWidth(resultWindow::resultText), expected.right - expected.left);
        EXPECT_EQ(host::readHeight(resultWindow::resultText), expected.bottom - expected.top);
        EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
    }
}

TEST_F(ResultWindowTest, ClosedOrMinimisedWindowComesBackAsLeft) {
    host::writeText(resultWindow::resultText, "kept");
    host::writeFontSize(resultWindow::resultText, 14);
    SetWindowPos(result, nullptr, 120, 90, 500, 300, SWP_NOZORDER);
    harness::pump(30);
    RECT frame;
    GetWindowRect(result, &frame);

    SendMessageW(result, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(result));
    EXPECT_TRUE(host::IsCreated(resultWindow::resultText));
    EXPECT_TRUE(host::IsCreated(mainWindow::pictureCanvas));
    EXPECT_TRUE(IsWindowVisible(harness::formOf(mainWindow::startButton)));

    host::LoadWindow(&form::resultWindow, false);
    EXPECT_EQ(harness::formOf(resultWindow::resultText), result);
    EXPECT_TRUE(IsWindowVisible(result));
    RECT again;
    GetWindowRect(result, &again);
    EXPECT_TRUE(EqualRect(&frame, &again));
    EXPECT_EQ(bytes(host::readText(resultWindow::resultText)), "kept");
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 14);
    EXPECT_EQ(drawnPixels(), pixelsOf(14));

    ShowWindow(result, SW_MINIMIZE);
    harness::pump(30);
    EXPECT_TRUE(IsIconic(result));
    host::LoadWindow(&form::resultWindow, false);
    EXPECT_FALSE(IsIconic(result));
    EXPECT_TRUE(IsWindowVisible(result));

    host::writeFontSize(resultWindow::resultText, 9);
    SetWindowPos(result, nullptr, 50, 50, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    resizeClient(654, 395);
    EXPECT_TRUE(harness::waitFor([&] { return boxAt(RECT{5, 50, 609, 375}); }));
}

UINT_PTR closeTimer = 0;
bool visibleWhileWaiting = false;

void CALLBACK closeResultWindow(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, closeTimer);
    const HWND window = harness::formOf(resultWindow::resultText);
    visibleWhileWaiting = IsWindowVisible(window) && !IsWindowEnabled(harness::formOf(mainWindow::startButton));
    SendMessageW(window, WM_CLOSE, 0, 0);
}

TEST_F(ResultWindowTest, ModalLoadWaitsUntilClosed) {
    visibleWhileWaiting = false;
    closeTimer = SetTimer(nullptr, 0, 30, closeResultWindow);
    host::LoadWindow(&form::resultWindow, true);
    EXPECT_TRUE(visibleWhileWaiting);
    EXPECT_FALSE(IsWindowVisible(result));
    EXPECT_TRUE(IsWindowEnabled(harness::formOf(mainWindow::startButton)));
}

TEST_F(ResultWindowTest, CtrlWheelZoomsByWholeNotches) {
    ASSERT_EQ(host::readFontSize(resultWindow::resultText), 9);
    wheel(3 * WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 12);
    EXPECT_EQ(drawnPixels(), pixelsOf(12));
    wheel(-3 * WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
    EXPECT_EQ(drawnPixels(), pixelsOf(9));

    // Half notches add up; a turn back starts afresh.
    wheel(60, MK_CONTROL);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
    wheel(60, MK_CONTROL);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 10);
    wheel(40, MK_CONTROL);
    wheel(-WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
}

// Holds the keys the mouse message does not carry, as the keyboard state says.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<BYTE> keys) {
        GetKeyboardState(saved);
        BYTE state[256];
        std::copy(std::begin(saved), std::end(saved), state);
        for (BYTE key : keys) state[key] = 0x80;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved); }

private:
    BYTE saved[256];
};

TEST_F(ResultWindowTest, OtherKeyStatesDoNotZoom) {
    const struct {
        const char* name;
        WORD mouseKeys;
        std::initializer_list<BYTE> keys;
    } rows[] = {
        {"0: none", 0, {}},
        {"2: Shift", MK_SHIFT, {}},
        {"3: Ctrl+Shift", MK_CONTROL | MK_SHIFT, {}},
        {"4: Alt", 0, {VK_MENU}},
        {"5: Ctrl+Alt", MK_CONTROL, {VK_MENU}},
        {"9: Ctrl+Windows", MK_CONTROL, {VK_LWIN}},
        {"9: Ctrl+right Windows", MK_CONTROL, {VK_RWIN}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HeldKeys held(row.keys);
        for (int delta : {WHEEL_DELTA, -2 * WHEEL_DELTA}) {
            wheel(delta, row.mouseKeys);
            EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
            EXPECT_EQ(drawnPixels(), pixelsOf(9));
        }
    }
}

TEST_F(ResultWindowTest, CtrlWheelNeitherScrollsNorZoomsTheBoxItself) {
    host::Text lines;
    for (int i = 0; i < 300; ++i) lines += "line\r\n";
    host::writeText(resultWindow::resultText, lines);
    SendMessageW(box, EM_LINESCROLL, 0, 100);
    ASSERT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);

    wheel(-WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 8);
    EXPECT_EQ(drawnPixels(), pixelsOf(8));
    wheel(WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    EXPECT_EQ(drawnPixels(), pixelsOf(9));

    // Any other key state scrolls as the box always does.
    wheel(-WHEEL_DELTA);
    EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
    EXPECT_EQ(host::readFontSize(resultWindow::resultText), 9);
}

TEST_F(ResultWindowTest, RealWheelOverTheBoxZoomsWhereverTheFocusIs) {
    RECT place;
    GetWindowRect(box, &place);
    SetCursorPos(place.left + 40, place.top + 40);
    for (HWND focus : {box, windowOf(resultWindow::saveButton)}) {
        SCOPED_TRACE(focus == box ? "focus on the box" : "focus on the button");
        SetForegroundWindow(result);
        SetFocus(focus);
        INPUT input[3] = {};
        input[0].type = input[2].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[2].ki.wVk = VK_CONTROL;
        input[2].ki.dwFlags = KEYEVENTF_KEYUP;
        input[1].type = INPUT_MOUSE;
        input[1].mi.dwFlags = MOUSEEVENTF_WHEEL;
        input[1].mi.mouseData = static_cast<DWORD>(WHEEL_DELTA);
        SendInput(3, input, sizeof(INPUT));
        EXPECT_TRUE(harness::waitFor([] { return host::readFontSize(resultWindow::resultText) == 10; }, 2000));
        host::writeFontSize(resultWindow::resultText, 9);
    }
}

TEST_F(ResultWindowTest, FontSizeKeptAsWrittenAndDrawnWithinBounds) {
    host::writeText(resultWindow::resultText, "\xD2\xBB\xC9\xFA\r\n");
    for (const auto& [size, drawn] :
         {std::pair{0, 1}, {-5, 1}, {1, 1}, {72, 72}, {400, 400}, {100000, 400}, {INT_MIN, 1}, {INT_MAX, 400}}) {
        SCOPED_TRACE(size);
        host::writeFontSize(resultWindow::resultText, size);
        EXPECT_EQ(host::readFontSize(resultWindow::resultText), size);
        EXPECT_EQ(drawnPixels(), pixelsOf(drawn));
        harness::pump(20);  // the box paints at that size without failing
    }
    host::writeFontSize(resultWindow::resultText, 9);
    EXPECT_EQ(drawnPixels(), pixelsOf(9));
}

TEST_F(ResultWindowTest, TextReadBackAsWrittenAndShownWithLineBreaks) {
    const struct {
        const char* name;
        std::string text;
        std::wstring shown;
    } rows[] = {
        {"empty", "", L""},
        {"rows ended by CR LF", "\xD2\xBB\xC9\xFA\r\n\xCA\xC0\xA1\xA1\r\n", L"一生\r\n世\u3000\r\n"},
        {"lone LF", "a\nb", L"a\r\nb"},
        {"lone CR", "a\rb", L"a\r\nb"},
        {"LF CR", "a\n\rb", L"a\r\n\r\nb"},
        {"only line breaks", "\r\n\r\n", L"\r\n\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::writeText(resultWindow::resultText, row.text);
        EXPECT_EQ(harness::textOf(box), row.shown);
        EXPECT_EQ(bytes(host::readText(resultWindow::resultText)), row.text);
    }
}

TEST_F(ResultWindowTest, EditedLineBreaksComeBackAsCrLf) {
    host::writeText(resultWindow::resultText, "ab\ncd\r");
    SetForegroundWindow(result);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, -1, -1);
    const int before = static_cast<int>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0));
    SendMessageW(box, EM_SETSEL, before, before);
    // Enter makes a new line in the box and clicks nothing.
    harness::type(L"x\ry");
    EXPECT_EQ(bytes(host::readText(resultWindow::resultText)), "ab\r\ncd\r\nx\r\ny");
    EXPECT_TRUE(IsWindowVisible(result));
}

// Presses the key `key` on the keyboard with the keys `held` held down.
void pressKey(WORD key, std::initializer_list<WORD> held) {
    std::vector<INPUT> keys;
    const auto add = [&keys](WORD virtualKey, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    for (WORD down : held) add(down, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (WORD down : held) add(down, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    harness::pump(50);
}

TEST_F(ResultWindowTest, TabKeysLeaveTheBoxAndTheTextAsItIs) {
    const std::string text = "\xD2\xBB\r\n\xC9\xFA\r\n";
    const struct {
        const char* name;
        std::initializer_list<WORD> held;
        bool movesOn;  // Ctrl+Tab may move on or do nothing, but types no tab
    } rows[] = {
        {"Tab", {}, true},
        {"Shift+Tab", {VK_SHIFT}, true},
        {"Ctrl+Tab", {VK_CONTROL}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::writeText(resultWindow::resultText, text);
        SetForegroundWindow(result);
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, 4, 4);
        pressKey(VK_TAB, row.held);
        EXPECT_EQ(bytes(host::readText(resultWindow::resultText)), text);
        if (!row.movesOn) continue;
        // The window's only other control; a letter typed there goes nowhere.
        EXPECT_EQ(GetFocus(), windowOf(resultWindow::saveButton));
        harness::type(L"x");
        EXPECT_EQ(bytes(host::readText(resultWindow::resultText)), text);
    }
}

TEST_F(ResultWindowTest, EditedCharactersOutsideTheCodePage) {
    host::writeText(resultWindow::resultText, "\xD2\xBB");
    SendMessageW(box, EM_SETSEL, 2, 2);
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\U0001F600\u00A0"));
    const host::Text text = host::readText(resultWindow::resultText);
    if (host::win32::textCodePage() == 54936) {
        EXPECT_EQ(bytes(text), "\xD2\xBB\x94\x39\xFC\x36\x81\x30\x84\x32");
    } else {
        // GBK has neither: they come back as the code page's stand-ins, the
        // rest intact.
        RecordProperty("codePage", "936: characters outside GBK are not kept");
        EXPECT_EQ(bytes(text.substr(0, 2)), "\xD2\xBB");
        EXPECT_GT(text.size(), 2u);
    }
}

TEST_F(ResultWindowTest, FullSizeResultRoundTrips) {
    // The largest result the picture canvas can give: 408 rows of 528 glyphs.
    host::Text row;
    for (int x = 0; x < 528; ++x) row += (x % 2 ? texts::glyphShi : texts::ideographicSpace);
    row += "\r\n";
    host::Text art;
    for (int y = 0; y < 408; ++y) art += row;
    host::writeText(resultWindow::resultText, art);
    EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), 409);
    EXPECT_TRUE(host::readText(resultWindow::resultText) == art);

    // Through the box itself once the user has touched it: the same bytes.
    const int end = static_cast<int>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0));
    SendMessageW(box, EM_SETSEL, end, end);
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
    SendMessageW(box, EM_SETSEL, end, end + 1);
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    const host::Text read = host::readText(resultWindow::resultText);
    EXPECT_EQ(read.size(), art.size());
    EXPECT_TRUE(read == art);
    harness::pump(20);
}

TEST_F(ResultWindowTest, SaveDialogGivesTheTypedNameWithTheDefaultExtension) {
    harness::TemporaryFolder folder;
    answerer->fileDialogs.clear();
    answerer->chooseFile(folder.file(L"结果"));
    ASSERT_TRUE(host::ShowDialog(resultWindow::saveDialog));
    // The dialog adds the default extension; file names on Windows do not
    // care for its case, and the dialogs write it as the filter does.
    std::wstring chosen = harness::wide(host::readFileName(resultWindow::saveDialog));
    std::wstring typed = folder.file(L"结果");
    EXPECT_EQ(chosen.substr(0, typed.size()), typed);
    std::wstring extension = chosen.substr(typed.size());
    CharLowerW(extension.data());
    EXPECT_EQ(extension, L".txt");
    ASSERT_EQ(answerer->fileDialogs.size(), 1u);
    EXPECT_EQ(answerer->fileDialogs.front().title, L"保存到");
    EXPECT_EQ(answerer->fileDialogs.front().filters, (std::vector<std::wstring>{L"文本文件(*.TXT)", L"所有文件(*.*)"}));

    // A name with an extension of its own keeps it.
    answerer->chooseFile(folder.file(L"notes.log"));
    ASSERT_TRUE(host::ShowDialog(resultWindow::saveDialog));
    EXPECT_EQ(bytes(host::readFileName(resultWindow::saveDialog)), harness::gbk(folder.file(L"notes.log")));

    // Cancelled: false, and the last confirmed name stays.
    answerer->cancelFileDialog();
    EXPECT_FALSE(host::ShowDialog(resultWindow::saveDialog));
    EXPECT_EQ(bytes(host::readFileName(resultWindow::saveDialog)), harness::gbk(folder.file(L"notes.log")));
}

TEST_F(ResultWindowTest, SaveDialogAsksBeforeReplacing) {
    harness::TemporaryFolder folder;
    const std::wstring existing = harness::writePicture(folder.file(L"old.txt"), 1, 1, 0);
    ASSERT_FALSE(existing.empty());
    answerer->messageBoxes.clear();
    answerer->chooseFile(existing);
    ASSERT_TRUE(host::ShowDialog(resultWindow::saveDialog));  // the question answered Yes
    EXPECT_EQ(answerer->messageBoxes.size(), 1u);
    EXPECT_EQ(bytes(host::readFileName(resultWindow::saveDialog)), harness::gbk(existing));
}

}  // namespace
