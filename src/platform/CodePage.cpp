#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>

size_t CharLengthAt(const AnsiString& s, size_t index) {
    if (index >= s.size()) return 0;
    return IsLeadByte(s[index]) && index + 1 < s.size() ? 2 : 1;
}

AnsiString FoldCaseCp949(const AnsiString& s) {
    AnsiString out = s;
    for (size_t i = 0; i < out.size();) {
        size_t n = CharLengthAt(out, i);
        if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
        i += n;
    }
    return out;
}

namespace {
// One conversion handle per thread and direction: iconv handles keep state
// and must not be shared between threads.
class TConverter {
  public:
    TConverter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
    ~TConverter() {
        if (FHandle != reinterpret_cast<iconv_t>(-1)) iconv_close(FHandle);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // Converts `in`; on a character that cannot be converted, appends
    // `replacement`, skips one input byte (for UTF-8 input, the whole
    // sequence it starts) and goes on.
    std::string Run(const std::string& in, const std::string& replacement, bool utf8Input) {
        std::string out;
        if (in.empty()) return out;
        if (FHandle == reinterpret_cast<iconv_t>(-1)) {
            // No converter on this system: keep ASCII, replace the rest.
            for (char c : in) {
                if (static_cast<unsigned char>(c) < 0x80)
                    out += c;
                else
                    out += replacement;
            }
            return out;
        }
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(FHandle, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            out += replacement;
            ++src;
            --srcLeft;
            while (utf8Input && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                ++src;
                --srcLeft;
            }
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(FHandle, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        return out;
    }

  private:
    iconv_t FHandle;
};
}  // namespace

std::string Cp949ToUtf8(const AnsiString& text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    thread_local TConverter converter("UTF-8", "CP949");
    return converter.Run(text, "\xEF\xBF\xBD", false);
}

AnsiString Utf8ToCp949(const std::string& text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    thread_local TConverter converter("CP949", "UTF-8");
    return converter.Run(text, "?", true);
}
