/*
 * Drives ConvertToGrey in the scripted world and checks the recorded host calls and the canvas
 * afterwards. The pass visits the picture cut to the canvas, column by column. For each pixel it
 * dispatches events, checks the canvas, reads the pixel and writes its grey back. The bar is sized
 * to the visited width before it is cleared and gets one strip per finished column. Events
 * scheduled with atDispatch stand for closes and Stop clicks before a given pixel.
 */
#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

std::string setPixel(int x, int y, host::Colour colour) {
    return "SetPixel(画板1, " + std::to_string(x) + ", " + std::to_string(y) + ", " + colourText(colour) + ")";
}

// One pixel's work, in its fixed order.
std::vector<std::string> pixel(int x, int y, host::Colour grey) {
    // The grey is written only after the dispatch and canvas check.
    return {"ProcessEvents()", "IsCreated(画板1)", "GetPixel(画板1, " + std::to_string(x) + ", " + std::to_string(y) + ")",
            setPixel(x, y, grey)};
}

// Which pixels of a palette picture `width` wide are grey: exactly those before
// pixel (stopX, stopY) in column order.
void expectGreyUpTo(int width, int height, int stopX, int stopY) {
    // The palette index i counts by row while the pass goes by column. In a 3 x 2 picture,
    // stopping at (1, 0) leaves only column 0 grey.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const auto i = static_cast<std::size_t>(y * width + x);
            const bool converted = x < stopX || (x == stopX && y < stopY);
            EXPECT_EQ(pixelOf(mainWindow::pictureCanvas, x, y), converted ? paletteGrey(i) : paletteColour(i))
                << "pixel " << x << ", " << y;
        }
}

}  // namespace

using GreyPass = WorldTest;

TEST_F(GreyPass, SetsTheBarWidthBeforeClearingItThenWorksColumnByColumn) {
    openMainWindowWith(palettePicture("p.bmp", 2, 2));

    ConvertToGrey();

    // Pixel (0, 1) is palette index 2 because the palette counts by row. Strip 1 follows column 0,
    // and strip 2 follows column 1.
    EXPECT_THAT(withSizeReadsSorted(calls(), 1),
                ElementsAreArray(concat({{"IsCreated(画板1)"}, sizeReads(1),
                                         {"writeWidth(画板2, 2)", "ClearCanvas(画板2)", "readHeight(画板2)", strip(0)},
                                         pixel(0, 0, paletteGrey(0)), pixel(0, 1, paletteGrey(2)),
                                         {"readHeight(画板2)", strip(1)},
                                         pixel(1, 0, paletteGrey(1)), pixel(1, 1, paletteGrey(3)),
                                         {"readHeight(画板2)", strip(2)}})));
    // A stop point past the last column means every pixel is grey.
    expectGreyUpTo(2, 2, 2, 0);
}

// The visited area is the picture cut to the canvas; pixels outside it keep
// their colours, the canvas's blank included.
TEST_F(GreyPass, VisitsThePictureWithinTheCanvasOnly) {
    struct Case {
        int pictureWidth, pictureHeight, canvasWidth, canvasHeight;
    };
    // The three cases are a picture inside the canvas, one larger both ways, and one wider but
    // shorter.
    for (const Case c : {Case{2, 3, 528, 408}, Case{4, 3, 3, 2}, Case{3, 1, 2, 5}}) {
        SCOPED_TRACE(::testing::Message() << "picture " << c.pictureWidth << " x " << c.pictureHeight << ", canvas "
                                          << c.canvasWidth << " x " << c.canvasHeight);
        freshWorld();
        setSize(mainWindow::pictureCanvas, c.canvasWidth, c.canvasHeight);
        openMainWindowWith(palettePicture("p.bmp", c.pictureWidth, c.pictureHeight));
        // The visited area; 4 x 3 on a 3 x 2 canvas is 3 x 2, one dispatch per pixel.
        const int w = std::min(c.pictureWidth, c.canvasWidth), h = std::min(c.pictureHeight, c.canvasHeight);

        ConvertToGrey();

        EXPECT_EQ(dispatchCount(), w * h);
        // The bar takes the visited width, not the picture's.
        EXPECT_EQ(widthOf(mainWindow::progressBar), w);
        // One row and one column past the picture are checked where the canvas has them, so an
        // untouched blank is seen.
        for (int y = 0; y < std::min(c.canvasHeight, c.pictureHeight + 1); ++y)
            for (int x = 0; x < std::min(c.canvasWidth, c.pictureWidth + 1); ++x) {
                const auto i = static_cast<std::size_t>(y * c.pictureWidth + x);
                const bool onPicture = x < c.pictureWidth && y < c.pictureHeight;
                // Inside the visited area the pixels are grey. The rest of the picture keeps its
                // palette colour, and beyond the picture the canvas keeps its blank.
                const host::Colour expected =
                    x < w && y < h ? paletteGrey(i) : onPicture ? paletteColour(i) : blank;
                EXPECT_EQ(pixelOf(mainWindow::pictureCanvas, x, y), expected) << "pixel " << x << ", " << y;
            }
        checkWorld();
    }
}

