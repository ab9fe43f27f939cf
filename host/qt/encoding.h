// The one place where the program's texts cross into Qt and back. The program
// speaks GBK; GB18030 agrees with GBK on every GBK character and also encodes
// every other character, so what the user types or names survives the trip
// byte for byte instead of turning into '?'.
#pragma once

#include <QString>

#include <string_view>

#include "host/types.h"

namespace host::qt {

// GB18030 bytes to Unicode. A byte sequence that is not GB18030 becomes one
// U+FFFD per offending byte, and the rest of the text still converts.
QString fromGbk(std::string_view text);

// Unicode to GB18030 bytes. Lone surrogates, which no encoding can carry,
// become U+FFFD first.
Text toGbk(const QString& text);

}  // namespace host::qt
