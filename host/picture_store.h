// The picture store decodes picture files for the program; it hands out integer
// handles so that the program never touches image data or decoder errors.
#pragma once

#include "host/types.h"

namespace host {

// Loads JPEG, BMP, GIF, TIFF and whatever else the store can read. A file that
// cannot be read yields a handle whose width and height are 0. Handles are never
// released; the store keeps only the size of a picture that a newer load replaced.
PictureHandle LoadPicture(const Text& fileName);

}  // namespace host
