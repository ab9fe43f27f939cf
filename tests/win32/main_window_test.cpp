// The main window as the program starts it on Windows: its sixteen controls
// with their places, classes, texts and states, the bindings of every form,
// labels that fit and let the background show, the notice, clicks, drops on
// the picture canvas and nowhere else, message box styles and the open dialog.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "harness.h"
#include "host/canvas.h"
#include "host/conversions.h"
#include "host/dialogs.h"
#include "host/message_box.h"
#include "host/win32/form_state.h"
#include "host/windows.h"
#include "resources/forms.h"
#include "resources/texts.h"

namespace {

using harness::windowOf;

// All tests share one main window, started once per suite; the static members carry into every
// test what startup saw. Tests that change the shared form (the status text, the Stop button, the
// canvas, stopRequested) set it back before ending, so later tests find it as it was loaded.
class MainWindowTest : public testing::Test {
protected:
    // The hook is in place only during startup, so it sees just the notice. It records whether the
    // canvas already took drops when the notice appeared, and who owns the box. It is cleared
    // afterwards so later boxes cannot overwrite what it recorded.
    static void SetUpTestSuite() {
        answerer = new harness::ModalAnswerer;
        answerer->onMessageBox = [](HWND box) {
            const HWND canvas = windowOf(mainWindow::pictureCanvas);
            canvasTookDropsAtNotice = canvas && (GetWindowLongW(canvas, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
            noticeOwner = GetWindow(box, GW_OWNER);
        };
        started = harness::startMainWindow(*answerer);
        answerer->onMessageBox = nullptr;
        // The main form is found as the form window holding the start button.
        main = harness::formOf(mainWindow::startButton);
    }
    // EndProgram runs while the answerer and its timer still exist; the answerer is freed last.
    static void TearDownTestSuite() {
        host::EndProgram(0);
        delete answerer;
    }
    // Each test stops at once when startup failed or the main window is gone, rather than failing
    // later on a null handle.
    void SetUp() override {
        ASSERT_TRUE(started);
        ASSERT_TRUE(main && IsWindowVisible(main));
    }

    static inline harness::ModalAnswerer* answerer = nullptr;
    static inline HWND main = nullptr;
    static inline bool started = false;
    static inline bool canvasTookDropsAtNotice = false;
    static inline HWND noticeOwner = nullptr;
    // Each test gets its own temporary folder, removed with its files when the fixture is
    // destroyed.
    harness::TemporaryFolder folder;
};

// Turns a Text into std::string, so gtest compares and prints the raw bytes.
std::string bytes(const host::Text& text) { return text; }

// Pumping first lets any box queued after startup arrive, so a count of exactly one shows the
// notice came only once. Icon 0 is the plain style.
TEST_F(MainWindowTest, ShowsTheNoticeOnceAfterRegisteringDrops) {
    harness::pump(50);
    ASSERT_EQ(answerer->messageBoxes.size(), 1u);
    const harness::SeenMessageBox& notice = answerer->messageBoxes.front();
    EXPECT_EQ(notice.title, L"推荐");
    EXPECT_EQ(notice.text, L"推荐小图片，推荐内容简单图片，效果极佳");
    EXPECT_EQ(notice.icon, 0);
    EXPECT_TRUE(canvasTookDropsAtNotice);
    EXPECT_EQ(noticeOwner, main);
}

// place holds client coordinates of the main form as left, top, right and bottom.
struct ControlRow {
    host::Control control;
    const wchar_t* className;  // nullptr: the canvas class
    RECT place;
    const wchar_t* text;  // nullptr: not compared
    bool enabled;
};

TEST_F(MainWindowTest, ControlsStandWhereTheFormSays) {
    // Fourteen rows, one per control that has a window. The canvas at {8, 8, 536, 416}, for
    // example, is 528 by 408.
    const ControlRow rows[] = {
        {mainWindow::pictureCanvas, nullptr, {8, 8, 536, 416}, nullptr, true},
        {mainWindow::progressBar, nullptr, {8, 423, 536, 442}, nullptr, true},
        {mainWindow::openPictureButton, L"Button", {560, 16, 632, 48}, L"打开图片", true},
        {mainWindow::editFreelyLabel, L"MorvaneLabel", {549, 87, 641, 111}, L"字可以随意编辑", true},
        {mainWindow::oneCharacterLabel, L"MorvaneLabel", {541, 111, 653, 135}, L"建议每个空用1个字", true},
        {mainWindow::glyphBox1, L"Edit", {565, 142, 589, 166}, L"一", true},
        {mainWindow::glyphBox2, L"Edit", {598, 142, 622, 166}, L"生", true},
        {mainWindow::glyphBox3, L"Edit", {565, 173, 589, 197}, L"一", true},
        {mainWindow::glyphBox4, L"Edit", {599, 173, 623, 197}, L"世", true},
        {mainWindow::fillerBoxLabel, L"MorvaneLabel", {544, 216, 608, 243}, L"空白填充框\r\n默认有数据", true},
        {mainWindow::glyphBox5, L"Edit", {611, 216, 635, 240}, L"\u3000", true},
        {mainWindow::statusLabel, L"MorvaneLabel", {557, 280, 629, 344}, L"准备完毕...", true},
        {mainWindow::startButton, L"Button", {567, 373, 631, 405}, L"开始", true},
        {mainWindow::stopButton, L"Button", {568, 408, 632, 440}, L"停止", false},
    };
    for (const ControlRow& row : rows) {
        // Names the control in any failure inside this pass of the loop.
        SCOPED_TRACE(std::string(row.control.data().name));
        const HWND control = windowOf(row.control);
        ASSERT_TRUE(IsWindow(control));
        EXPECT_EQ(GetParent(control), main);
        // The canvas class name comes from the program at run time. TRUE makes the ordinal
        // comparison ignore case, so "button" would still match "Button".
        const std::wstring expectedClass = row.className ? row.className : host::win32::canvasClass();
        EXPECT_EQ(CompareStringOrdinal(harness::className(control).c_str(), -1, expectedClass.c_str(), -1, TRUE),
                  CSTR_EQUAL);
        const RECT place = harness::placeOf(control);
        EXPECT_TRUE(EqualRect(&place, &row.place))
            << place.left << ',' << place.top << ' ' << place.right - place.left << 'x' << place.bottom - place.top;
        EXPECT_TRUE(IsWindowVisible(control));
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, row.enabled);
        if (row.text) {
            EXPECT_EQ(harness::textOf(control), row.text);
        }
    }
}

// EnumChildWindows also visits grandchildren. Counting only windows whose parent is the top-level
// window keeps the count to the form's direct children.
BOOL CALLBACK countChild(HWND child, LPARAM count) {
    if (GetParent(child) == GetAncestor(child, GA_ROOT)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(MainWindowTest, WindowIsTheFormsFixedClientArea) {
    // Sixteen controls, fourteen of them with a face, and nothing else.
    EXPECT_EQ(host::GetWindowHandle(mainWindow::openDialog), 0);
    // Neither the dialog nor the drop target has a window, yet the dialog still counts as created.
    EXPECT_EQ(host::GetWindowHandle(mainWindow::pictureDropTarget), 0);
    EXPECT_TRUE(host::IsCreated(mainWindow::openDialog));
    int children = 0;
    EnumChildWindows(main, countChild, reinterpret_cast<LPARAM>(&children));
    // Only the fourteen controls listed in the place test are direct children; no extra window
    // sits on the form.
    EXPECT_EQ(children, 14);

    RECT client;
    GetClientRect(main, &client);
    // The client area is checked both through Win32 and through the program's own size calls; both
    // must give 650 by 481.
    EXPECT_EQ(client.right, 650);
    EXPECT_EQ(client.bottom, 481);
    EXPECT_EQ(host::GetClientWidth(&form::mainWindow), 650);
    EXPECT_EQ(host::GetClientHeight(&form::mainWindow), 481);
    RECT frame;
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 50);
    EXPECT_EQ(harness::textOf(main), L"Morvane");

    // The frame cannot be resized or maximised but can be minimised, and the class carries both a
    // large and a small icon.
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_NE(GetClassLongPtrW(main, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrW(main, GCLP_HICONSM), 0u);
}

// Each box reads back as the program's bytes for its shown text; the fifth box holds the
// full-width space.
TEST_F(MainWindowTest, GlyphBoxesHoldTheirGbkTexts) {
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox1)), "\xD2\xBB");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox2)), "\xC9\xFA");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox3)), "\xD2\xBB");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox4)), "\xCA\xC0");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox5)), "\xA1\xA1");
    EXPECT_EQ(bytes(host::readText(mainWindow::statusLabel)), texts::statusReady);
}

