// Module access on demand: one item of the configuration tree by its class and name, read again
// first when its sources are stale (an external module whose file moment changed, a dumped
// object whose forms and templates were left out at load time), and the small lookups that the
// interpreter, the checks and the pages use: the module file of an object, the "Script" pseudo
// item, the parameter text of a function, a form of an object, an object by word ids and a row by
// a dotted name path.
//
// Reading an item again deletes the rows below it, so every reread is announced through
// NoteModulesReread: a holder of module rows compares ModulesGeneration before using them.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;

// The columns of the items tree of a class row.
inline constexpr char16_t kConfigurationItemColumns[] =
    u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties";

// The object row of class className named by objectPath (the object's Name, optionally followed
// by "." and a dotted path below the object row), read again first when stale. ReadFormModules
// and ReadTemplates are on during a reread and restored afterwards, also when it raises. Null for
// an unknown class, object or path part.
ValueTreeRow* GetModule(ClassRMT& analyser, AStrView className, AStrView objectPath);

// The modification moment of the file the item was read from: "PathToFile" for an external
// module, classFolder + "/" + Name + ".xml" for a dumped object; the empty moment for no path or
// no file.
Type64 GetSourceFileMoment(ClassRMT& analyser, AStrView className, const ValueTreeRow* row, AStrView classFolder);

// The dump folder path of the object's module file (Ext/ModuleName.bsl), "" when the class is
// unknown or the file does not exist.
AStr GetObjectModulePath(ClassRMT& analyser, const ValueTreeRow* objectRow);

// The object row of the "Script" pseudo item, made on first use with its "Functions" group and
// the function row "Execution" (an empty TextWords) that the script runner fills.
ValueTreeRow* GetScriptObjectRow(ClassRMT& analyser);

// The parameters of a function row: without rebuild each parameter name of ParametersFunction
// followed by "\n"; when a parameter has a default value, or with rebuild, the text between the
// brackets of the clean code, each parameter on its own line and every word after a blank.
AStr GetParametersText(ClassRMT& analyser, ValueTreeRow* functionRow, bool rebuild);

// The form named formName of the object (GetModule, so the object is read with its forms when
// needed); null when the object or the form is missing.
ValueTreeRow* FindObjectForm(ClassRMT& analyser, int64_t classWordId, int64_t objectWordId, AStrView formName);

// The object row by the word ids of its class (IdType) and its name (IdName); reads nothing.
ValueTreeRow* FindConfigurationObject(ClassRMT& analyser, int64_t classWordId, int64_t objectWordId);

// The row below row named by the dotted path, one name per level; a trailing "." is ignored,
// a leading one names a child with an empty name. Null for a missing part.
ValueTreeRow* FindRowByDottedPath(ClassRMT& analyser, ValueTreeRow* row, AStrView path);

// The kind row of a configuration table whose Name is the kind's name as written; null when there
// is none (nothing is made).
ValueTreeRow* FindKindRow(const ValueTable* configuration, AStrView kind);

// The child row of a row by Name (the row's own children, then, for a class row, the rows of its
// VT); null when there is none. Nothing is interned for an unknown name.
ValueTreeRow* ChildRowNamed(const ValueTreeRow* row, AStrView name);

// The module row of an item's own module: the object module of a dumped object, the one module
// of a common module, form or external module (its child of Type "Functions" named "Functions",
// which holds that module's variables); null when the item has none. A manager module is the
// row "Manager" beside it.
ValueTreeRow* ObjectModuleRow(const ValueTreeRow* item);

// A number that changes whenever any analyser's modules are read again (or its configuration is
// emptied); module rows found before such a change must not be used after it.
uint64_t ModulesGeneration();
// Called by whoever reads an analyser's modules again or empties its configuration.
void NoteModulesReread();

}  // namespace kovra
