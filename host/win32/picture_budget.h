// Internal to the Win32 backend: what decoding a picture may hold at once,
// and what a PNG, GIF or JPEG file's header declares, read before any decoder
// sees the file.
#pragma once

// First: <windows.h> as the backend sets it up, before the COM headers pull it in.
#include "host/win32/backend.h"

#include <objidl.h>

#include <cstdint>

namespace host::win32 {

// What one decode may hold at once. The system's decoders may unpack a whole
// picture before they hand out its first row (Wine's PNG and GIF decoders do
// so before they even report the size, and its JPEG decoder on the first row
// asked for), so what counts is the whole picture as the decoder holds it:
// - JPEG: 3 bytes a pixel (1 for grey, 4 for CMYK), so a valid 12000 × 12000
//   baseline photo (432 MB) loads; a progressive JPEG, or one that sends its
//   components in separate scans, also keeps the coefficients of the whole
//   picture, 2 bytes a sample;
// - PNG: 4 bytes a pixel, 8 for 16-bit samples;
// - GIF: a byte a pixel for every frame, plus the first frame at 4;
// - everything else: 4 bytes a pixel, or more where the file's own pixel
//   format is wider; about 134 million pixels, e.g. 11 500 × 11 500.
// PNG, GIF and JPEG headers are read before any decoder sees the file, the
// others' sizes once the decoder has read just their headers; so a forged
// header claiming 65500 × 65500 fails at once, without allocating, like any
// unreadable file.
constexpr double decodeBudget = 512.0 * 1024 * 1024;

struct PictureHeader {
    bool known = false;
    std::uint64_t width = 0, height = 0;      // as the file declares them
    std::uint32_t frameLeft = 0, frameTop = 0;  // GIF: where the first frame stands
    double decodeBytes = 0;                    // the most that decoding it may hold at once
};

// The size and decoding cost that the file's header declares, for the formats
// whose decoders may allocate for the whole picture before reporting its size.
PictureHeader readPictureHeader(IStream* stream);

}  // namespace host::win32
