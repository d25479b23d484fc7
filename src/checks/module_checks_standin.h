// Stand-in for the module checks and analysis until they are built: the least the module
// registry asks of them (a full run and the coloured module text). The analyser run and the
// coloured module text replace this file.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// One full run of the analyser: the stand-in reads nothing and adds one message saying so to the
// analyser's message table.
void RunAnalyser(ClassRMT& analyser, int flag);
// The text of a word array as markup: the stand-in gives the words' texts with "&", "<" and ">"
// escaped and every line break as "<br>"; nothing is coloured or linked.
AStr ColourModuleText(ClassRMT& analyser, const Array* words, const Array* highlighted,
                      AStrView linkSetting1, AStrView linkSetting2, AStrView linkSetting3);

}  // namespace kovra
