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

// Left to itself, Windows writes a character GBK lacks as a look-alike ("best
// fit": â as a, ² as 2, À as à) and does not say so; WC_NO_BEST_FIT_CHARS
// makes it '?', the code page's default character, as a glyph outside the
// code page should read. 54936 holds every character and takes no flags; only
// a lone surrogate becomes '?' there.
Text toGbk(std::wstring_view text) {
    if (text.empty()) return {};
    const UINT codePage = textCodePage();
    const DWORD flags = codePage == 936 ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    Text bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// A name is exact when it converts back to itself; that covers the default
// character, a best fit and a lone surrogate alike, in either code page.
// An inexact name still reads sensibly in a message, '?' in place of what GBK
// lacks, but '?' alone would not keep it from naming a file: a UNC name whose
// server is one such letter ("\\ý\C:\x") reads as the long-path prefix
// ("\\?\C:\x"). So the name also ends in a NUL, which no file name holds and
// which the backend's file calls refuse outright, before any of them looks at
// the disk: the refusal does not hang on what a file system makes of '?'.
Text fileNameToGbk(std::wstring_view name) {
    Text bytes = toGbk(name);
    if (fromGbk(bytes) != name) bytes += '\0';
    return bytes;
}

}  // namespace host::win32
