// The result window's handlers: they work only on the result window's own
// controls and never call back into the converter.
#pragma once

#include <cstdint>

// Keeps the result text box fitted to the window.
void OnResultWindowResized();

// Changes the result text's font size by `distance` while `keyState` is exactly 1.
void OnResultTextWheel(std::int32_t distance, std::int32_t keyState);

// Saves the result text box's bytes to a file chosen in the save dialog.
void OnSaveToFileClicked();
