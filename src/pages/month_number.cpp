// The two-digit number of a month name.
#include "pages/month_number.h"

#include "runtime/collections.h"
#include "runtime/values.h"
#include "web/web_context.h"

namespace kovra {

// Scans for the first exact match and returns its index plus one, so index 2 gives "03"; a null
// list or an unknown name leaves the position at 0.
AStr MonthNumberText(const TWebContext& context, AStrView monthName) {
  int64_t position = 0;
  const Array* months = context.MonthNames;
  for (int64_t i = 0; months != nullptr && i < months->values.count; ++i) {
    if (Type64ToStr(months->values.items[i]) == monthName) {
      position = i;
      break;
    }
  }
  const int64_t number = position + 1;
  return AStr(number < 10 ? u"0" : u"") + IntToAStr(number);
}

}  // namespace kovra
