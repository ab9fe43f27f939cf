// The arithmetic every canvas shares, whatever holds its pixels: clipping what
// the program asks to draw (positions and sizes arrive unchecked) and the
// colours of a vertical gradient. Pixels here are 0x??RRGGBB, the layout of
// both a Qt RGB32 image and a 32-bit DIB; the top byte is left to the caller.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host::common {

// [begin, end) within a canvas side; empty when nothing is left.
struct Span {
    int begin;
    int end;
    bool empty() const { return begin >= end; }
};

// [begin, begin + length) cut to [0, limit), in 64 bits so that no sum overflows.
inline Span clipSpan(long long begin, long long length, int limit) {
    const long long first = std::max(begin, 0LL);
    const long long last = std::min(begin + std::max(length, 0LL), static_cast<long long>(limit));
    if (first >= last) return {0, 0};
    return {static_cast<int>(first), static_cast<int>(last)};
}

// The colour of row `y` of a vertical gradient from `topColour` (row `top`) to
// `bottomColour` (row top + height - 1), each channel rounded to the nearest.
// The position counts within the whole rectangle, so clipping it does not
// shift the gradient.
inline std::uint32_t gradientPixel(std::uint32_t topColour, std::uint32_t bottomColour, long long y, long long top,
                                   long long height) {
    if (height <= 1) return topColour & 0xFFFFFF;
    const double t = static_cast<double>(y - top) / static_cast<double>(height - 1);
    const auto channel = [&](int shift) {
        const int from = static_cast<int>(topColour >> shift & 0xFF);
        const int to = static_cast<int>(bottomColour >> shift & 0xFF);
        return static_cast<std::uint32_t>(from + static_cast<int>(std::lround((to - from) * t))) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

}  // namespace host::common
