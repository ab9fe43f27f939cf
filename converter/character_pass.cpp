#include <array>
#include <cstdint>

#include "converter/converter.h"
#include "converter/visited_area.h"
#include "host/canvas.h"
#include "host/conversions.h"
#include "host/event_pump.h"
#include "host/text_builder.h"
#include "host/windows.h"
#include "resources/forms.h"

namespace {

// The glyph box for a red value: the first threshold it lies below, else box 5.
host::Control glyphBox(std::uint8_t red) {
    if (red < 50) return mainWindow::glyphBox1;
    if (red < 100) return mainWindow::glyphBox2;
    if (red < 150) return mainWindow::glyphBox3;
    if (red < 200) return mainWindow::glyphBox4;
    return mainWindow::glyphBox5;
}

// Destroys the builder on every way out of the pass.
class BuilderScope {
public:
    explicit BuilderScope(host::TextBuilder& builder) : builder_(builder) { builder_.Create(); }
    ~BuilderScope() { builder_.Destroy(); }
    BuilderScope(const BuilderScope&) = delete;
    BuilderScope& operator=(const BuilderScope&) = delete;

private:
    host::TextBuilder& builder_;
};

}  // namespace

// Row by row, with one event dispatch before every pixel. The glyph box texts
// are read afresh for every pixel, so an edit made during the pass counts from
// the next pixel on.
host::Text ConvertToCharacterArt() {
    using mainWindow::pictureCanvas;
    using mainWindow::progressBar;

    host::TextBuilder builder;
    const BuilderScope builderScope(builder);

    if (!host::IsCreated(pictureCanvas)) return {};

    const VisitedArea area = visitedArea();
    host::ClearCanvas(progressBar);
    host::writeWidth(progressBar, area.height);
    paintProgressStrip(0);

    for (std::int32_t y = 0; y < area.height; ++y) {
        for (std::int32_t x = 0; x < area.width; ++x) {
            host::ProcessEvents();
            if (!host::IsCreated(pictureCanvas) || stopRequested != 0) return {};

            const std::array<std::uint8_t, 4> colourBytes = host::ToBytes(host::GetPixel(pictureCanvas, x, y));
            builder.Append(host::ToText(host::readText(glyphBox(colourBytes[0]))));
        }
        builder.Append("\r\n");
        paintProgressStrip(y + 1);
    }
    return host::ToText(builder.GetText());
}
