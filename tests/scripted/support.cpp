/*
 * Implements the `WorldTest` fixture and the helpers declared in support.h. The fixture resets the
 * scripted world and the program's globals, queues a script and starts the program. At the end it
 * checks that nothing was left unreached or unused, and prints the record's tail on failure. The
 * picture helpers register pictures whose pixels come from the palette of known grey levels or
 * from red values. The text helpers turn entries into the strings that tests compare, and filter,
 * join or sort those strings so that whole sequences can be matched.
 */
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "host/canvas.h"
#include "host/picture_store.h"
#include "host/windows.h"

void WorldTest::freshWorld() {
    scripted::reset();
    currentPicture = 0;
    stopRequested = 0;
}

// This is also called per case by tests that loop over cases, as well as from `TearDown`.
void WorldTest::checkWorld() {
    EXPECT_THAT(scripted::violations(), ::testing::IsEmpty());
    EXPECT_EQ(scripted::undeliveredActions(), 0) << "scripted steps that the run never reached";
    EXPECT_EQ(scripted::unusedDialogAnswers(), 0) << "dialog answers that no dialog took";
}

void WorldTest::TearDown() {
    checkWorld();
    if (HasFailure()) {
        // The tail of the record is what explains a failure.
        const std::string all = scripted::transcript();
        constexpr std::size_t tail = 12000;
        // The cut starts after the first newline in the last 12000 characters, so the printed tail
        // begins on a whole line. If that stretch has no newline, `find` returns npos, adding 1
        // wraps to 0 and the whole record prints.
        const std::size_t from = all.size() > tail ? all.find('\n', all.size() - tail) + 1 : 0;
        std::cerr << "---- record" << (from > 0 ? " (tail)" : "") << " ----\n" << all.substr(from);
    }
}

void WorldTest::runProgram(std::vector<scripted::Action> actions) {
    // This step is queued first, so the record is cleared right before the script's own actions
    // and the start sequence drops out of every comparison.
    scripted::afterStart(scripted::call("start of the script", [] { scripted::clearRecord(); }));
    for (scripted::Action& action : actions) scripted::afterStart(std::move(action));
    ProgramStart();
}

// This opens the start window directly, so its created event is never dispatched. `currentPicture`
// is set to the loaded handle, as a load by the program would set it.
void WorldTest::openMainWindowWith(const host::Text& fileName) {
    host::LoadStartWindow(&form::mainWindow);
    currentPicture = host::LoadPicture(fileName);
    host::DrawPicture(mainWindow::pictureCanvas, currentPicture, 0, 0);
    scripted::clearRecord();
}

void WorldTest::openMainWindow() {
    host::LoadStartWindow(&form::mainWindow);
    scripted::clearRecord();
}

void WorldTest::openMainWindowWithPictureOf(std::int32_t width, std::int32_t height) {
    // Only 0 x 0 means no picture; a size such as 0 x 2 still registers p.bmp, with no pixels.
    if (width == 0 && height == 0) {
        openMainWindow();
        return;
    }
    scripted::registerPicture("p.bmp", width, height, {});
    openMainWindowWith("p.bmp");
}

// Levels from the table of known colours, each the exact evaluation's.
const std::vector<KnownColour> palette = {
    {rgb(10, 20, 30), 18},   {rgb(255, 0, 0), 76},     {rgb(0, 255, 0), 149},  {rgb(0, 0, 255), 29},
    {rgb(0, 72, 24), 44},    {rgb(0, 6, 127), 18},     {rgb(3, 143, 133), 99}, {rgb(5, 77, 29), 50},
    {rgb(13, 57, 111), 49},  {rgb(136, 246, 131), 200}, {rgb(88, 252, 226), 199},
};

// The index wraps around the 11 colours; index 12 gives `palette[1]`.
host::Colour paletteColour(std::size_t i) { return palette[i % palette.size()].colour; }

host::Colour paletteGrey(std::size_t i) {
    const int level = palette[i % palette.size()].level;
    return rgb(level, level, level);
}

host::Text palettePicture(const std::string& fileName, int width, int height) {
    std::vector<host::Colour> pixels;
    // Negative sizes give no pixels, but the picture is still registered with the width and height
    // as given.
    for (int i = 0; i < std::max(width, 0) * std::max(height, 0); ++i)
        pixels.push_back(paletteColour(static_cast<std::size_t>(i)));
    scripted::registerPicture(fileName, width, height, std::move(pixels));
    return fileName;
}

host::Text redPicture(const std::string& fileName, const std::vector<std::vector<int>>& reds) {
    std::vector<host::Colour> pixels;
    for (const auto& row : reds)
        for (int red : row) pixels.push_back(rgb(red, 255 - red, 255 - red));
    const int height = static_cast<int>(reds.size());
    // The width comes from the first row; an empty list registers a 0 x 0 picture.
    const int width = height == 0 ? 0 : static_cast<int>(reds.front().size());
    scripted::registerPicture(fileName, width, height, std::move(pixels));
    return fileName;
}

std::string colourText(host::Colour colour) {
    char buffer[16];
    // Red is the low byte, so rgb(255, 0, 0) prints as 0x000000FF.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(colour));
    return buffer;
}

std::string status(const std::string& text) { return "writeText(透明标签3, \"" + text + "\")"; }

std::string resultText(const std::string& text) { return "writeText(resultWindow.编辑框1, \"" + text + "\")"; }

std::string strip(int k, int height) {
    return "PaintRectangle(画板2, " + std::to_string(k) + ", 0, 1, " + std::to_string(height) +
           ", 1, 0x00FF0090, 0x00FF0000)";
}

std::vector<std::string> withSizeReadsSorted(std::vector<std::string> calls, std::size_t first) {
    // Lists too short to hold four calls from `first` come back unsorted, so the mismatch stays
    // visible.
    if (calls.size() >= first + 4)
        std::sort(calls.begin() + static_cast<std::ptrdiff_t>(first), calls.begin() + static_cast<std::ptrdiff_t>(first + 4));
    return calls;
}

std::vector<std::string> sizeReads(host::PictureHandle picture) {
    const std::string handle = std::to_string(picture);
    return withSizeReadsSorted({"GetPictureWidth(画板1, " + handle + ")", "GetPictureHeight(画板1, " + handle + ")",
                                "readWidth(画板1)", "readHeight(画板1)"},
                               0);
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> pieces) {
    std::vector<std::string> out;
    for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

std::vector<std::string> between(const std::vector<std::string>& calls, const std::string& from,
                                 const std::string& to) {
    auto begin = std::find(calls.begin(), calls.end(), from);
    // A missing `from` returns a one-element marker, so the match fails with a readable cause. A
    // missing `to` keeps everything up to the end.
    if (begin == calls.end()) return {"(no " + from + ")"};
    ++begin;
    return {begin, std::find(begin, calls.end(), to)};
}

std::vector<std::string> callsAfterEvent(const std::string& event, std::size_t n) {
    const auto& entries = scripted::entries();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const scripted::Entry& entry) { return entry.isEvent() && entry.call == event; });
    std::vector<std::string> out;
    if (it == entries.end()) return {"(no event " + event + ")"};
    // Events between the anchor and the calls are skipped and do not count toward `n`.
    for (++it; it != entries.end() && out.size() < n; ++it)
        if (!it->isEvent()) out.push_back(it->call);
    return out;
}

std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const scripted::Entry& entry : scripted::entries())
        if (entry.isEvent()) out.push_back(entry.call + (entry.ignored() ? " ignored" : ""));
    return out;
}

std::vector<std::uint8_t> bytesOf(const host::Text& text) { return {text.begin(), text.end()}; }
