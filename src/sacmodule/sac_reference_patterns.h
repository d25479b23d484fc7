// The search pattern behind an object page's link "Search for object references": how a
// configuration object is written where modules and properties refer to it, as a search text
// with "*" standing for the letters between the words of its kind ("Catalog*.Goods").
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

// The kind name sets the pattern rules test (interned texts, as the module object keeps them).
struct ReferencePatternSets {
  const Array* trimKinds = nullptr;     // the kind loses its last letter: "Constan*.Rate"
  const Array* moduleKinds = nullptr;   // modules are called by their name alone
  const Array* serviceKinds = nullptr;  // the kind stays whole: "WebService*.Name"
};

// The reference search pattern of the object named name of the kind.
AStr ReferenceSearchPattern(AStrView kind, AStrView name, const ReferencePatternSets& sets);

}  // namespace kovra
