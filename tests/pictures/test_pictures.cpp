// Picture loading and the canvases on the Qt backend: bad and valid picture
// files, very large pictures and JPEGs, and the canvas calls that the passes
// rely on.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdio>

#include "host/canvas.h"
#include "host/event_pump.h"
#include "host/picture_store.h"
#include "host/qt/backend.h"
#include "host/qt/canvas_widget.h"
#include "host/qt/picture_store.h"
#include "host/windows.h"
#include "picture_files.h"
#include "resources/forms.h"

// Lets QTest store JpegLayout in its data columns and QFETCH read it back.
Q_DECLARE_METATYPE(pictures::JpegLayout)

using mainWindow::pictureCanvas;
using mainWindow::progressBar;

namespace {

// The colour that ClearCanvas leaves, as the tests read it back with GetPixel.
constexpr host::Colour white = 0xFFFFFF;

// A smooth gradient, which JPEG keeps close to the original.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128);
    }
    return image;
}

// Every pixel of a different colour, so that a shifted or scaled draw shows.
QImage distinct(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) << 4 | (y >> 8)));
    return image;
}


// One flat colour, as a single-frame palette picture.
QImage flat(int width, int height, QRgb colour, int index) {
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> palette(256, qRgb(0, 0, 0));
    // Entries 1 and 2 are set in every palette, so frames filled with index 1 or 2 share one
    // table, as gif requires.
    palette[1] = qRgb(200, 30, 40);
    palette[2] = qRgb(20, 180, 60);
    palette[index] = colour;
    image.setColorTable(palette);
    image.fill(static_cast<uint>(index));
    return image;
}

