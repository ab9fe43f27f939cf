// Internal to the Win32 backend: what the canvas calls ask of the picture
// store. Only the latest picture keeps pixels; every handle keeps its size.
#pragma once

#include <cstdint>

#include "host/types.h"

namespace host::win32 {

// The size a picture declared in its file; 0 × 0 for handle 0, for a handle
// never given out and for a load that failed.
struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
PictureSize pictureSize(PictureHandle picture);

// The pixels the store keeps for a picture: its top-left part, at most
// 2048 × 2048, premultiplied 0xAARRGGBB rows of `width` pixels each (so a DIB
// pixel once the alpha byte is dropped). Empty (nullptr) for every handle but
// the latest, and for a latest load that failed.
struct PicturePixels {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = true;  // every alpha is 255: no compositing needed
};
PicturePixels picturePixels(PictureHandle picture);

}  // namespace host::win32
