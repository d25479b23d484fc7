// The parsed Properties of a form element: a Structure of key/value texts filled by the
// properties parse of the page helpers (";" between items, "=" between key and value, "#&" in a
// Title or Source value read as ";"), and the small readers the writers use on it. An absent property reads
// as the empty text or 0; "has" asks whether the key was given at all (also with an empty value).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

// A Structure for one use: a work structure of the context when one is given (they are made
// once per context and emptied at each use), otherwise one of its own, made on first use and
// freed at the end of the scope.
class OwnedStructure {
 public:
  explicit OwnedStructure(Structure* shared = nullptr) : shared_(shared) {}
  ~OwnedStructure();
  OwnedStructure(const OwnedStructure&) = delete;
  OwnedStructure& operator=(const OwnedStructure&) = delete;
  Structure* get();

 private:
  Structure* shared_;
  Structure* own_ = nullptr;
};

// Parses the Properties cell of a form-tree row into the structure (emptied first).
void ParseElementProperties(const ValueTreeRow* element, Structure* properties);
// Parses a Properties text into the structure (emptied first).
void ParsePropertiesText(AStrView text, Structure* properties);

// The property's text; "" when absent (or for a null structure).
AStr PropertyText(const Structure* properties, AStrView key);
// True when the key was given, whatever its value.
bool HasProperty(const Structure* properties, AStrView key);
// The property's text read by the text-to-number rule; 0 when absent or no number.
int64_t PropertyNumber(const Structure* properties, AStrView key);

// Cells of a form-tree row.
AStr ElementType(const ValueTreeRow* element);
AStr ElementName(const ValueTreeRow* element);
AStr ElementPropertiesText(const ValueTreeRow* element);
// The count of a row's children (ChildAt of the value tree reads them).
inline int64_t ChildCount(const ValueTreeRow* element) { return element->RowCount(); }

}  // namespace kovra
