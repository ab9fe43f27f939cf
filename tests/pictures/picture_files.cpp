#include "picture_files.h"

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

void setLe16(QByteArray& data, qsizetype at, int value) {
    data[at] = static_cast<char>(value & 0xFF);
    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void setLe32(QByteArray& data, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void setBe16(QByteArray& data, qsizetype at, int value) {
    data[at] = static_cast<char>((value >> 8) & 0xFF);
    data[at + 1] = static_cast<char>(value & 0xFF);
}

void setBe32(QByteArray& data, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

int byteAt(const QByteArray& data, qsizetype at) { return static_cast<unsigned char>(data[at]); }

quint32 crc32(const char* bytes, qsizetype length) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// LZW at a fixed 9-bit code width: every pixel is sent as a literal and the
// table is cleared before it would need 10-bit codes. Large but simple.
QByteArray lzwLiterals(const QImage& frame) {
    constexpr int clearCode = 256;
    constexpr int endCode = 257;
    QByteArray packed;
    packed.reserve(static_cast<qsizetype>(frame.width()) * frame.height() * 9 / 8 + 64);
    quint32 accumulator = 0;
    int bits = 0;
    auto put = [&](int code) {
        accumulator |= static_cast<quint32>(code) << bits;
        bits += 9;
        while (bits >= 8) {
            packed.append(static_cast<char>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    };
    put(clearCode);
    int sinceClear = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* line = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            if (sinceClear == 250) {
                put(clearCode);
                sinceClear = 0;
            }
            put(line[x]);
            ++sinceClear;
        }
    }
    put(endCode);
    if (bits > 0) packed.append(static_cast<char>(accumulator & 0xFF));

    QByteArray blocks;
    blocks.reserve(packed.size() + packed.size() / 255 + 2);
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, packed.size() - at);
        blocks.append(static_cast<char>(length));
        blocks.append(packed.constData() + at, length);
    }
    blocks.append('\0');
    return blocks;
}

// Writes entropy-coded bits, MSB first, with a zero byte stuffed after 0xFF.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : out(out) {}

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
        if (current == 0xFF) out.append('\0');
        current = 0;
        filled = 0;
    }

    QByteArray& out;
    quint8 current = 0;
    int filled = 0;
};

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
    frame.append(static_cast<char>(height >> 8)).append(static_cast<char>(height & 0xFF));
    frame.append(static_cast<char>(width >> 8)).append(static_cast<char>(width & 0xFF));
    frame.append('\x03');
    for (char id : {'\x01', '\x02', '\x03'}) frame.append(id).append('\x11').append('\0');  // 1 × 1 sampling
    putSegment(out, layout == JpegLayout::Progressive ? 0xC2 : 0xC0, frame);
    // DC table: category 0 takes the 1-bit code 0, categories 1 to 8 five-bit
    // codes from 10000 on. AC table: only the end of block, code 0.
    QByteArray dcTable("\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 17);
    for (char category = 0; category <= 8; ++category) dcTable.append(category);
    putSegment(out, 0xC4, dcTable);
    putSegment(out, 0xC4, QByteArray("\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18));

    const int blocksWide = (width + 7) / 8, blocksHigh = (height + 7) / 8;
    const auto scan = [&](const std::vector<int>& components) {
        QByteArray header;
        header.append(static_cast<char>(components.size()));
        for (int c : components) header.append(static_cast<char>(c + 1)).append('\0');
        header.append('\0').append(layout == JpegLayout::Progressive ? '\0' : '\x3F').append('\0');
        putSegment(out, 0xDA, header);
        out.reserve(out.size() + qsizetype{blocksWide} * blocksHigh * static_cast<qsizetype>(components.size()) / 4 + 16);
        BitWriter bits(out);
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
                        const int category = std::bit_width(static_cast<unsigned>(std::abs(difference)));
                        bits.put(0x10 + static_cast<quint32>(category) - 1, 5);
                        // Negative values are sent as their ones' complement.
                        bits.put(static_cast<quint32>(difference > 0 ? difference : difference - 1) & ((1u << category) - 1),
                                 category);
                    }
                    if (layout != JpegLayout::Progressive) bits.put(0, 1);  // end of block
                }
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
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    const bool animated = frames.size() > 1;
    if (animated) out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        if (animated) {
            out.append("\x21\xF9\x04\x04", 4);  // do not dispose
            putLe16(out, 10);                   // 0.1 s
            out.append("\x00\x00", 2);
        }
        out.append('\x2C');
        putLe16(out, 0);
        putLe16(out, 0);
        putLe16(out, frame.width());
        putLe16(out, frame.height());
        out.append('\0');  // no local colour table, not interlaced
        out.append('\x08');
        out.append(lzwLiterals(frame));
    }
    out.append('\x3B');
    return out;
}

