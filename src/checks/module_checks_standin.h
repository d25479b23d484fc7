// Stand-in for the coloured module text until it is built: the least the module registry asks
// of it. The coloured module text replaces this file.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// The text of a word array as markup: the stand-in gives the words' texts with "&", "<" and ">"
// escaped and every line break as "<br>"; nothing is coloured or linked.
AStr ColourModuleText(ClassRMT& analyser, const Array* words, const Array* highlighted,
                      AStrView linkSetting1, AStrView linkSetting2, AStrView linkSetting3);

}  // namespace kovra