// Selecting everything with EM_SETSEL 0, -1 makes the typed text replace the box's content. The
// second read shows that reading leaves the box unchanged. writeText puts the original text back
// for later tests.
TEST_F(MainWindowTest, GlyphBoxEditsAreReadBack) {
    const HWND box = windowOf(mainWindow::glyphBox2);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    harness::type(L"世A");
    EXPECT_EQ(harness::textOf(box), L"世A");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox2)), "\xCA\xC0" "A");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox2)), "\xCA\xC0" "A");

    host::writeText(mainWindow::glyphBox2, host::Text(texts::glyphSheng));
    EXPECT_EQ(harness::textOf(box), L"生");
    EXPECT_EQ(bytes(host::readText(mainWindow::glyphBox2)), "\xC9\xFA");
}

// The background as the form window paints it, at a point of its client area.
COLORREF backgroundAt(HWND form, POINT at) {
    // The client area is drawn into an off-screen bitmap through WM_PRINTCLIENT with background
    // erasing. The sample is therefore the form's own background, with no child window drawn over
    // it.
    RECT client;
    GetClientRect(form, &client);
    const HDC screen = GetDC(form);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(dc, picture);
    SendMessageW(form, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF colour = GetPixel(dc, at.x, at.y);
    // The old bitmap goes back into the DC before the new one is deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(form, screen);
    return colour;
}

// What the screen shows at a point of a control.
COLORREF shownAt(HWND control, POINT at) {
    // Reads through the control's screen DC, so the result is whatever was last painted there,
    // including the parent's background where the label draws nothing.
    const HDC dc = GetDC(control);
    const COLORREF colour = GetPixel(dc, at.x, at.y);
    ReleaseDC(control, dc);
    return colour;
}

// The status label is run through each status text in turn; the last row and the line after the
// loop leave it at the ready text.
TEST_F(MainWindowTest, LabelsFitTheirBoxesOverTheBackground) {
    const struct {
        host::Control label;
        std::string_view text;  // empty: the form's own
        int lines;              // 0: not compared
    } rows[] = {
        {mainWindow::editFreelyLabel, {}, 1},
        {mainWindow::oneCharacterLabel, {}, 1},
        {mainWindow::fillerBoxLabel, {}, 2},
        {mainWindow::statusLabel, texts::statusGreyPass, 0},
        {mainWindow::statusLabel, texts::statusCharacterPass, 0},
        {mainWindow::statusLabel, texts::statusFailed, 0},
        {mainWindow::statusLabel, texts::statusReady, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.label.data().name) + " " + harness::gbk(harness::wide(host::Text(row.text))));
        // An empty text keeps the text the form gave the label.
        if (!row.text.empty()) host::writeText(row.label, host::Text(row.text));
        const HWND label = windowOf(row.label);
        // Gives the label time to repaint before it is measured and sampled.
        harness::pump(30);

        // What the label draws, wrapped as it wraps it, fits its form box in
        // a font that can still be read.
        const harness::DrawnText drawn = harness::measureLabel(label);
        const RECT& box = drawn.box;
        ASSERT_GT(drawn.lineHeight, 0);
        EXPECT_GE(drawn.fontPixels, 10);
        EXPECT_LE(drawn.needed.right, box.right);
        EXPECT_LE(drawn.needed.bottom, box.bottom);
        if (row.lines > 0) {
            // This is integer division, so a needed height of 24 with lines of 12 counts 2 lines,
            // and a part line does not count.
            EXPECT_EQ(drawn.needed.bottom / drawn.lineHeight, row.lines);
        }

        // No face of its own: below the text, the window's background.
        const RECT place = harness::placeOf(label);
        // Samples the bottom-left pixel of the label's area, below any text. The form is sampled
        // at the same point in its own coordinates.
        const COLORREF shown = shownAt(label, POINT{0, box.bottom - 1});
        EXPECT_NE(shown, CLR_INVALID);
        EXPECT_EQ(shown, backgroundAt(main, POINT{place.left, place.bottom - 1}));
    }
    host::writeText(mainWindow::statusLabel, host::Text(texts::statusReady));
}

