// Closing the main window while the program is busy: in the middle of a run,
// while the success notice is open with the result window beside it, and
// while the open dialog is up. Each time the run unwinds by itself as its
// controls report that they are gone, open boxes and dialogs are cancelled,
// nothing more opens, the message loop ends and the program ends with status 0.
// Each case runs the whole program in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "host/dialogs.h"
#include "host/message_box.h"
#include "host/program.h"
#include "host/win32/form_state.h"
#include "host/windows.h"
#include "resources/forms.h"

namespace {

using harness::windowOf;

// What a case saw, filled in from inside the program's message loop.
struct Script {
    harness::ModalAnswerer* answerer = nullptr;
    std::wstring picture;
    bool started = false;
    std::wstring statusWhenClosed;
    bool stopEnabledWhenClosed = false;
    bool resultShownWhenClosed = false;
    UINT_PTR timer = 0;
    UINT_PTR closeTimer = 0;
};
Script script;

HWND mainForm() { return harness::formOf(mainWindow::startButton); }

void closeMainWindow() {
    const HWND main = mainForm();
    script.statusWhenClosed = harness::textOf(windowOf(mainWindow::statusLabel));
    script.stopEnabledWhenClosed = IsWindowEnabled(windowOf(mainWindow::stopButton));
    script.resultShownWhenClosed = host::IsCreated(resultWindow::resultText) &&
                                   IsWindowVisible(harness::formOf(resultWindow::resultText));
    SendMessageW(main, WM_CLOSE, 0, 0);
}

void CALLBACK closeNow(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, script.closeTimer);
    closeMainWindow();
}

// Once the notice is confirmed: load the picture and start a run.
bool readyToStart() {
    const HWND main = mainForm();
    return !script.started && main && IsWindowVisible(main) && IsWindowEnabled(main) &&
           !script.answerer->messageBoxes.empty();
}

void CALLBACK startRun(HWND, UINT, UINT_PTR, DWORD) {
    if (!readyToStart()) return;
    script.started = true;
    KillTimer(nullptr, script.timer);
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {script.picture});
    harness::click(windowOf(mainWindow::startButton));
}

void CALLBACK startRunAndCloseInIt(HWND, UINT, UINT_PTR, DWORD) {
    if (!readyToStart()) return;
    script.started = true;
    KillTimer(nullptr, script.timer);
    harness::dropFiles(windowOf(mainWindow::pictureCanvas), {script.picture});
    // Fires at one of the run's first event dispatches.
    script.closeTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, closeNow);
    harness::click(windowOf(mainWindow::startButton));
}

void CALLBACK openPicture(HWND, UINT, UINT_PTR, DWORD) {
    if (!readyToStart()) return;
    script.started = true;
    KillTimer(nullptr, script.timer);
    harness::click(windowOf(mainWindow::openPictureButton));
}

// A program that does not end is the failure these cases look for: say so
// rather than wait for the test's time limit.
DWORD WINAPI watchdog(void*) {
    Sleep(60000);
    std::fputs("the program did not end within a minute of being closed\n", stderr);
    std::fflush(stderr);
    ExitProcess(3);
}

// Runs the program with `step` ticking inside its message loop, checks what
// every case must show, and ends the process: 0 when all held.
template <typename Checks>
[[noreturn]] void runProgram(TIMERPROC step, harness::ModalAnswerer& answerer, Checks checks) {
    CloseHandle(CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr));
    harness::TemporaryFolder folder;
    script.answerer = &answerer;
    script.picture = harness::writePicture(folder.file(L"run.bmp"), 120, 80, 0x00C87850);
    script.timer = SetTimer(nullptr, 0, 20, step);

    ProgramStart();

    EXPECT_TRUE(script.started);
    EXPECT_EQ(host::win32::exitStatus(), 0);
    EXPECT_FALSE(host::IsCreated(mainWindow::pictureCanvas));
    EXPECT_FALSE(host::IsCreated(resultWindow::resultText));
    EXPECT_EQ(FindWindowW(L"MorvaneForm", nullptr), nullptr);
    // Nothing opens once the program is closing.
    EXPECT_FALSE(host::ShowDialog(mainWindow::openDialog));
    host::ShowMessageBox("late", 0, "late");
    checks();
    std::exit(testing::Test::HasFailure() ? 1 : host::win32::exitStatus());
}

TEST(ClosingTest, DuringARunEndsTheProgram) {
    EXPECT_EXIT(
        {
            harness::ModalAnswerer answerer;
            runProgram(startRunAndCloseInIt, answerer, [&] {
                EXPECT_EQ(script.statusWhenClosed, L"正在处理灰度...");
                EXPECT_TRUE(script.stopEnabledWhenClosed);
                // Only the start notice: the closed run showed nothing more.
                EXPECT_EQ(answerer.messageBoxes.size(), 1u);
            });
        },
        testing::ExitedWithCode(0), "");
}

TEST(ClosingTest, WithTheSuccessNoticeOpenEndsTheProgram) {
    EXPECT_EXIT(
        {
            harness::ModalAnswerer answerer;
            answerer.onMessageBox = [&answerer](HWND) {
                if (answerer.messageBoxes.size() < 2) return;
                // The success notice stays open until closing the program ends it.
                answerer.answering = false;
                closeMainWindow();
            };
            runProgram(startRun, answerer, [&] {
                EXPECT_EQ(answerer.messageBoxes.size(), 2u);
                EXPECT_EQ(answerer.messageBoxes.back().title, L"提示");
                EXPECT_TRUE(script.resultShownWhenClosed);
                EXPECT_EQ(script.statusWhenClosed, L"正在转换成文本...");
            });
        },
        testing::ExitedWithCode(0), "");
}

TEST(ClosingTest, WithTheOpenDialogUpEndsTheProgram) {
    EXPECT_EXIT(
        {
            harness::ModalAnswerer answerer;
            answerer.onFileDialog = [&answerer](HWND) {
                answerer.answering = false;
                closeMainWindow();
            };
            runProgram(openPicture, answerer, [&] {
                EXPECT_EQ(answerer.fileDialogs.size(), 1u);
                EXPECT_EQ(answerer.messageBoxes.size(), 1u);
                EXPECT_EQ(host::readFileName(mainWindow::openDialog), "");
            });
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
