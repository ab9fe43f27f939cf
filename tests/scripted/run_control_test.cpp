#include <algorithm>

#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

// What the user sees of a run: status texts, Stop, the result window, notices.
std::vector<std::string> seen() {
    return calls({"writeText(透明标签3", "writeDisabled(按钮3", "LoadWindow", "writeText(resultWindow.编辑框1",
                  "ShowMessageBox"});
}

long count(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

void emptyGlyphs() {
    for (host::Control box : {mainWindow::glyphBox1, mainWindow::glyphBox2, mainWindow::glyphBox3, mainWindow::glyphBox4,
                              mainWindow::glyphBox5})
        setText(box, "");
}

const std::vector<std::string> stoppedRun = {stopEnabled, greyStatus, characterStatus, failedStatus, stopDisabled};

std::vector<std::string> successfulRun(const std::string& text) {
    return {stopEnabled,      greyStatus,    characterStatus, loadResultWindow,
            resultText(text), successNotice, readyStatus,     stopDisabled};
}

}  // namespace

struct UserCase {
    const char* name;
    int pictureWidth, pictureHeight;  // 0 x 0: no picture
    int stopAtDispatch;               // 0: no Stop
    bool emptyGlyphs;
    std::vector<std::string> seen;
    friend void PrintTo(const UserCase& c, std::ostream* os) { *os << c.name; }
};

class WhatTheUserSees : public WorldTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(WhatTheUserSees, OfARun) {
    const UserCase& c = GetParam();
    palettePicture("p.bmp", c.pictureWidth, c.pictureHeight);
    if (c.stopAtDispatch > 0) atDispatch(c.stopAtDispatch, click(mainWindow::stopButton));
    if (c.emptyGlyphs) emptyGlyphs();
    std::vector<Action> actions;
    if (c.pictureWidth != 0 || c.pictureHeight != 0) actions.push_back(drop("p.bmp"));
    actions.push_back(click(mainWindow::startButton));

    runProgram(std::move(actions));

    EXPECT_THAT(seen(), ElementsAreArray(c.seen));
    const bool success = c.seen.size() > stoppedRun.size();
    EXPECT_EQ(loaded(&form::resultWindow), success);
    EXPECT_TRUE(disabledOf(mainWindow::stopButton));
    EXPECT_EQ(textOf(mainWindow::statusLabel), gbk(success ? "准备完毕..." : "处理出错..."));
}

// A 2 x 1 picture: grey pass dispatches 1 and 2, character pass 3 and 4. Its
// palette colours have the levels 18 and 76: glyph boxes 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    RunControl, WhatTheUserSees,
    ::testing::Values(UserCase{"Completed", 2, 1, 0, false, successfulRun("一生\\r\\n")},
                      UserCase{"StopInTheGreyPass", 2, 1, 1, false, stoppedRun},
                      UserCase{"StopInTheCharacterPass", 2, 1, 4, false, stoppedRun},
                      UserCase{"NoPicture", 0, 0, 0, false, stoppedRun},
                      UserCase{"RowsWithoutColumns", 0, 2, 0, false, successfulRun("\\r\\n\\r\\n")},
                      UserCase{"OnlyEmptyGlyphs", 2, 1, 0, true, successfulRun("\\r\\n")}),
    [](const auto& info) { return std::string(info.param.name); });

using RunControl = WorldTest;

TEST_F(RunControl, SuccessNoticeShowsWhileTheStatusStillReadsConverting) {
    palettePicture("p.bmp", 1, 1);
    bool checked = false;
    duringMessageBox(2, call("look at the main window", [&] {
                         checked = true;
                         EXPECT_EQ(textOf(mainWindow::statusLabel), gbk("正在转换成文本..."));
                         EXPECT_FALSE(disabledOf(mainWindow::stopButton));
                         EXPECT_TRUE(shown(&form::resultWindow));
                         EXPECT_EQ(textOf(resultWindow::resultText), gbk("一\r\n"));
                     }));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    EXPECT_TRUE(checked);
}

TEST_F(RunControl, FlagStaysSetAfterAStoppedRunUntilTheNextStart) {
    palettePicture("p.bmp", 1, 1);
    atDispatch(1, click(mainWindow::stopButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton),
                call("after the stopped run", [] { EXPECT_EQ(stopRequested, 1); }), click(mainWindow::startButton)});

    EXPECT_THAT(seen(), ElementsAreArray(concat({stoppedRun, successfulRun("一\\r\\n")})));
    EXPECT_EQ(stopRequested, 0);
}

// A second run finds the canvas grey already and converts it again: 119 → 118 → 117.
TEST_F(RunControl, SecondRunConvertsTheGreyCanvasAgainAndReplacesTheText) {
    registerPicture("grey.bmp", 1, 1, {rgb(119, 119, 119)});

    runProgram({drop("grey.bmp"), click(mainWindow::startButton),
                call("after the first run", [] { EXPECT_EQ(pixelOf(mainWindow::pictureCanvas, 0, 0), rgb(118, 118, 118)); }),
                edit(mainWindow::glyphBox3, gbk("三")), click(mainWindow::startButton)});

    EXPECT_EQ(pixelOf(mainWindow::pictureCanvas, 0, 0), rgb(117, 117, 117));
    EXPECT_THAT(seen(), ElementsAreArray(concat({successfulRun("一\\r\\n"), successfulRun("三\\r\\n")})));
    EXPECT_EQ(textOf(resultWindow::resultText), gbk("三\r\n"));
}

// Start clicked in the outer run's first dispatch. A 1 x 1 picture: the outer
// grey pass dispatches 1, the nested run 2 and 3, the outer character pass 4.
struct NestedCase {
    const char* name;
    std::vector<std::pair<int, Action>> script;
    std::vector<std::string> seen;
    friend void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.name; }
};

