#include "host/win32/picture_budget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace host::win32 {

namespace {

// Reads a stream forward through a small buffer, for the header checks.
class Reader {
public:
    explicit Reader(IStream* stream) : stream(stream) {}

    bool read(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (position < start || position - start >= length) {
                if (!fill()) return false;
            }
            const auto offset = static_cast<std::size_t>(position - start);
            const std::size_t part = std::min(count, length - offset);
            std::memcpy(out, buffer + offset, part);
            out += part;
            count -= part;
            position += part;
        }
        return true;
    }
    int byte() {
        std::uint8_t value = 0;
        return read(&value, 1) ? value : -1;
    }
    void seek(std::uint64_t to) { position = to; }
    void skip(std::uint64_t count) { position += count; }

private:
    bool fill() {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(std::min<std::uint64_t>(position, LLONG_MAX));
        ULONG got = 0;
        length = 0;
        if (FAILED(stream->Seek(to, STREAM_SEEK_SET, nullptr)) || FAILED(stream->Read(buffer, sizeof buffer, &got)))
            return false;
        start = position;
        length = got;
        return got > 0;
    }

    IStream* stream;
    std::uint64_t position = 0;
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::uint8_t buffer[8192];
};

std::uint32_t be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[1] << 8 | p[0]); }
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

PictureHeader pngHeader(Reader& reader) {
    std::uint8_t chunk[18];  // length, "IHDR", width, height, bit depth, colour type
    reader.seek(8);
    if (!reader.read(chunk, sizeof chunk) || std::memcmp(chunk + 4, "IHDR", 4) != 0) return {};
    PictureHeader header;
    header.known = true;
    header.width = be32(chunk + 8);
    header.height = be32(chunk + 12);
    header.decodeBytes = static_cast<double>(header.width) * static_cast<double>(header.height) * (chunk[16] > 8 ? 8 : 4);
    return header;
}

bool skipSubBlocks(Reader& reader) {
    for (;;) {
        const int size = reader.byte();
        if (size <= 0) return size == 0;
        reader.skip(static_cast<std::uint64_t>(size));
    }
}

PictureHeader gifHeader(Reader& reader) {
    std::uint8_t screen[7];  // width, height, flags, background, aspect
    reader.seek(6);
    if (!reader.read(screen, sizeof screen)) return {};
    if (screen[4] & 0x80) reader.skip(3u << ((screen[4] & 7) + 1));

    PictureHeader header;
    header.known = true;
    std::uint32_t firstWidth = 0, firstHeight = 0;
    double frameBytes = 0;
    bool first = true;
    // Every frame's size, up to the trailer or to where the file ends.
    for (;;) {
        const int block = reader.byte();
        if (block == 0x21) {
            if (reader.byte() < 0 || !skipSubBlocks(reader)) break;
        } else if (block == 0x2C) {
            std::uint8_t frame[9];  // left, top, width, height, flags
            if (!reader.read(frame, sizeof frame)) break;
            if (first) {
                header.frameLeft = le16(frame);
                header.frameTop = le16(frame + 2);
                firstWidth = le16(frame + 4);
                firstHeight = le16(frame + 6);
                first = false;
            }
            frameBytes += static_cast<double>(le16(frame + 4)) * le16(frame + 6);
            if (frame[8] & 0x80) reader.skip(3u << ((frame[8] & 7) + 1));
            if (reader.byte() < 0 || !skipSubBlocks(reader)) break;
        } else {
            break;
        }
    }
    // The logical screen, grown where the first frame reaches past it.
    header.width = std::max<std::uint64_t>(le16(screen), header.frameLeft + firstWidth);
    header.height = std::max<std::uint64_t>(le16(screen + 2), header.frameTop + firstHeight);
    header.decodeBytes = frameBytes + 4.0 * static_cast<double>(header.width) * static_cast<double>(header.height);
    return header;
}

