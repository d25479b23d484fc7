// The words that keep a console text from running on the server: the texts that reach files,
// folders, other programs and COM objects, and the built-ins that run a text made at run time.
// Both lists, English and Russian spellings alike, are data here and nowhere else.
#pragma once
#include <span>

#include "runtime/astr.h"

namespace kovra {

// Refused wherever they occur in the text, even inside longer words, in any case.
extern const std::span<const AStrView> kForbiddenAnywhere;
// Refused where they stand at the start of the text or after a character outside "A".."z"
// (a blank, a bracket, a Cyrillic letter ...); after "." (a method of an object) or after a
// Latin letter (a longer name) they pass.
extern const std::span<const AStrView> kForbiddenAsCall;

// The first forbidden word of the text as the lists write it; "" when there is none. The first
// list is tried word by word before the second.
AStr FindForbiddenWordIn(AStrView text);

}  // namespace kovra
