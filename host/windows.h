// Windows, controls and their properties: the host builds windows from form
// data, runs the message loop and owns every widget, so the program only ever
// reads and writes named properties and never holds a toolkit object.
#pragma once

#include <cstdint>

#include "host/form.h"
#include "host/types.h"

namespace host {

// Program lifetime.
void RegisterRoutine(std::int32_t code, void (*routine)());
void LoadStartWindow(Window window);
std::int32_t RunMessageLoop(std::int32_t status);
void EndProgram(std::int32_t status);

// Loads and shows a window (again), not modal when `modal` is false; its
// controls exist when the call returns.
void LoadWindow(Window window, bool modal);

// False once the control's window has been closed for good.
bool IsCreated(Control control);

std::int32_t GetWindowHandle(Control control);
std::int32_t GetClientWidth(Window window);
std::int32_t GetClientHeight(Window window);
void MoveControl(Control control, std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height);

// Properties. Writes to a control whose window is gone are harmless no-ops.
Text readText(Control control);
void writeText(Control control, const Text& text);
bool readDisabled(Control control);
void writeDisabled(Control control, bool disabled);  // a disabled button raises no click
std::int32_t readWidth(Control control);
void writeWidth(Control control, std::int32_t width);
std::int32_t readHeight(Control control);
std::int32_t readFontSize(Control control);
void writeFontSize(Control control, std::int32_t size);

}  // namespace host
