#include "host/floating_point.h"

#include <float.h>

namespace host {

void ResetFloatingPointUnit() {
    unsigned int word = 0;
    // Round to nearest, all six exceptions masked (denormal operand included).
    _controlfp_s(&word, _RC_NEAR | _MCW_EM, _MCW_RC | _MCW_EM);
#if defined(__i386__)
    // The run time sets the x87 precision here: the full 64-bit significand.
    _controlfp_s(&word, _PC_64, _MCW_PC);
#elif defined(__x86_64__)
    // On x64 the run time's calls reach only the SSE unit and ignore the x87
    // precision, yet long double still computes on the x87 unit: set its
    // control word directly, with the same rounding, masks and precision.
    unsigned short x87;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    x87 = static_cast<unsigned short>((x87 & ~0x0F3Fu) | 0x0300u | 0x003Fu);  // 64-bit significand, nearest, masked
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87));
#endif
    _clearfp();
}

}  // namespace host
