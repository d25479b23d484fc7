// The number of a month by its English name, as the period choice of the choosers reads it.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The position of the name in the context's month names ("January" .. "December", exact text)
// plus one, with two digits ("01" .. "12"); "01" for a name that is not there.
AStr MonthNumberText(const TWebContext& context, AStrView monthName);

}  // namespace kovra
