/*
 * Builds picture files in memory for the tests. encoded hands a QImage to Qt's writers through a
 * QBuffer, and gif assembles a GIF89a stream around the shared LZW literal writer. blockJpeg
 * writes a complete JPEG by hand: its segments go through putSegment, and its entropy-coded data
 * passes through BitWriter. claimSize converts to std::string and back to reuse the shared header
 * editor. bands makes the Format_Indexed8 pictures that gif expects. No state is kept between
 * calls.
 */
#include "picture_files.h"

#include "tests/common/picture_bytes.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace pictures {

namespace {

void putLe16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// The frame's palette indices, row after row, as the shared LZW writer takes them.
QByteArray lzwLiterals(const QImage& frame) {
    // Copies only width bytes per row: Indexed8 scan lines are padded to a multiple of 4 bytes,
    // and that padding must not reach the stream.
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* line = frame.constScanLine(y);
        indices.insert(indices.end(), line, line + frame.width());
    }
    return QByteArray::fromStdString(pictures::lzwLiterals(indices));
}

// Writes entropy-coded bits, MSB first, with a zero byte stuffed after 0xFF.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : out(out) {}

    // Takes the low count bits of bits, most significant first; every eighth bit completes a byte
    // and sends it out.
    void put(quint32 bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current = static_cast<quint8>(current << 1 | ((bits >> i) & 1));
            if (++filled == 8) pushByte();
        }
    }

    // Pads the last byte with one bits, as the format asks.
    void flush() {
        while (filled != 0) put(1, 1);
    }

private:
    void pushByte() {
        out.append(static_cast<char>(current));
        // A 0x00 after 0xFF tells the decoder the byte is data, not the start of a marker.
        if (current == 0xFF) out.append('\0');
        current = 0;
        filled = 0;
    }

    QByteArray& out;
    quint8 current = 0;
    int filled = 0;
};

// The 2-byte length counts itself but not the marker, so a body can hold at most 65533 bytes.
void putSegment(QByteArray& out, int marker, const QByteArray& body) {
    out.append('\xFF');
    out.append(static_cast<char>(marker));
    out.append(static_cast<char>((body.size() + 2) >> 8));
    out.append(static_cast<char>((body.size() + 2) & 0xFF));
    out.append(body);
}

}  // namespace