// What a picture looks like drawn over a blank canvas.
QImage overBlank(const QImage& picture) {
    // Alpha-blends onto white, which is what a translucent picture drawn over a cleared canvas
    // should show.
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

int channelDifference(QRgb a, QRgb b) {
    // The largest per-channel gap; alpha is ignored.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

host::qt::CanvasWidget* widgetOf(host::Control canvas) {
    // Null when the control's widget is not a CanvasWidget.
    return qobject_cast<host::qt::CanvasWidget*>(host::qt::widgetOf(canvas));
}

// Test files have ASCII names, whose GBK bytes are the same.
host::Text gbk(const QString& path) { return path.toStdString(); }

}  // namespace

// QTest runs the slots in declaration order. They share the main window loaded in initTestCase,
// the temporary directory that holds every written file, and lastHandle, which carries the handle
// numbering from test to test.
class PictureTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Polls for a modal box every 20 ms for the whole run.
    QTimer dismisser;
    // The last handle LoadPicture returned. badPictures expects each load to come one past it, and
    // resizeKeepsPixels draws it.
    host::PictureHandle lastHandle = 0;

    QString path(const QString& name) const { return dir.filePath(name); }

    QString file(const QString& name, const QByteArray& bytes) const {
        const QString where = path(name);
        // A failed write aborts the run, since the row would otherwise test a file that is not
        // there.
        if (!pictures::writeFile(where, bytes)) qFatal("cannot write %s", qPrintable(where));
        return where;
    }

    host::PictureHandle load(const QString& fileName) {
        lastHandle = host::LoadPicture(gbk(fileName));
        return lastHandle;
    }

    QSize reportedSize(host::PictureHandle handle) const {
        // Asks through pictureCanvas, the loaded main window's canvas; through a canvas of an
        // unloaded window the size reads 0 instead.
        return {host::GetPictureWidth(pictureCanvas, handle), host::GetPictureHeight(pictureCanvas, handle)};
    }

    // Compares the whole canvas against `expected(x, y)`; reports the first mismatch.
    template <typename Expected>
    static bool canvasMatches(host::Control canvas, Expected expected, int tolerance = 0) {
        // Reads every pixel through the host API, so a 528 × 408 canvas costs 215,424 GetPixel
        // calls. tolerance is the largest channel gap still accepted.
        const int width = host::readWidth(canvas), height = host::readHeight(canvas);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const host::Colour actual = host::GetPixel(canvas, x, y);
                const host::Colour wanted = expected(x, y);
                if (channelDifference(host::qt::toQRgb(actual), host::qt::toQRgb(wanted)) > tolerance) {
                    qWarning("pixel %d,%d is %06X, expected %06X", x, y, actual, wanted);
                    return false;
                }
            }
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The main window's notice is a modal message box; close whatever box opens.
        connect(&dismisser, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        // Started before LoadStartWindow, so a notice that opens during the load is closed too.
        dismisser.start(20);
        host::LoadStartWindow(&form::mainWindow);
        host::ProcessEvents();
        QVERIFY(host::IsCreated(pictureCanvas));
        QVERIFY(widgetOf(pictureCanvas));
        // Later tests hard-code coordinates for this 528 × 408 size.
        QCOMPARE(host::readWidth(pictureCanvas), 528);
        QCOMPARE(host::readHeight(pictureCanvas), 408);
    }

    // The windows go before QApplication does, as in the program.
    void cleanupTestCase() { host::EndProgram(0); }

    // Files that hold no readable picture: each load still gives the next
    // handle, reports 0 × 0 (or, for a cut-off picture, possibly its full size),
    // and neither crashes, blocks nor runs out of memory.
    void badPictures_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QSize>("size");  // 0 × 0, or the picture's own size when decoding may salvage it

        QTest::newRow("zero-byte file") << file("empty.jpg", {}) << QSize();
        QTest::newRow("text named .jpg") << file("notes.jpg", "Not a picture at all.\r\n") << QSize();
        QTest::newRow("missing file") << path("no-such-file.jpg") << QSize();
        QTest::newRow("empty name") << QString() << QSize();
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
        QTest::newRow("directory") << path("folder.jpg") << QSize();
        // Opening a FIFO for reading waits until a writer appears, so a loader that opens it
        // plainly would hang here.
        QVERIFY(::mkfifo(QFile::encodeName(path("pipe.jpg")).constData(), 0600) == 0);
        QTest::newRow("FIFO without a writer") << path("pipe.jpg") << QSize();
        // /dev/zero never ends, so a loader that reads to the end would neither finish nor stay
        // within memory.
        QTest::newRow("character device") << QString("/dev/zero") << QSize();

        const QImage picture = gradient(64, 48);
        for (const char* format : {"jpg", "bmp", "png", "tiff", "gif"}) {
            // GIF needs a palette picture, so it gets bands instead of the gradient; both are 64 ×
            // 48.
            const QByteArray whole = qstrcmp(format, "gif") == 0 ? pictures::gif({pictures::bands(64, 48, 4)})
                                                                 : pictures::encoded(picture, format);
            QVERIFY(!whole.isEmpty());
            // Half the file: a decoder may salvage part of the picture and report the full 64 ×
            // 48, or give up with 0 × 0.
            QTest::addRow("truncated %s", format)
                << file(QString("cut-%1").arg(format), whole.left(whole.size() / 2)) << QSize(64, 48);

            QByteArray forged = whole;
            // claimSize must find the header in each writer's output, or the row would test an
            // unchanged file.
            QVERIFY(pictures::claimSize(forged, format, 65500, 65500));
            QTest::addRow("%s claiming 65500 x 65500", format)
                << file(QString("huge-%1").arg(format), forged) << QSize();
        }
        QByteArray progressive = pictures::encoded(picture, "jpg", true);
        QVERIFY(pictures::claimSize(progressive, "jpg", 65500, 65500));
        // Progressive JPEG uses its own frame marker, which claimSize also accepts.
        QTest::newRow("progressive jpg claiming 65500 x 65500") << file("huge-progressive", progressive) << QSize();
    }

    void badPictures() {
        QFETCH(QString, fileName);
        QFETCH(QSize, size);

        const host::PictureHandle before = lastHandle;
        const host::PictureHandle handle = load(fileName);
        // Handles advance by one even when the load fails.
        QCOMPARE(handle, before + 1);

        const QSize reported = reportedSize(handle);
        if (reported != QSize(0, 0)) QCOMPARE(reported, size);
        // A picture holds pixels exactly when its reported size is not 0 × 0.
        QCOMPARE(host::qt::picturePixels(handle).isNull(), reported == QSize(0, 0));

        // The program clears the canvas and draws whatever it got.
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        // With nothing to draw, the cleared canvas stays white.
        if (reported == QSize(0, 0)) QCOMPARE(host::GetPixel(pictureCanvas, 0, 0), white);
    }

    // Run as root, a file without read permission is readable anyway, so the
    // load runs in a child process under an unprivileged user.
    void unreadableFile() {
        // Others need execute and read permission on the directory to reach the files once the
        // child runs unprivileged.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
        const QByteArray png = pictures::encoded(gradient(64, 48), "png");
        const QString readable = file("readable.png", png);
        const QString secret = file("secret.png", png);
        QVERIFY(QFile::setPermissions(readable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // secret loses every permission, its owner's included.
        QVERIFY(QFile::setPermissions(secret, QFile::Permissions()));

        QStringList sizes;
        // Not running as root, the permissions already bind this process, so the loads run right
        // here.
        if (::geteuid() != 0) {
            for (const QString& name : {readable, secret}) {
                const QSize size = reportedSize(load(name));
                sizes << QString("%1 %2").arg(size.width()).arg(size.height());
            }
        } else {
            const QString setpriv = QStandardPaths::findExecutable("setpriv");
            if (setpriv.isEmpty()) QSKIP("running as root without setpriv: cannot take the read permission away");
            QProcess child;
            // setpriv switches real and effective user and group, drops supplementary groups and
            // reruns this test binary in its --sizes mode.
            child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                                  QCoreApplication::applicationFilePath(), "--sizes", readable, secret});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            // The child prints one "width height" line per file, in the order given.
            sizes = QString::fromLatin1(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        QCOMPARE(sizes, QStringList({"64 48", "0 0"}));
    }

    // Each format, told by content alone (every file has the same neutral
    // extension), loads at its size and shows its pixels over the blank canvas.
    void validPictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage>("shown");
        QTest::addColumn<int>("tolerance");

        // 37 × 23 is not a multiple of JPEG's 8 × 8 blocks. The lossy jpg row allows a gap of 12
        // per channel, the lossless rows none.
        const QImage picture = gradient(37, 23);
        QTest::newRow("jpg") << pictures::encoded(picture, "jpg") << picture << 12;
        for (const char* format : {"bmp", "png", "tiff"})
            QTest::newRow(format) << pictures::encoded(picture, format) << picture << 0;
        const QImage palette = pictures::bands(37, 23, 3);
        // Expected pixels are converted to RGB32 so that they compare as colours, not as palette
        // indices.
        QTest::newRow("gif") << pictures::gif({palette}) << palette.convertToFormat(QImage::Format_RGB32) << 0;
        QTest::newRow("animated gif shows its first frame")
            << pictures::gif({flat(37, 23, qRgb(200, 30, 40), 1), flat(37, 23, qRgb(20, 180, 60), 2)})
            << flat(37, 23, qRgb(200, 30, 40), 1).convertToFormat(QImage::Format_RGB32) << 0;

        // Three column bands: fully transparent, half-transparent red and opaque blue. Tolerance 1
        // leaves room for rounding in the blend.
        QImage translucent(37, 23, QImage::Format_ARGB32);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                translucent.setPixel(x, y, x < 10 ? qRgba(0, 0, 0, 0) : x < 20 ? qRgba(255, 0, 0, 128) : qRgba(0, 0, 255, 255));
        QTest::newRow("png with transparency") << pictures::encoded(translucent, "png") << overBlank(translucent) << 1;
        QTest::newRow("tiff with transparency") << pictures::encoded(translucent, "tiff") << overBlank(translucent) << 1;
    }

    void validPictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage, shown);
        QFETCH(int, tolerance);
        QVERIFY(!bytes.isEmpty());

        // Every row rewrites the same file, whose .bin extension leaves format detection to the
        // content.
        const host::PictureHandle handle = load(file("valid.bin", bytes));
        QCOMPARE(reportedSize(handle), shown.size());

        // Over a canvas dirtied first, to see that the picture composites over the blank.
        host::PaintRectangle(pictureCanvas, 0, 0, 528, 408, 0, 0x00FF00, 0);
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        QVERIFY(canvasMatches(
            pictureCanvas,
            [&](int x, int y) { return shown.rect().contains(x, y) ? host::qt::fromQRgb(shown.pixel(x, y)) : white; },
            tolerance));
    }

    // 8000 × 6000 is an ordinary photo size but above Qt's default allocation
    // limit; every format must load it, keeping only the corner a canvas shows.
    void largePictures_data() {
        QTest::addColumn<QString>("format");
        for (const char* format : {"jpg", "png", "bmp", "tiff", "gif"}) QTest::newRow(format) << QString(format);
    }

    void largePictures() {
        QFETCH(QString, format);
        constexpr int width = 8000, height = 6000;

        // The source image alone, as RGB32, takes 8000 × 6000 × 4 = 192,000,000 bytes.
        QImage picture = format == "gif" ? pictures::bands(width, height, 40) : gradient(width, height);
        QString fileName;
        {
            const QByteArray bytes = format == "gif" ? pictures::gif({picture})
                                                     : pictures::encoded(picture, qPrintable(format));
            QVERIFY(!bytes.isEmpty());
            // bytes is released at the closing brace, before the load starts.
            fileName = file("large." + format, bytes);
        }
        const host::PictureHandle handle = load(fileName);
        // The file is removed right after the load, so every check below runs without it.
        QFile::remove(fileName);

        QCOMPARE(reportedSize(handle), QSize(width, height));
        const QImage& kept = host::qt::picturePixels(handle);
        // The kept pixels are at most 2048 each way, yet still cover the whole canvas.
        QVERIFY(kept.width() <= 2048 && kept.height() <= 2048);
        QVERIFY(kept.width() >= 528 && kept.height() >= 408);
        const int tolerance = format == "jpg" ? 8 : 0;
        // Samples the origin, the canvas's far corner, the kept area's far corner and an inside
        // point past the canvas. Only JPEG may differ, by up to 8 per channel.
        for (const QPoint at : {QPoint(0, 0), QPoint(527, 407), QPoint(kept.width() - 1, kept.height() - 1), QPoint(1234, 567)})
            QVERIFY2(channelDifference(kept.pixel(at), picture.pixel(at)) <= tolerance,
                     qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));
    }

    // JPEGs beyond the size that any picture decoded whole may have. One read
    // row by row loads whatever its size; one whose decoder keeps the whole
    // picture's coefficients loads only if they fit the decode budget (512 MB);
    // a header claiming more blocks than the file holds fails.
    void largeJpegs_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<pictures::JpegLayout>("layout");
        QTest::addColumn<double>("keptPart");  // of the file, to cut it short
        QTest::addColumn<bool>("loads");

        using enum pictures::JpegLayout;
        // 12000 × 12000 is 1500 × 1500 blocks, 2,250,000 per component; 4096 × 4096 is 512 × 512.
        QTest::newRow("baseline 12000 x 12000") << 12000 << 12000 << Baseline << 1.0 << true;
        // Cut to 30%: the header still claims every block, but the data runs out first.
        QTest::newRow("baseline 12000 x 12000 cut short") << 12000 << 12000 << Baseline << 0.3 << false;
        QTest::newRow("progressive within the budget") << 4096 << 4096 << Progressive << 1.0 << true;
        QTest::newRow("progressive 12000 x 12000") << 12000 << 12000 << Progressive << 1.0 << false;
        // A baseline file whose components come in separate scans is expected to fail at this
        // size, like the progressive row.
        QTest::newRow("baseline 12000 x 12000, a scan per component") << 12000 << 12000 << ScanPerComponent << 1.0 << false;
    }

    void largeJpegs() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(pictures::JpegLayout, layout);
        QFETCH(double, keptPart);
        QFETCH(bool, loads);

        // The corner is 320 × 240 pixels of distinct 8 × 8 blocks, so that the
        // canvas shows it and the flat rest beyond it.
        QImage corner(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < corner.height(); ++y)
            for (int x = 0; x < corner.width(); ++x) corner.setPixel(x, y, qRgb(x * 6, y * 8, 200 - x * 3));
        const QRgb rest = qRgb(30, 160, 90);
        QByteArray bytes = pictures::blockJpeg(width, height, corner, rest, layout);
        // keptPart 1.0 keeps every byte; 0.3 drops the last 70%, the end-of-image marker included.
        bytes.truncate(static_cast<qsizetype>(static_cast<double>(bytes.size()) * keptPart));
        const host::PictureHandle handle = load(file("large.jpeg", bytes));

        if (!loads) {
            QCOMPARE(reportedSize(handle), QSize(0, 0));
            QVERIFY(host::qt::picturePixels(handle).isNull());
            return;
        }
        QCOMPARE(reportedSize(handle), QSize(width, height));
        // The kept pixels stop at 2048 × 2048 for both the 12000 and the 4096 picture.
        QCOMPARE(host::qt::picturePixels(handle).size(), QSize(2048, 2048));
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        const auto shown = [&](int x, int y) {
            // Picks the block's corner pixel, or rest beyond the corner's 40 × 30 blocks.
            const QPoint block(x / 8, y / 8);
            return host::qt::fromQRgb(corner.rect().contains(block) ? corner.pixel(block) : rest);
        };
        // Baseline blocks decode flat; a gap of 4 allows for rounding in the colour conversion.
        if (layout == pictures::JpegLayout::Baseline)
            QVERIFY(canvasMatches(pictureCanvas, shown, 4));
        else  // the decoder smooths the blocks of a picture that has only its DC scan
            QVERIFY(channelDifference(host::qt::toQRgb(host::GetPixel(pictureCanvas, 500, 400)), rest) <= 4);
    }

    // The program never releases a handle; loading picture after picture must
    // not keep every picture's pixels.
    void onlyLatestPixelsKept() {
        const QString name = file("small.png", pictures::encoded(gradient(300, 200), "png"));
        std::vector<host::PictureHandle> handles;
        // Fifty loads of the same file must give fifty consecutive handles.
        for (int i = 0; i < 50; ++i) {
            handles.push_back(load(name));
            QCOMPARE(handles.back(), handles.front() + i);
        }
        for (const host::PictureHandle handle : handles) {
            QCOMPARE(reportedSize(handle), QSize(300, 200));
            // Every handle keeps its size, but only the last one keeps its pixels.
            QCOMPARE(host::qt::picturePixels(handle).isNull(), handle != handles.back());
        }
        // Handle 0 and a handle not yet issued both report 0 × 0.
        QCOMPARE(reportedSize(0), QSize(0, 0));
        QCOMPARE(reportedSize(handles.back() + 1), QSize(0, 0));
    }

    void pixelRoundTrip() {
        host::ClearCanvas(pictureCanvas);
        QCOMPARE(host::GetPixel(pictureCanvas, 0, 0), white);

        const struct {
            int x, y;
            host::Colour colour;
        } inside[] = {{0, 0, 0x000000}, {527, 407, 0x123456}, {300, 200, 0x808080}, {527, 0, 0xFF0000}, {0, 407, 0x0000FF}};
        for (const auto& p : inside) {
            host::SetPixel(pictureCanvas, p.x, p.y, p.colour);
            QCOMPARE(host::GetPixel(pictureCanvas, p.x, p.y), p.colour);
        }

        // copy() takes a detached copy, so the comparison below sees any change the outside writes
        // make.
        const QImage before = widgetOf(pictureCanvas)->pixels().copy();
        // One past each edge, and the int extremes.
        const QPoint outside[] = {{-1, 0}, {0, -1}, {528, 0}, {0, 408}, {528, 408}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
        for (const QPoint p : outside) {
            host::SetPixel(pictureCanvas, p.x(), p.y(), 0x00FF00);
            // Out of range, GetPixel answers 0, black, not the blank white.
            QCOMPARE(host::GetPixel(pictureCanvas, p.x(), p.y()), 0);
        }
        QCOMPARE(widgetOf(pictureCanvas)->pixels(), before);
    }

    void drawPictureClippedUnscaled_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("top-left corner") << 0 << 0;
        QTest::newRow("inside") << 30 << 20;
        QTest::newRow("over the left and top edges") << -100 << -50;
        QTest::newRow("over the right and bottom edges") << 500 << 400;
        QTest::newRow("just past the right edge") << 528 << 0;
        QTest::newRow("just past the bottom edge") << 0 << 408;
        // A 600-wide picture at -600 ends just left of column 0, so nothing of it shows.
        QTest::newRow("just before the left edge") << -600 << 0;
        QTest::newRow("most negative") << INT_MIN << INT_MIN;
        QTest::newRow("most positive") << INT_MAX << INT_MAX;
    }

    void drawPictureClippedUnscaled() {
        QFETCH(int, x);
        QFETCH(int, y);
        // The picture is larger than the canvas both ways, so every row tests clipping on at least
        // one side.
        const QImage picture = distinct(600, 500);  // larger than the canvas
        const host::PictureHandle handle = load(file("distinct.png", pictures::encoded(picture, "png")));

        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, x, y);
        QVERIFY(canvasMatches(pictureCanvas, [&](int cx, int cy) {
            // Computed in 64 bits, because cx - INT_MIN overflows int: 0 - INT_MIN is
            // 2,147,483,648.
            const long long px = static_cast<long long>(cx) - x, py = static_cast<long long>(cy) - y;
            const bool covered = px >= 0 && py >= 0 && px < picture.width() && py < picture.height();
            return covered ? host::qt::fromQRgb(picture.pixel(static_cast<int>(px), static_cast<int>(py))) : white;
        }));
    }

    // The program's load sequence: clear, then draw the new picture.
    void clearLeavesNothingOfLargerPicture() {
        // The same clear-then-draw sequence twice: a 600 × 500 picture fills the canvas, then a 50
        // × 40 one must leave only itself and white.
        const host::PictureHandle large = load(file("large.png", pictures::encoded(distinct(600, 500), "png")));
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, large, 0, 0);

        const QImage small = gradient(50, 40);
        const host::PictureHandle handle = load(file("small.bmp", pictures::encoded(small, "bmp")));
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        QVERIFY(canvasMatches(pictureCanvas, [&](int x, int y) {
            return small.rect().contains(x, y) ? host::qt::fromQRgb(small.pixel(x, y)) : white;
        }));
    }

    void paintRectangleClipped_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("painted");  // on the 528 × 19 progress bar

        QTest::newRow("inside") << 10 << 2 << 5 << 3 << QRect(10, 2, 5, 3);
        QTest::newRow("progress strip") << 7 << 0 << 1 << 19 << QRect(7, 0, 1, 19);
        // The bar's last column is 527, so a strip at 528 paints nothing.
        QTest::newRow("last strip, past the bar") << 528 << 0 << 1 << 19 << QRect();
        QTest::newRow("over the left and top edges") << -5 << -5 << 10 << 10 << QRect(0, 0, 5, 5);
        // Clipped to the bar's 528 × 19: 520 + 8 columns and 10 + 9 rows.
        QTest::newRow("over the right and bottom edges") << 520 << 10 << 100 << 100 << QRect(520, 10, 8, 9);
        QTest::newRow("negative width") << 10 << 0 << -5 << 19 << QRect();
        QTest::newRow("zero height") << 10 << 0 << 5 << 0 << QRect();
        // An INT_MAX extent from 500 must clip to the remaining 28 columns.
        QTest::newRow("largest extent") << 500 << 0 << INT_MAX << INT_MAX << QRect(500, 0, 28, 19);
        // INT_MIN + INT_MAX is -1, so the rectangle ends before column 0.
        QTest::newRow("ends before the bar") << INT_MIN << INT_MIN << INT_MAX << INT_MAX << QRect();
    }

    void paintRectangleClipped() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QRect, painted);
        // host::Colour keeps red in its low byte and blue in its high byte, as the checks in
        // progressStripGradient bear out.
        constexpr host::Colour red = 0x0000FF;

        host::ClearCanvas(progressBar);
        // Mode 0 fills with the first colour only; canvasMatches accepts nothing but red or white,
        // so the second colour must not appear.
        host::PaintRectangle(progressBar, left, top, width, height, 0, red, 0xFF0000);
        QVERIFY(canvasMatches(progressBar, [&](int x, int y) { return painted.contains(x, y) ? red : white; }));
    }

    // Mode 1: the progress strip's colours run from the first at the top to
    // the second at the bottom.
    void progressStripGradient() {
        host::ClearCanvas(progressBar);
        const int height = host::readHeight(progressBar);
        // 0xFF0090 has blue 255 and red 144; 0xFF0000 has blue 255 and red 0.
        host::PaintRectangle(progressBar, 0, 0, 1, height, 1, 0xFF0090, 0xFF0000);
        QCOMPARE(host::GetPixel(progressBar, 0, 0), 0xFF0090);
        QCOMPARE(host::GetPixel(progressBar, 0, height - 1), 0xFF0000);
        // Row by row, red never rises, while blue stays 255 and green 0.
        for (int y = 1; y < height; ++y) {
            const QRgb above = host::qt::toQRgb(host::GetPixel(progressBar, 0, y - 1));
            const QRgb here = host::qt::toQRgb(host::GetPixel(progressBar, 0, y));
            QVERIFY(qRed(here) <= qRed(above));
            QCOMPARE(qBlue(here), 0xFF);
            QCOMPARE(qGreen(here), 0);
        }
        // Only the one-pixel column was painted.
        QCOMPARE(host::GetPixel(progressBar, 1, 0), white);
    }

    // The passes resize the progress bar through its Width; what it held stays,
    // and any new area is blank.
    void resizeKeepsPixels() {
        host::ClearCanvas(progressBar);
        host::SetPixel(progressBar, 10, 5, 0x0000FF);
        host::SetPixel(progressBar, 527, 18, 0xFF0000);

        // Shrinking to 20 keeps the pixel at 10,5, while 527,18 now lies outside and reads 0.
        host::writeWidth(progressBar, 20);
        QCOMPARE(host::readWidth(progressBar), 20);
        QCOMPARE(host::GetPixel(progressBar, 10, 5), 0x0000FF);
        QCOMPARE(host::GetPixel(progressBar, 527, 18), 0);

        // With zero and negative widths, every canvas call must return without crashing, and the
        // pixel read answers 0.
        for (const int nothing : {0, -5}) {
            host::writeWidth(progressBar, nothing);
            QCOMPARE(host::GetPixel(progressBar, 0, 0), 0);
            host::SetPixel(progressBar, 0, 0, 0);
            host::ClearCanvas(progressBar);
            host::PaintRectangle(progressBar, 0, 0, 1, 19, 1, 0xFF0090, 0xFF0000);
            host::DrawPicture(progressBar, lastHandle, 0, 0);
        }

        // Regrown to 20, then to 528: the pixel set at width 20 survives, and every column added
        // is white.
        host::writeWidth(progressBar, 20);
        host::SetPixel(progressBar, 10, 5, 0x0000FF);
        host::writeWidth(progressBar, 528);
        QCOMPARE(host::readWidth(progressBar), 528);
        QVERIFY(canvasMatches(progressBar, [](int x, int y) { return x == 10 && y == 5 ? 0x0000FF : white; }));
    }

    // A canvas whose window was never loaded answers 0 and ignores writes.
    void canvasOfUnloadedWindowIsInert() {
        static constexpr host::ControlData controls[] = {
            {.name = "画板1", .controlClass = host::ControlClass::Canvas, .left = 0, .top = 0, .width = 10, .height = 10}};
        static constexpr host::FormData neverLoaded = {.name = "neverLoaded", .caption = "", .left = 0, .top = 0,
                                                       .width = 20, .height = 20, .resizable = false,
                                                       .backgroundPicture = "", .icon = "", .controls = controls};
        // Control 0 of a form that was never loaded, so no widget exists for it.
        const host::Control canvas{&neverLoaded, 0};
        const host::PictureHandle handle = load(file("tiny.png", pictures::encoded(gradient(5, 5), "png")));

        host::ClearCanvas(canvas);
        host::DrawPicture(canvas, handle, 0, 0);
        host::SetPixel(canvas, 1, 1, 0x123456);
        host::PaintRectangle(canvas, 0, 0, 5, 5, 1, 0xFF0090, 0xFF0000);
        QCOMPARE(host::GetPixel(canvas, 1, 1), 0);
        // Read through this canvas the picture's size is 0, while through pictureCanvas it is the
        // real 5 × 5.
        QCOMPARE(host::GetPictureWidth(canvas, handle), 0);
        QCOMPARE(host::GetPictureHeight(canvas, handle), 0);
        QCOMPARE(reportedSize(handle), QSize(5, 5));
    }

    // A pass changes one pixel per event dispatch: the screen must catch up with
    // every change, in far fewer repaints than changes.
    void changesReachScreenCoalesced() {
        // A canvas of its own, outside the main window, shown and exposed before measuring; the 50
        // ms wait lets the startup paints pass.
        host::qt::CanvasWidget canvas(nullptr);
        canvas.resize(200, 100);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QTest::qWait(50);

        struct PaintRecorder : QObject {
            int paints = 0;
            QRegion painted;
            // Counts the paints and unites their regions; returning false lets each paint go
            // through.
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    ++paints;
                    painted += static_cast<QPaintEvent*>(event)->region();
                }
                return false;
            }
        } recorder;
        canvas.installEventFilter(&recorder);

        constexpr int changes = 2000;
        QElapsedTimer clock;
        clock.start();
        // 2000 changes fill rows 0 to 9 of the 200-pixel width, one pixel per turn of the event
        // loop.
        for (int i = 0; i < changes; ++i) {
            canvas.setPixel(i % 200, i / 200, qRgb(0, 0, 0));
            QCoreApplication::processEvents();
        }
        const qint64 elapsedMs = clock.elapsed();
        // Gives a repaint still pending when the loop ends time to arrive.
        QTest::qWait(100);

        QVERIFY2(recorder.painted.contains(QRect(0, 0, 200, changes / 200)), "changed pixels never repainted");
        // At most one repaint per 16 ms, about a 60 Hz frame, plus 3: 400 ms of changes allows 28.
        QVERIFY2(recorder.paints <= elapsedMs / 16 + 3, qPrintable(QString("%1 repaints in %2 ms").arg(recorder.paints).arg(elapsedMs)));
    }
};

int main(int argc, char** argv) {
    // The child process of unreadableFile: loads each named file and prints its size.
    if (argc > 1 && qstrcmp(argv[1], "--sizes") == 0) {
        // No widget is made here, so a QCoreApplication suffices: each picture is loaded and its
        // size printed for unreadableFile to compare.
        QCoreApplication app(argc, argv);
        for (int i = 2; i < argc; ++i) {
            const QSize size = host::qt::pictureSize(host::LoadPicture(argv[i]));
            std::printf("%d %d\n", size.width(), size.height());
        }
        return 0;
    }
    // Widgets need a QApplication; qExec runs every slot and returns nonzero when a test failed.
    QApplication app(argc, argv);
    PictureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures.moc"
