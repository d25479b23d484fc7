// Narrow texts in code pages 1251 (the "ANSI code page" of the wire and plain files) and 866.
#pragma once
#include <string>
#include <string_view>

#include "runtime/astr.h"

namespace kovra {

enum class CodePage { Cp1251, Cp866 };

// Every byte maps to one UTF-16 unit.
AStr DecodeCodePage(std::string_view bytes, CodePage page);
// Units the code page cannot hold become the replacement byte.
std::string EncodeCodePage(AStrView text, CodePage page, char replacement = '?');

}  // namespace kovra
