// Form data of the program's two windows: their places, controls, initial
// texts and states, and the names of the handlers their events call.
#pragma once

#include "host/form.h"
#include "resources/texts.h"

namespace form {

using host::ControlClass;
using host::ControlData;
using host::DialogKind;
using host::Event;

// Positions and sizes are in form pixels of a 96-dpi screen and are scaled with the screen. The
// label boxes are small, so fitLabel shrinks their font, down to 6 form pixels, until the wrapped
// text fits. Each name must stay unique within this array, because the control constants below
// find their index by it. The stop button starts disabled, so it raises no click until it is
// enabled.
inline constexpr ControlData mainWindowControls[] = {
    {.name = "画板1", .controlClass = ControlClass::Canvas, .left = 8, .top = 8, .width = 528, .height = 408},
    {.name = "画板2", .controlClass = ControlClass::Canvas, .left = 8, .top = 423, .width = 528, .height = 19},
    {.name = "按钮2", .controlClass = ControlClass::Button, .left = 560, .top = 16, .width = 72, .height = 32,
     .text = texts::openPicture, .event = Event::Clicked, .handler = "OnOpenPictureClicked"},
    {.name = "透明标签1", .controlClass = ControlClass::TransparentLabel, .left = 549, .top = 87, .width = 92,
     .height = 24, .text = texts::editFreely},
    {.name = "透明标签2", .controlClass = ControlClass::TransparentLabel, .left = 541, .top = 111, .width = 112,
     .height = 24, .text = texts::oneCharacterPerBox},
    {.name = "编辑框1", .controlClass = ControlClass::EditBox, .left = 565, .top = 142, .width = 24, .height = 24,
     .text = texts::glyphYi},
    {.name = "编辑框2", .controlClass = ControlClass::EditBox, .left = 598, .top = 142, .width = 24, .height = 24,
     .text = texts::glyphSheng},
    {.name = "编辑框3", .controlClass = ControlClass::EditBox, .left = 565, .top = 173, .width = 24, .height = 24,
     .text = texts::glyphYi},
    {.name = "编辑框4", .controlClass = ControlClass::EditBox, .left = 599, .top = 173, .width = 24, .height = 24,
     .text = texts::glyphShi},
    {.name = "透明标签4", .controlClass = ControlClass::TransparentLabel, .left = 544, .top = 216, .width = 64,
     .height = 27, .text = texts::blankFillerBox},
    {.name = "编辑框5", .controlClass = ControlClass::EditBox, .left = 611, .top = 216, .width = 24, .height = 24,
     .text = texts::ideographicSpace},
    {.name = "透明标签3", .controlClass = ControlClass::TransparentLabel, .left = 557, .top = 280, .width = 72,
     .height = 64, .text = texts::statusReady},
    {.name = "通用对话框1", .controlClass = ControlClass::CommonDialog, .left = 512, .top = 288, .width = 24,
     .height = 32, .visible = false, .dialogKind = DialogKind::Open, .dialogFilter = texts::pictureFilter},
    {.name = "拖放对象1", .controlClass = ControlClass::DropTarget, .left = 536, .top = 288, .width = 24,
     .height = 32, .visible = false, .event = Event::FilesDropped, .handler = "OnPictureFilesDropped"},
    {.name = "按钮1", .controlClass = ControlClass::Button, .left = 567, .top = 373, .width = 64, .height = 32,
     .text = texts::start, .event = Event::Clicked, .handler = "OnStartClicked"},
    {.name = "按钮3", .controlClass = ControlClass::Button, .left = 568, .top = 408, .width = 64, .height = 32,
     .text = texts::stop, .disabled = true, .event = Event::Clicked, .handler = "OnStopClicked"},
};

// Fixed in size. Its background picture is the one the result window also names, so it is embedded
// and decoded once and drawn behind the transparent labels. Creating the window raises the Created
// event, which calls OnMainWindowCreated.
inline constexpr host::FormData mainWindow = {
    .name = "mainWindow",
    .caption = texts::caption,
    .left = 50, .top = 50, .width = 650, .height = 481,
    .resizable = false,
    .backgroundPicture = "background.jpg",
    .icon = "icon.png",
    .event = Event::Created,
    .handler = "OnMainWindowCreated",
    .controls = mainWindowControls,
};

// The text box's place here is only where it starts: on each resize OnResultWindowResized moves it
// to 5, 50, sized to the client area less 50 by 70. Its wheel turns come back to the program as
// WheelScrolled in whole notches. OnResultTextWheel changes the font size only while Ctrl alone is
// held (key state 1); with any other key state the box keeps its own scrolling.
inline constexpr ControlData resultWindowControls[] = {
    {.name = "通用对话框1", .controlClass = ControlClass::CommonDialog, .left = 400, .top = 5, .width = 24,
     .height = 24, .visible = false, .dialogKind = DialogKind::Save, .dialogTitle = texts::saveTo,
     .dialogFilter = texts::textFilter, .defaultExtension = texts::textExtension},
    {.name = "按钮2", .controlClass = ControlClass::Button, .left = 11, .top = 6, .width = 70, .height = 22,
     .text = texts::saveToFile, .event = Event::Clicked, .handler = "OnSaveToFileClicked"},
    {.name = "编辑框1", .controlClass = ControlClass::EditBox, .left = 6, .top = 32, .width = 642, .height = 336,
     .multiLine = true, .scrollBars = true, .invertedColours = true, .event = Event::WheelScrolled,
     .handler = "OnResultTextWheel"},
};

// Resizable, unlike the main window, so the Resized event keeps the text box fitted. For example,
// a client area of 650 × 390 gives a box of 600 × 320.
inline constexpr host::FormData resultWindow = {
    .name = "resultWindow",
    .caption = texts::caption,
    .left = 50, .top = 50, .width = 654, .height = 395,
    .resizable = true,
    .backgroundPicture = "background.jpg",
    .icon = "icon.png",
    .event = Event::Resized,
    .handler = "OnResultWindowResized",
    .controls = resultWindowControls,
};

}  // namespace form

