/*
 * Checks the program's start: the calls it makes in order before the message loop ends, and the
 * idle state the main window is left in.
 */
#include "support.h"

using ::testing::ElementsAre;
using namespace scripted;

namespace {

// Every entry, events marked, in order.
std::vector<std::string> everything() {
    std::vector<std::string> out;
    // Events get a "» " prefix, so the match shows where the dispatched created event falls among
    // the host calls.
    for (const Entry& entry : entries()) out.push_back((entry.isEvent() ? "» " : "") + entry.call);
    return out;
}

}  // namespace

using Start = WorldTest;

TEST_F(Start, RegistersTheDropTargetBeforeTheNoticeAndEndsRightAfterTheLoop) {
    // `ProgramStart` is called without `runProgram`, so the record is not cleared and holds the
    // start sequence itself.
    ProgramStart();

    // The drop target gets the canvas's window handle, which is read from the world instead of
    // being written as a constant.
    const std::string canvasWindow = std::to_string(windowHandleOf(mainWindow::pictureCanvas));
    EXPECT_THAT(everything(), ElementsAre("RegisterRoutine(3)", "LoadStartWindow(mainWindow)", "RunMessageLoop(0)",
                                          "» created(mainWindow)", "GetWindowHandle(画板1)",
                                          "RegisterDropTarget(拖放对象1, " + canvasWindow + ")",
                                          R"(ShowMessageBox("推荐小图片，推荐内容简单图片，效果极佳", 0, "推荐"))",
                                          "EndProgram(0)"));
    EXPECT_TRUE(programEnded());
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(Start, StartsIdleWithStopRaisingNoClick) {
    // Stop starts disabled, so its click is recorded as ignored and leaves the stop flag at 0.
    runProgram({click(mainWindow::stopButton)});

    EXPECT_THAT(events(), ElementsAre("click(按钮3) ignored"));
    EXPECT_EQ(stopRequested, 0);
    EXPECT_EQ(currentPicture, 0);
    EXPECT_EQ(textOf(mainWindow::statusLabel), gbk("准备完毕..."));
    EXPECT_TRUE(disabledOf(mainWindow::stopButton));
    EXPECT_FALSE(loaded(&form::resultWindow));
    // Box 5 holds the ideographic space (A1 A1), not an ASCII space, not empty.
    EXPECT_THAT((std::vector{textOf(mainWindow::glyphBox1), textOf(mainWindow::glyphBox2), textOf(mainWindow::glyphBox3),
                             textOf(mainWindow::glyphBox4), textOf(mainWindow::glyphBox5)}),
                ElementsAre(gbk("一"), gbk("生"), gbk("一"), gbk("世"), "\xA1\xA1"));
}
