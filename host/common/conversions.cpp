/*
 * Splits a text at each exact occurrence of the separator, so empty pieces survive. For example,
 * "a,,b" split at "," gives "a", "" and "b", and "a," gives "a" and "".
 */
#include "host/conversions.h"

namespace host {

std::vector<Text> SplitText(const Text& text, const Text& separator) {
    std::vector<Text> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == Text::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        // Searching resumes after the whole separator, so its characters never reappear inside a
        // piece.
        start = at + separator.size();
    }
}

}  // namespace host
