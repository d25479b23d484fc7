// The metadata object reader: the start node, the walk over the root's children, the object's
// properties, its standard attributes and the files read after it (a form's layout, a role's
// rights, a template's content). Child objects are read in child_objects.cpp, the elements of
// layouts and rights in form_layout.cpp.
#include "analyser/metadata_object.h"

#include <stdlib.h>

#include <initializer_list>
#include <string>

#include "analyser/class_rmt.h"
#include "analyser/dump_paths.h"
#include "analyser/metadata_reading.h"
#include "analyser/name_translation.h"
#include "analyser/template_readers.h"
#include "analyser/type_descriptions.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// Properties that are not read at all.
bool IsSkippedProperty(AStrView p) {
  // "StandardAttributes" is passed over because AddStandardAttributes builds those rows itself
  // from the object's other properties.
  return IsOneOf(p, {u"InputByString", u"StandardAttributes", u"Characteristics", u"ExtendedPresentation",
                     u"EditFormat", u"Format", u"RequiredMobileApplicationPermissions",
                     u"UsedMobileApplicationFunctionalities", u"SynchronousPlatformExtensionAndAddInCallUseMode"});
}

// Properties whose children list other objects.
bool IsReferenceList(AStrView p, AStrView nodeType) {
  if (IsOneOf(p, {u"Owners", u"RegisterRecords", u"RegisteredDocuments", u"BasedOn", u"Content"})) return true;
  // A scheduled job's "Use" is a plain value and goes on to StoreObjectValue; for other node types
  // it is a list of items.
  return p == u"Use" && nodeType != u"ScheduledJob";
}

// These are read through GetTextRu. An empty text stores nothing.
bool IsLocalisedProperty(AStrView p) {
  return IsOneOf(p, {u"Synonym", u"ToolTip", u"Explanation", u"ObjectPresentation", u"ExtendedObjectPresentation",
                     u"ListPresentation", u"ExtendedListPresentation"});
}

// Root children that store nothing.
bool IsIgnoredRootChild(AStrView name) {
  // Naming them here keeps them away from ReadLayoutElement, whose false result would log each one
  // as not recognized.
  return IsOneOf(name, {u"uuid", u"InternalInfo", u"CommandSet", u"AutoCommandBar", u"MobileDeviceCommandBarContent",
                        u"CommandInterface", u"SettingsStorage", u"restrictionTemplate"});
}

// A reference list: the texts of its items, a line-break word between two items, kind words
// translated. For a subsystem's content under the subsystem filter, the words also join
// AVFilterByMetadataSubsystems (or the content is skipped when the subsystem lies outside it).
void ReadReferenceList(MetadataFile& file, XmlNode props, AStrView p, const AStr& key) {
  ClassRMT& analyser = file.analyser;
  const XmlNode node = file.reader.GetChildNode(props, p);
  // An element without children leaves the row as it was, with no empty property made for it.
  if (!node.first_child()) return;
  const bool filteredContent = analyser.SubsystemFilterOn != 0 && file.nodeType == u"Subsystem" && p == u"Content";
  if (filteredContent) {
    if (IsSubsystemOutsideFilter(analyser, file.row)) return;
  } else if (file.nodeType == u"CommonAttribute" && p == u"Content") {
    return;
  }
  const AStrView itemName = file.nodeType == u"FunctionalOption" ? u"Object" : u"Item";
  Array* words = NewArray();
  bool first = true;
  for (XmlNode item : file.reader.ChildrenNamed(node, itemName)) {
    // The break goes in front of each item but the first, so three items give two breaks and the
    // list never ends with one.
    if (!first) words->values.Add(wid::LineBreak);
    first = false;
    AppendTokenizedText(analyser, file.reader.GetNodeText(item), words);
  }
  // An array that is not handed to the row has to be freed here.
  if (words->values.count == 0) {
    FreeArray(words);
    return;
  }
  // Translation comes before the copy below, so the filter receives the same translated words as
  // the row.
  TranslateWordIds(analyser, words);
  if (filteredContent && analyser.AVFilterByMetadataSubsystems != nullptr) {
    TInts64& filter = analyser.AVFilterByMetadataSubsystems->values;
    for (int64_t i = 0; i < words->values.count; ++i) filter.Add(words->values.items[i]);
    // The copied words have breaks only between items. This closing one keeps the last item apart
    // from the first item of the next subsystem added.
    filter.Add(wid::LineBreak);
  }
  file.row->SetPropertyArray(key, words);
}

