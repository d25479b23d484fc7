// Name translation of an analyser: a name as met in a dump becomes the name the analyser uses,
// word ids of the XML kind names become their translated ids, and the three property-name lists
// answer membership. Each answer comes from a lookup table made once from the analyser's own
// tables and remade only when those tables are replaced or change size.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct Array;
struct ValueTreeRow;

// Field2 of the first row of the name translation table whose Field1 equals the text (exact,
// case-sensitive); the text itself when no row matches or the table is not loaded.
AStr TranslateName(ClassRMT& analyser, AStrView text);

// In place: every id found in the IdWord column of the XML word pair table becomes that row's
// IdWord2 (the first row of an id wins), and a result equal to the word "Form" becomes "Forms".
// Nothing changes without the pair table or for a null Array.
void TranslateWordIds(ClassRMT& analyser, Array* words);

// Membership in the property-name lists, compared ignoring letter case as the string lists
// compare; false while a list is missing.
bool IsTranslatedValueName(ClassRMT& analyser, AStrView name);  // NamesTranslatedValues
bool IsWordTextValueName(ClassRMT& analyser, AStrView name);    // NamesWordTextValues
bool IsNumberValueName(ClassRMT& analyser, AStrView name);      // NamesNumberValues

// The child row of the row whose IdName cell equals the id; when there is none, a new child row
// appended at the end with IdName the id and Name, Presentation and Type the word's text.
ValueTreeRow* FindOrAddChildById(ClassRMT& analyser, ValueTreeRow* row, int64_t id);

// The lookup tables behind the answers above, kept by the analyser (ClassRMT::Translations).
struct NameTranslation;
void FreeNameTranslation(NameTranslation* translation);

}  // namespace kovra
