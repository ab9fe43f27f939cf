#include "host/floating_point.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace host {

void ResetFloatingPointUnit() {
#if defined(__i386__) || defined(__x86_64__)
    // Extended precision, round to nearest, all six exceptions masked.
    fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM |
                         _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
    _FPU_SETCW(word);
#endif
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace host
