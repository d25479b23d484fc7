// Stand-ins for the run steps that a later change brings; see the header.
#include "checks/run_steps_standin.h"

namespace kovra {

void CheckFunctionDeviations(ClassRMT& /*analyser*/) {}

void CheckCommonFunctions(ClassRMT& /*analyser*/, bool /*checkCalls*/, bool /*checkUse*/, const Array* /*modules*/) {}

}  // namespace kovra
