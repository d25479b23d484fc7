// Stand-in for the module access on demand of the configuration reader, reduced to what the
// script interpreter needs until that reader exists: the pseudo item "Script" that scripts are
// run in, a module row found among the configuration items the analyser holds (nothing is loaded
// or reloaded from files), and a count of the times the analysers' modules were read again, by
// which the interpreter knows that the module rows it keeps are gone.
//
// The configuration table as the loader leaves it: one row per kind (IdType the kind's word id,
// Name the kind's name, NameMetadata the collection's name, VT the kind's items); an item row has
// Name and IdName, and a module item has the child row "Functions" whose child rows are its
// functions (Name, IdName, TextWords, CleanCode, MPS).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// The columns of the items tree of a kind row.
inline constexpr char16_t kConfigurationItemColumns[] =
    u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";

// The row of the pseudo item "Script" in the analyser's TableConfiguration, made on first use
// (NameMetadata "Scripts", IdType and IdMeta the word ids of "Script" and "Scripts", VT a tree of
// kConfigurationItemColumns holding the row "Functions" with the one function row "Execution" of
// Type "Function" and an empty TextWords Array). An existing item is returned as it is.
ValueTreeRow* GetScriptObjectRow(ClassRMT& analyser);

// The row of the kind's item of that name (kind "CommonModule" for common modules): the kind row
// is the one whose IdType is the kind's word or whose Name is the kind; the item is the first row
// of its VT whose IdName is the name's word or whose Name is the name. Null when there is none.
// Nothing is read from files.
ValueTreeRow* GetModule(ClassRMT& analyser, AStrView kind, AStrView name);

// The child row of a row by Name (the row's own children, then, for a kind row, the rows of its
// VT); null when there is none.
ValueTreeRow* ChildRowNamed(const ValueTreeRow* row, AStrView name);

// A number that changes whenever any analyser's modules are read again (or its configuration is
// emptied); module rows found before such a change must not be used after it.
uint64_t ModulesGeneration();
// Called by whoever reads an analyser's modules again or empties its configuration.
void NoteModulesReread();

}  // namespace kovra
