#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

// A successful run on a 1 x 1 picture opens the result window with "一\r\n";
// the record starts after it.
std::vector<Action> afterASuccessfulRun(std::vector<Action> then) {
    palettePicture("p.bmp", 1, 1);
    std::vector<Action> actions{drop("p.bmp"), click(mainWindow::startButton),
                                call("result window open", [] { clearRecord(); })};
    for (Action& action : then) actions.push_back(std::move(action));
    return actions;
}

const Place formPlace{6, 32, 642, 336};

}  // namespace

struct ResizeCase {
    int clientWidth, clientHeight, boxWidth, boxHeight;
    friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.clientWidth << " x " << c.clientHeight; }
};

class ResultWindowResize : public WorldTest, public ::testing::WithParamInterface<ResizeCase> {};

// The box keeps 5 pixels left, 45 right, 50 above and 20 below; sizes below
// the margins pass unchanged, negative ones included.
TEST_P(ResultWindowResize, FitsTheBoxWithoutClamping) {
    const ResizeCase& c = GetParam();

    runProgram(afterASuccessfulRun({resize(&form::resultWindow, c.clientWidth, c.clientHeight)}));

    EXPECT_THAT(calls(), ElementsAre("GetClientWidth(resultWindow)", "GetClientHeight(resultWindow)",
                                     "MoveControl(resultWindow.编辑框1, 5, 50, " + std::to_string(c.boxWidth) + ", " +
                                         std::to_string(c.boxHeight) + ")",
                                     "EndProgram(0)"));
    EXPECT_EQ(placeOf(resultWindow::resultText), (Place{5, 50, c.boxWidth, c.boxHeight}));
    EXPECT_EQ(fontSizeOf(resultWindow::resultText), 9);
    EXPECT_EQ(textOf(resultWindow::resultText), gbk("一\r\n"));
}

INSTANTIATE_TEST_SUITE_P(ResultWindow, ResultWindowResize,
                         ::testing::Values(ResizeCase{700, 500, 650, 430}, ResizeCase{50, 70, 0, 0},
                                           ResizeCase{40, 65, -10, -5}, ResizeCase{0, 0, -50, -70}),
                         [](const auto& info) {
                             return std::to_string(info.param.clientWidth) + "x" +
                                    std::to_string(info.param.clientHeight);
                         });

using ResultWindow = WorldTest;

// Key state exactly 1 zooms by the whole distance; any other key state, even
// one with bit 0 set, leaves the size alone without touching the box.
TEST_F(ResultWindow, WheelChangesTheFontSizeOnlyWithKeyStateOne) {
    struct Step {
        int distance, keyState, size;
        std::vector<std::string> calls;
    };
    const std::string read = "readFontSize(resultWindow.编辑框1)";
    const auto write = [](int size) { return "writeFontSize(resultWindow.编辑框1, " + std::to_string(size) + ")"; };
    const Step steps[] = {
        {3, 1, 12, {read, write(12)}}, {-3, 1, 9, {read, write(9)}}, {5, 0, 9, {}},
        {5, 2, 9, {}},                 {-4, 3, 9, {}},               {0, 1, 9, {read, write(9)}},
    };
    std::vector<Action> actions;
    for (const Step& step : steps) {
        actions.push_back(wheel(resultWindow::resultText, step.distance, step.keyState));
        actions.push_back(call("check", [&step] {
            EXPECT_EQ(fontSizeOf(resultWindow::resultText), step.size) << step.distance << ", " << step.keyState;
            EXPECT_THAT(calls(), ElementsAreArray(step.calls)) << step.distance << ", " << step.keyState;
            clearRecord();
        }));
    }

    runProgram(afterASuccessfulRun(std::move(actions)));

    EXPECT_EQ(placeOf(resultWindow::resultText), formPlace);
    EXPECT_EQ(textOf(resultWindow::resultText), gbk("一\r\n"));
}

// A failed run leaves the open result window as it was: text and zoom.
TEST_F(ResultWindow, KeepsTextAndZoomThroughAFailedRun) {
    atDispatch(3, click(mainWindow::stopButton));  // the second run's first dispatch

    runProgram(afterASuccessfulRun({wheel(resultWindow::resultText, 3, 1), click(mainWindow::startButton)}));

    EXPECT_EQ(textOf(mainWindow::statusLabel), gbk("处理出错..."));
    EXPECT_TRUE(shown(&form::resultWindow));
    EXPECT_EQ(textOf(resultWindow::resultText), gbk("一\r\n"));
    EXPECT_EQ(fontSizeOf(resultWindow::resultText), 12);
}
