// Parsed Properties of form elements and the readers of the form-tree cells.
#include "web/element_properties.h"

#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"

namespace kovra {

// A shared structure takes precedence; otherwise one is created on the first call and kept in
// own_, so later calls return the same object with what was already put into it.
Structure* OwnedStructure::get() {
  if (shared_ != nullptr) return shared_;
  if (own_ == nullptr) {
    own_ = new Map;
    InitMap(own_);
    own_->kind = KindStructure;
  }
  return own_;
}

// Deletes only what get() allocated. shared_ is left alone, and a pointer obtained from get() to
// the owned structure must not outlive this object.
OwnedStructure::~OwnedStructure() { DeleteObject1C(own_); }

void ParsePropertiesText(AStrView text, Structure* properties) {
  ParseProperties(text, properties, u";", u"=");
}

void ParseElementProperties(const ValueTreeRow* element, Structure* properties) {
  ParsePropertiesText(ElementPropertiesText(element), properties);
}

AStr PropertyText(const Structure* properties, AStrView key) {
  return properties == nullptr ? AStr() : properties->GetS(key);
}

// The fetched value is discarded: the answer rests on GetL's result, not on the value's content. A
// null structure has no properties.
bool HasProperty(const Structure* properties, AStrView key) {
  Type64 ignored = 0;
  return properties != nullptr && properties->GetL(key, ignored);
}

// A null structure reaches StrToNumber as empty text, so it is converted like an empty property.
int64_t PropertyNumber(const Structure* properties, AStrView key) {
  return StrToNumber(PropertyText(properties, key));
}

AStr ElementType(const ValueTreeRow* element) { return CellText(element, names::Type); }

AStr ElementName(const ValueTreeRow* element) { return CellText(element, names::Name); }

AStr ElementPropertiesText(const ValueTreeRow* element) {
  return CellText(element, names::Properties);
}

}  // namespace kovra
