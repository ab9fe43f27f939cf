#include "converter/converter.h"

// Both start at zero with the process; no start-up code writes them.
host::PictureHandle currentPicture = 0;
std::int32_t stopRequested = 0;
