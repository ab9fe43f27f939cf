// Byte-level work on picture files that the Linux and the Windows picture
// tests share, whatever made the file: forging the size a header declares, and
// the literal-only LZW stream of a GIF frame. Plain bytes in std::string, so
// either suite wraps it in its own types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

// Rewrites the width and height that the file's header declares ("jpg",
// "png", "bmp", "tiff" (little-endian), "gif": the logical screen and the first
// frame), leaving the picture data as it was. False when the header was not found.
bool claimSize(std::string& file, std::string_view format, int width, int height);

// A GIF frame's image data, ready to follow its minimum code size: every index
// sent as a 9-bit literal, the table cleared before it would need 10-bit codes,
// cut into sub-blocks and ended by an empty one. Large but simple.
std::string lzwLiterals(const std::vector<std::uint8_t>& indices);

}  // namespace pictures
