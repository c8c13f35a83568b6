#include "gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace {

// One iconv descriptor per direction and thread: iconv_open is costly, a descriptor is not
// thread-safe, and its shift state is reset at the start of every conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

Converter& gbkToUtf8Converter() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

Converter& utf8ToGbkConverter() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

bool isGbkTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Input bytes taken by the bad UTF-8 character at s[0]: the lead byte and the continuation bytes
// that follow it, up to the length the lead byte announces.
size_t badUtf8Length(const unsigned char* s, size_t avail) {
    const unsigned char c = s[0];
    size_t n;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 1;
    size_t i = 1;
    while (i < n && i < avail && (s[i] & 0xC0) == 0x80) ++i;
    return i;
}

// Length of the bad GBK character at s[0]: a lead byte with a proper trail byte that has no
// mapping counts as one character of two bytes, anything else as one byte.
size_t badGbkLength(const unsigned char* s, size_t avail) {
    if (avail >= 2 && IsGbkLeadByte(s[0]) && isGbkTrailByte(s[1])) return 2;
    return 1;
}

// Runs `in` through `cd`. A character that cannot be converted is replaced by `replacement`;
// `skip` tells how many input bytes it takes.
template <typename SkipFn>
std::string convert(Converter& conv, std::string_view in, std::string_view replacement,
                    SkipFn skip) {
    std::string out;
    if (!conv.ok()) {
        // No converter available: keep ASCII, replace everything else.
        for (size_t i = 0; i < in.size();) {
            const auto c = static_cast<unsigned char>(in[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
            } else {
                out += replacement;
                i += skip(reinterpret_cast<const unsigned char*>(in.data()) + i, in.size() - i);
            }
        }
        return out;
    }

    iconv_t cd = conv.get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    out.resize(in.size() * 3 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (bad or unmappable character) or EINVAL (cut-off character at the end).
        if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        const size_t n = skip(reinterpret_cast<const unsigned char*>(src), srcLeft);
        src += n;
        srcLeft -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return convert(utf8ToGbkConverter(), utf8, "?", badUtf8Length);
}

std::string GbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    return convert(gbkToUtf8Converter(), gbk, "\xEF\xBF\xBD", badGbkLength);
}
