#include "host/win32/backend.h"

namespace host::win32 {

// GB18030 agrees with GBK on every GBK character and encodes everything else
// without loss, so a name or an edit outside GBK survives the round trip.
// Systems without it (some Wine prefixes) fall back to GBK itself.
UINT textCodePage() {
    static const UINT codePage = IsValidCodePage(54936) ? 54936 : 936;
    return codePage;
}

std::wstring fromGbk(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(textCodePage(), 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(textCodePage(), 0, text.data(), size, wide.data(), length);
    return wide;
}

Text toGbk(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // 54936 takes no default character and no flags; lone surrogates become '?'.
    const int length = WideCharToMultiByte(textCodePage(), 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    Text bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(textCodePage(), 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace host::win32
