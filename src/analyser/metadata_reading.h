// Shared pieces of the readers of dumped metadata files (the object reader, its child objects,
// form layouts and role rights): the state of the file being read, the walks over children by
// name, and the ways a text is stored into a row. Used only inside the analyser folder.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "analyser/form_elements.h"
#include "analyser/xml_reader.h"
#include "runtime/array_strings.h"
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

// True when the text is one of the listed names (exact comparison).
inline bool IsOneOf(AStrView text, std::initializer_list<AStrView> list) {
  for (AStrView item : list) {
    if (text == item) return true;
  }
  return false;
}

class ClassRMT;
struct ValueTreeRow;

// The subsystem files being read, outermost first (their real paths), so that nested subsystems
// stop at a fixed depth and never read a file that is already being read.
struct SubsystemChain {
  std::vector<std::string> files;
  bool depthLogged = false;  // the depth limit is named in the log once per file asked for
};

// One metadata file being read: what every handler of its root's children needs.
struct MetadataFile {
  ClassRMT& analyser;
  XMLReader& reader;
  ValueTreeRow* row;            // the row that receives what the file holds
  AStrView path;                // the file's full path
  AStrView nodeType;            // the kind asked for ("" a form layout, "Rights" a role's rights)
  XmlNode root;                 // the start node
  ValueTreeRow* attributes;     // the attribute table, stored as "TablePropertiesAttributes"
  UniqueWordList& handlers;     // the handler names, stored as "FormEnents"
  SubsystemChain& chain;        // the subsystem files around this one
};

// The reading of one file (FactoryXDTOGetFirstNode) inside a chain of nested subsystems.
void ReadMetadataFile(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView nodeType, SubsystemChain& chain);

// Reads the nested subsystem file of the part row (named name) beside the file being read, when
// the name is a plain file name, the nesting is not too deep and the file is not being read.
void ReadNestedSubsystem(MetadataFile& file, ValueTreeRow* partRow, const AStr& name);

// The element "ChildObjects" of the root: parts, attributes, enum values, nested subsystems.
void ReadChildObjects(MetadataFile& file);

// The elements of form layouts and rights files under the root (and the few of them met in object
// descriptions): true when the element is one of theirs and was read.
bool ReadLayoutElement(MetadataFile& file, AStrView element);

// Stores the word-id Array under the key and hands it to the row; an empty one is freed and
// removes the key.
void StoreWordsProperty(ValueTreeRow* row, AStrView key, Array* words);
// The same, except that an empty Array is only freed: the key keeps what it held.
void StoreWordsIfFilled(ValueTreeRow* row, AStrView key, Array* words);

// True when the set of interned names holds the text.
bool NameSetHoldsText(const Array* set, AStrView text);

}  // namespace kovra
