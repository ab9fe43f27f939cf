// Peak memory and time of loading very large pictures, one fresh process per
// load so that each peak (VmHWM) belongs to that load alone. An 8000 × 6000
// photo must load in every format well under 1 GB; pictures near the store's
// size limit show the worst case of formats that must be decoded whole.
// JPEGs read row by row load at any size the format allows in a few tens of
// MB; the "block-" cases are JPEGs of flat 8 × 8 blocks, written directly so
// that they can be that large, and those that must fail (reported 0 x 0) show
// that they fail at once: a progressive one and one with a scan per component,
// whose coefficients exceed the budget, and one whose header claims far more
// than its data holds.
// Run: bench_picture_load [directory for the generated files]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "host/picture_store.h"
#include "host/qt/backend.h"
#include "host/qt/picture_store.h"
#include "bench/peak_memory.h"
#include "picture_files.h"

namespace {

QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / (width - 1), y * 255 / (height - 1), (x ^ y) & 0x3F);
    }
    return image;
}

QByteArray encode(const QString& format, int width, int height) {
    if (format == "gif") return pictures::gif({pictures::bands(width, height, 40)});
    if (format.startsWith("block-")) {
        QImage corner(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < corner.height(); ++y)
            for (int x = 0; x < corner.width(); ++x) corner.setPixel(x, y, qRgb(x * 4, y * 4, 128));
        const pictures::JpegLayout layout = format.contains("progressive") ? pictures::JpegLayout::Progressive
                                            : format.contains("scans")     ? pictures::JpegLayout::ScanPerComponent
                                                                           : pictures::JpegLayout::Baseline;
        QByteArray bytes = pictures::blockJpeg(width, height, corner, qRgb(30, 160, 90), layout);
        if (format.contains("cut")) bytes.truncate(100 * 1000);
        return bytes;
    }
    const bool progressive = format == "progressive-jpg";
    return pictures::encoded(gradient(width, height), progressive ? "jpg" : qPrintable(format), progressive);
}

// The child: one load, then its size, time and the process's peak memory.
int loadOne(const char* fileName) {
    QElapsedTimer clock;
    clock.start();
    const QSize size = fileName[0] ? host::qt::pictureSize(host::LoadPicture(fileName)) : QSize(0, 0);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const QSize kept = fileName[0] ? host::qt::picturePixels(static_cast<host::PictureHandle>(1)).size() : QSize(0, 0);
    std::printf("%d %d %d %d %.1f %ld\n", size.width(), size.height(), kept.width(), kept.height(), ms, peakMemoryKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0) return loadOne(argv[2]);

    QTemporaryDir temporary;
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    const auto measure = [](const QString& fileName) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--load", fileName});
        child.waitForFinished(-1);
        return QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    };
    const long baseline = measure(QString()).value(5).toLong();
    std::printf("peak memory of a process that loads nothing: %ld kB\n\n", baseline);
    std::printf("%-18s %13s %9s %13s %11s %10s %14s\n", "format", "picture", "file MB", "reported", "kept", "load ms",
                "peak kB");

    const struct {
        const char* format;
        int width, height;
    } cases[] = {
        {"jpg", 8000, 6000},   {"progressive-jpg", 8000, 6000}, {"png", 8000, 6000},  {"bmp", 8000, 6000},
        {"tiff", 8000, 6000},  {"gif", 8000, 6000},             {"jpg", 11500, 11500}, {"progressive-jpg", 11500, 11500},
        {"png", 11500, 11500}, {"bmp", 11500, 11500},           {"tiff", 11500, 11500}, {"gif", 11500, 11500},
        {"bmp", 12000, 12000},
        {"jpg", 12000, 12000},
        {"block-jpg", 12000, 12000},
        {"block-jpg", 30000, 30000},
        {"block-jpg", 65500, 65500},
        {"block-jpg", 65500, 8},
        {"block-jpg-cut", 65500, 65500},
        {"block-progressive", 9000, 9000},
        {"block-progressive", 12000, 12000},
        {"block-jpg-scans", 12000, 12000},
    };
    for (const auto& c : cases) {
        const QString fileName = QString("%1/bench-%2-%3x%4").arg(directory, c.format).arg(c.width).arg(c.height);
        qint64 fileBytes = 0;
        {
            const QByteArray bytes = encode(c.format, c.width, c.height);
            fileBytes = bytes.size();
            if (bytes.isEmpty() || !pictures::writeFile(fileName, bytes)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
                return 1;
            }
        }
        const QStringList r = measure(fileName);
        QFile::remove(fileName);
        std::printf("%-18s %6d x %-5d %9.1f %6s x %-5s %4s x %-5s %10s %14s\n", c.format, c.width, c.height,
                    static_cast<double>(fileBytes) / 1e6, qPrintable(r.value(0)), qPrintable(r.value(1)),
                    qPrintable(r.value(2)), qPrintable(r.value(3)), qPrintable(r.value(4)), qPrintable(r.value(5).trimmed()));
        std::fflush(stdout);
    }
    return 0;
}
