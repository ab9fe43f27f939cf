// Canvas controls: the program draws pictures, reads and rewrites single pixels
// and paints progress strips through these calls, so the pixel data stays with
// the host and the program keeps no copy of a picture.
#pragma once

#include <cstdint>

#include "host/form.h"
#include "host/types.h"

namespace host {

void ClearCanvas(Control canvas);

// Draws the picture unscaled with its top-left corner at x, y, cut off at the
// canvas's edges.
void DrawPicture(Control canvas, PictureHandle picture, std::int32_t x, std::int32_t y);

// The picture's size; 0 for handle 0 and for a picture that failed to load.
std::int32_t GetPictureWidth(Control canvas, PictureHandle picture);
std::int32_t GetPictureHeight(Control canvas, PictureHandle picture);

// Only inside the canvas; a later GetPixel returns what SetPixel wrote.
Colour GetPixel(Control canvas, std::int32_t x, std::int32_t y);
void SetPixel(Control canvas, std::int32_t x, std::int32_t y, Colour colour);

// Mode 1 paints a vertical gradient from `colour1` at the top to `colour2` at
// the bottom. Clipped to the canvas: nothing is drawn outside it.
void PaintRectangle(Control canvas, std::int32_t left, std::int32_t top, std::int32_t width,
                    std::int32_t height, std::int32_t mode, Colour colour1, Colour colour2);

}  // namespace host