// W or H of 0 or less: the bar is still set, cleared and given its strips, but
// no event is dispatched and no pixel touched.
TEST_F(GreyPass, AreaWithoutPixels) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;  // 0 x 0: no picture loaded, handle 0
        std::vector<std::string> afterSizes;
    };
    // The width is written even when negative. With W 3 and H 0 the loop still walks three empty
    // columns, giving strips 1 to 3.
    const Case cases[] = {
        {"no picture", 0, 0, {"writeWidth(画板2, 0)", "ClearCanvas(画板2)", "readHeight(画板2)", strip(0)}},
        {"negative width", -5, 2, {"writeWidth(画板2, -5)", "ClearCanvas(画板2)", "readHeight(画板2)", strip(0)}},
        {"no row",
         3,
         0,
         {"writeWidth(画板2, 3)", "ClearCanvas(画板2)", "readHeight(画板2)", strip(0), "readHeight(画板2)", strip(1),
          "readHeight(画板2)", strip(2), "readHeight(画板2)", strip(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        openMainWindowWithPictureOf(c.pictureWidth, c.pictureHeight);

        ConvertToGrey();

        EXPECT_THAT(withSizeReadsSorted(calls(), 1),
                    ElementsAreArray(concat({{"IsCreated(画板1)"}, sizeReads(currentPicture), c.afterSizes})));
        checkWorld();
    }
}

TEST_F(GreyPass, DoesNothingWhenTheCanvasIsGoneAtEntry) {
    openMainWindowWith(palettePicture("p.bmp", 2, 2));
    close(&form::mainWindow).deliver();
    clearRecord();

    ConvertToGrey();

    // Only the entry check happens: the bar is not touched.
    EXPECT_THAT(calls(), ElementsAre("IsCreated(画板1)"));
}

TEST_F(GreyPass, EndsRightAfterTheDispatchThatClosedTheMainWindow) {
    openMainWindowWith(palettePicture("p.bmp", 2, 2));
    atDispatch(3, close(&form::mainWindow));  // before pixel (1, 0)

    ConvertToGrey();

    const std::vector<std::string> all = calls();
    // The pass ends on the canvas check after the closing dispatch. Column 0 had finished, so it
    // is written and strips 0 and 1 are painted.
    EXPECT_THAT(std::vector(all.end() - 2, all.end()), ElementsAre("ProcessEvents()", "IsCreated(画板1)"));
    EXPECT_THAT(calls({"SetPixel"}), ElementsAre(setPixel(0, 0, paletteGrey(0)), setPixel(0, 1, paletteGrey(2))));
    EXPECT_THAT(calls({"PaintRectangle"}), ElementsAre(strip(0), strip(1)));
}

class GreyPassStop : public WorldTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// A click on Stop in the dispatch before pixel (x, y) of a 3 x 2 picture: the
// pixels before it are grey, the rest untouched, strips 0 to x painted.
TEST_P(GreyPassStop, ClickBeforePixelLeavesEverythingFromThereUntouched) {
    const auto [x, y] = GetParam();
    palettePicture("p.bmp", 3, 2);
    // In a picture 2 high, the dispatch before (x, y) is x * 2 + y + 1. For example, (2, 1) is
    // dispatch 6, the last pixel.
    atDispatch(x * 2 + y + 1, click(mainWindow::stopButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    expectGreyUpTo(3, 2, x, y);
    std::vector<std::string> strips;
    // Stopping inside column x leaves columns 0 to x − 1 finished, hence strips 0 to x.
    for (int k = 0; k <= x; ++k) strips.push_back(strip(k));
    // Between the grey and character status texts, only strips are expected.
    EXPECT_THAT(between(calls({"PaintRectangle", "writeText(透明标签3"}), greyStatus, characterStatus),
                ElementsAreArray(strips));
    EXPECT_EQ(stopRequested, 1);
    EXPECT_EQ(textOf(mainWindow::statusLabel), gbk("处理出错..."));
}

// The first and last pixels of column 0, plus pixels (1, 0) and (2, 1).
INSTANTIATE_TEST_SUITE_P(GreyPass, GreyPassStop,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}),
                         [](const auto& info) {
                             return "Pixel" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });
