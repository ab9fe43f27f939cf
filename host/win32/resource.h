// Resource identifiers shared by the resource script and the backend.
#pragma once

#define MORVANE_ICON 1          // the window icon of both windows, 32 x 32, 24-bit colour
#define MORVANE_BACKGROUND 101  // RCDATA: the background picture of both windows (JPEG)
