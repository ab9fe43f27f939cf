// The part of the POSIX iconv interface that the scripted backend converts its
// test texts with (GBK <-> UTF-8), for Windows builds, where the C run time has
// no iconv: whole texts at a time, on the system's own code pages.
#pragma once

#include <cstddef>

using iconv_t = void*;

// "GBK" (code page 936), "GB18030" (54936) and "UTF-8" (65001); (iconv_t)-1 and
// errno EINVAL for any other name.
iconv_t iconv_open(const char* to, const char* from);

// Converts all of *in or nothing: -1 with errno EILSEQ when a byte sequence has
// no form in the target, E2BIG when the output does not fit. A null `in` or
// *in only resets, which is a no-op here: no state is kept between calls.
std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

int iconv_close(iconv_t cd);