// stopRequested counts Stop clicks the program handled. Neither a mouse click nor BM_CLICK on the
// disabled button raises one. Once enabled, one click raises exactly one, and the test disables
// the button again and resets the counter.
TEST_F(MainWindowTest, DisabledButtonRaisesNoClick) {
    const HWND stop = windowOf(mainWindow::stopButton);
    ASSERT_FALSE(IsWindowEnabled(stop));
    ASSERT_TRUE(host::readDisabled(mainWindow::stopButton));
    stopRequested = 0;
    harness::click(stop);
    harness::pump(100);
    EXPECT_EQ(stopRequested, 0);
    // Not even when asked to click itself.
    SendMessageW(stop, BM_CLICK, 0, 0);
    harness::pump(20);
    EXPECT_EQ(stopRequested, 0);

    host::writeDisabled(mainWindow::stopButton, false);
    EXPECT_TRUE(IsWindowEnabled(stop));
    harness::click(stop);
    // The click is handled through the event pump, so the test waits rather than checking at once.
    EXPECT_TRUE(harness::waitFor([] { return stopRequested == 1; }));

    host::writeDisabled(mainWindow::stopButton, true);
    EXPECT_FALSE(IsWindowEnabled(stop));
    stopRequested = 0;
}

UINT_PTR stopTimer = 0;

