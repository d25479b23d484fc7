// Simple one-unit case mapping, independent of the process locale. A mapping that would leave
// the 16-bit range keeps the unit as it is, so a text never changes its length.
#pragma once
#include "runtime/astr.h"

namespace kovra {

char16_t LowerUnit(char16_t c);
char16_t UpperUnit(char16_t c);
// True when the two texts are equal with every unit mapped to upper case.
bool SameTextIgnoringCase(AStrView a, AStrView b);

}  // namespace kovra
