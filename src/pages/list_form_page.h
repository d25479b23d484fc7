// The list page of one object of the data (a catalogue, a document journal, a register ...):
// one piece of its records at a time, a filter field per attribute that the login's list-form
// settings mark as a filter, a search string and the list table, with marks where the login may
// act on rows or is choosing a value.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Builds the page of the question's kind and object name; returns kind + " - " + the list's
// title. The rows come from the data side (RunDataQuery).
AStr BuildListFormPage(TWebContext& context);

// The question's sort text when it names one of the columns (a name with an optional trailing
// "+" or "-"); "" otherwise, so that no other text reaches the data side as a sort.
AStr CheckedSortText(AStrView sort, const Array* columns);
// The piece number text as a number when it is a non-negative integer whose product with the
// piece size stays within the integers; 0 otherwise.
int64_t CheckedPieceNumber(AStrView text, int64_t piece);

}  // namespace kovra
