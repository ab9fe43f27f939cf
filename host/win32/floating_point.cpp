#include "host/floating_point.h"

#include <float.h>

namespace host {

void ResetFloatingPointUnit() {
    // Round to nearest, all six exceptions masked. _control87 rather than
    // _controlfp: only _control87 sets the mask of the denormal-operand
    // exception. On 32-bit x86 it sets the x87 and the SSE unit alike.
    _control87(_RC_NEAR | _MCW_EM, _MCW_RC | _MCW_EM);
#if defined(__i386__)
    // The full 64-bit significand for x87 arithmetic.
    _control87(_PC_64, _MCW_PC);
#elif defined(__x86_64__)
    // On x64 the run time reaches only the SSE unit, yet long double still
    // computes on the x87 unit: give its control word the same rounding and
    // masks and the 64-bit significand directly, and clear its flags.
    unsigned short x87;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    x87 = static_cast<unsigned short>((x87 & ~0x0F3Fu) | 0x0300u | 0x003Fu);
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87));
#endif
    _clearfp();
}

}  // namespace host