// A thread timer fires inside whatever loop is pumping. Killing it first makes it click once,
// while the start handler is still running.
void CALLBACK clickStop(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, stopTimer);
    harness::click(windowOf(mainWindow::stopButton));
}

TEST_F(MainWindowTest, StopClickedDuringARunEndsIt) {
    // A run is one long click handler that pumps events: the mouse must reach
    // Stop meanwhile, the button that started it holding on to nothing.
    const std::wstring picture = harness::writePicture(folder.file(L"long.bmp"), 200, 150, host::ComposeColour(90, 120, 200));
    ASSERT_FALSE(picture.empty());
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {picture});
    // The drop loads at once; a width of 200 shows the picture is in place before the run starts.
    ASSERT_EQ(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 200);
    const std::size_t boxes = answerer->messageBoxes.size();

    // The timer is set before the click, because the click does not return until the run ends.
    stopTimer = SetTimer(nullptr, 0, 30, clickStop);
    harness::click(windowOf(mainWindow::startButton));
    // The run may be slow under Wine, so the wait allows 20 seconds. A failed status shows the run
    // was stopped.
    ASSERT_TRUE(harness::waitFor([] { return host::readText(mainWindow::statusLabel) == texts::statusFailed; }, 20000));
    EXPECT_EQ(stopRequested, 1);
    EXPECT_TRUE(host::readDisabled(mainWindow::stopButton));
    EXPECT_FALSE(IsWindowEnabled(windowOf(mainWindow::stopButton)));
    EXPECT_EQ(answerer->messageBoxes.size(), boxes);  // no success notice
    // No window still holds the mouse capture after the run.
    EXPECT_EQ(GetCapture(), nullptr);

    // Puts back the status, canvas and counter for the tests that follow.
    host::writeText(mainWindow::statusLabel, host::Text(texts::statusReady));
    host::ClearCanvas(mainWindow::pictureCanvas);
    stopRequested = 0;
}

// Enter and Escape are typed with the enabled Stop button focused and must neither click it nor
// close the window. The test then disables it again and resets the counter.
TEST_F(MainWindowTest, EnterAndEscapeClickNothing) {
    stopRequested = 0;
    host::writeDisabled(mainWindow::stopButton, false);
    SetFocus(windowOf(mainWindow::stopButton));
    harness::type(L"\r\x1b");
    EXPECT_EQ(stopRequested, 0);
    EXPECT_TRUE(IsWindowVisible(main));
    // Space presses the button with the focus, as it does everywhere.
    harness::type(L" ");
    EXPECT_TRUE(harness::waitFor([] { return stopRequested == 1; }));
    // Disabled with the focus on it: the keyboard moves on.
    host::writeDisabled(mainWindow::stopButton, true);
    EXPECT_NE(GetFocus(), nullptr);
    // Focus leaves the disabled button but stays somewhere in the program.
    EXPECT_NE(GetFocus(), windowOf(mainWindow::stopButton));
    stopRequested = 0;
}

