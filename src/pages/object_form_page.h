// The page of one object of the data (kind.name.identifier) or of one constant: its attributes,
// or by the question's view its subordinate catalogues, information, register records and
// documents, or its print forms and a printed form shown as a PDF.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Builds the page of the question's object and view; returns its answer text. The rows come
// from the data side (RunDataQuery).
AStr BuildObjectFormPage(TWebContext& context);

}  // namespace kovra
