// The program computes with a known floating-point environment: rounding to
// nearest, every exception masked and no flag raised. Setting it up depends on
// the processor, so it lives with the host.
#pragma once

namespace host {

// On x87 also selects the 64-bit significand.
void ResetFloatingPointUnit();

}  // namespace host
