// The element "ChildObjects" of a metadata object: its attributes, dimensions, resources, columns
// and enum values become rows of the attribute table; its tabular sections, commands and
// accounting flags become part rows below a group row per kind; its nested subsystems are read
// from their own files into part rows; the names of its parts become word lists of the object row.
#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/metadata_reading.h"
#include "analyser/name_translation.h"
#include "analyser/type_descriptions.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

bool IsAttributeLike(AStrView kind) {
  return kind == u"Attribute" || kind == u"Resource" || kind == u"Dimension" || kind == u"Column" ||
         kind == u"AddressingAttribute" || kind == u"URLTemplate";
}

bool IsCommandLike(AStrView kind) {
  return kind == u"Command" || kind == u"AccountingFlag" || kind == u"ExtDimensionAccountingFlag";
}

// The group row of a kind of part below the object row, found by Name or appended.
ValueTreeRow* GroupRow(ClassRMT& analyser, ValueTreeRow* row, AStrView kind) {
  const AStr name = TranslateName(analyser, AStr(kind) + u"s");
  if (ValueTreeRow* found = row->FirstRowByKey(names::Name, StrToType64(name))) return found;
  ValueTreeRow* group = row->AddRow(-1);
  group->SetS(names::Name, name);
  if (kind == u"TabularSection") return group;
  group->SetS(names::Presentation, PresentationFromName(name));
  if (kind == u"Subsystem") group->SetS(names::Type, name);
  return group;
}

// The part row of that name below the group row; found is set when it existed.
ValueTreeRow* PartRow(ClassRMT& analyser, ValueTreeRow* group, AStrView kind, AStrView name, bool& found) {
  if (ValueTreeRow* row = group->FirstRowByKey(names::Name, StrToType64(name))) {
    found = true;
    return row;
  }
  found = false;
  ValueTreeRow* row = group->AddRow(-1);
  row->SetS(names::Name, name);
  row->SetS(names::Type, TranslateName(analyser, kind));
  return row;
}

// The name a part's "Properties" give it; "" (and a line in the message log) when they give none.
AStr PartName(MetadataFile& file, XmlNode props, AStrView kind) {
  AStr name = file.reader.GetChildText(props, u"Name");
  if (name.empty()) LogMessage(u"Part without a name skipped - " + AStr(kind) + u", File = " + AStr(file.path));
  return name;
}

// A value of a tabular section's or command's property by the part value rules.
void StorePartValue(ClassRMT& analyser, ValueTreeRow* part, AStrView p, const AStr& key, const AStr& value) {
  if (value == u"XDTODataObject" || value == u"false" || value == u"0" || value == u"Auto" || value == u"DontUse" ||
      value.empty()) {
    return;
  }
  if (value == u"true" || value == u"1") {
    part->SetPropertyNumber(key, 1);
    return;
  }
  analyser.SetPropertyText(part, key, IsTranslatedValueName(analyser, p) ? TranslateName(analyser, value) : value);
}

// A localised property of a part: its "ru" text, when there is one.
void StoreLocalised(MetadataFile& file, ValueTreeRow* part, XmlNode props, AStrView p, const AStr& key) {
  const AStr text = file.reader.GetTextRu(file.reader.GetChildNode(props, p));
  if (!text.empty()) file.analyser.SetPropertyText(part, key, text);
}

