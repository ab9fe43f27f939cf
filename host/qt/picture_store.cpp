#include "host/picture_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "host/qt/backend.h"
#include "host/qt/encoding.h"
#include "host/qt/picture_store.h"

namespace host::qt {

namespace {

// Canvases show a picture unscaled from its top-left corner, so only that
// corner is ever drawn. The store keeps at most this much of it: far more than
// the form's 528 × 408 picture canvas, and enough for any canvas a window on
// an ordinary screen could hold, while an 8000 × 6000 photo costs 16 MB, not 192.
constexpr int keptSide = 2048;

// What one decode may allocate. Most formats cannot decode just the corner:
// they unpack the whole picture first, at up to four bytes a pixel, so their
// declared size is bounded to about 134 million pixels (e.g. 11 500 × 11 500).
// A JPEG decoded in one sequential scan is read row by row and stops at the
// kept corner, in a few MB whatever its size, so it is not bounded at all.
// Any other JPEG (progressive, one scan per component, arithmetic coded) first
// gathers the coefficients of the whole picture, two bytes a sample, and is
// bounded by those. Pictures that would need more fail at once, like any
// unreadable file; a forged 65500 × 65500 header would otherwise ask for 12 GB.
constexpr int decodeBudgetMb = 512;
constexpr qint64 decodeBudget = qint64{decodeBudgetMb} * 1024 * 1024;
constexpr qint64 maxPixels = decodeBudget / 4;

struct Picture {
    QSize size;    // as the file declares it
    QImage image;  // its top-left part, ready to draw
};

struct Store {
    std::vector<QSize> sizes;  // of every handle given out, handle 1 first
    PictureHandle latest = 0;
    QImage latestImage;  // the only pixels kept: the program draws just its latest picture
};

Store& store() {
    static Store instance;
    return instance;
}

// Opens the file for reading only if it is a regular file. The descriptor is
// opened non-blocking: opening a FIFO or a device must not stall the GUI
// thread, and the type check happens on the opened descriptor, so the file
// cannot be swapped between the check and the read.
int openRegularFile(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty()) return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The flag stays: it changes nothing for ordinary files, and the odd kernel
    // file that calls itself regular yet waits for data (/proc/kmsg) fails its
    // read instead of stalling.
    return fd;
}

bool readAt(int fd, off_t at, unsigned char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, into + done, count - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// What decoding a JPEG takes, as its markers up to the first scan tell.
struct JpegNeeds {
    bool rowByRow = false;        // sequential Huffman coding, every component in the first scan
    qint64 coefficientBytes = 0;  // of the whole picture, which any other JPEG keeps while decoding
    qint64 leastFileBytes = 0;    // below this a sequential Huffman-coded file cannot hold all its blocks
};

// Walks the marker segments from the start of the file to the first scan,
// skipping each by its length: a bounded number of small reads at given
// offsets, which leave the descriptor's position to the decoder. Nothing for a
// file that is not a JPEG or whose markers do not read as the decoder reads them.
std::optional<JpegNeeds> jpegNeeds(int fd) {
    // A file with more segments than this before its first scan is no photo.
    constexpr int maxSegments = 4096;
    unsigned char bytes[8 + 3 * 255];  // the longest frame header
    if (!readAt(fd, 0, bytes, 2) || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;

    int frameMarker = 0;
    qint64 width = 0, height = 0;
    std::vector<std::pair<int, int>> sampling;  // horizontal and vertical factor of each component
    off_t at = 2;
    for (int count = 0;; ++count) {
        if (count == maxSegments || !readAt(fd, at, bytes, 2) || bytes[0] != 0xFF) return std::nullopt;
        const int marker = bytes[1];
        if (marker == 0xFF) {  // a fill byte before the marker
            at += 1;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || !readAt(fd, at + 2, bytes, 2)) return std::nullopt;
        const int length = bytes[0] << 8 | bytes[1];
        if (length < 2) return std::nullopt;

        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {  // a frame
            if (frameMarker != 0 || length < 8 || static_cast<std::size_t>(length) > sizeof bytes ||
                !readAt(fd, at + 4, bytes, static_cast<std::size_t>(length - 2)))
                return std::nullopt;
            frameMarker = marker;
            height = bytes[1] << 8 | bytes[2];
            width = bytes[3] << 8 | bytes[4];
            const int components = bytes[5];
            if (width == 0 || height == 0 || components == 0 || length != 8 + 3 * components) return std::nullopt;
            for (int c = 0; c < components; ++c) {
                const int h = bytes[7 + 3 * c] >> 4, v = bytes[7 + 3 * c] & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
                sampling.emplace_back(h, v);
            }
        } else if (marker == 0xDA) {  // the first scan
            if (frameMarker == 0 || length < 3 || !readAt(fd, at + 4, bytes, 1)) return std::nullopt;
            const std::size_t scanComponents = bytes[0];

            int hMax = 1, vMax = 1;
            for (const auto& [h, v] : sampling) {
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
            }
            const auto divideUp = [](qint64 value, qint64 by) { return (value + by - 1) / by; };
            qint64 blocks = 0, bufferedBlocks = 0;
            for (const auto& [h, v] : sampling) {
                const qint64 wide = divideUp(width * h, qint64{hMax} * 8), high = divideUp(height * v, qint64{vMax} * 8);
                blocks += wide * high;
                // The decoder pads each component's buffer to whole groups of blocks.
                bufferedBlocks += divideUp(wide, h) * h * divideUp(high, v) * v;
            }
            // Baseline and extended sequential coding; there every block takes
            // at least a DC code and an end-of-block code, two bits.
            const bool sequentialHuffman = frameMarker == 0xC0 || frameMarker == 0xC1;
            JpegNeeds needs;
            needs.rowByRow = sequentialHuffman && scanComponents == sampling.size();
            needs.coefficientBytes = bufferedBlocks * 64 * 2;
            needs.leastFileBytes = sequentialHuffman ? blocks / 4 : 0;
            return needs;
        }
        at += 2 + length;
    }
}

// Whether decoding the picture in the file fits the budget.
bool fitsBudget(int fd, QSize declared) {
    if (const std::optional<JpegNeeds> jpeg = jpegNeeds(fd)) {
        // A header claiming far more blocks than the file could hold is
        // forged or cut short; decoding it would only make up the rest.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_size < jpeg->leastFileBytes) return false;
        return jpeg->rowByRow || jpeg->coefficientBytes <= decodeBudget;
    }
    return qint64{declared.width()} * declared.height() <= maxPixels;
}

std::optional<Picture> decode(const QString& fileName) {
    const int fd = openRegularFile(fileName);
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }

    // No name reaches the reader, so the format is always told by the content.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // The picture is shown as stored, so its declared size is what gets drawn.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(decodeBudgetMb);

    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (!fitsBudget(fd, declared)) return std::nullopt;
        const QSize kept = declared.boundedTo(QSize(keptSide, keptSide));
        if (kept != declared) reader.setClipRect(QRect(QPoint(0, 0), kept));
    }

    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (image.width() > keptSide || image.height() > keptSide)
        image = image.copy(QRect(QPoint(0, 0), image.size().boundedTo(QSize(keptSide, keptSide))));
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return Picture{declared.isValid() ? declared : image.size(), std::move(image)};
}

}  // namespace

const QImage& picturePixels(PictureHandle picture) {
    static const QImage none;
    const Store& s = store();
    return picture != 0 && picture == s.latest ? s.latestImage : none;
}

QSize pictureSize(PictureHandle picture) {
    const Store& s = store();
    if (picture < 1 || static_cast<std::size_t>(picture) > s.sizes.size()) return {0, 0};
    return s.sizes[static_cast<std::size_t>(picture) - 1];
}

}  // namespace host::qt

namespace host {

PictureHandle LoadPicture(const Text& fileName) {
    qt::Store& s = qt::store();
    // The canvas holds its own copy of what it shows; dropping the old pixels
    // first keeps only one decode in memory at a time.
    s.latestImage = QImage();

    std::optional<qt::Picture> picture = qt::decode(qt::fromGbk(fileName));
    s.sizes.push_back(picture ? picture->size : QSize(0, 0));
    s.latest = static_cast<PictureHandle>(s.sizes.size());
    if (picture) s.latestImage = std::move(picture->image);
    return s.latest;
}

}  // namespace host
