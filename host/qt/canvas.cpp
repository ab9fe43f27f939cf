/*
 * Implements the host's canvas calls for Qt. Each call finds the control's CanvasWidget through
 * canvasOf, converts host colours with toQRgb and fromQRgb, and forwards the work. When no widget
 * is found, the calls do nothing and the reads return 0.
 */
#include "host/canvas.h"

#include "host/qt/backend.h"
#include "host/qt/canvas_widget.h"
#include "host/qt/picture_store.h"

namespace host {

namespace {

// The canvas's widget while its window is up; nullptr once it is gone, which
// turns every call below into a harmless no-op.
qt::CanvasWidget* canvasOf(Control canvas) {
    // isCreated is false once the program is closing, so a run still in progress stops touching
    // widgets that are being torn down.
    if (!qt::isCreated(canvas)) return nullptr;
    // qobject_cast yields nullptr when the control's widget is absent or is not a CanvasWidget.
    return qobject_cast<qt::CanvasWidget*>(qt::widgetOf(canvas));
}

}  // namespace

void ClearCanvas(Control canvas) {
    if (qt::CanvasWidget* widget = canvasOf(canvas)) widget->clear();
}

void DrawPicture(Control canvas, PictureHandle picture, std::int32_t x, std::int32_t y) {
    if (qt::CanvasWidget* widget = canvasOf(canvas)) widget->drawPicture(qt::picturePixels(picture), x, y);
}

std::int32_t GetPictureWidth(Control canvas, PictureHandle picture) {
    // The size comes from the picture store, not from the canvas. The canvas only gates it, so a
    // closed program reports 0 × 0.
    return canvasOf(canvas) ? qt::pictureSize(picture).width() : 0;
}

std::int32_t GetPictureHeight(Control canvas, PictureHandle picture) {
    return canvasOf(canvas) ? qt::pictureSize(picture).height() : 0;
}

Colour GetPixel(Control canvas, std::int32_t x, std::int32_t y) {
    qt::CanvasWidget* widget = canvasOf(canvas);
    return widget ? qt::fromQRgb(widget->pixel(x, y)) : 0;
}

void SetPixel(Control canvas, std::int32_t x, std::int32_t y, Colour colour) {
    if (qt::CanvasWidget* widget = canvasOf(canvas)) widget->setPixel(x, y, qt::toQRgb(colour));
}

void PaintRectangle(Control canvas, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    std::int32_t mode, Colour colour1, Colour colour2) {
    // Any mode other than 1 fills solidly with colour1 and ignores colour2.
    if (qt::CanvasWidget* widget = canvasOf(canvas))
        widget->paintRectangle(left, top, width, height, qt::toQRgb(colour1), qt::toQRgb(colour2), mode == 1);
}

}  // namespace host
