// Object counts of the served base's data tables, asked of the data side and kept as service
// parameters "ObjectCount." + type + "." + name (Value the decimal count, Type "Number.10"), so
// that the menus can show them without asking again.
#pragma once

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The counted kinds, in the order they are counted.
inline constexpr const char16_t* kCountedKinds[] = {
    u"Catalog",
    u"Document",
    u"ChartOfAccounts",
    u"ChartOfCharacteristicTypes",
    u"ChartOfCalculationTypes",
    u"InformationRegister",
    u"AccumulationRegister",
    u"AccountingRegister",
};

// CountObjectsOfTable for every counted kind.
void UpdateObjectCounts(TWebContext& context);
// Asks the data side for the tables of the kind with their counts ("SELECT * FROM " + kind) and
// updates the count parameters; a failure text of the data side becomes a page error.
void CountObjectsOfTable(TWebContext& context, AStrView kind);
// The count parameters from result rows "Type,Name,Count": a count above 0 is set (replacing
// the old value), any other removes the parameter.
void ApplyObjectCounts(TWebContext& context, const ValueTable* result);

}  // namespace kovra
