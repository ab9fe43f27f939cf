// How much a run costs beyond its event dispatch. Both passes dispatch the
// pending events once per pixel, so a run can never be faster than that many
// bare QCoreApplication::processEvents() calls; everything the host does per
// pixel (reads, writes, repaints of the canvases) should add little to it.
// Run on the real backend under an X server: xvfb-run -a bench_passes

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/peak_memory.h"
#include "converter/converter.h"
#include "host/canvas.h"
#include "host/event_pump.h"
#include "host/picture_store.h"
#include "host/windows.h"
#include "resources/forms.h"

using mainWindow::pictureCanvas;

namespace {

// Soft gradients, ripples and a little grain, so that grey levels and glyphs
// vary across the picture as they would in a photo.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    unsigned grain = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / (width - 1), v = static_cast<double>(y) / (height - 1);
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) % 17) - 8;
            const auto channel = [noise](double value) { return std::clamp(static_cast<int>(value) + noise, 0, 255); };
            line[x] = qRgb(channel(128 + 110 * std::sin(9.4 * u + 2.0 * v)),
                           channel(128 + 100 * std::cos(6.3 * v + 3.1 * u * u)),
                           channel(255 * u * v + 40 * std::sin(25 * std::hypot(u - 0.4, v - 0.6))));
        }
    }
    return image;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::fprintf(stderr, "warning: platform \"%s\", not xcb; run under xvfb-run for comparable numbers\n",
                     qPrintable(QGuiApplication::platformName()));

    // The main window's created event shows a modal notice; close it.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    dismisser.start(10);
    host::LoadStartWindow(&form::mainWindow);
    host::ProcessEvents();
    dismisser.stop();

    QTemporaryDir dir;
    const QString picture = dir.filePath("photo.bmp");
    if (!dir.isValid() || !photoLike(528, 408).save(picture, "BMP")) {
        std::fprintf(stderr, "cannot write the test picture\n");
        return 1;
    }
    currentPicture = host::LoadPicture(picture.toStdString());
    const int width = std::min(host::GetPictureWidth(pictureCanvas, currentPicture), host::readWidth(pictureCanvas));
    const int height = std::min(host::GetPictureHeight(pictureCanvas, currentPicture), host::readHeight(pictureCanvas));
    const long dispatches = 2L * width * height;  // once per pixel in each pass

    // Let the window map and paint before anything is timed.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents();

    constexpr int rounds = 3;
    std::vector<double> passesMs, bareMs;
    for (int round = 0; round < rounds; ++round) {
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, currentPicture, 0, 0);
        stopRequested = 0;

        QElapsedTimer clock;
        clock.start();
        ConvertToGrey();
        const host::Text text = ConvertToCharacterArt();
        passesMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (text.size() != static_cast<std::size_t>(height) * (2 * width + 2)) {
            std::fprintf(stderr, "unexpected result: %zu bytes\n", text.size());
            return 1;
        }

        clock.restart();
        for (long i = 0; i < dispatches; ++i) QCoreApplication::processEvents();
        bareMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }

    const double passes = median(passesMs), bare = median(bareMs);
    std::printf("picture %d x %d, %ld event dispatches per run (median of %d rounds)\n", width, height, dispatches,
                rounds);
    std::printf("grey pass + character pass: %9.1f ms (%.2f us per dispatch)\n", passes, passes * 1000 / dispatches);
    std::printf("bare processEvents():       %9.1f ms (%.2f us per call)\n", bare, bare * 1000 / dispatches);
    std::printf("ratio: %.3f (target <= 1.3)\n", passes / bare);
    std::printf("peak memory (VmHWM): %ld kB\n", peakMemoryKb());

    host::EndProgram(0);
    return 0;
}
