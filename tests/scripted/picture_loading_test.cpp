/*
 * Tests how a picture reaches the main canvas, by the open dialog or by dropping file names, and
 * when that is refused. Each test scripts the user's actions, runs the program and then checks
 * three things: the recorded host calls, `currentPicture`, and every canvas pixel.
 * `expectCanvasShows` rebuilds the expected canvas from the palette that `palettePicture` uses, so
 * a drawn picture, a cleared canvas and a skipped load can be told apart.
 */
#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

// Every pixel of the picture canvas: the picture's at its own pixels, blank elsewhere.
void expectCanvasShows(const host::Text& fileName, int width, int height) {
    // Both vectors are compared in one expectation, so a mismatch gives one failure naming the
    // file rather than one per pixel.
    std::vector<host::Colour> expected, actual;
    for (int y = 0; y < heightOf(mainWindow::pictureCanvas); ++y)
        for (int x = 0; x < widthOf(mainWindow::pictureCanvas); ++x) {
            // Pixel (x, y) holds palette colour y * width + x, as in `palettePicture`; with width
            // 3, pixel (1, 1) is colour 4. Passing 0 x 0 expects a wholly blank canvas.
            expected.push_back(x < width && y < height ? paletteColour(static_cast<std::size_t>(y * width + x))
                                                       : blank);
            actual.push_back(pixelOf(mainWindow::pictureCanvas, x, y));
        }
    EXPECT_TRUE(expected == actual) << "the canvas does not show exactly " << fileName;
}

}  // namespace

using PictureLoading = WorldTest;

struct LoadWay {
    const char* name;
    bool dialog;  // else a drop of three names
    std::vector<std::string> expected;
    friend void PrintTo(const LoadWay& way, std::ostream* os) { *os << way.name; }
};

class LoadingWays : public WorldTest, public ::testing::WithParamInterface<LoadWay> {};

TEST_P(LoadingWays, LoadTheFirstFileThenClearAndDrawAndTouchNothingElse) {
    const LoadWay& way = GetParam();
    palettePicture("a.bmp", 3, 2);
    palettePicture("b.bmp", 1, 1);
    setText(mainWindow::statusLabel, gbk("处理出错..."));  // as after a stopped run
    stopRequested = 1;
    // Only the dialog case needs a queued answer; the drop case hands over three CR LF separated
    // names, of which only the first is loaded.
    if (way.dialog) answerDialog(confirm("a.bmp"));

    runProgram({way.dialog ? click(mainWindow::openPictureButton) : drop("a.bmp\r\nb.bmp\r\nc.bmp")});

    EXPECT_THAT(calls(), ElementsAreArray(way.expected));
    // Handle 1 is the only one `LoadPicture` returned, so b.bmp was never loaded in either way.
    EXPECT_EQ(currentPicture, 1);
    expectCanvasShows("a.bmp", 3, 2);
    EXPECT_EQ(stopRequested, 1);
    EXPECT_EQ(textOf(mainWindow::statusLabel), gbk("处理出错..."));
}

INSTANTIATE_TEST_SUITE_P(
    PictureLoading, LoadingWays,
    ::testing::Values(
        LoadWay{"OpenDialog", true,
                {"readDisabled(按钮3)", "ShowDialog(通用对话框1)", "readFileName(通用对话框1)",
                 R"(LoadPicture("a.bmp"))", "ClearCanvas(画板1)", "DrawPicture(画板1, 1, 0, 0)", "EndProgram(0)"}},
        LoadWay{"DropOfThreeFiles", false,
                {"readDisabled(按钮3)", R"(LoadPicture("a.bmp"))", "ClearCanvas(画板1)",
                 "DrawPicture(画板1, 1, 0, 0)", "EndProgram(0)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureLoading, CancelAndEmptyDropChangeNothing) {
    palettePicture("a.bmp", 2, 2);
    answerDialog(cancel());

    // Clearing the record after the first drop leaves only the cancelled dialog and the empty drop
    // to compare.
    runProgram({drop("a.bmp"), call("forget the load", [] { clearRecord(); }), click(mainWindow::openPictureButton), drop("")});

    EXPECT_THAT(calls(), ElementsAre("readDisabled(按钮3)", "ShowDialog(通用对话框1)",  // cancelled
                                     "readDisabled(按钮3)",                             // empty drop
                                     "EndProgram(0)"));
    EXPECT_EQ(currentPicture, 1);
    expectCanvasShows("a.bmp", 2, 2);
}

// The three loads return handles 1, 2 and 3. The failed third load still clears the canvas and
// draws its handle, which leaves the canvas blank.
TEST_F(PictureLoading, AnyFileReplacesTheWholeCanvasEvenOneThatDoesNotLoad) {
    palettePicture("big.bmp", 4, 3);
    palettePicture("small.bmp", 2, 1);

    runProgram({
        drop("big.bmp"),
        drop("small.bmp"),
        call("small replaces big", [] { expectCanvasShows("small.bmp", 2, 1); }),
        drop("not a picture.txt"),
    });

    // Only the calls after the failed load and before the end are kept, so the earlier loads do
    // not affect the match.
    EXPECT_THAT(between(calls(), R"(LoadPicture("not a picture.txt"))", "EndProgram(0)"),
                ElementsAre("ClearCanvas(画板1)", "DrawPicture(画板1, 3, 0, 0)"));
    EXPECT_EQ(currentPicture, 3);
    expectCanvasShows("nothing", 0, 0);
}

TEST_F(PictureLoading, OpenAndDropDoNothingDuringARun) {
    palettePicture("a.bmp", 1, 1);
    palettePicture("b.bmp", 2, 2);
    // Inside the run's first event dispatch, before the grey pass tests anything.
    atDispatch(1, click(mainWindow::openPictureButton));
    // Both actions fire inside the run's first dispatch, while Stop is enabled.
    atDispatch(1, drop("b.bmp"));

    runProgram({drop("a.bmp"), click(mainWindow::startButton)});

    // The two `readDisabled` reads are open and drop checking Stop, and both return at that point.
    // `IsCreated` is the run's own next call.
    EXPECT_THAT(callsAfterEvent("click(按钮2)", 3),
                ElementsAre("readDisabled(按钮3)", "readDisabled(按钮3)", "IsCreated(画板1)"));
    EXPECT_THAT(calls({"ShowDialog", "LoadPicture", "ClearCanvas(画板1)"}),
                ElementsAre(R"(LoadPicture("a.bmp"))", "ClearCanvas(画板1)"));  // the load before the run
    EXPECT_EQ(currentPicture, 1);
}
