#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "host/conversions.h"
#include "host/floating_point.h"
#include "support.h"

using ::testing::ElementsAre;

namespace {

static_assert(std::bit_cast<std::uint64_t>(0.299) == 0x3FD322D0E5604189);
static_assert(std::bit_cast<std::uint64_t>(0.587) == 0x3FE2C8B439581062);
static_assert(std::bit_cast<std::uint64_t>(0.114) == 0x3FBD2F1A9FBE76C9);

constexpr bool extendedLongDouble = std::numeric_limits<long double>::digits == 64;

int level(int r, int g, int b, int byte3 = 0) {
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                            static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(byte3)};
    return GreyLevel(bytes);
}

// a + b rounded to a double. Where double arithmetic runs on the x87 unit
// (32-bit x86) the sum keeps the wider significand until it is stored; the
// store to memory rounds it. Products and sums here need fewer than 64 bits,
// so that is the one rounding the plain double evaluation makes.
double doubleSum(double a, double b) {
    volatile double sum = a + b;
    return sum;
}

}  // namespace

// Every colour against the literal evaluation: each product rounded to a double,
// both sums exact in the x87 extended format, the sum rounded to a double and
// truncated. Alongside, the evaluations that differ from it must differ for
// exactly as many colours as the known counts say, which ties this reference
// to them.
TEST(GreyLevel, MatchesTheExactEvaluationForEveryColour) {
    if constexpr (!extendedLongDouble) GTEST_SKIP() << "long double is not the x87 extended format here";
    // The x87 additions below need the 64-bit significand and rounding to
    // nearest, which the program's own set-up selects on every platform.
    host::ResetFloatingPointUnit();

    std::array<double, 256> red{}, green{}, blue{};
    for (int c = 0; c < 256; ++c) {
        red[c] = c * 0.299;
        green[c] = c * 0.587;
        blue[c] = c * 0.114;
    }
    std::int64_t mismatches = 0, plainHigher = 0, plainLower = 0, plainAcrossThreshold = 0, unroundedLower = 0,
                 decimalHigher = 0, decimalOther = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g) {
            const long double redGreen = static_cast<long double>(red[r]) + green[g];
            const double plainRedGreen = doubleSum(red[r], green[g]);
            for (int b = 0; b < 256; ++b) {
                const long double sum = redGreen + blue[b];
                const auto expected = static_cast<int>(static_cast<std::int64_t>(static_cast<double>(sum)));
                const int actual = level(r, g, b);
                if (actual != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "(" << r << ", " << g << ", " << b << "): " << actual << ", expected " << expected;

                const auto plain = static_cast<int>(doubleSum(plainRedGreen, blue[b]));
                plainHigher += plain == actual + 1;
                plainLower += plain == actual - 1;
                // Levels one apart lie on two sides of a threshold when the higher one is it.
                const int higher = std::max(plain, actual);
                plainAcrossThreshold += plain != actual && higher % 50 == 0 && higher >= 50 && higher <= 200;

                unroundedLower += static_cast<int>(static_cast<std::int64_t>(sum)) == actual - 1;

                const int decimal = (299 * r + 587 * g + 114 * b) / 1000;
                decimalHigher += decimal == actual + 1;
                decimalOther += decimal != actual && decimal != actual + 1;
            }
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(plainHigher + plainLower, 2791);
    EXPECT_EQ(plainAcrossThreshold, 53);
    EXPECT_EQ(unroundedLower, 11289);
    EXPECT_EQ(decimalHigher, 1985);
    EXPECT_EQ(decimalOther, 0);
    // Which way the plain double evaluation errs.
    EXPECT_EQ(plainHigher, 656);
    EXPECT_EQ(plainLower, 2135);
}

TEST(GreyLevel, KnownColours) {
    struct Row {
        int r, g, b, level;
    };
    const Row rows[] = {
        {0, 0, 0, 0},         {255, 255, 255, 255}, {255, 0, 0, 76},     {0, 255, 0, 149},   {0, 0, 255, 29},
        {10, 20, 30, 18},     {1, 1, 1, 1},         {128, 128, 128, 128}, {119, 119, 119, 118}, {57, 57, 57, 56},
        {0, 72, 24, 44},      {0, 6, 127, 18},      {3, 143, 133, 99},   {5, 77, 29, 50},    {13, 57, 111, 49},
        {136, 246, 131, 200}, {88, 252, 226, 199},
    };
    for (const Row& row : rows)
        EXPECT_EQ(level(row.r, row.g, row.b), row.level) << "(" << row.r << ", " << row.g << ", " << row.b << ")";
    EXPECT_EQ(level(10, 20, 30, 255), 18) << "byte 3 must not count";
}

// Converting a grey picture darkens 23 levels by one, a second conversion four
// of them once more, and after that nothing changes.
TEST(GreyLevel, GreyColoursSettleAfterTwoConversions) {
    const auto once = [](int v) { return level(v, v, v); };
    std::vector<int> darkened, darkenedTwice;
    for (int v = 0; v < 256; ++v) {
        const int first = once(v);
        if (first == v - 1) darkened.push_back(v);
        else EXPECT_EQ(first, v) << v;
        const int second = once(first);
        if (second == first - 1) darkenedTwice.push_back(v);
        else EXPECT_EQ(second, first) << v;
        EXPECT_EQ(once(second), second) << v;
    }
    EXPECT_THAT(darkened, ElementsAre(57, 59, 63, 95, 114, 118, 119, 126, 127, 190, 203, 223, 225, 228, 231, 236, 238,
                                      239, 241, 249, 251, 252, 254));
    EXPECT_THAT(darkenedTwice, ElementsAre(119, 127, 239, 252));
}

TEST(GreyColour, SetsRedGreenAndBlueToTheLevel) {
    EXPECT_THAT(host::ToBytes(GreyColour(0)), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(host::ToBytes(GreyColour(255)), ElementsAre(255, 255, 255, 0));
    EXPECT_THAT(host::ToBytes(GreyColour(99)), ElementsAre(99, 99, 99, 0));
}
