// Case mapping per UTF-16 unit through ICU's simple mappings.
#include "runtime/case_mapping.h"

#include <unicode/uchar.h>

namespace kovra {

char16_t LowerUnit(char16_t c) {
  const UChar32 m = u_tolower(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char16_t UpperUnit(char16_t c) {
  const UChar32 m = u_toupper(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

bool SameTextIgnoringCase(AStrView a, AStrView b) {
  // One-unit mapping never changes a length, so texts of different lengths cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal units skip the mapping. Surrogate halves map to themselves, so characters beyond 16
    // bits match only when identical.
    if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  }
  return true;
}

}  // namespace kovra
