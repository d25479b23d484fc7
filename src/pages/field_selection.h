// Choosing a field's value or value type in a chooser tab of its own: opening (or reopening) the
// chooser for a field of the owner tab, the value type page, and carrying a choice back into the
// owner's field.
//
// The two tabs are tied by rows of their properties tables: in the owner tab the row "select"
// (value chooser) or "seltype" (type chooser) holds the chooser tab's number as Value and the
// field's name as UI; in the chooser tab "TabOwner" holds the owner tab's number, "DefValue" the
// field's value at the opening and "q" the chooser's question with the field's offered types as
// TypesForChoose.
#pragma once
#include <utility>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// For the action "select:" + field or "seltype:" + field of the current (owner) tab: opens the
// field's chooser tab (reusing the one the owner row names) and points the question at the page
// that chooses; kind and name become that page's (the field's type kind and name, or "Type" and
// "" for a type chooser). 1 when the chooser was opened. 0, with an error row and nothing
// changed but the cleared action, when the chooser would list objects of a kind the login may
// not read.
int OpenFieldSelection(TWebContext& context, AStr& kind, AStr& name);

// One group of the value type page and its type names, in first-seen order.
using ValueTypeGroup = std::pair<AStr, std::vector<AStr>>;

// The groups of the offered types (a comma list) for the login of the question: the base types
// in "Base" ("Number", "String", "Moment", "Boolean"), "Kind.Name" items in the group Kind, and a
// bare kind in a group of its own holding the objects of the kind the login may reach (all of
// them, as the object counts of the service parameters list them, for an administrator or a kind
// granted as a whole).
std::vector<ValueTypeGroup> ValueTypeGroups(TWebContext& context, AStrView offeredTypes);

// The value type page of the current chooser tab: one page per group, the open one (CurrentPage,
// else the first group) with the table "Types" of its type names. Returns "Select value type:".
AStr BuildValueTypePage(TWebContext& context);

// Stores the choice of the current chooser tab into the owner tab's field: for a period field
// the period choice, for a date, date-time or moment field the moment choice, for any other
// field the key of the row marked in the group "List". A changed value sets TabDataChanged.
void ApplySelectValue(TWebContext& context, AStrView ownerTab);

// Stores the type marked in the group "Types" of the current chooser tab (of the open page
// CurrentPage) into the owner tab's field: a base type as the field's Type, an object type as
// its kind (Type) and name (Name). Only a group and type that the value type page offers for the
// field is stored; anything else writes nothing.
void ApplySelectType(TWebContext& context, AStrView ownerTab);

}  // namespace kovra
