// Internal to the Qt backend: what the canvas calls ask of the picture store
// beyond the pixels that backend.h already hands out.
#pragma once

#include <QSize>

#include "host/types.h"

namespace host::qt {

// The size the picture had in its file; 0 × 0 for handle 0, for a handle never
// given out and for a load that failed.
QSize pictureSize(PictureHandle picture);

}  // namespace host::qt
