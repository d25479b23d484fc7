// The module views of an object page: the whole module as coloured text ("ModuleCompletely"),
// the module's functions with its other rows ("ModuleDirectives"), the module file offered for
// download ("LoadModule") and the designer view that is not built ("ModuleEditor"). None of them
// writes a module file or the dump.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_tree.h"
#include "sacmodule/sac_module.h"

namespace kovra {

// Answers the question by the view it names when that view applies to the object row; true when
// one answered (answerText then holds the answer, the page is built). answerText comes in as the
// object page's answer text (the question's parts joined with " - ").
bool AnswerModuleView(TSearchByFilesConfigurationsModule& module, ValueTreeRow* objectRow,
                      AStrView kind, AStrView objectName, AStr& answerText);

}  // namespace kovra