void ReadEnumValues(MetadataFile& file, XmlNode co, Array* names) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  ValueTreeRow* table = file.attributes;
  const int64_t valueWord = analyser.GetWordId(TranslateName(analyser, u"Value"));
  // The column key of each property name met, its column made on first meeting: thousands of
  // values share a handful of properties.
  std::unordered_map<AStrView, Type64> columns;  // the names are views of the reader's texts
  auto columnOf = [&](AStrView p) {
    const auto known = columns.find(p);
    if (known != columns.end()) return known->second;
    const AStr name = TranslateName(analyser, p);
    const Type64 key = StrToType64(name);
    if (table->ColumnByNameText(name) == nullptr) table->AddColumn(-1, key);
    columns.emplace(p, key);
    return key;
  };
  const Type64 attributeType = StrToType64(u"AttributeType");
  for (XmlNode child : reader.ChildrenNamed(co, u"EnumValue")) {
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetL(attributeType, valueWord);
    const XmlNode props = reader.GetChildNode(child, u"Properties");
    const std::span<const AStrView> propertyNames = reader.ChildNameList(props);
    for (AStrView p : propertyNames) {
      const Type64 column = columnOf(p);
      AStr text;
      if (p == u"Synonym") {
        text = reader.GetTextRu(reader.GetChildNode(props, p));
        if (text.empty()) continue;
      } else {
        text = reader.GetChildText(props, p);
        if (text == u"XDTODataObject") continue;
      }
      Array* words = NewArray();
      AppendTokenizedText(analyser, text, words);
      if (words->values.count == 1) {
        const int64_t word = words->values.items[0];
        row->SetL(column, word);
        FreeArray(words);
        if (p == u"Name") {
          names->values.Add(word);
          names->values.Add(wid::LineBreak);
        }
      } else {
        row->SetO(column, words);
      }
    }
  }
}

void ReadTabularSections(MetadataFile& file, XmlNode co) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  ValueTreeRow* group = GroupRow(analyser, file.row, u"TabularSection");
  for (XmlNode child : reader.ChildrenNamed(co, u"TabularSection")) {
    const XmlNode props = reader.GetChildNode(child, u"Properties");
    const AStr name = PartName(file, props, u"TabularSection");
    if (name.empty()) continue;
    bool found = false;
    ValueTreeRow* section = PartRow(analyser, group, u"TabularSection", name, found);
    if (found) analyser.FreeRowWordArrays(section);  // its rows and properties, with what they hold
    Array* sectionNames = NewArray();
    ValueTreeRow* sectionTable = NewValueTable(u"Type,Name,Synonym,Comment");
    const std::span<const AStrView> propertyNames = reader.ChildNameList(props);
    for (AStrView p : propertyNames) {
      const AStr key = TranslateName(analyser, p);
      if (p == u"Synonym" || p == u"ToolTip") {
        StoreLocalised(file, section, props, p, key);
      } else if (p == u"StandardAttributes") {
        ReadObjectAttributes(analyser, reader, reader.GetChildNode(props, p), sectionTable, sectionNames,
                             u"StandardAttribute", 0, true, file.path);
      } else {
        StorePartValue(analyser, section, p, key, reader.GetChildText(props, p));
      }
    }
    const XmlNode childObjects = reader.GetChildNode(child, u"ChildObjects");
    const std::span<const AStrView> childNames = reader.ChildNameList(childObjects);
    if (!childNames.empty()) {
      ReadObjectAttributes(analyser, reader, childObjects, sectionTable, sectionNames, u"Attribute", 0, false,
                           file.path);
    }
    StoreWordsProperty(section, u"Attributes", sectionNames);
    section->SetPropertyTable(u"TablePropertiesAttributes", sectionTable);
  }
}

void ReadCommandLikeParts(MetadataFile& file, XmlNode co, AStrView kind) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  ValueTreeRow* group = GroupRow(analyser, file.row, kind);
  for (XmlNode child : reader.ChildrenNamed(co, kind)) {
    const XmlNode props = reader.GetChildNode(child, u"Properties");
    const AStr name = PartName(file, props, kind);
    if (name.empty()) continue;
    bool found = false;
    ValueTreeRow* item = PartRow(analyser, group, kind, name, found);
    if (found) ClearOwnProperties(item);  // its child rows stay
    const std::span<const AStrView> propertyNames = reader.ChildNameList(props);
    for (AStrView p : propertyNames) {
      const AStr key = TranslateName(analyser, p);
      if (p == u"Synonym" || p == u"ToolTip") {
        StoreLocalised(file, item, props, p, key);
      } else if (p == u"CommandParameterType") {
        Array* words = NewArray();
        const AStr notice = ReadTypeDescription(analyser, reader, reader.GetChildNode(props, p), words);
        if (!notice.empty()) LogMessage(notice + u" - " + FileNameOfPath(file.path) + u" - " + AStr(p));
        StoreWordsIfFilled(item, key, words);
      } else if (p != u"Name") {
        StorePartValue(analyser, item, p, key, reader.GetChildText(props, p));
      }
    }
  }
}

