// A window of two canvases, sized like the program's picture canvas and
// progress bar, for the canvas and picture tests. The backend builds it from
// form data like any window, so these tests need neither the program's main
// window nor its start-up notice.
#pragma once

#include "host/event_pump.h"
#include "host/form.h"
#include "host/windows.h"

namespace testWindow {

inline constexpr host::ControlData controls[] = {
    {.name = "pictureCanvas", .controlClass = host::ControlClass::Canvas, .left = 8, .top = 8, .width = 528,
     .height = 408},
    {.name = "progressBar", .controlClass = host::ControlClass::Canvas, .left = 8, .top = 423, .width = 528,
     .height = 19},
};

inline constexpr host::FormData form = {
    .name = "canvasTestWindow",
    .caption = "Morvane",
    .left = 50, .top = 50, .width = 560, .height = 460,
    .resizable = false,
    .backgroundPicture = "",
    .icon = "",
    .controls = controls,
};

inline constexpr host::Control pictureCanvas{&form, 0};
inline constexpr host::Control progressBar{&form, 1};

// Loads and shows the window once; later calls do nothing.
inline void open() {
    static const bool loaded = [] {
        host::LoadWindow(&form, false);
        host::ProcessEvents();
        return true;
    }();
    (void)loaded;
}

}  // namespace testWindow