// Walks a JPEG's marker segments up to its first scan. What decoding it
// holds: the whole frame unpacked, 3 bytes a pixel (1 for grey, 4 for CMYK);
// unless every component comes in the first scan of a sequential Huffman-coded
// file, also the coefficients of the whole picture, 2 bytes a sample.
PictureHeader jpegHeader(Reader& reader, std::uint64_t fileSize) {
    int frameMarker = 0;
    std::uint64_t width = 0, height = 0;
    std::vector<std::pair<int, int>> sampling;  // horizontal and vertical factor of each component
    reader.seek(2);
    for (;;) {
        if (reader.byte() != 0xFF) return {};
        int marker = reader.byte();
        while (marker == 0xFF) marker = reader.byte();  // fill bytes
        if (marker < 0 || marker == 0xD8 || marker == 0xD9) return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
        std::uint8_t size[2];
        if (!reader.read(size, 2) || be16(size) < 2) return {};
        const std::uint32_t length = be16(size) - 2;

        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {  // a frame
            std::uint8_t start[6];  // precision, height, width, component count
            if (frameMarker != 0 || length < 6 || !reader.read(start, sizeof start)) return {};
            const int components = start[5];
            height = be16(start + 1);
            width = be16(start + 3);
            // A height of 0 comes later in the file; then the decoder's own report counts.
            if (width == 0 || height == 0 || components == 0 || length != 6 + 3u * components) return {};
            for (int c = 0; c < components; ++c) {
                std::uint8_t component[3];  // id, sampling factors, quantisation table
                if (!reader.read(component, sizeof component)) return {};
                const int h = component[1] >> 4, v = component[1] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) return {};
                sampling.emplace_back(h, v);
            }
            frameMarker = marker;
        } else if (marker == 0xDA) {  // the first scan
            const int scanComponents = reader.byte();
            if (frameMarker == 0 || scanComponents < 0) return {};
            int hMax = 1, vMax = 1;
            for (const auto& [h, v] : sampling) hMax = std::max(hMax, h), vMax = std::max(vMax, v);
            const auto divideUp = [](std::uint64_t value, std::uint64_t by) { return (value + by - 1) / by; };
            std::uint64_t blocks = 0, bufferedBlocks = 0;
            for (const auto& [h, v] : sampling) {
                const std::uint64_t wide = divideUp(width * h, hMax * 8u), high = divideUp(height * v, vMax * 8u);
                blocks += wide * high;
                // The decoder pads each component's buffer to whole groups of blocks.
                bufferedBlocks += divideUp(wide, h) * h * divideUp(high, v) * v;
            }
            const bool sequentialHuffman = frameMarker == 0xC0 || frameMarker == 0xC1;
            const bool rowByRow = sequentialHuffman && scanComponents == static_cast<int>(sampling.size());

            PictureHeader header;
            header.known = true;
            header.width = width;
            header.height = height;
            const int unpacked = sampling.size() == 1 ? 1 : sampling.size() == 4 ? 4 : 3;
            header.decodeBytes = static_cast<double>(width) * static_cast<double>(height) * unpacked +
                                 (rowByRow ? 0.0 : static_cast<double>(bufferedBlocks) * 64 * 2);
            // Sequential Huffman coding spends at least two bits on every block:
            // a header claiming more blocks than the file could hold is forged
            // or cut short, and decoding it would only make up the rest.
            if (sequentialHuffman && fileSize < blocks / 4) header.decodeBytes = HUGE_VAL;
            return header;
        } else {
            reader.skip(length);
        }
    }
}

}  // namespace

PictureHeader readPictureHeader(IStream* stream) {
    Reader reader(stream);
    std::uint8_t magic[8];
    STATSTG stat{};
    if (!reader.read(magic, sizeof magic) || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
    if (std::memcmp(magic, "\x89PNG\r\n\x1A\n", 8) == 0) return pngHeader(reader);
    if (std::memcmp(magic, "GIF8", 4) == 0) return gifHeader(reader);
    if (magic[0] == 0xFF && magic[1] == 0xD8) return jpegHeader(reader, stat.cbSize.QuadPart);
    return {};
}

}  // namespace host::win32
