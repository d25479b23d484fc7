// The period chooser: the page a chooser tab shows while a web user picks the value of a
// period-typed field of another tab, and the period choice that turns the pressed button and
// the posted list fields into the new period text of that field.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The n-th (1 to 12) English month name of the context; for any other n the twelve names joined
// by "," without blanks.
AStr MonthName(const TWebContext& context, int n);

// "01,02,...,31": the days a list field offers.
AStr DayList();

// A year as the year lists write it: four digits at least ("0999"), which the period reader
// takes as a year.
AStr YearText(int year);

// The years from first to last inclusive (as YearText writes them), ascending, joined by ","
// (the first year is at least 1; an empty text when first is after last).
AStr YearList(int first, int last);

// Builds the chooser page into the context (the dispatcher has begun it), writes the form tree
// and the commands into the answer, and returns "Period selection".
AStr BuildPeriodPickerPage(TWebContext& context);

// The new period text for the chooser action and the posted values "p:Year", "p:Month",
// "p:Day", "p:Quarter", "p:Halfyear", "p:PeriodBegin" and "p:PeriodEnd": a day, a month, a year,
// a quarter ("2024-2"), a half-year ("2024-I", "2024-II") or two moments of fourteen digits
// joined by "-". A needed value missing, an action that chooses nothing, or a text that does not
// read back as a period (PeriodToMoments) gives the current text unchanged.
AStr ChoosePeriod(const TWebContext& context, AStrView action, AStrView current);

}  // namespace kovra
