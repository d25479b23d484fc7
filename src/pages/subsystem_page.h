// The subsystem pages: what one subsystem of the served configuration contains ("q=Subsystem."
// + name), its objects grouped by kind with the contents of its nested subsystems, each as a
// link with its number of records; without a name ("q=Subsystem") the subsystems shown in the
// command interface. Like the home page, the page writes its answer parameters itself.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Answers the page of the question's subsystem (QuestionName; empty for the list of subsystems)
// and returns the page text. A login that is no administrator sees only the subsystems and
// objects it may open. A nested subsystem's path (a name holding ".") is not served; a
// subsystem with nothing to show writes nothing and says so.
AStr BuildSubsystemPage(TWebContext& context);

}  // namespace kovra
