// Drop targets turn files dropped on one registered window into a files-dropped
// event, so the program decides which window accepts drops and nothing else does.
#pragma once

#include <cstdint>

#include "host/form.h"

namespace host {

// From now on, local files dropped on the window named by `windowHandle`
// (see GetWindowHandle) raise the drop target's files-dropped event with their
// names separated by CR LF.
void RegisterDropTarget(Control dropTarget, std::int32_t windowHandle);

}  // namespace host
