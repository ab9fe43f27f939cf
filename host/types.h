// The vocabulary every host facility speaks: texts are GBK byte strings, colours
// are 0x00BBGGRR integers and pictures are integer handles, so the program's own
// code never sees a toolkit type and both backends agree on one set of values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A text in the GBK code page (GB18030 at the widget boundary), as raw bytes.
// An absent text and the empty text are the same value here.
using Text = std::string;

// A byte array handed out by a conversion; owned by whoever holds it.
using Bytes = std::vector<std::uint8_t>;

// 0x00BBGGRR: as little-endian bytes it reads red, green, blue, 0.
using Colour = std::int32_t;

// Names a picture that the picture store loaded; 0 names no picture.
using PictureHandle = std::int32_t;

}  // namespace host
