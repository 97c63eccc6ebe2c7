// UTF-16 to UTF-8 conversion of the host's texts (command-line arguments), with one rule set on
// every platform: a null text is empty, at most kMaxWideTextUnits units are read, and text that
// is not valid UTF-16 (an unpaired surrogate) converts to an empty string.
#ifndef KL_HOST_UTF8_CONVERT_H
#define KL_HOST_UTF8_CONVERT_H

#include <cstddef>
#include <string>
#include <vector>

namespace kl {

// The platform's UTF-16 code unit: wchar_t is 16 bits wide on Windows only.
#if defined(_WIN32)
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif

// The longest text read; the rest of a longer text is cut off.
inline constexpr std::size_t kMaxWideTextUnits = 32767;

// Converts exactly `length` UTF-16 units (no terminator needed) without the platform's
// converter. Invalid UTF-16 gives an empty string.
std::string Utf8FromUtf16Units(const WideChar* text, std::size_t length);

// Converts a null-terminated UTF-16 text of at most kMaxWideTextUnits units. On Windows this
// uses WideCharToMultiByte (CP_UTF8, WC_ERR_INVALID_CHARS); elsewhere Utf8FromUtf16Units.
std::string Utf8FromWide(const WideChar* text);

// The arguments of a split command line without argument 0 (the program), each converted with
// Utf8FromWide. A text that cannot be converted keeps its place as an empty string; a missing
// argv gives an empty list.
std::vector<std::string> ArgumentsUtf8FromArgv(int argc, const WideChar* const* argv);

} // namespace kl

#endif
