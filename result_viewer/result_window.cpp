#include "host/windows.h"
#include "resources/forms.h"
#include "result_viewer/result_viewer.h"

namespace {

// Truncation toward zero of a value formed in double precision; for the integer
// sums used here it equals plain integer arithmetic.
std::int32_t truncate(double value) { return static_cast<std::int32_t>(static_cast<std::int64_t>(value)); }

}  // namespace

// The box keeps 5 pixels on the left, 45 on the right, 50 above (below the save
// button) and 20 below. Sizes are not clamped: the host copes with negative ones.
void OnResultWindowResized() {
    const std::int32_t clientWidth = host::GetClientWidth(&form::resultWindow);
    const std::int32_t clientHeight = host::GetClientHeight(&form::resultWindow);
    const double width = clientWidth - 50.0;
    const double height = clientHeight - 70.0;
    host::MoveControl(resultWindow::resultText, 5, 50, truncate(width), truncate(height));
}

// Each wheel event adds its whole distance; the size has no bounds of its own.
void OnResultTextWheel(std::int32_t distance, std::int32_t keyState) {
    if (keyState != 1) return;
    const std::int32_t size = host::readFontSize(resultWindow::resultText);
    const double sum = static_cast<double>(size) + static_cast<double>(distance);
    host::writeFontSize(resultWindow::resultText, truncate(sum));
}