// A plain property value by the object's value rules.
void StoreObjectValue(MetadataFile& file, AStrView p, const AStr& key, const AStr& value) {
  ClassRMT& analyser = file.analyser;
  if (value == u"XDTODataObject") return;
  // This test comes before the kind tests below, so "1" is stored as the number 1 whatever the
  // property is, a length or a text included.
  if (value == u"true" || value == u"1") {
    file.row->SetPropertyNumber(key, 1);
    return;
  }
  // These values store nothing, so for a reader of the row a missing property stands for off, zero
  // or default.
  if (IsOneOf(value, {u"false", u"0", u"Auto", u"DontUse", u""})) return;
  // The kinds are tried in a fixed order: word list, number, translated name, then plain text. A
  // property that belongs to two of them is stored as the first.
  if (IsWordTextValueName(analyser, p)) {
    Array* words = NewArray();
    AppendTokenizedText(analyser, value, words);
    if (words->values.count > 0) TranslateWordIds(analyser, words);
    StoreWordsIfFilled(file.row, key, words);
    return;
  }
  if (IsNumberValueName(analyser, p)) {
    file.row->SetPropertyNumber(key, StrToNumber(value));
    return;
  }
  if (IsTranslatedValueName(analyser, p)) {
    analyser.SetPropertyText(file.row, key, TranslateName(analyser, value));
    return;
  }
  analyser.SetPropertyText(file.row, key, value);
}

// The children of "Properties", each under its translated name.
void ReadObjectProperties(MetadataFile& file) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  const XmlNode props = reader.GetChildNode(file.root, u"Properties");
  const std::span<const AStrView> names = reader.ChildNameList(props);
  for (AStrView p : names) {
    if (IsSkippedProperty(p)) continue;
    // The tests below use the name as spelt in the file; the translated key serves only for
    // storing.
    const AStr key = TranslateName(analyser, p);
    if (IsReferenceList(p, file.nodeType)) {
      ReadReferenceList(file, props, p, key);
      continue;
    }
    if (IsLocalisedProperty(p)) {
      const AStr text = reader.GetTextRu(reader.GetChildNode(props, p));
      if (text.empty()) continue;
      analyser.SetPropertyText(file.row, key, text);
      if (ValueIsFilled(file.row->GetLByName(u"Presentation"))) file.row->SetS(names::Presentation, text);
      continue;
    }
    if (p == u"Type" || p == u"Source") {
      Array* words = NewArray();
      // The returned notice is not an error that stops the reading: it is logged with the file and
      // property names, and the words gathered are stored all the same.
      const AStr notice = ReadTypeDescription(analyser, reader, reader.GetChildNode(props, p), words);
      if (!notice.empty()) LogMessage(notice + u" - " + FileNameOfPath(file.path) + u" - " + AStr(p));
      StoreWordsIfFilled(file.row, key, words);
      continue;
    }
    if (p == u"Location") {
      Array* words = NewArray();
      AppendTokenizedText(analyser, reader.GetChildText(props, p), words);
      if (words->values.count > 0) TranslateWordIds(analyser, words);
      StoreWordsIfFilled(file.row, key, words);
      continue;
    }
    StoreObjectValue(file, p, key, reader.GetChildText(props, p));
  }
}

// ---- Standard attributes ----

class StandardAttributes {
 public:
  // The rows are derived from properties already stored in the row, so an object of this class is
  // of use only after ReadObjectProperties has run.
  StandardAttributes(ClassRMT& analyser, ValueTreeRow* row, ValueTreeRow* table)
      : analyser_(analyser), row_(row), table_(table) {}

  // A property as text.
  AStr Text(AStrView key) const { return analyser_.GetFromPropertyStructureString(row_, key); }
  // A length that is missing or zero means the object has no such attribute, and the callers then
  // add no row for it.
  static bool IsLength(const AStr& text) { return !text.empty() && text != u"0"; }

  // The type comes either as one dictionary word in typeWord or as text such as "String.255" in
  // typeText; with an empty typeWord the type word passed on is 0.
  void Add(AStrView name, AStrView typeWord = u"", AStrView typeText = u"", AStrView comment = u"") {
    const int64_t type = typeWord.empty() ? 0 : analyser_.GetWordId(typeWord);
    AddTypeRow(analyser_, table_, analyser_.GetWordId(name), type, typeText, comment);
  }