TEST_F(MainWindowTest, WindowHandlesNameTheControlsWindows) {
    const std::int32_t canvas = host::GetWindowHandle(mainWindow::pictureCanvas);
    ASSERT_NE(canvas, 0);
    // The handle comes as a 32-bit integer, and LongToHandle sign-extends it back to an HWND.
    EXPECT_EQ(static_cast<HWND>(LongToHandle(canvas)), host::win32::controlWindow(mainWindow::pictureCanvas));
    EXPECT_NE(host::GetWindowHandle(mainWindow::progressBar), canvas);
    EXPECT_NE(host::GetWindowHandle(mainWindow::progressBar), 0);
}

BOOL CALLBACK collectAcceptingFiles(HWND window, LPARAM found) {
    // Collects every window carrying WS_EX_ACCEPTFILES among the thread's windows and their
    // children.
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    EnumChildWindows(window, collectAcceptingFiles, found);
    return TRUE;
}

// The result window is loaded too, so its controls are checked as well, and it is closed
// afterwards through its form window.
TEST_F(MainWindowTest, OnlyThePictureCanvasTakesDrops) {
    host::LoadWindow(&form::resultWindow, false);
    std::vector<HWND> accepting;
    EnumThreadWindows(GetCurrentThreadId(), collectAcceptingFiles, reinterpret_cast<LPARAM>(&accepting));
    EXPECT_EQ(accepting, std::vector<HWND>{windowOf(mainWindow::pictureCanvas)});
    SendMessageW(harness::formOf(resultWindow::resultText), WM_CLOSE, 0, 0);
}

TEST_F(MainWindowTest, DropOnCanvasLoadsFirstFile) {
    // An ASCII name and a non-ASCII one check that names survive conversion. The second, larger
    // file is dropped after the first, and only the first, 3 by 2, must load.
    for (const std::wstring name : {L"plain.bmp", L"图片.bmp"}) {
        SCOPED_TRACE(harness::gbk(name));
        const std::wstring first = harness::writePicture(folder.file(name), 3, 2, host::ComposeColour(10, 200, 30));
        const std::wstring second = harness::writePicture(folder.file(L"second.bmp"), 5, 5, host::ComposeColour(250, 0, 0));
        ASSERT_FALSE(first.empty() || second.empty());
        const host::PictureHandle before = currentPicture;

        harness::dropFiles(windowOf(mainWindow::pictureCanvas), {first, second});
        EXPECT_NE(currentPicture, before);
        EXPECT_EQ(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 3);
        EXPECT_EQ(host::GetPictureHeight(mainWindow::pictureCanvas, currentPicture), 2);
        EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 0, 0), host::ComposeColour(10, 200, 30));
    }
}

TEST_F(MainWindowTest, DroppedNamesHoldingLineBreaksAreLeftOut) {
    const std::wstring picture = harness::writePicture(folder.file(L"kept.bmp"), 7, 1, host::ComposeColour(5, 6, 7));
    ASSERT_FALSE(picture.empty());
    // Such names can come from a drag source, never from a file of the system;
    // joined by CR LF they would name another file.
    const std::wstring withCrLf = folder.file(L"a\r\nkept.bmp"), withCr = folder.path() + L"\r", withLf = L"\n" + picture;

    // Only the third name has no line break, so it is the one loaded, 7 pixels wide.
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {withCrLf, withCr, picture, withLf});
    EXPECT_EQ(host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture), 7);

    // Nothing left: no drop at all.
    const host::PictureHandle before = currentPicture;
    // With every name left out there is nothing to load, and the current picture must stay the
    // same handle.
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {withCrLf, withLf});
    EXPECT_EQ(currentPicture, before);
}

