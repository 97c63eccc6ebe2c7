/*
 * Turns null-terminated UTF-16 into UTF-8 and builds the argument list from it. Utf8FromWide
 * measures the text, then hands the counted units to the Windows converter or to the portable
 * Utf8FromUtf16Units. Both refuse an unpaired surrogate outright, so no partly converted text
 * comes back.
 */
#include "utf8_convert.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace kl {

namespace {

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The limit is tested before the read, so the unit at index kMaxWideTextUnits is never touched.
std::size_t boundedLength(const WideChar* text) {
    std::size_t length = 0;
    while (length < kMaxWideTextUnits && text[length] != 0)
        ++length;
    return length;
}

} // namespace

std::string Utf8FromUtf16Units(const WideChar* text, std::size_t length) {
    std::string out;
    if (!text || length == 0) return out;
    // Three bytes per unit is the worst case: a surrogate pair uses two units but gives only four
    // bytes.
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = static_cast<char16_t>(text[i]);
        if (isHighSurrogate(cp)) {
            if (i + 1 >= length) return {};
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (!isLowSurrogate(low)) return {};
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (isLowSurrogate(cp)) {
            return {};
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Utf8FromWide(const WideChar* text) {
    if (!text) return {};
    const std::size_t units = boundedLength(text);
#if defined(_WIN32)
    // WideCharToMultiByte fails on a zero count, so an empty text returns before it.
    if (units == 0) return {};
    const int count = static_cast<int>(units);
    // The first call only measures. As the count is explicit, the length includes no terminator.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, count, nullptr, 0,
                                             nullptr, nullptr);
    if (length == 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, count, out.data(), length,
                              nullptr, nullptr) == 0) {
        return {};
    }
    return out;
#else
    return Utf8FromUtf16Units(text, units);
#endif
}

std::vector<std::string> ArgumentsUtf8FromArgv(int argc, const WideChar* const* argv) {
    std::vector<std::string> arguments;
    if (!argv || argc <= 1) return arguments;
    // argc is at least 2 here, so the size cannot wrap around.
    arguments.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8FromWide(argv[i]));
    return arguments;
}

} // namespace kl
