// Picture files for the Windows tests, made in the test: valid ones through
// the system's own encoders (and a small GIF encoder, for palettes, frames and
// transparency under the test's control), then damaged or given a forged size
// on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/picture_bytes.h"  // claimSize

namespace pictures {

// Straight (not premultiplied) 0xAARRGGBB pixels, row after row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A smooth gradient, which JPEG keeps close to the original.
Image gradient(int width, int height);
// Every pixel of a different colour, so that a shifted or scaled draw shows.
Image distinct(int width, int height);

// Fills one row of straight 0xAARRGGBB pixels.
using RowSource = std::function<void(int y, std::uint32_t* row)>;

// The file bytes of a picture in one of the system encoders' formats: "jpg"
// (best quality), "png", "bmp", "tiff". With `alpha` the PNG and TIFF keep
// transparency. Empty when the encoder failed.
std::string encoded(const Image& image, const char* format, bool alpha = false);

// The same, row by row straight into a file, for pictures too big to hold.
bool encodeFile(const std::wstring& path, const char* format, int width, int height, const RowSource& rows);

// A palette picture: `indices` row after row into `palette` (straight
// 0xAARRGGBB; an alpha of 0 marks the one transparent colour).
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;
};
// A GIF of `frames` on a logical screen of the given size, sharing one colour
// table; more than one frame makes it an endlessly looping animation.
std::string gif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                const std::vector<Frame>& frames);

// Turns a baseline JPEG's frame into a progressive one, leaving the data as it was.
bool markProgressive(std::string& jpeg);

}  // namespace pictures
