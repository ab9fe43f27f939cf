// Message boxes are the program's only way of telling the user something
// outside the status label; the call returns once the user dismisses the box.
#pragma once

#include <cstdint>

#include "host/types.h"

namespace host {

inline constexpr std::int32_t messagePlain = 0;
inline constexpr std::int32_t messageError = 16;
inline constexpr std::int32_t messageInformation = 64;

void ShowMessageBox(const Text& text, std::int32_t style, const Text& title);

}  // namespace host
