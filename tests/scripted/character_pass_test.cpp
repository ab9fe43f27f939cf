/*
 * Drives ConvertToCharacterArt in the scripted world and checks both the recorded host calls and
 * the returned text. Each pixel's red picks one of five glyph boxes, whose text is appended, and
 * each row ends in a line break. Before each pixel the pass dispatches events and checks the
 * canvas. Events scheduled with atDispatch therefore stand for edits, closes and Stop clicks that
 * arrive mid-pass. The progress bar is cleared, sized to the picture's height and painted one
 * strip per finished row.
 */
#include "support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace scripted;

namespace {

// One pixel's work, in its fixed order: the chosen box's text is read afresh.
std::vector<std::string> pixel(int x, int y, int box) {
    // Because the box's text is read for every pixel, an edit delivered during the pass takes
    // effect.
    return {"ProcessEvents()", "IsCreated(画板1)",
            "GetPixel(画板1, " + std::to_string(x) + ", " + std::to_string(y) + ")",
            "readText(编辑框" + std::to_string(box) + ")"};
}

// glyphs needs at least five entries; they go GBK-encoded into boxes 1 to 5 in order.
void setGlyphs(const std::vector<std::string>& glyphs) {
    const host::Control boxes[] = {mainWindow::glyphBox1, mainWindow::glyphBox2, mainWindow::glyphBox3, mainWindow::glyphBox4,
                                   mainWindow::glyphBox5};
    for (std::size_t i = 0; i < 5; ++i) setText(boxes[i], gbk(glyphs[i]));
}

// Reds by row: 10 and 60 pick boxes 1 and 2, and 120 and 220 pick boxes 3 and 5. The call order
// and byte cases below rely on this.
const std::vector<std::vector<int>> twoByTwo = {{10, 60}, {120, 220}};

}  // namespace

using CharacterPass = WorldTest;

TEST_F(CharacterPass, ClearsTheBarBeforeSettingItsWidthThenWorksRowByRow) {
    openMainWindowWith(redPicture("p.bmp", twoByTwo));

    ConvertToCharacterArt();

    // The bar is cleared before its width is set, the reverse of the grey pass. Strip 0 follows
    // the preparation, and strip k follows the k-th finished row.
    EXPECT_THAT(withSizeReadsSorted(calls(), 1),
                ElementsAreArray(concat({{"IsCreated(画板1)"}, sizeReads(1),
                                         {"ClearCanvas(画板2)", "writeWidth(画板2, 2)", "readHeight(画板2)", strip(0)},
                                         pixel(0, 0, 1), pixel(1, 0, 2), {"readHeight(画板2)", strip(1)},
                                         pixel(0, 1, 3), pixel(1, 1, 5), {"readHeight(画板2)", strip(2)}})));
}

TEST_F(CharacterPass, ByteExactResultsWithTheFormGlyphs) {
    struct Case {
        std::vector<std::vector<int>> reds;
        std::vector<std::uint8_t> bytes;
    };
    // A 1 x 1 picture of red 0 gives one glyph of box 1 and a line break. twoByTwo gives two
    // glyphs per row from the boxes traced above.
    const Case cases[] = {
        {{{0}}, {0xD2, 0xBB, 0x0D, 0x0A}},
        {twoByTwo, {0xD2, 0xBB, 0xC9, 0xFA, 0x0D, 0x0A, 0xD2, 0xBB, 0xA1, 0xA1, 0x0D, 0x0A}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh world and is checked afterwards, so no state carries over
        // between cases.
        freshWorld();
        openMainWindowWith(redPicture("p.bmp", c.reds));
        EXPECT_THAT(bytesOf(ConvertToCharacterArt()), ElementsAreArray(c.bytes));
        checkWorld();
    }
}

// Red alone decides: green and blue are 255 − red, so any other measure would
// pick another box somewhere.
TEST_F(CharacterPass, ThresholdValuesBelongToTheRangeTheyOpen) {
    setGlyphs({"1", "2", "3", "4", "5"});
    // Each pair is the last value below a threshold and the threshold itself: 49 picks box 1 and
    // 50 picks box 2, and so on up to 200 for box 5.
    openMainWindowWith(redPicture("p.bmp", {{0, 49, 50, 99, 100, 149, 150, 199, 200, 255}}));

    EXPECT_EQ(ConvertToCharacterArt(), "1122334455\r\n");
}

TEST_F(CharacterPass, GlyphTextsStandAsTheBoxesHoldThem) {
    struct Case {
        std::vector<std::string> glyphs;
        std::string expected;
    };
    // With twoByTwo, row 0 is box 1 plus box 2, which gives 生. Row 1 is box 3 plus box 5, both
    // empty.
    const Case cases[] = {
        {{"", "生", "", "世", ""}, "生\r\n\r\n"},               // empty glyphs: rows differ in length
        {{"ab", "生生", "c", "", "　　"}, "ab生生\r\nc　　\r\n"},  // several characters each
        {{"", "", "", "", ""}, "\r\n\r\n"},                     // line breaks only: not empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        freshWorld();
        setGlyphs(c.glyphs);
        openMainWindowWith(redPicture("p.bmp", twoByTwo));
        EXPECT_EQ(readable(ConvertToCharacterArt()), readable(gbk(c.expected)));
        checkWorld();
    }
}

TEST_F(CharacterPass, AnEditDeliveredBeforeAPixelCountsForThatPixel) {
    openMainWindowWith(redPicture("p.bmp", {{10, 10, 10}}));
    // Dispatch 2 comes before pixel 1. So pixel 0, at red 10 and hence box 1, still gets the
    // form's text, and pixels 1 and 2 get the edit.
    atDispatch(2, edit(mainWindow::glyphBox1, gbk("改")));

    EXPECT_EQ(readable(ConvertToCharacterArt()), "一改改\\r\\n");
}

// H ≤ 0 gives the empty text, W ≤ 0 with rows gives one line break per row;
// either way no event is dispatched and no pixel read.
TEST_F(CharacterPass, AreaWithoutPixels) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;  // 0 x 0: no picture loaded, handle 0
        std::vector<std::string> afterSizes;
        host::Text result;
    };
    // The bar width is written as H even when H is negative. Further strips come only from rows,
    // one per row even when W is 0.
    const Case cases[] = {
        {"no picture", 0, 0, {"ClearCanvas(画板2)", "writeWidth(画板2, 0)", "readHeight(画板2)", strip(0)}, ""},
        {"negative height", 2, -3, {"ClearCanvas(画板2)", "writeWidth(画板2, -3)", "readHeight(画板2)", strip(0)}, ""},
        {"no column",
         0,
         2,
         {"ClearCanvas(画板2)", "writeWidth(画板2, 2)", "readHeight(画板2)", strip(0), "readHeight(画板2)", strip(1),
          "readHeight(画板2)", strip(2)},
         "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        openMainWindowWithPictureOf(c.pictureWidth, c.pictureHeight);

        EXPECT_EQ(ConvertToCharacterArt(), c.result);
        EXPECT_THAT(withSizeReadsSorted(calls(), 1),
                    ElementsAreArray(concat({{"IsCreated(画板1)"}, sizeReads(currentPicture), c.afterSizes})));
        checkWorld();
    }
}

