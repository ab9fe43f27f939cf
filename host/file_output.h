// File output is the program's only write to disk; the host replaces the file
// as a whole, so a failed write never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <span>

#include "host/types.h"

namespace host {

// Afterwards the named file holds exactly `bytes`; false when it could not be
// written, in which case an existing file keeps its old content.
bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes);

}  // namespace host
