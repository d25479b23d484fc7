// The six extension sets of an analyser (texts, audio, video, pictures, archives, XML), filled
// from the web interface's table of file types; the readers and file pages test membership.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class ClassRMT;

// Refills the six sets from the table "TypeFile,Similar,Presentation" (null: all six empty).
void FillFileTypeSets(ClassRMT& analyser, const ValueTable* typesTable);
// Empties the set (made when null), then, when the table has a row whose TypeFile is the type,
// adds the type itself and each item of its Similar text split at "," (empty items kept,
// nothing trimmed).
void FillFileTypeSet(const ValueTable* typesTable, Array*& set, AStrView type);

}  // namespace kovra
