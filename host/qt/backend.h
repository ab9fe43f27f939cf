// Internal to the Qt backend: how its parts find the widgets that the form
// builder made. Nothing outside host/qt includes this.
#pragma once

#include <QImage>
#include <QWidget>

#include "host/form.h"
#include "host/types.h"

namespace host::qt {

// The widget built for a control; nullptr for controls without a face (dialogs,
// drop targets) and for controls of a window that was never loaded.
QWidget* widgetOf(Control control);

// False for controls of a window that was never loaded, and for every control
// of both windows once the main window has been closed: the program is ending.
bool isCreated(Control control);

// Colours: host 0x00BBGGRR <-> Qt.
inline QRgb toQRgb(Colour colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}
inline Colour fromQRgb(QRgb rgb) {
    return static_cast<Colour>(static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                               static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

// The picture store's pixels for a handle: the top-left part of the picture
// that a canvas can show, or a null image when the store holds no pixels for it.
const QImage& picturePixels(PictureHandle picture);

}  // namespace host::qt