class StartDuringARun : public WorldTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(StartDuringARun, NestsAWholeRun) {
    palettePicture("p.bmp", 1, 1);
    atDispatch(1, click(mainWindow::startButton));
    for (const auto& [n, action] : GetParam().script) atDispatch(n, action);

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    EXPECT_THAT(seen(), ElementsAreArray(GetParam().seen));
}

INSTANTIATE_TEST_SUITE_P(
    RunControl, StartDuringARun,
    ::testing::Values(
        // Both succeed; the outer run's text, made after an edit, ends in the box.
        NestedCase{"WithoutStop",
                   {{4, edit(mainWindow::glyphBox1, gbk("外"))}},
                   concat({{stopEnabled, greyStatus}, successfulRun("一\\r\\n"),
                           {characterStatus, loadResultWindow, resultText("外\\r\\n"), successNotice, readyStatus,
                            stopDisabled}})},
        // A Stop during the nested run ends both.
        NestedCase{"StopInTheNestedGreyPass",
                   {{2, click(mainWindow::stopButton)}},
                   concat({{stopEnabled, greyStatus}, stoppedRun, {characterStatus, failedStatus, stopDisabled}})},
        NestedCase{"StopInTheNestedCharacterPass",
                   {{3, click(mainWindow::stopButton)}},
                   concat({{stopEnabled, greyStatus}, stoppedRun, {characterStatus, failedStatus, stopDisabled}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop and then Start in one dispatch: the nested run clears the flag, and the
// interrupted run goes on as if Stop had not been clicked.
TEST_F(RunControl, StopThenStartInOneDispatchLetsTheInterruptedRunGoOn) {
    palettePicture("p.bmp", 1, 1);
    atDispatch(1, click(mainWindow::stopButton));
    atDispatch(1, click(mainWindow::startButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    EXPECT_THAT(seen(), ElementsAreArray(concat({{stopEnabled, greyStatus}, successfulRun("一\\r\\n"),
                                                 {characterStatus, loadResultWindow, resultText("一\\r\\n"),
                                                  successNotice, readyStatus, stopDisabled}})));
    EXPECT_EQ(stopRequested, 0);
}

// After a nested run Stop stays disabled for the rest of the outer run: Stop
// raises no click, and opening or dropping a picture loads it; the outer
// character pass then takes its size from the last one. A 2 x 1 picture: outer
// grey dispatch 1, nested run 2 to 5, outer grey dispatch 6 before pixel (1, 0).
TEST_F(RunControl, AfterANestedRunStopIsDisabledAndOpenAndDropLoad) {
    palettePicture("a.bmp", 2, 1);
    palettePicture("b.bmp", 3, 1);
    registerPicture("white.bmp", 1, 1, {rgb(255, 255, 255)});
    answerDialog(confirm("b.bmp"));
    atDispatch(1, click(mainWindow::startButton));
    atDispatch(6, click(mainWindow::stopButton));
    atDispatch(6, click(mainWindow::openPictureButton));
    atDispatch(6, drop("white.bmp"));

    runProgram({drop("a.bmp"), click(mainWindow::startButton)});

    EXPECT_THAT(events(), ElementsAre("drop(画板1, \"a.bmp\")", "click(按钮1)", "click(按钮1)", "click(按钮3) ignored",
                                      "click(按钮2)", "drop(画板1, \"white.bmp\")"));
    EXPECT_THAT(calls({"LoadPicture"}),
                ElementsAre(R"(LoadPicture("a.bmp"))", R"(LoadPicture("b.bmp"))", R"(LoadPicture("white.bmp"))"));
    EXPECT_EQ(currentPicture, 3);
    EXPECT_EQ(stopRequested, 0);
    EXPECT_THAT(calls({"writeText(resultWindow.编辑框1"}), ElementsAre(resultText("一生\\r\\n"), resultText("　\\r\\n")))
        << "the outer run's text covers the new picture's one pixel";
    EXPECT_EQ(count(calls(), successNotice), 2);
}

TEST_F(RunControl, NestingStopsAtOneHundredRuns) {
    palettePicture("p.bmp", 1, 1);
    // Run n dispatches n first, so runs 1 to 99 each start the next, and the
    // click in dispatch 100 reaches the hundredth run and is ignored.
    for (int n = 1; n <= 100; ++n) atDispatch(n, click(mainWindow::startButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    const std::vector<std::string> all = calls();
    EXPECT_EQ(count(all, greyStatus), 100);
    EXPECT_EQ(count(all, successNotice), 100);
    EXPECT_EQ(count(all, stopDisabled), 100);
}

// The main window closed during a run: the run finishes harmlessly, opens and
// shows nothing, and the program ends with status 0 once the loop returns.
TEST_F(RunControl, ClosingTheMainWindowMidRunEndsTheProgram) {
    for (int closeAt : {1, 3}) {  // grey pass, character pass of a 2 x 1 picture
        SCOPED_TRACE(closeAt);
        freshWorld();
        palettePicture("p.bmp", 2, 1);
        atDispatch(closeAt, close(&form::mainWindow));

        runProgram({drop("p.bmp"), click(mainWindow::startButton)});

        const std::vector<std::string> all = calls();
        EXPECT_THAT(std::vector(all.end() - 3, all.end()), ElementsAre(failedStatus, stopDisabled, "EndProgram(0)"));
        EXPECT_THAT(calls({"LoadWindow", "ShowMessageBox"}), ElementsAre());
        EXPECT_FALSE(loaded(&form::resultWindow));
        EXPECT_TRUE(programEnded());
        EXPECT_EQ(exitStatus(), 0);
        checkWorld();
    }
}
