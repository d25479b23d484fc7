// The system's text type and the conversions at its edges (files, console, HTTP).
// Text inside the program is UTF-16 so that lengths and positions count UTF-16 units.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

using AStr = std::u16string;
using AStrView = std::u16string_view;

// UTF-8 bytes to text; malformed sequences become U+FFFD.
AStr Utf8ToAStr(std::string_view utf8);
// Strict check: true when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view utf8);
// Text to UTF-8; unpaired surrogates become U+FFFD.
std::string AStrToUtf8(AStrView text);

// Plain ASCII/Latin-1 literal to text, for building messages from narrow pieces.
AStr AsciiToAStr(std::string_view ascii);

// Decimal text of an integer, without digit groups.
AStr IntToAStr(int64_t value);

}  // namespace kovra
