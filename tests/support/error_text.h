// The message of the Exception an action raises, for tests that compare exact error texts.
#pragma once
#include "runtime/astr.h"
#include "runtime/exception.h"

namespace kovra {

// The Exception's message, or "(none)" when the action raises nothing.
template <typename F>
AStr ErrorOf(F action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"(none)";
}

}  // namespace kovra
