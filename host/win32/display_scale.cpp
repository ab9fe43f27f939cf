#include <algorithm>
#include <climits>

#include "host/win32/backend.h"

namespace host::win32 {

namespace {

// value × numerator / denominator, rounded half away from zero as MulDiv
// rounds, without its overflow: results beyond an int are held at its ends.
int scaled(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long quotient = (product >= 0 ? product + half : product - half) / denominator;
    return static_cast<int>(std::clamp<long long>(quotient, INT_MIN, INT_MAX));
}

}  // namespace

int screenDpi() {
    static const int dpi = [] {
        const HDC screen = GetDC(nullptr);
        const int found = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
        if (screen) ReleaseDC(nullptr, screen);
        return found > 0 ? found : 96;
    }();
    return dpi;
}

// From 96 dpi up, toForm(toScreen(x)) == x for every size a window can have:
// a form size survives the trip through a window's client area.
int toScreen(int formPixels) { return scaled(formPixels, screenDpi(), 96); }

int toForm(int screenPixels) { return scaled(screenPixels, 96, screenDpi()); }

}  // namespace host::win32
