// The widget behind every canvas control. It owns the pixels the program draws
// on, keeps them matched to its own size, and repaints lazily: the passes touch
// one pixel per event dispatch, so screen updates are gathered into one dirty
// rectangle and flushed at most once per frame instead of once per pixel.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace host::qt {

class CanvasWidget : public QWidget {
    Q_OBJECT

public:
    explicit CanvasWidget(QWidget* parent);

    // Blank (white) everywhere.
    void clear();

    // Draws `picture` unscaled with its top-left corner at x, y, composited over
    // what the canvas holds and cut off at the canvas's edges.
    void drawPicture(const QImage& picture, int x, int y);

    // Outside the canvas: pixel() is 0 and setPixel() does nothing.
    QRgb pixel(int x, int y) {
        syncSize();
        if (!contains(x, y)) return 0;
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    }
    void setPixel(int x, int y, QRgb rgb) {
        syncSize();
        if (!contains(x, y)) return;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = rgb;
        markDirty(QRect(x, y, 1, 1));
    }

    // Fills the rectangle, clipped to the canvas: a vertical gradient from `top`
    // to `bottom` when `gradient` is set, otherwise solid `top`.
    void paintRectangle(long long left, long long top, long long width, long long height, QRgb topColour,
                        QRgb bottomColour, bool gradient);

    // The canvas's pixels, always of the widget's size (Format_RGB32).
    const QImage& pixels() {
        syncSize();
        return image;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool contains(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(image.width()) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(image.height());
    }

    // Writing Width or Height resizes the widget; a hidden widget gets its resize
    // event only when shown, so every access makes sure the image still fits.
    void syncSize() {
        if (imageSize != size()) resizeImage();
    }
    void resizeImage();

    // Gathers changed pixels; the screen catches up at most once per frame.
    void markDirty(const QRect& rect) {
        dirty = dirty.isNull() ? rect : dirty.united(rect);
        if (!flushTimer.isActive()) scheduleFlush();
    }
    void scheduleFlush();
    void flush();

    QImage image;
    QSize imageSize{0, 0};  // the widget size `image` was made for (a 0 × h image is null)
    QRect dirty;
    QBasicTimer flushTimer;
    QElapsedTimer sinceFlush;
};

}  // namespace host::qt
