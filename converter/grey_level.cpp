#include <array>
#include <bit>
#include <cstdint>

#include "converter/converter.h"
#include "host/conversions.h"

// The level is the truncation of round-to-double(r*0.299 + g*0.587 + b*0.114),
// where each product is first rounded to a double and the two additions are
// exact. Rounding the products and the sum is done here in integers, in units of
// 2^-56, so the result never depends on the floating-point mode in force, on
// x87 extended precision or on how a compiler contracts the expression.
namespace {

constexpr int fractionBits = 56;

// value / 2^fractionBits rounded to 53 significant bits, ties to even; the
// result is still in units of 2^-fractionBits.
constexpr std::uint64_t roundToDouble(std::uint64_t value) {
    const int bits = 64 - std::countl_zero(value);
    if (bits <= 53) return value;
    const int drop = bits - 53;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    const std::uint64_t remainder = value & ((std::uint64_t{1} << drop) - 1);
    std::uint64_t kept = value >> drop;
    if (remainder > half || (remainder == half && (kept & 1))) ++kept;
    return kept << drop;
}

// weight * component rounded to the nearest double, for every component 0..255.
// `mantissa` and `exponent` give the weight as mantissa * 2^exponent exactly.
constexpr std::array<std::uint64_t, 256> products(std::uint64_t mantissa, int exponent) {
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t c = 0; c < 256; ++c) {
        // Exact product in units of 2^-fractionBits: c * mantissa * 2^(exponent + 56).
        // exponent + 56 >= 0 for these weights, and c * mantissa < 2^61.
        const std::uint64_t exact = (c * mantissa) << (exponent + fractionBits);
        table[c] = roundToDouble(exact);
    }
    return table;
}

// A weight, given by its IEEE 754 bit pattern, as mantissa * 2^exponent.
struct Weight {
    std::uint64_t mantissa;
    int exponent;
};

constexpr Weight decompose(std::uint64_t bits) {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    return {(bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52), biased - 1023 - 52};
}

constexpr Weight redWeight = decompose(0x3FD322D0E5604189);    // 0.299
constexpr Weight greenWeight = decompose(0x3FE2C8B439581062);  // 0.587
constexpr Weight blueWeight = decompose(0x3FBD2F1A9FBE76C9);   // 0.114

constexpr auto redProducts = products(redWeight.mantissa, redWeight.exponent);
constexpr auto greenProducts = products(greenWeight.mantissa, greenWeight.exponent);
constexpr auto blueProducts = products(blueWeight.mantissa, blueWeight.exponent);

}  // namespace

std::int32_t GreyLevel(std::span<const std::uint8_t> colourBytes) {
    // The sum of the three products stays below 256 * 2^56 = 2^64.
    const std::uint64_t sum = redProducts[colourBytes[0]] + greenProducts[colourBytes[1]] +
                              blueProducts[colourBytes[2]];
    return static_cast<std::int32_t>(roundToDouble(sum) >> fractionBits);
}

host::Colour GreyColour(std::int32_t level) { return host::ComposeColour(level, level, level); }