  // Depends on "Owners", "Hierarchical", the lengths and the code settings of the row. Objects
  // with owners get "Owner" and no predefined rows; the others get the predefined rows and no
  // "Owner".
  void AddOfReferenceKind() {
    const bool owned = GetPropertyWordArray(row_, u"Owners") != nullptr;
    if (!owned) {
      Add(u"PredefinedDataName", u"", u"String.255");
      Add(u"Predefined", u"Boolean");
    }
    Add(u"DeletionMark", u"Boolean");
    // StoreObjectValue keeps "true" as 1 and drops "false", so any nonzero value here means a
    // hierarchical object. Its parent is of the object's own type, written as Type, a dot and
    // Name.
    if (GetPropertyValueRaw(row_, StrToType64(u"Hierarchical")) != 0) {
      Add(u"IsFolder", u"Boolean");
      Add(u"Parent", u"", row_->GetSByName(u"Type") + u"." + row_->GetSByName(u"Name"));
    }
    if (owned) Add(u"Owner", u"", Text(u"Owners"));
    if (const AStr length = Text(u"DescriptionLength"); IsLength(length)) Add(u"Description", u"", u"String." + length);
    if (const AStr length = Text(u"CodeLength"); IsLength(length)) {
      // The type falls back to "String" when none is stored: a "CodeLength" of 9 without
      // "CodeType" gives "String.9". The code series goes into the comment column.
      AStr codeType = Text(u"CodeType");
      if (codeType.empty()) codeType = u"String";
      Add(u"Code", u"", codeType + u"." + length, Text(u"CodeSeries"));
    }
    Add(u"Ref");
  }

  void AddOfDocument() {
    Add(u"DeletionMark", u"Boolean");
    Add(u"Posted", u"Boolean");
    // Only the value "Nonperiodical" suppresses the date row; the number row depends on the length
    // alone.
    if (Text(u"NumberPeriodicity") != u"Nonperiodical") Add(u"Date", u"DateTime");
    if (const AStr length = Text(u"NumberLength"); IsLength(length)) {
      Add(u"NumberDoc", u"", Text(u"NumberType") + u"." + length, Text(u"NumberPeriodicity"));
    }
    Add(u"Ref");
  }

  void AddOfDocumentJournal() {
    Add(u"DeletionMark", u"Boolean");
    Add(u"Posted", u"Boolean");
    Add(u"Type");
    Add(u"NumberDoc");
    Add(u"Date", u"DateTime");
    Add(u"Ref");
  }

  void AddOfRegister(AStrView nodeType) {
    if (nodeType == u"AccumulationRegister") Add(u"RecordType");
    if (nodeType == u"AccountingRegister") Add(u"Account");
    // An information register gets the recorder rows only when its write mode is
    // "RecorderSubordinate"; the other register kinds get them regardless.
    if (nodeType != u"InformationRegister" || Text(u"WriteMode") == u"RecorderSubordinate") {
      Add(u"Active", u"Boolean");
      Add(u"LineNumber", u"", u"Number.10");
      Add(u"Recorder", u"", u"Document");
    }
    if (Text(u"InformationRegisterPeriodicity") != u"Nonperiodical") Add(u"Period", u"DateTime");
  }

 private:
  ClassRMT& analyser_;
  ValueTreeRow* row_;
  ValueTreeRow* table_;
};

// Each row goes to the top of the table, so the table ends with these rows in the reverse of
// the order in which they are added, followed by the rows of the child objects.
void AddStandardAttributes(ClassRMT& analyser, ValueTreeRow* row, AStrView nodeType, ValueTreeRow* table) {
  StandardAttributes standard(analyser, row, table);
  const Type64 type = row->GetLByName(u"Type");
  // The row's own type is tested before the node type, and the first match ends the chain, so a
  // type in NamesReferenceKinds gets the reference rows whatever its node type.
  if (IsStringValue(type) && analyser.NamesReferenceKinds != nullptr &&
      ArrayHasValueLinear(type, analyser.NamesReferenceKinds)) {
    standard.AddOfReferenceKind();
  } else if (nodeType == u"Document") {
    standard.AddOfDocument();
  } else if (nodeType == u"DocumentJournal") {
    standard.AddOfDocumentJournal();
  } else if (NameSetHoldsText(analyser.NamesRegisterKinds, nodeType)) {
    standard.AddOfRegister(nodeType);
  }
}

// ---- Files read after the object ----

