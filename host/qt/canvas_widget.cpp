/*
 * Keeps the canvas's pixels in an RGB32 QImage owned by the widget. Drawing calls clip against
 * that image, write into it and hand the changed rectangle to markDirty. Repaints are limited to
 * about one per 16 ms frame: scheduleFlush either flushes at once or arms flushTimer, and
 * timerEvent finishes the delayed flush. paintEvent copies only the exposed area of the image to
 * the screen.
 */
#include "host/qt/canvas_widget.h"

#include "host/common/canvas_geometry.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::qt {

namespace {

// One screen refresh: writes closer together than this reach the screen together.
constexpr qint64 frameMs = 16;

// Opaque white, with the alpha byte set as well as all three channels.
constexpr QRgb blank = 0xFFFFFFFF;

using common::clipSpan;
using common::Span;

}  // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // The image covers every pixel, so nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::clear() {
    syncSize();
    image.fill(blank);
    markDirty(image.rect());
}

void CanvasWidget::drawPicture(const QImage& picture, int x, int y) {
    syncSize();
    if (picture.isNull() || image.isNull()) return;
    // Clip in 64 bits first: x and y come from the program unchecked.
    const Span columns = clipSpan(x, picture.width(), image.width());
    const Span rows = clipSpan(y, picture.height(), image.height());
    if (columns.empty() || rows.empty()) return;

    const QRect target(QPoint(columns.begin, rows.begin), QPoint(columns.end - 1, rows.end - 1));
    // Maps the clipped target back into picture coordinates. With x = -10, columns begin at 0, so
    // the copy starts at picture column 10.
    const QRect source = target.translated(-x, -y);
    {
        QPainter painter(&image);
        // With SourceOver, picture pixels that carry alpha blend over what the canvas already
        // holds instead of replacing it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(target.topLeft(), picture, source);
    }
    markDirty(target);
}

void CanvasWidget::paintRectangle(long long left, long long top, long long width, long long height,
                                  QRgb topColour, QRgb bottomColour, bool gradient) {
    syncSize();
    const Span columns = clipSpan(left, width, image.width());
    const Span rows = clipSpan(top, height, image.height());
    if (columns.empty() || rows.empty()) return;

    const int count = columns.end - columns.begin;
    for (int y = rows.begin; y < rows.end; ++y) {
        // The unclipped top and height are passed through. With top = -2 and height = 5, row 0
        // gets t = 2/4 = 0.5, the midpoint colour.
        const QRgb colour = gradient ? common::gradientPixel(topColour, bottomColour, y, top, height) : topColour;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + columns.begin;
        // gradientPixel leaves the top byte at 0, so the alpha is forced to opaque here.
        std::fill(line, line + count, colour | 0xFF000000);
    }
    markDirty(QRect(QPoint(columns.begin, rows.begin), QPoint(columns.end - 1, rows.end - 1)));
}

void CanvasWidget::resizeImage() {
    const QSize target = size();
    QImage resized(target, QImage::Format_RGB32);  // null when a side is 0
    if (!resized.isNull()) {
        resized.fill(blank);
        // Only the overlap is carried over. Growing from 100×50 to 200×80 keeps the old 100×50
        // block at the top-left and leaves the rest white.
        const int width = std::min(image.width(), resized.width());
        const int height = std::min(image.height(), resized.height());
        for (int y = 0; y < height; ++y)
            std::memcpy(resized.scanLine(y), image.constScanLine(y), static_cast<std::size_t>(width) * sizeof(QRgb));
    }
    // A zero-sized widget leaves a null image, so drawPicture returns early until the widget has
    // area again.
    image = std::move(resized);
    imageSize = target;
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    syncSize();
    QPainter painter(this);
    const QRect area = event->rect();
    // Source and target share coordinates, because the image maps one to one onto the widget.
    painter.drawImage(area.topLeft(), image, area);
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    syncSize();
    QWidget::resizeEvent(event);
}

void CanvasWidget::scheduleFlush() {
    // The first change after a quiet frame goes out at once; later ones wait for
    // the rest of the frame and leave together.
    const qint64 elapsed = sinceFlush.isValid() ? sinceFlush.elapsed() : frameMs;
    if (elapsed >= frameMs)
        flush();
    else
        flushTimer.start(static_cast<int>(frameMs - elapsed), Qt::PreciseTimer, this);
}

void CanvasWidget::flush() {
    // The frame clock restarts even when nothing was dirty.
    if (!dirty.isNull()) update(dirty);
    dirty = QRect();
    sinceFlush.start();
}

void CanvasWidget::timerEvent(QTimerEvent* event) {
    // Timers other than the flush timer belong to QWidget.
    if (event->timerId() != flushTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Stopping the timer makes it fire once, so a quiet canvas is not flushed again.
    flushTimer.stop();
    flush();
}

}  // namespace host::qt
