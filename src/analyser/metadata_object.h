// The reader of one XML file of a configuration dump into one row of the analyser's configuration
// tree: a metadata object description (root "MetaDataObject" holding an element of the object's
// kind), a form layout ("Ext/Form.xml", root "Form") or a role's rights ("Ext/Rights.xml", root
// "Rights"). The row's properties receive the object's properties, the names of its parts, its
// attribute table ("TablePropertiesAttributes") and a form's handler names ("FormEnents"); child
// rows receive its tabular sections, commands, accounting flags and nested subsystems. The keys
// are read by name by the checks, the search-and-check pages and the interpreter.
//
// The file is outside input: every name it gives is checked before it goes into a path, nested
// subsystems stop at kMaxSubsystemNesting levels and never reread a file being read, form element
// trees of any depth are walked without recursion, and spreadsheet templates are read within a
// fixed cell budget (template_readers.h).
#pragma once
#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// The deepest level of nested subsystems read below the subsystem file asked for.
inline constexpr int kMaxSubsystemNesting = 64;

// Reads the file at filePath into the row. nodeType is the kind element under "MetaDataObject"
// ("Catalog", "Document", "Configuration", "Form", "Template", "Subsystem", ...), "" for a form
// layout, "Rights" for a role's rights. Without its start node the file changes nothing and two
// lines go to the message log. A "Form" reads its layout next, a "Role" its rights, a "Template"
// its content while the ReadTemplates switch is on; a "Subsystem" reads its nested subsystems.
void FactoryXDTOGetFirstNode(ClassRMT& analyser, ValueTreeRow* row, AStrView filePath, AStrView nodeType);

// True when the subsystem row lies outside the subsystem filter: its path (its lower-case Name,
// after its parent subsystem's lower-case Name and "." when it is a nested one) starts with no
// line of SubsystemFilterPaths.
bool IsSubsystemOutsideFilter(const ClassRMT& analyser, const ValueTreeRow* row);

}  // namespace kovra
