// File output is the program's only write to disk. The host replaces the file as
// a whole wherever it can make a temporary file beside it, so a failed write
// leaves no half-written file behind; where the folder refuses new files, an
// existing writable file is rewritten in place, its growth first: no old byte
// is overwritten before the new length stands on disk.
#pragma once

#include <cstdint>
#include <span>

#include "host/types.h"

namespace host {

// Afterwards the named file holds exactly `bytes`; false when it could not be
// written, in which case an existing file keeps its old content.
bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes);

}  // namespace host
