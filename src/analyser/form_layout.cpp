// The elements under the root of a form layout ("Ext/Form.xml") and of a role's rights
// ("Ext/Rights.xml"): the form's title, size and switches, its attributes, parameters and
// commands, its element tree and handler names; the rights' switches and the objects they name.
#include "analyser/class_rmt.h"
#include "analyser/form_elements.h"
#include "analyser/metadata_reading.h"
#include "analyser/name_translation.h"
#include "analyser/type_descriptions.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

bool IsFlag(AStrView element) {
  return IsOneOf(element, {u"RepostOnWrite", u"AutoTitle", u"Customizable", u"AutoFillCheck", u"AutoURL", u"ShowTitle",
                           u"ShowCloseButton", u"Enabled", u"setForNewObjects", u"setForAttributesByDefault",
                           u"independentRightsOfChildObjects"});
}

bool IsPlainText(AStrView element) {
  return IsOneOf(element, {u"ReportResult", u"DetailsData", u"CustomSettingsFolder", u"GroupList", u"VariantAppearance"});
}

// The words of the "name" attributes of the node's children of that kind, each once. The kind is
// looked for among the node's child names, the first spelling of a name standing for all.
Array* NamedItems(MetadataFile& file, XmlNode node, AStrView kind) {
  Array* words = NewArray();
  UniqueWordList list(words);
  const std::span<const AStrView> names = file.reader.ChildNameList(node);
  bool listed = false;
  for (AStrView name : names) listed = listed || name == kind;
  if (!listed) return words;
  for (XmlNode child : file.reader.ChildrenNamed(node, kind)) {
    list.Add(file.analyser.GetWordId(file.reader.GetAttribute(child, u"name")));
  }
  return words;
}

// The form's commands: their names, and their actions among the handler names.
Array* Commands(MetadataFile& file, XmlNode node) {
  Array* words = NewArray();
  UniqueWordList list(words);
  for (XmlNode command : file.reader.ChildrenNamed(node, u"Command")) {
    list.Add(file.analyser.GetWordId(file.reader.GetAttribute(command, u"name")));
    const AStr action = file.reader.GetChildText(command, u"Action");
    if (!action.empty()) file.handlers.Add(file.analyser.GetWordId(action));
  }
  return words;
}

void ReadElementTree(MetadataFile& file, XmlNode node) {
  Array* elementNames = NewArray();
  ValueTreeRow* table = NewValueTable(kFormElementColumns);
  UniqueWordList names(elementNames);
  ReadFormElements(file.analyser, file.reader, node, names, file.handlers, table, 0);
  StoreWordsIfFilled(file.row, u"Elements", elementNames);
  if (table->RowCount() > 0) {
    file.row->SetPropertyTable(u"ТаблицаФормы", table);
  } else {
    DeleteObject1C(table);
  }
}

// The full names of the objects the rights mention, a line-break word between two of them.
void ReadRightsContent(MetadataFile& file) {
  Array* words = NewArray();
  bool first = true;
  for (XmlNode object : file.reader.ChildrenNamed(file.root, u"object")) {
    if (!first) words->values.Add(wid::LineBreak);
    first = false;
    AppendTokenizedText(file.analyser, file.reader.GetChildText(object, u"name"), words);
  }
  if (words->values.count > 0) TranslateWordIds(file.analyser, words);
  StoreWordsIfFilled(file.row, u"Content", words);
}

}  // namespace

bool ReadLayoutElement(MetadataFile& file, AStrView element) {
  ClassRMT& analyser = file.analyser;
  const XMLReader& reader = file.reader;
  const XmlNode node = reader.GetChildNode(file.root, element);
  if (element == u"Events") {
    ReadFormEvents(analyser, reader, file.root, file.handlers);
  } else if (element == u"Attributes") {
    StoreWordsIfFilled(file.row, u"Attributes", NamedItems(file, node, u"Attribute"));
  } else if (element == u"Parameters") {
    if (reader.GetChildNode(node, u"Parameter")) StoreWordsIfFilled(file.row, u"Parameters", NamedItems(file, node, u"Parameter"));
  } else if (element == u"Commands") {
    if (reader.GetChildNode(node, u"Command")) StoreWordsIfFilled(file.row, u"Commands", Commands(file, node));
  } else if (element == u"ChildItems") {
    ReadElementTree(file, node);
  } else if (IsFlag(element)) {
    if (reader.GetNodeText(node) == u"true") file.row->SetPropertyNumber(TranslateName(analyser, element), 1);
  } else if (element == u"object") {
    ReadRightsContent(file);
  } else if (element == u"Width" || element == u"Height") {
    file.row->SetPropertyNumber(TranslateName(analyser, element), NumberFromString(reader.GetNodeText(node)));
  } else if (element == u"Title") {
    analyser.SetPropertyText(file.row, TranslateName(analyser, element), reader.GetTextRu(node));
  } else if (IsPlainText(element)) {
    analyser.SetPropertyText(file.row, TranslateName(analyser, element), reader.GetNodeText(node));
  } else if (IsTranslatedValueName(analyser, element)) {
    analyser.SetPropertyText(file.row, TranslateName(analyser, element),
                             TranslateName(analyser, reader.GetNodeText(node)));
  } else {
    return false;
  }
  return true;
}

}  // namespace kovra
