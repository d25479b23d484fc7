// The date and moment chooser: the page a chooser tab shows while a web user picks the value of
// a field of type "Date", "DateTime" or "Moment" of another tab, and the moment choice that
// turns its buttons and posted fields into the field's new stored value.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Builds the chooser page for the kind "Date", "DateTime" or "Moment" into the context (the
// dispatcher has begun it), writes the form tree and the commands into the answer, and returns
// "Select date" for "Date", else "Select moment".
AStr BuildMomentPickerPage(TWebContext& context, AStrView kind);

// The new stored value of a field of the type for the chooser action: "SelectDayBegin" and
// "SelectDayEnd" the first or last second of the posted day ("p:Year", "p:Month", "p:Day"),
// "SelectMonthBegin"/"End" of the posted month, "SelectYearBegin"/"End" of the posted year,
// "SelectArbitraryMoment" the moment posted as "p:ArbitraryMoment". Written "yyyyMMdd" for the
// type "Date", else "yyyyMMddHHmmss". A needed value missing or not a number, a day the month
// lacks, an unreadable moment or any other action gives the current value unchanged.
AStr ChooseMoment(const TWebContext& context, AStrView action, AStrView type, AStrView current);

}  // namespace kovra