void ReadNestedSubsystems(MetadataFile& file, XmlNode co) {
  ClassRMT& analyser = file.analyser;
  ValueTreeRow* group = GroupRow(analyser, file.row, u"Subsystem");
  for (XmlNode child : file.reader.ChildrenNamed(co, u"Subsystem")) {
    const AStr name = file.reader.GetNodeText(child);
    bool found = false;
    ValueTreeRow* part = PartRow(analyser, group, u"Subsystem", name, found);
    ReadNestedSubsystem(file, part, part->GetSByName(u"Name"));
  }
}

// The words of an attribute row's Name cell: a word id, or the words of an Array.
void AppendNameWords(const ValueTreeRow* row, Array* to) {
  const Type64 cell = row->GetLByName(u"Name");
  if (IsObjectValue(cell)) {
    const void* object = Type64ToObject(cell);
    if (KindOfObject(object) != KindArray) return;
    const auto* words = static_cast<const Array*>(object);
    for (int64_t i = 0; i < words->values.count; ++i) to->values.Add(words->values.items[i]);
  } else {
    to->values.Add(cell);
  }
  to->values.Add(wid::LineBreak);
}

// A register's names sorted into dimensions, resources and other attributes.
void StoreRegisterNames(MetadataFile& file, Array* names) {
  ClassRMT& analyser = file.analyser;
  const int64_t dimension = analyser.GetWordId(u"Dimension");
  const int64_t resource = analyser.GetWordId(u"Resource");
  Array* dimensions = NewArray();
  Array* resources = NewArray();
  names->values.Clear();
  const ValueTreeRow* table = file.attributes;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const Type64 type = row->GetLByName(u"AttributeType");
    AppendNameWords(row, type == dimension ? dimensions : type == resource ? resources : names);
  }
  StoreWordsIfFilled(file.row, u"Dimensions", dimensions);
  StoreWordsIfFilled(file.row, u"Resources", resources);
  StoreWordsIfFilled(file.row, u"Attributes", names);
}

}  // namespace

void ReadChildObjects(MetadataFile& file) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  const XmlNode co = reader.GetChildNode(file.root, u"ChildObjects");
  Array* names = NewArray();
  const std::span<const AStrView> kinds = reader.ChildNameList(co);
  for (AStrView kind : kinds) {
    if (IsAttributeLike(kind)) {
      ReadObjectAttributes(analyser, reader, co, file.attributes, names, kind,
                           analyser.GetWordId(TranslateName(analyser, kind)), false, file.path);
    } else if (kind == u"EnumValue") {
      ReadEnumValues(file, co, names);
    } else if (kind == u"TabularSection") {
      ReadTabularSections(file, co);
    } else if (kind == u"Form" || kind == u"Template" || kind == u"Operation" || kind == u"Recalculation") {
      continue;
    } else if (IsCommandLike(kind)) {
      ReadCommandLikeParts(file, co, kind);
    } else if (kind == u"Subsystem") {
      ReadNestedSubsystems(file, co);
    } else {
      LogMessage(u"Not recognized in " + FileNameOfPath(file.path) + u" - " + AStr(kind));
    }
  }
  if (file.nodeType == u"Enum") {
    StoreWordsProperty(file.row, u"Values", names);
  } else if (NameSetHoldsText(analyser.NamesRegisterKinds, file.nodeType)) {
    StoreRegisterNames(file, names);
  } else {
    StoreWordsProperty(file.row, u"Attributes", names);
  }
}

}  // namespace kovra
