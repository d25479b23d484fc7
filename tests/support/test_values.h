// Small builders the runtime tests share: a moment from its parts, and a table freed with the test.
#pragma once
#include "runtime/calendar.h"
#include "runtime/objects.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

// The moment of a local date and time.
inline Type64 At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  DateTimeParts p;
  p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
  return PartsToMoment(p);
}

// A table owned by the test: freed through the one destructor when the test ends.
struct TableHolder {
  ValueTreeRow* table;
  explicit TableHolder(ValueTreeRow* t) : table(t) {}
  ~TableHolder() { DeleteObject1C(table); }
  TableHolder(const TableHolder&) = delete;
  TableHolder& operator=(const TableHolder&) = delete;
  ValueTreeRow* operator->() const { return table; }
  operator ValueTreeRow*() const { return table; }
};

}  // namespace kovra
