// Lookup in the table of embedded resources.
#include "runtime/resources.h"

namespace kovra {

std::string_view FindEmbeddedResource(std::string_view name, bool* found) {
  for (const EmbeddedResource* r = kEmbeddedResources; r->name != nullptr; ++r) {
    if (name == r->name) {
      if (found) *found = true;
      return std::string_view(reinterpret_cast<const char*>(r->data), r->size);
    }
  }
  if (found) *found = false;
  return {};
}

}  // namespace kovra
