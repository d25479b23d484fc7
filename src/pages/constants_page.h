// The page of the constants a login may see, with their current values and a search string.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Builds the constants page; returns "Constants (all available)". The values come from the data
// side (RunDataQuery).
AStr BuildConstantsPage(TWebContext& context);

}  // namespace kovra