// The controls as the program's code names them; their form names stay in the
// form data, where the host and the tests that find widgets by name look.
namespace mainWindow {
// Each constant pairs the form with the index its form name has in that form's control array,
// found at compile time. The macro is undefined after use so that the result window can define its
// own against its own form.
#define MORVANE_CONTROL(codeName, formName) \
    inline constexpr host::Control codeName{&form::mainWindow, host::indexOf(form::mainWindowControls, formName)};
// Each form name here must match a .name in mainWindowControls exactly.
MORVANE_CONTROL(pictureCanvas, "画板1")
MORVANE_CONTROL(progressBar, "画板2")
MORVANE_CONTROL(openPictureButton, "按钮2")
MORVANE_CONTROL(editFreelyLabel, "透明标签1")
MORVANE_CONTROL(oneCharacterLabel, "透明标签2")
MORVANE_CONTROL(glyphBox1, "编辑框1")
MORVANE_CONTROL(glyphBox2, "编辑框2")
MORVANE_CONTROL(glyphBox3, "编辑框3")
MORVANE_CONTROL(glyphBox4, "编辑框4")
MORVANE_CONTROL(fillerBoxLabel, "透明标签4")
MORVANE_CONTROL(glyphBox5, "编辑框5")
MORVANE_CONTROL(statusLabel, "透明标签3")
MORVANE_CONTROL(openDialog, "通用对话框1")
MORVANE_CONTROL(pictureDropTarget, "拖放对象1")
MORVANE_CONTROL(startButton, "按钮1")
MORVANE_CONTROL(stopButton, "按钮3")
#undef MORVANE_CONTROL
}  // namespace mainWindow

namespace resultWindow {
// The same macro, now bound to the result window. Form names that repeat the main window's, such
// as the dialog's and the save button's, are looked up in this window's own array.
#define MORVANE_CONTROL(codeName, formName) \
    inline constexpr host::Control codeName{&form::resultWindow, host::indexOf(form::resultWindowControls, formName)};
// resultText is the box that the result viewer's handlers move, resize the font of, and read when
// saving.
MORVANE_CONTROL(saveDialog, "通用对话框1")
MORVANE_CONTROL(saveButton, "按钮2")
MORVANE_CONTROL(resultText, "编辑框1")
#undef MORVANE_CONTROL
}  // namespace resultWindow
