/*
 * Edits picture files held as raw bytes in a std::string. claimSize finds the header fields that
 * declare a named format's width and height and overwrites them in place. To reach them it walks
 * JPEG segments, GIF colour tables and extension blocks, or the TIFF first directory, and for PNG
 * it refreshes the header's CRC. lzwLiterals turns palette indices into GIF image data made only
 * of 9-bit literal codes. The endian setters and byteAt do no bounds checks, so each caller first
 * checks that the bytes they touch lie inside the string.
 */
#include "tests/common/picture_bytes.h"

#include <algorithm>
#include <array>

namespace pictures {

namespace {

void setLe16(std::string& data, std::size_t at, int value) {
    data[at] = static_cast<char>(value & 0xFF);
    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void setLe32(std::string& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void setBe16(std::string& data, std::size_t at, int value) {
    data[at] = static_cast<char>((value >> 8) & 0xFF);
    data[at + 1] = static_cast<char>(value & 0xFF);
}

void setBe32(std::string& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Reads through unsigned char, so bytes 0x80 and above come back as 128 to 255 rather than as
// negative values.
int byteAt(const std::string& data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

// The standard reflected CRC-32 that PNG chunks carry; the 256-entry table is built once, on the
// first call.
std::uint32_t crc32(const char* bytes, std::size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace

bool claimSize(std::string& file, std::string_view kind, int width, int height) {
    if (kind == "bmp") {
        // BMP keeps width and height at offsets 18 and 22 as 32-bit little-endian values, so the
        // file needs at least 26 bytes.
        if (file.size() < 26) return false;
        setLe32(file, 18, static_cast<std::uint32_t>(width));
        setLe32(file, 22, static_cast<std::uint32_t>(height));
        return true;
    }
    if (kind == "png") {
        // IHDR is the first chunk; its CRC must match or the header is refused.
        if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) return false;
        setBe32(file, 16, static_cast<std::uint32_t>(width));
        setBe32(file, 20, static_cast<std::uint32_t>(height));
        // The CRC covers the 4-byte chunk type at 12 and the 13 data bytes, 17 in all, and is
        // stored right after them at 29.
        setBe32(file, 29, crc32(file.data() + 12, 17));
        return true;
    }
    if (kind == "jpg") {
        // Starts past the 2-byte start-of-image marker and hops from segment to segment. Each
        // length counts its own two bytes but not the marker, hence 2 + length. at + 9 keeps a
        // frame header's height and width bytes inside the file.
        for (std::size_t at = 2; at + 9 <= file.size();) {
            if (byteAt(file, at) != 0xFF) return false;
            const int marker = byteAt(file, at + 1);
            if (marker >= 0xC0 && marker <= 0xC2) {  // baseline, extended or progressive frame
                // A frame header holds the sample precision at at + 4, then height before width,
                // both big-endian.
                setBe16(file, at + 5, height);
                setBe16(file, at + 7, width);
                return true;
            }
            at += 2 + static_cast<std::size_t>(byteAt(file, at + 2) << 8 | byteAt(file, at + 3));
        }
        return false;
    }
    if (kind == "gif") {
        if (file.size() < 13) return false;
        setLe16(file, 6, width);
        setLe16(file, 8, height);
        std::size_t at = 13;
        // Bit 7 of the packed byte flags a global colour table of 2^(n+1) three-byte entries. For
        // 0xF7, n is 7, so 256 colours and 768 bytes are skipped.
        if (byteAt(file, 10) & 0x80) at += 3 * (2u << (byteAt(file, 10) & 7));
        while (at < file.size() && byteAt(file, at) == 0x21) {  // skip extensions
            // Skips the introducer and the label, then sub-blocks of a length byte plus data, up
            // to the zero terminator.
            at += 2;
            while (at < file.size() && byteAt(file, at) != 0) at += static_cast<std::size_t>(byteAt(file, at)) + 1;
            ++at;
        }
        // 0x2C opens the first image descriptor, whose width and height follow its 2-byte left and
        // top.
        if (at + 9 > file.size() || byteAt(file, at) != 0x2C) return false;
        setLe16(file, at + 5, width);
        setLe16(file, at + 7, height);
        return true;
    }
    if (kind == "tiff") {
        if (file.size() < 8 || file.compare(0, 3, "II*") != 0) return false;  // little-endian only
        auto le = [&](std::size_t at, int n) {
            std::uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint32_t>(byteAt(file, at + i));
            return v;
        };
        // Offset of the first image file directory: a 2-byte entry count, then 12 bytes per entry.
        const std::size_t directory = le(4, 4);
        if (directory + 2 > file.size()) return false;
        const int entries = static_cast<int>(le(directory, 2));
        int patched = 0;
        for (int i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
            if (entry + 12 > file.size()) return false;
            const std::uint32_t tag = le(entry, 2);
            // Tags 256 and 257 carry the image width and length; the result is true only when both
            // were found.
            if (tag != 256 && tag != 257) continue;
            setLe16(file, entry + 2, 4);  // LONG, so any size fits
            setLe32(file, entry + 4, 1);
            setLe32(file, entry + 8, static_cast<std::uint32_t>(tag == 256 ? width : height));
            ++patched;
        }
        return patched == 2;
    }
    return false;
}

std::string lzwLiterals(const std::vector<std::uint8_t>& indices) {
    constexpr int clearCode = 256;
    constexpr int endCode = 257;
    std::string packed;
    // Each code takes 9 bits, so about 9/8 bytes per index, plus room for the clear and end codes.
    packed.reserve(indices.size() * 9 / 8 + 64);
    std::uint32_t accumulator = 0;
    int bits = 0;
    auto put = [&](int code) {
        // Codes are packed least significant bit first. The opening clear code 256 fills the first
        // byte with 0x00 and leaves its top bit waiting for the next code.
        accumulator |= static_cast<std::uint32_t>(code) << bits;
        bits += 9;
        while (bits >= 8) {
            packed += static_cast<char>(accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
    };
    put(clearCode);
    int sinceClear = 0;
    for (const std::uint8_t index : indices) {
        // After a clear, the decoder's table holds 258 entries and gains one per code after the
        // first. Clearing every 250 literals caps it at 258 + 249 = 507, below 512, so every code
        // stays 9 bits wide.
        if (sinceClear == 250) {
            put(clearCode);
            sinceClear = 0;
        }
        put(index);
        ++sinceClear;
    }
    put(endCode);
    // Pushes out the last partial byte, with its unused high bits zero.
    if (bits > 0) packed += static_cast<char>(accumulator & 0xFF);

    std::string blocks;
    blocks.reserve(packed.size() + packed.size() / 255 + 2);
    // Sub-blocks hold at most 255 bytes behind a length byte: 600 packed bytes become blocks of
    // 255, 255 and 90, then the empty terminator.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        blocks += static_cast<char>(length);
        blocks.append(packed, at, length);
    }
    blocks += '\0';
    return blocks;
}

}  // namespace pictures
