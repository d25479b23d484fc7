// Periods held as short texts ("2024", "2024-II", "2024-2", "2024-05", "2024-05-17",
// "2024-05-17-10" ... down to a second, or two moments of fourteen digits joined by "-",
// "20240301000000-20240315235959", for a period between any two moments): the two moments that bound such a text, the tab
// property of type "Period" (TWebContext::DefinePeriodProperty, web_context.h), and the step of a
// period back or forward for the period buttons of a page.
#pragma once
#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

// Sets begin and end to the first moment and the last whole second of the period text. A text
// that is no period, names a date the calendar refuses, or (two moments) begins after it ends,
// leaves both as the empty moment.
// True when both moments are filled. Never raises.
bool PeriodToMoments(AStrView text, Type64& begin, Type64& end);

// Moves the period one span back or forward: a day, a month, a quarter or a year stays that kind
// of span; a single moment moves by a day; any other period becomes the month of the day before
// (or after) it. An empty begin or end, or a step past the calendar's range, changes nothing.
// Never raises.
void ShiftPeriod(Type64& begin, Type64& end, bool forward);

}  // namespace kovra