QByteArray blockJpeg(int width, int height, const QImage& corner, QRgb rest, JpegLayout layout) {
    // Each flat block is its DC coefficient alone. The quantiser 8 makes that
    // coefficient the level minus 128, so that a DC category fits in 8 bits.
    const auto levels = [](QRgb c) {
        // JFIF's RGB to YCbCr conversion, then a shift down by 128. White gives Y 255 and Cb, Cr
        // 128, which become levels 127, 0 and 0.
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        const auto level = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255) - 128; };
        return std::array<int, 3>{level(0.299 * r + 0.587 * g + 0.114 * b),
                                  level(-0.168736 * r - 0.331264 * g + 0.5 * b + 128),
                                  level(0.5 * r - 0.418688 * g - 0.081312 * b + 128)};
    };
    const std::array<int, 3> restLevels = levels(rest);
    const auto blockLevel = [&](int component, int bx, int by) {
        return bx < corner.width() && by < corner.height() ? levels(corner.pixel(bx, by))[component]
                                                           : restLevels[component];
    };

    QByteArray out("\xFF\xD8");
    putSegment(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\x08'));  // one quantiser table: 8 everywhere
    QByteArray frame;
    frame.append('\x08');  // 8-bit samples
    // Height comes before width, both big-endian, as the frame header lays them out.
    frame.append(static_cast<char>(height >> 8)).append(static_cast<char>(height & 0xFF));
    frame.append(static_cast<char>(width >> 8)).append(static_cast<char>(width & 0xFF));
    frame.append('\x03');
    for (char id : {'\x01', '\x02', '\x03'}) frame.append(id).append('\x11').append('\0');  // 1 × 1 sampling
    putSegment(out, layout == JpegLayout::Progressive ? 0xC2 : 0xC0, frame);
    // DC table: category 0 takes the 1-bit code 0, categories 1 to 8 five-bit
    // codes from 10000 on. AC table: only the end of block, code 0.
    QByteArray dcTable("\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 17);
    // The symbols are categories 0 to 8 in code order, which matches the codes that put writes
    // below: category c takes 0x10 + c - 1.
    for (char category = 0; category <= 8; ++category) dcTable.append(category);
    putSegment(out, 0xC4, dcTable);
    // The AC table, class 1 id 0, has a single code of length 1 whose symbol 0x00 is the end of
    // block.
    putSegment(out, 0xC4, QByteArray("\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18));

    // Rounded up, so a partial block still gets coded: 12000 pixels give 1500 blocks, 13 give 2.
    const int blocksWide = (width + 7) / 8, blocksHigh = (height + 7) / 8;
    const auto scan = [&](const std::vector<int>& components) {
        QByteArray header;
        header.append(static_cast<char>(components.size()));
        for (int c : components) header.append(static_cast<char>(c + 1)).append('\0');
        // Both table selectors are 0. The spectral end is 63 for a baseline scan and 0 for a
        // DC-only progressive scan; the approximation bits are zero.
        header.append('\0').append(layout == JpegLayout::Progressive ? '\0' : '\x3F').append('\0');
        putSegment(out, 0xDA, header);
        out.reserve(out.size() + qsizetype{blocksWide} * blocksHigh * static_cast<qsizetype>(components.size()) / 4 + 16);
        BitWriter bits(out);
        // DC predictions restart at zero in each scan, as the decoder's do.
        std::array<int, 3> previous{};
        for (int by = 0; by < blocksHigh; ++by)
            for (int bx = 0; bx < blocksWide; ++bx)
                for (int c : components) {
                    const int level = blockLevel(c, bx, by);
                    const int difference = level - previous[c];
                    previous[c] = level;
                    if (difference == 0) {
                        bits.put(0, 1);
                    } else {
                        // The category is the bit length of the magnitude: difference 5 takes
                        // category 3, code 10010, then bits 101, and difference -5 sends 010.
                        // Levels lie in -128 to 127, so differences stay within -255 to 255 and
                        // the category never exceeds 8.
                        const int category = std::bit_width(static_cast<unsigned>(std::abs(difference)));
                        bits.put(0x10 + static_cast<quint32>(category) - 1, 5);
                        // Negative values are sent as their ones' complement.
                        bits.put(static_cast<quint32>(difference > 0 ? difference : difference - 1) & ((1u << category) - 1),
                                 category);
                    }
                    // A DC-only progressive scan carries no AC data, so its blocks get no
                    // end-of-block code.
                    if (layout != JpegLayout::Progressive) bits.put(0, 1);  // end of block
                }
        // Each scan's data ends on a byte boundary before the next marker is written.
        bits.flush();
    };
    if (layout == JpegLayout::ScanPerComponent)
        for (int c = 0; c < 3; ++c) scan({c});
    else
        scan({0, 1, 2});
    out.append("\xFF\xD9", 2);
    return out;
}

QByteArray encoded(const QImage& image, const char* format, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpg") == 0) writer.setQuality(100);
    if (qstrcmp(format, "png") == 0) writer.setQuality(90);  // quick, still compressed
    writer.setProgressiveScanWrite(progressive);
    // A failed write gives an empty array, which callers test with isEmpty.
    if (!writer.write(image)) return {};
    return bytes;
}

QByteArray gif(const std::vector<QImage>& frames) {
    const QImage& first = frames.front();
    QByteArray out("GIF89a");
    putLe16(out, first.width());
    putLe16(out, first.height());
    out.append(static_cast<char>(0xF7));  // a global table of 256 colours
    out.append('\0');                      // background colour index
    out.append('\0');                      // no aspect ratio
    const QList<QRgb> palette = first.colorTable();
    for (int i = 0; i < 256; ++i) {
        // Entries missing from the first frame's table are written black; every frame is decoded
        // with this one table.
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    const bool animated = frames.size() > 1;
    // The NETSCAPE2.0 application extension, with a loop count of 0.
    if (animated) out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        if (animated) {
            out.append("\x21\xF9\x04\x04", 4);  // do not dispose
            putLe16(out, 10);                   // 0.1 s
            // Transparent colour index 0 with its flag off, then the block terminator.
            out.append("\x00\x00", 2);
        }
        out.append('\x2C');
        // Each frame sits at 0,0 with its own size.
        putLe16(out, 0);
        putLe16(out, 0);
        putLe16(out, frame.width());
        putLe16(out, frame.height());
        out.append('\0');  // no local colour table, not interlaced
        // Minimum code size 8, which the 9-bit literals and clear code 256 of lzwLiterals rely on.
        out.append('\x08');
        out.append(lzwLiterals(frame));
    }
    out.append('\x3B');
    return out;
}

bool claimSize(QByteArray& file, const char* format, int width, int height) {
    // Works on a copy, so file is left untouched when no header is found.
    std::string bytes = file.toStdString();
    if (!claimSize(bytes, format, width, height)) return false;
    file = QByteArray::fromStdString(bytes);
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the open succeeded and every byte was written; Truncate drops any older,
    // longer content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QImage bands(int width, int height, int band) {
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> palette;
    // Entry i is (i, 255 - i, i * 7 % 256), so neighbouring indices differ in every channel.
    for (int i = 0; i < 256; ++i) palette.append(qRgb(i, 255 - i, i * 7 % 256));
    image.setColorTable(palette);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        // The index grows by one every band pixels across or down: with band 4, pixel 9,2 takes
        // index 2.
        for (int x = 0; x < width; ++x) line[x] = static_cast<uchar>((x / band + y / band) % 256);
    }
    return image;
}

}  // namespace pictures
