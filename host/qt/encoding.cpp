#include "host/qt/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace host::qt {

namespace {

// One converter per direction, opened once: GB18030 is stateless, so a
// converter can be reused for every text after a reset.
class Converter {
public:
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "morvane: iconv cannot convert %s to %s\n", from, to);
            std::abort();
        }
    }
    ~Converter() { iconv_close(cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in` into `out` (grown as needed; `unit` bytes per output
    // code unit). On a sequence that cannot be converted, `substitute` writes a
    // replacement and says how many input bytes to skip.
    template <typename Substitute>
    std::size_t run(const char* in, std::size_t inLeft, std::string& out, Substitute substitute) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t used = 0;
        char* inPtr = const_cast<char*>(in);
        while (inLeft > 0) {
            if (out.size() - used < 16) out.resize(out.size() * 2 + 16);
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            used = static_cast<std::size_t>(outPtr - out.data());
            if (result != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut short at the end).
            const std::size_t skip = substitute(out, used);
            inPtr += skip;
            inLeft -= skip;
        }
        return used;
    }

private:
    iconv_t cd;
};

QString withoutLoneSurrogates(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

}  // namespace

QString fromGbk(std::string_view text) {
    if (text.empty()) return {};
    static Converter converter("UTF-16LE", "GB18030");
    // Every GB18030 byte yields at most one UTF-16 unit (a four-byte sequence
    // yields at most two), so two bytes per input byte always suffice.
    std::string utf16(text.size() * 2 + 16, '\0');
    const std::size_t used = converter.run(text.data(), text.size(), utf16, [](std::string& out, std::size_t& at) {
        if (out.size() - at < 2) out.resize(out.size() * 2 + 16);
        out[at] = '\xFD';
        out[at + 1] = '\xFF';
        at += 2;
        return std::size_t{1};
    });
    return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(used / 2));
}

Text toGbk(const QString& text) {
    if (text.isEmpty()) return {};
    static Converter converter("GB18030", "UTF-16LE");
    const QString clean = text.isValidUtf16() ? text : withoutLoneSurrogates(text);
    // At most four bytes per UTF-16 unit.
    std::string out(static_cast<std::size_t>(clean.size()) * 2 + 16, '\0');
    const std::size_t used = converter.run(reinterpret_cast<const char*>(clean.utf16()),
                                           static_cast<std::size_t>(clean.size()) * 2, out,
                                           [](std::string&, std::size_t&) {
                                               // Valid UTF-16 always converts; skip a unit
                                               // rather than loop should iconv disagree.
                                               return std::size_t{2};
                                           });
    out.resize(used);
    return out;
}

}  // namespace host::qt
