// The fixed date texts of moments and date-times, and the month abbreviations.
#include "runtime/date_text.h"

namespace kovra {

AStr FormatMomentAs(Type64 moment, AStrView form) {
  return FormatMomentPattern(MomentToParts(moment), form);
}

AStr FormatYMDHMS2(Type64 moment) {
  // Only the plain 0 is tested; the empty moment is a different word and gets formatted.
  return moment == 0 ? AStr() : FormatMomentAs(moment, kFormYMDHMS);
}

AStr FormatYMDHMSDashed(Type64 moment) { return FormatMomentAs(moment, kFormYMDHMSDashed); }

AStr FormatDateTimeYMDHMS(TDateTime value) {
  // DateTimeToParts rounds to the nearest millisecond first, so a time just below a full second,
  // by less than half a millisecond, shows that second.
  return FormatMomentPattern(DateTimeToParts(value), kFormYMDHMS);
}

AStr FormatDateTimeYMDHMSDashed(TDateTime value) {
  return FormatMomentPattern(DateTimeToParts(value), kFormYMDHMSDashed);
}

int MonthByAbbreviation(AStrView text) {
  static const char16_t* const kMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  for (int m = 0; m < 12; ++m) {
    // The whole text must match, so "January" gives 0; "Mar" at index 2 gives 3.
    if (text == kMonths[m]) return m + 1;
  }
  return 0;
}

}  // namespace kovra
