// Conversions between texts, integers and bytes that the program relies on to
// the byte, shared by every backend so that they cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/types.h"

namespace host {

// The pieces between the separators, in order; an empty text gives no piece.
std::vector<Text> SplitText(const Text& text, const Text& separator);

// An integer as its four bytes, least significant first.
inline std::array<std::uint8_t, 4> ToBytes(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A text's bytes, without a terminating zero.
inline Bytes ToBytes(const Text& text) { return Bytes(text.begin(), text.end()); }

// The integer of the first four bytes, least significant first.
inline std::int32_t BytesToInt(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

inline Text ToText(const Text& text) { return text; }

inline Colour ComposeColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return red + 256 * green + 65536 * blue;
}

}  // namespace host
