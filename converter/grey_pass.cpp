#include <array>
#include <cstdint>

#include "converter/converter.h"
#include "converter/visited_area.h"
#include "host/canvas.h"
#include "host/conversions.h"
#include "host/event_pump.h"
#include "host/windows.h"
#include "resources/forms.h"

// Column by column, each column top to bottom, with one event dispatch before
// every pixel. Everything the pass needs is local: a click on Start inside the
// dispatch runs a whole second run on this stack.
void ConvertToGrey() {
    using mainWindow::pictureCanvas;
    using mainWindow::progressBar;

    if (!host::IsCreated(pictureCanvas)) return;

    const VisitedArea area = visitedArea();
    host::writeWidth(progressBar, area.width);
    host::ClearCanvas(progressBar);
    paintProgressStrip(0);

    for (std::int32_t x = 0; x < area.width; ++x) {
        for (std::int32_t y = 0; y < area.height; ++y) {
            host::ProcessEvents();
            if (!host::IsCreated(pictureCanvas) || stopRequested == 1) return;

            const std::array<std::uint8_t, 4> colourBytes = host::ToBytes(host::GetPixel(pictureCanvas, x, y));
            const host::Colour grey = GreyColour(GreyLevel(colourBytes));
            host::SetPixel(pictureCanvas, x, y, host::BytesToInt(host::ToBytes(grey)));
        }
        paintProgressStrip(x + 1);
    }
}