TEST_F(CharacterPass, GivesTheEmptyTextAtOnceWhenTheCanvasIsGoneAtEntry) {
    openMainWindowWith(redPicture("p.bmp", twoByTwo));
    close(&form::mainWindow).deliver();
    clearRecord();

    EXPECT_EQ(ConvertToCharacterArt(), "");
    // The entry check is the only call: there are no size reads and no bar preparation.
    EXPECT_THAT(calls(), ElementsAre("IsCreated(画板1)"));
}

TEST_F(CharacterPass, GivesTheEmptyTextRightAfterTheDispatchThatClosedTheMainWindow) {
    openMainWindowWith(redPicture("p.bmp", twoByTwo));
    // Pixel (0, 0) is already done when dispatch 2 closes the window, yet the result is still the
    // empty text.
    atDispatch(2, close(&form::mainWindow));

    EXPECT_EQ(ConvertToCharacterArt(), "");
    const std::vector<std::string> all = calls();
    EXPECT_THAT(std::vector(all.end() - 2, all.end()), ElementsAre("ProcessEvents()", "IsCreated(画板1)"));
    // Row 0 never finishes, so only the preparation's strip is painted.
    EXPECT_THAT(calls({"PaintRectangle"}), ElementsAre(strip(0)));
}

// A Stop during the grey pass: the character pass still prepares the bar and
// dispatches once before its first pixel, then gives up.
TEST_F(CharacterPass, StopRequestedDuringTheGreyPassEndsItBeforeItsFirstPixel) {
    palettePicture("p.bmp", 2, 2);
    atDispatch(1, click(mainWindow::stopButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    // Within the character pass the check, size reads and bar preparation all still happen. One
    // dispatch and canvas check follow, and no pixel is read.
    EXPECT_THAT(withSizeReadsSorted(between(calls(), characterStatus, failedStatus), 1),
                ElementsAreArray(concat({{"IsCreated(画板1)"}, sizeReads(1),
                                         {"ClearCanvas(画板2)", "writeWidth(画板2, 2)", "readHeight(画板2)", strip(0),
                                          "ProcessEvents()", "IsCreated(画板1)"}})));
}

class CharacterPassStop : public WorldTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// A click on Stop in the dispatch before pixel (x, y) of a 2 x 3 picture, after
// a complete grey pass of 6 pixels: no text, strips 0 to y, the canvas all grey.
TEST_P(CharacterPassStop, ClickBeforePixelGivesNoTextAndStripsUpToItsRow) {
    const auto [x, y] = GetParam();
    palettePicture("p.bmp", 2, 3);
    // The grey pass uses dispatches 1 to 6, and the character pass then counts by row. For
    // example, (1, 2) is dispatch 6 + 4 + 1 + 1 = 12.
    atDispatch(6 + y * 2 + x + 1, click(mainWindow::stopButton));

    runProgram({drop("p.bmp"), click(mainWindow::startButton)});

    std::vector<std::string> strips;
    // Stopping inside row y leaves rows 0 to y − 1 finished, hence strips 0 to y.
    for (int k = 0; k <= y; ++k) strips.push_back(strip(k));
    EXPECT_THAT(between(calls({"PaintRectangle", "writeText(透明标签3"}), characterStatus, failedStatus),
                ElementsAreArray(strips));
    EXPECT_THAT(calls({"LoadWindow", "ShowMessageBox"}), ElementsAre());
    // Index i runs by row over the 2-wide picture, with x = i % 2 and y = i / 2; the complete grey
    // pass stays on the canvas.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelOf(mainWindow::pictureCanvas, i % 2, i / 2), paletteGrey(static_cast<std::size_t>(i)));
}

// The first and last pixels of the first and last rows.
INSTANTIATE_TEST_SUITE_P(CharacterPass, CharacterPassStop,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 2}, std::pair{1, 2}),
                         [](const auto& info) {
                             return "Pixel" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });
