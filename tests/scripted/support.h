// Shared by the scripted tests: a fresh world per test, pictures made of
// colours whose grey level is known, and the texts that entries show.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "host/program.h"
#include "host/scripted/scripted.h"
#include "resources/forms.h"

// Every test starts from a world without windows, pictures or script, and with
// the program's globals at their load-time zero. Afterwards nothing the host
// forbids may have happened and every scripted step must have been reached.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { freshWorld(); }
    void TearDown() override;

    // For tables run in one test: each case starts with freshWorld and ends with checkWorld.
    static void freshWorld();
    static void checkWorld();

    // ProgramStart with `actions` delivered by the message loop after the
    // start notice, the record cleared just before the first of them.
    static void runProgram(std::vector<scripted::Action> actions);

    // The main window loaded (its created event is never dispatched) and the
    // picture `fileName` loaded and drawn, the record cleared: a world in which
    // a pass can be called directly.
    static void openMainWindowWith(const host::Text& fileName);
    static void openMainWindow();  // the same without a picture: currentPicture stays 0
    // The same with a picture of that size whose pixels do not matter; 0 × 0 means none.
    static void openMainWindowWithPictureOf(std::int32_t width, std::int32_t height);
};

constexpr host::Colour rgb(int red, int green, int blue) { return red | green << 8 | blue << 16; }

// A colour whose grey level is known from independent evaluation.
struct KnownColour {
    host::Colour colour;
    int level;
};
// None of them is grey, so a pixel that the grey pass skipped is told apart.
extern const std::vector<KnownColour> palette;

// The i-th palette colour, for pixel i of a picture (row by row, cycling).
host::Colour paletteColour(std::size_t i);
host::Colour paletteGrey(std::size_t i);

// Registers a picture whose pixel (x, y) is palette colour y * width + x.
host::Text palettePicture(const std::string& fileName, int width, int height);

// Registers a picture whose pixels have the given red values (rows top to
// bottom) and green = blue = 255 − red, so that only red can decide a glyph.
host::Text redPicture(const std::string& fileName, const std::vector<std::vector<int>>& reds);

// Texts and colours as entries show them.
std::string colourText(host::Colour colour);
std::string status(const std::string& text);  // writeText(透明标签3, "text")
inline const std::string greyStatus = status("正在处理灰度...");
inline const std::string characterStatus = status("正在转换成文本...");
inline const std::string failedStatus = status("处理出错...");
inline const std::string readyStatus = status("准备完毕...");
inline const std::string stopEnabled = "writeDisabled(按钮3, false)";
inline const std::string stopDisabled = "writeDisabled(按钮3, true)";
inline const std::string successNotice = R"(ShowMessageBox("处理成功！", 64, "提示"))";
inline const std::string loadResultWindow = "LoadWindow(resultWindow, false)";
std::string resultText(const std::string& text);  // writeText(resultWindow.编辑框1, "text")

// One progress strip on the progress bar 画板2 (19 pixels high in the form).
std::string strip(int k, int height = 19);

// The four calls after a pass's first IsCreated ask the picture's and the
// canvas's sizes in an order of the program's choosing: `withSizeReadsSorted`
// sorts the four calls from `first` on, and `sizeReads` gives them sorted, so
// that whole sequences compare.
std::vector<std::string> withSizeReadsSorted(std::vector<std::string> calls, std::size_t first);
std::vector<std::string> sizeReads(host::PictureHandle picture);

// The pieces one after another.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> pieces);

// The calls after the first `from` (exclusive) up to the next `to` (exclusive).
std::vector<std::string> between(const std::vector<std::string>& calls, const std::string& from,
                                 const std::string& to);

// The next `n` host calls after the first event `event`.
std::vector<std::string> callsAfterEvent(const std::string& event, std::size_t n);

// Events as delivered, `call` text plus " ignored" for ignored ones.
std::vector<std::string> events();

std::vector<std::uint8_t> bytesOf(const host::Text& text);