void ReadTemplateContent(ClassRMT& analyser, ValueTreeRow* row, AStrView path) {
  // The type was stored by ReadObjectProperties, so the template's object file must have been read
  // into the row first.
  const AStr type = analyser.GetFromPropertyStructureString(row, u"TemplateType");
  if (type == u"TextDocument") {
    ReadTextTemplate(analyser, row, PathBesideObjectFile(path, {u"Ext", u"Template.txt"}));
  } else if (type == u"SpreadsheetDocument") {
    const AStr spreadsheet = PathBesideObjectFile(path, {u"Ext", u"Template.xml"});
    if (!spreadsheet.empty() && FileExists(spreadsheet)) ReadSpreadsheetTemplateXml(analyser, row, spreadsheet);
  } else if (type == u"BinaryData") {
    const AStr binary = PathBesideObjectFile(path, {u"Ext", u"Template.bin"});
    // Only the size of a binary template is kept, not its bytes; without a path the length is 0.
    row->SetPropertyNumber(u"Length", binary.empty() ? 0 : FileSizeOf(binary));
  } else {
    LogMessage(u"Layout type not processed - " + type + u", File = " + AStr(path));
  }
}

// Reads the second file into the same row by calling ReadMetadataFile again. That call passes an
// empty node type or "Rights", which match no branch here, so the recursion ends after one step.
void ReadFollowUpFile(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView nodeType, SubsystemChain& chain) {
  if (nodeType == u"Form" || nodeType == u"Role") {
    const bool form = nodeType == u"Form";
    const AStr next = PathBesideObjectFile(path, {u"Ext", form ? u"Form.xml" : u"Rights.xml"});
    if (!next.empty() && FileExists(next)) ReadMetadataFile(analyser, row, next, form ? u"" : u"Rights", chain);
  } else if (nodeType == u"Template" && analyser.ReadTemplates != 0) {
    ReadTemplateContent(analyser, row, path);
  }
}

// The columns vary by kind: "Enum" gives "AttributeType,Name,Synonym,Comment", "DocumentJournal"
// gives "AttributeType,Name,Type,References,Synonym,Comment".
AStr AttributeColumns(AStrView nodeType) {
  AStr columns = u"AttributeType,Name";
  if (nodeType != u"Enum") columns += u",Type";
  if (nodeType == u"DocumentJournal") columns += u",References";
  return columns + u",Synonym,Comment";
}

// The real path of a file, for telling files apart; the path itself when it has none.
std::string RealPathOf(AStrView path) {
  const std::string native = PathToNative(path);
  // With a null buffer realpath allocates the result, which must be released with free once it is
  // copied. It returns null when the path cannot be resolved, for instance when the file does not
  // exist.
  char* real = realpath(native.c_str(), nullptr);
  if (real == nullptr) return native;
  std::string result(real);
  free(real);
  return result;
}

}  // namespace

// Compares the text of each word in turn, so the cost grows with the set; a null set holds
// nothing.
bool NameSetHoldsText(const Array* set, AStrView text) {
  if (set == nullptr) return false;
  for (int64_t i = 0; i < set->values.count; ++i) {
    if (Type64ToStr(set->values.items[i]) == text) return true;
  }
  return false;
}

// Unlike StoreWordsIfFilled, an empty list here also clears a value the row already has. The
// caller must not use words afterwards in either function, as an empty array is freed.
void StoreWordsProperty(ValueTreeRow* row, AStrView key, Array* words) {
  if (words->values.count > 0) {
    row->SetPropertyArray(key, words);
    return;
  }
  ClearRowProperty(row, key);
  FreeArray(words);
}

// An empty list leaves the row's earlier value in place.
void StoreWordsIfFilled(ValueTreeRow* row, AStrView key, Array* words) {
  if (words->values.count > 0) {
    row->SetPropertyArray(key, words);
  } else {
    FreeArray(words);
  }
}

// Walks the root's children once, sending each name to the property, child object or layout
// reader, which fill the row, the attribute table and the handler list. Table and list are stored
// after the walk, and then the follow-up file is read. Nested subsystems and follow-up files come
// back into this function, each with a reader of its own but the same chain.
void ReadMetadataFile(ClassRMT& analyser, ValueTreeRow* row, AStrView path, AStrView nodeType, SubsystemChain& chain) {
  XMLReader reader;
  reader.OpenFile(path);
  const XmlNode root = reader.GetRootNode(nodeType);
  if (!root) {
    LogMessage(u"FactoryXDTOGetFirstNode - node with type not found " + AStr(nodeType) + u", file=" + AStr(path));
    LogMessage(u"The xml file may not have been completely downloaded.");
    reader.Close();
    return;
  }
  // Made only after the root is found, so the early return above has nothing to release.
  ValueTreeRow* attributes = NewValueTable(AttributeColumns(nodeType));
  Array* handlerWords = NewArray();
  // The list writes through to handlerWords, so events and command actions met anywhere in the
  // walk end up in one array without repeated names.
  UniqueWordList handlers(handlerWords);
  MetadataFile file{analyser, reader, row, path, nodeType, root, attributes, handlers, chain};

  const std::span<const AStrView> names = reader.ChildNameList(root);
  for (AStrView name : names) {
    if (name == u"Properties") {
      ReadObjectProperties(file);
      // For the configuration itself the walk stops here, and root children that come after its
      // properties are not read.
      if (nodeType == u"Configuration") break;
    } else if (name == u"ChildObjects") {
      ReadChildObjects(file);
    } else if (IsIgnoredRootChild(name)) {
      continue;
    } else if (!ReadLayoutElement(file, name)) {
      LogMessage(u"Node not recognized - " + AStr(name) + u", File = " + AStr(path));
    }
  }
  // Nodes and child names belong to the reader and must not be used past this point; what follows
  // works from the row alone.
  reader.Close();

  // Has to follow the walk, since it reads the stored properties and puts its rows above those of
  // the child objects.
  AddStandardAttributes(analyser, row, nodeType, attributes);
  row->SetPropertyTable(u"TablePropertiesAttributes", attributes);
  StoreWordsIfFilled(row, u"FormEnents", handlerWords);
  ReadFollowUpFile(analyser, row, path, nodeType, chain);
}

