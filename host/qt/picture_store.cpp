#include "host/picture_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <optional>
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

// What one decode may allocate. Formats that cannot decode just the corner
// (everything but JPEG) unpack the whole picture first, at up to four bytes a
// pixel, and a progressive JPEG keeps the coefficients of the whole picture
// even when only its corner is decoded (a forged 65500 × 65500 header would
// take over 12 GB). So the declared size itself is bounded to what this budget
// holds at four bytes a pixel: about 134 million pixels, e.g. 11 500 × 11 500.
// Larger pictures fail cleanly, like any unreadable file.
constexpr int decodeBudgetMb = 512;
constexpr qint64 maxPixels = qint64{decodeBudgetMb} * 1024 * 1024 / 4;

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
        if (qint64{declared.width()} * declared.height() > maxPixels) return std::nullopt;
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
