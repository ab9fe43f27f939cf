/*
 * Provides the POSIX iconv calls on Windows code pages. iconv_open maps each encoding name to a
 * code page and allocates a Conversion holding the target and source pages, which iconv_close
 * deletes. iconv converts the whole input in two steps, from the source code page to UTF-16 and
 * from UTF-16 to the target. Each step is measured first with a null buffer, so nothing is written
 * unless the whole result fits. No state is kept between calls, so a reset call just returns 0.
 */
#include "iconv.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct Conversion {
    UINT to;
    UINT from;
};

// Names are compared without regard to case, so "gbk" and "utf8" are accepted; any other name
// gives 0, which iconv_open rejects.
UINT codePage(const char* name) {
    if (_stricmp(name, "GBK") == 0 || _stricmp(name, "CP936") == 0) return 936;
    if (_stricmp(name, "GB18030") == 0) return 54936;
    if (_stricmp(name, "UTF-8") == 0 || _stricmp(name, "UTF8") == 0) return CP_UTF8;
    return 0;
}

std::size_t fail(int error) {
    errno = error;
    return static_cast<std::size_t>(-1);
}

}  // namespace

iconv_t iconv_open(const char* to, const char* from) {
    const UINT toPage = codePage(to), fromPage = codePage(from);
    if (toPage == 0 || fromPage == 0 || !IsValidCodePage(toPage) || !IsValidCodePage(fromPage)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return new Conversion{toPage, fromPage};
}

int iconv_close(iconv_t cd) {
    delete static_cast<Conversion*>(cd);
    return 0;
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    // A null input is the iconv reset request, and an empty input has nothing to convert; both
    // return 0.
    if (in == nullptr || *in == nullptr || *inLeft == 0) return 0;
    const Conversion& conversion = *static_cast<const Conversion*>(cd);

    const int inSize = static_cast<int>(*inLeft);
    // MB_ERR_INVALID_CHARS makes an invalid source sequence return 0 instead of mapping it to a
    // replacement character, so it fails with EILSEQ.
    const int wideSize = MultiByteToWideChar(conversion.from, MB_ERR_INVALID_CHARS, *in, inSize, nullptr, 0);
    if (wideSize <= 0) return fail(EILSEQ);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(conversion.from, MB_ERR_INVALID_CHARS, *in, inSize, wide.data(), wideSize);

    // UTF-8 reports unpaired surrogates as errors; other code pages report
    // characters they lack through the default-character flag.
    const bool utf8 = conversion.to == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // For UTF-8 the default-character pointer must be null, so only the other code pages can
    // report an unmapped character this way.
    BOOL* usedDefaultPointer = utf8 ? nullptr : &usedDefault;
    const int outSize =
        WideCharToMultiByte(conversion.to, flags, wide.data(), wideSize, nullptr, 0, nullptr, usedDefaultPointer);
    if (outSize <= 0 || usedDefault) return fail(EILSEQ);
    // Fails before anything is written, leaving *in, *out and both counts unchanged.
    if (static_cast<std::size_t>(outSize) > *outLeft) return fail(E2BIG);
    WideCharToMultiByte(conversion.to, flags, wide.data(), wideSize, *out, outSize, nullptr, nullptr);

    *in += *inLeft;
    *inLeft = 0;
    *out += outSize;
    *outLeft -= static_cast<std::size_t>(outSize);
    return 0;
}