void ReadNestedSubsystem(MetadataFile& file, ValueTreeRow* partRow, const AStr& name) {
  // The name comes from the file's content and becomes part of a path, so anything but a plain
  // path element is refused before the path is built.
  if (!IsPlainPathElement(name)) {
    LogMessage(u"Nested subsystem name is not a file name, not read - " + name + u", File = " + AStr(file.path));
    return;
  }
  const AStr nested = PathBesideObjectFile(file.path, {u"Subsystems", name + u".xml"});
  if (nested.empty() || !FileExists(nested)) return;
  SubsystemChain& chain = file.chain;
  // The chain also counts the outermost file. With a limit of 64 it holds 65 entries once 64
  // nested levels are open, and the next level is refused.
  if (chain.files.size() > static_cast<size_t>(kMaxSubsystemNesting)) {
    if (!chain.depthLogged) LogMessage(u"Nested subsystems deeper than 64 levels are not read - " + nested);
    // Set once per chain, so a wide tree below the limit logs one line instead of one for each
    // subsystem left out.
    chain.depthLogged = true;
    return;
  }
  // Resolved paths are compared, so a link leading back to an outer file is recognised too. Only
  // files still being read are in the chain; one already finished may be read again elsewhere.
  std::string real = RealPathOf(nested);
  for (const std::string& outer : chain.files) {
    if (outer == real) {
      LogMessage(u"Nested subsystem file is already being read, not read again - " + nested);
      return;
    }
  }
  chain.files.push_back(std::move(real));
  ReadMetadataFile(file.analyser, partRow, nested, file.nodeType, chain);
  // Must match the push above, or the next sibling would be measured against a file that is no
  // longer open.
  chain.files.pop_back();
}

void FactoryXDTOGetFirstNode(ClassRMT& analyser, ValueTreeRow* row, AStrView filePath, AStrView nodeType) {
  SubsystemChain chain;
  // The starting file is entered first, so that a nested subsystem leading back to it is found as
  // well.
  chain.files.push_back(RealPathOf(filePath));
  ReadMetadataFile(analyser, row, filePath, nodeType, chain);
}

bool IsSubsystemOutsideFilter(const ClassRMT& analyser, const ValueTreeRow* row) {
  // Builds a lower-case path of at most two names. The direct parent is a row in between, so the
  // enclosing subsystem is the grandparent: "Sales" within "Trade" gives "trade.sales".
  AStr path = Lower(row->GetSByName(u"Name"));
  const ValueTreeRow* parent = row->owner;
  const bool parentIsRow = parent != nullptr && parent->owner != nullptr;
  const ValueTreeRow* grandparent = parentIsRow ? parent->owner : nullptr;
  // A grandparent without an owner is the tree's root and adds no name.
  if (grandparent != nullptr && grandparent->owner != nullptr && grandparent->GetSByName(u"Type") == u"Subsystem") {
    path = Lower(grandparent->GetSByName(u"Name")) + u"." + path;
  }
  // With no list of paths every subsystem counts as outside.
  if (analyser.SubsystemFilterPaths == nullptr) return true;
  for (const AStr& line : analyser.SubsystemFilterPaths->lines) {
    // A line matches as a prefix, so "trade" also lets in "trade.sales". Only the path is lowered
    // here, so the lines must be in lower case already; an empty line would match everything and
    // is passed over.
    if (!line.empty() && path.starts_with(line)) return false;
  }
  return true;
}

}  // namespace kovra