// Each program style maps to its icon bits: plain to 0, error to 16, information to 64. The LF in
// the text is shown as CR LF, and the markup characters appear literally. Afterwards the box's
// owner is the main form, which is enabled again.
TEST_F(MainWindowTest, MessageBoxStyles) {
    const struct {
        std::int32_t style;
        int icon;
    } rows[] = {{host::messagePlain, 0}, {host::messageError, 16}, {host::messageInformation, 64}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        answerer->messageBoxes.clear();
        HWND owner = nullptr;
        answerer->onMessageBox = [&owner](HWND box) { owner = GetWindow(box, GW_OWNER); };
        host::ShowMessageBox("\xB4\xA6\xC0\xED\xB3\xC9\xB9\xA6\xA3\xA1\n<b>2</b>&x", row.style, "\xCC\xE1\xCA\xBE");
        answerer->onMessageBox = nullptr;
        ASSERT_EQ(answerer->messageBoxes.size(), 1u);
        EXPECT_EQ(answerer->messageBoxes.front().icon, row.icon);
        EXPECT_EQ(answerer->messageBoxes.front().title, L"提示");
        EXPECT_EQ(answerer->messageBoxes.front().text, L"处理成功！\r\n<b>2</b>&x");
        EXPECT_EQ(owner, main);
        EXPECT_TRUE(IsWindowEnabled(main));
    }
}

TEST_F(MainWindowTest, CanvasWidthDownToZero) {
    const HWND bar = windowOf(mainWindow::progressBar);
    // Zero, negative and INT_MIN widths all read back as 0. Left and height stay at 8 and 19
    // throughout, and the last row puts back the form's width of 528.
    for (const auto& [width, kept] : {std::pair{1, 1}, {0, 0}, {-7, 0}, {INT_MIN, 0}, {528, 528}}) {
        SCOPED_TRACE(width);
        host::writeWidth(mainWindow::progressBar, width);
        EXPECT_EQ(host::readWidth(mainWindow::progressBar), kept);
        const RECT place = harness::placeOf(bar);
        EXPECT_EQ(place.right - place.left, kept);
        EXPECT_EQ(place.left, 8);
        EXPECT_EQ(place.bottom - place.top, 19);
    }
}

TEST_F(MainWindowTest, OpenDialogShowsTheFormFilterAndLoadsTheTypedFile) {
    const std::wstring picture = harness::writePicture(folder.file(L"shown.Bmp"), 2, 3, host::ComposeColour(0, 0, 255));
    ASSERT_FALSE(picture.empty());
    answerer->fileDialogs.clear();
    answerer->chooseFile(picture);
    harness::click(windowOf(mainWindow::openPictureButton));
    // The test waits until the queued path is used and the 2 by 3 picture is loaded; the click
    // returns before either happens.
    ASSERT_TRUE(harness::waitFor([] { return answerer->pendingAnswers() == 0 && host::GetPictureWidth(mainWindow::pictureCanvas, currentPicture) == 2; }));

    ASSERT_EQ(answerer->fileDialogs.size(), 1u);
    EXPECT_FALSE(answerer->fileDialogs.front().title.empty());  // the system's own
    EXPECT_EQ(answerer->fileDialogs.front().filters,
              (std::vector<std::wstring>{L"支持的图像文件(*.Jpg;*.Bmp;*.Gif;*.Tiff)", L"所有文件(*.*)"}));
    // The dialog's file name reads back as the program's bytes for the chosen path.
    EXPECT_EQ(bytes(host::readFileName(mainWindow::openDialog)), harness::gbk(picture));
    // (1, 2) is the bottom-right pixel of the 2 by 3 picture.
    EXPECT_EQ(host::GetPixel(mainWindow::pictureCanvas, 1, 2), host::ComposeColour(0, 0, 255));
}

TEST_F(MainWindowTest, OpenDialogWantsAnExistingFile) {
    const host::PictureHandle before = currentPicture;
    const std::size_t boxes = answerer->messageBoxes.size();
    answerer->fileDialogs.clear();
    // The dialog refuses the missing name with a message box of its own, which the answerer
    // confirms. The dialog stays open and takes the queued cancel, so ShowDialog returns false and
    // the picture is unchanged.
    answerer->chooseFile(folder.file(L"missing.bmp"));
    answerer->cancelFileDialog();  // the dialog stays open after refusing the name
    EXPECT_FALSE(host::ShowDialog(mainWindow::openDialog));
    EXPECT_EQ(answerer->pendingAnswers(), 0);
    EXPECT_EQ(answerer->messageBoxes.size(), boxes + 1);  // the dialog's own complaint
    EXPECT_EQ(currentPicture, before);
}

}  // namespace
