// What both passes share: the area of the picture canvas that they visit and
// the progress strips that they paint.
#pragma once

#include <algorithm>
#include <cstdint>

#include "converter/converter.h"
#include "host/canvas.h"
#include "host/windows.h"
#include "resources/forms.h"

struct VisitedArea {
    std::int32_t width;
    std::int32_t height;
};

// The part of the canvas that the current picture covers, drawn at 0,0.
inline VisitedArea visitedArea() {
    using mainWindow::pictureCanvas;
    const std::int32_t pictureWidth = host::GetPictureWidth(pictureCanvas, currentPicture);
    const std::int32_t pictureHeight = host::GetPictureHeight(pictureCanvas, currentPicture);
    return {std::min(pictureWidth, host::readWidth(pictureCanvas)), std::min(pictureHeight, host::readHeight(pictureCanvas))};
}

// One pixel column of the progress bar at `k`; the strip after the last
// iteration lies just past the bar, where clipping leaves nothing of it.
inline void paintProgressStrip(std::int32_t k) {
    using mainWindow::progressBar;
    constexpr host::Colour top = 0xFF0090;
    constexpr host::Colour bottom = 0xFF0000;
    host::PaintRectangle(progressBar, k, 0, 1, host::readHeight(progressBar), 1, top, bottom);
}