bool claimSize(QByteArray& file, const char* format, int width, int height) {
    const QByteArray kind(format);
    if (kind == "bmp") {
        if (file.size() < 26) return false;
        setLe32(file, 18, static_cast<quint32>(width));
        setLe32(file, 22, static_cast<quint32>(height));
        return true;
    }
    if (kind == "png") {
        // IHDR is the first chunk; its CRC must match or the header is refused.
        if (file.size() < 33 || file.mid(12, 4) != "IHDR") return false;
        setBe32(file, 16, static_cast<quint32>(width));
        setBe32(file, 20, static_cast<quint32>(height));
        setBe32(file, 29, crc32(file.constData() + 12, 17));
        return true;
    }
    if (kind == "jpg") {
        for (qsizetype at = 2; at + 9 <= file.size();) {
            if (byteAt(file, at) != 0xFF) return false;
            const int marker = byteAt(file, at + 1);
            if (marker >= 0xC0 && marker <= 0xC2) {  // baseline, extended or progressive frame
                setBe16(file, at + 5, height);
                setBe16(file, at + 7, width);
                return true;
            }
            at += 2 + (byteAt(file, at + 2) << 8 | byteAt(file, at + 3));
        }
        return false;
    }
    if (kind == "gif") {
        if (file.size() < 13) return false;
        setLe16(file, 6, width);
        setLe16(file, 8, height);
        qsizetype at = 13;
        if (byteAt(file, 10) & 0x80) at += 3 * (2 << (byteAt(file, 10) & 7));
        while (at < file.size() && byteAt(file, at) == 0x21) {  // skip extensions
            at += 2;
            while (at < file.size() && byteAt(file, at) != 0) at += byteAt(file, at) + 1;
            ++at;
        }
        if (at + 9 > file.size() || byteAt(file, at) != 0x2C) return false;
        setLe16(file, at + 5, width);
        setLe16(file, at + 7, height);
        return true;
    }
    if (kind == "tiff") {
        if (file.size() < 8 || !file.startsWith("II*")) return false;  // little-endian only
        auto le = [&](qsizetype at, int n) {
            quint32 v = 0;
            for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<quint32>(byteAt(file, at + i));
            return v;
        };
        const qsizetype directory = le(4, 4);
        if (directory + 2 > file.size()) return false;
        const int entries = static_cast<int>(le(directory, 2));
        int patched = 0;
        for (int i = 0; i < entries; ++i) {
            const qsizetype entry = directory + 2 + 12 * i;
            if (entry + 12 > file.size()) return false;
            const quint32 tag = le(entry, 2);
            if (tag != 256 && tag != 257) continue;
            const int value = tag == 256 ? width : height;
            setLe32(file, entry + 2, 4);  // LONG, so any size fits
            setLe32(file, entry + 4, 1);
            setLe32(file, entry + 8, static_cast<quint32>(value));
            ++patched;
        }
        return patched == 2;
    }
    return false;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QImage bands(int width, int height, int band) {
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.append(qRgb(i, 255 - i, i * 7 % 256));
    image.setColorTable(palette);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) line[x] = static_cast<uchar>((x / band + y / band) % 256);
    }
    return image;
}

}  // namespace pictures
