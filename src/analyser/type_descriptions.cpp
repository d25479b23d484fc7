// Type descriptions and attribute lists of a dump read into word ids: the table of type-text
// forms, the three qualifiers, the attribute rows with their translated column names, and the
// fixed attribute rows. Nothing here recurses; every walk is over the children of one node.
#include "analyser/type_descriptions.h"

#include "analyser/class_rmt.h"
#include "analyser/name_translation.h"
#include "runtime/array_strings.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// A text shorter than the prefix compares unequal, since substr stops at its end.
bool StartsWith(AStrView text, AStrView prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text with every occurrence of the part removed, read from the left.
AStr RemoveAll(AStrView text, AStrView part) {
  AStr out;
  out.reserve(text.size());
  size_t from = 0;
  // The search resumes behind each removed part, so text joined by a removal is not looked at
  // again: "Ref" taken out of "RRefef" leaves "Ref". The part must not be empty, as an empty one
  // would match at the same place forever.
  for (size_t at = text.find(part); at != AStrView::npos; at = text.find(part, from)) {
    out.append(text.substr(from, at - from));
    from = at + part.size();
  }
  out.append(text.substr(from));
  return out;
}

// A type text whose start names a fixed type: the type's name, translated or as it stands.
struct FixedTypePrefix {
  AStrView prefix;
  AStrView name;
  bool translated;
};

// The first matching prefix wins. String, Decimal and DateTime stay untranslated because
// ReadTypeDescription looks for exactly these texts when a qualifier follows; a translated name
// here would no longer be found.
constexpr FixedTypePrefix kFixedTypes[] = {
    {u"xs:decimal", u"Decimal", false},
    {u"xs:string", u"String", false},
    {u"xs:dateTime", u"DateTime", false},
    {u"xs:boolean", u"Boolean", true},
    {u"v8ui:Color", u"Color", true},
    {u"v8ui:ChartType", u"ChartType", true},
    {u"mxl:SpreadsheetDocument", u"SpreadsheetDocument", true},
    {u"dcsset:SettingsComposer", u"SettingsComposer", true},
    {u"d7p1:Chart", u"Chart", true},
    {u"ent:ComparisonType", u"ComparisonType", true},
};

// The type text of one "Type" child's text; problem receives the text of an unrecognised one.
AStr TypeTextOf(ClassRMT& analyser, AStrView text, AStr& problem) {
  if (text == u"XDTODataObject") {
    problem = u"Not recognized type XDTO " + AStr(text);
    return AStr();
  }
  for (const FixedTypePrefix& fixed : kFixedTypes) {
    if (StartsWith(text, fixed.prefix)) return fixed.translated ? TranslateName(analyser, fixed.name) : AStr(fixed.name);
  }
  if (StartsWith(text, u"v8:")) return TranslateName(analyser, text.substr(3));
  // Has to come before the general "cfg:" branch, which would translate "Characteristic" itself as
  // the kind. cfg:Characteristic.Colour becomes the translated ChartOfCharacteristicTypes followed
  // by ".Colour".
  if (StartsWith(text, u"cfg:Characteristic")) {
    return TranslateName(analyser, u"ChartOfCharacteristicTypes") + RemoveAll(text, u"cfg:Characteristic");
  }
  // Tested before the general branch, where dropping "Ref" would leave only "Any" to translate.
  if (text == u"cfg:AnyRef") return TranslateName(analyser, u"Ref");
  if (StartsWith(text, u"cfg:")) {
    // "Ref" and "Object" are dropped from the kind only (CatalogRef, DocumentObject): a name
    // after the "." keeps them, so cfg:CatalogRef.Referrals stays Catalog.Referrals.
    const AStr unprefixed = RemoveAll(text, u"cfg:");
    // Without a "." this is npos, and the substr below then takes the whole text as the kind.
    const size_t dot = unprefixed.find(u'.');
    const AStrView kindPart = AStrView(unprefixed).substr(0, dot);
    // For cfg:DocumentObject.Order the kind part "DocumentObject" shrinks to "Document"; it is
    // translated, and ".Order" is put back unchanged.
    const AStr kind = RemoveAll(RemoveAll(kindPart, u"Ref"), u"Object");
    if (dot == AStr::npos) return TranslateName(analyser, kind);
    return TranslateName(analyser, kind) + u"." + unprefixed.substr(dot + 1);
  }
  problem = u"Not recognized type in " + AStr(text);
  return AStr();
}

// The column of that name, added at the end when the table has none.
void EnsureColumn(ValueTreeRow* table, AStrView name) {
  if (table->ColumnByNameText(name) == nullptr) table->AddColumn(-1, StrToType64(name));
}

// Stores tokenised words in the row's cell: one word as its id, more as the Array (owned by the
// row); an empty Array stores nothing. The column is added when missing. Takes the Array over.
void StoreWords(ValueTreeRow* table, ValueTreeRow* row, AStrView column, Array* words) {
  if (words->values.count == 0) {
    FreeArray(words);
    return;
  }
  // Reached only with words to store, so an empty value does not add a column.
  EnsureColumn(table, column);
  if (words->values.count == 1) {
    row->SetLByName(column, words->values.items[0]);
    FreeArray(words);
    return;
  }
  row->SetO(StrToType64(column), words);
}

// Property values that store nothing.
bool StoresNothing(AStrView value) {
  // Whole values are compared: "0" is dropped while "10" is stored. The comparison is with the
  // untranslated text, so callers have to ask before translating.
  return value == u"false" || value == u"0" || value.empty() || value == u"Auto" || value == u"DontCheck" ||
         value == u"DontIndex" || value == u"DontUse";
}

}  // namespace

void AppendTokenizedText(ClassRMT& analyser, AStrView text, Array* words) {
  if (text.empty()) return;
  // An empty dictionary receives its predefined words before the words of this text can take ids.
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  if (analyser.ScratchText == nullptr) analyser.ScratchText = new TextDocument;
  // This list is shared by all calls on the analyser: it is refilled here and emptied at the end,
  // so nothing kept in it survives a call.
  StringList& lines = analyser.ScratchText->lines;
  SetStringListText(lines, text);
  int64_t lastLine = static_cast<int64_t>(lines.size());
  if (lastLine > 0) TokenizeLines(analyser, words, lines, 1, lastLine, kModuleText);
  lines.clear();
}

// Works in two passes: type texts are first collected in parts, where a qualifier replaces the
// plain text it belongs to, and only then tokenised. Tokenising at once would leave nothing for a
// later qualifier to replace. For xs:string with Length 25, "String" is collected, then replaced
// by the translated name and ".25".
AStr ReadTypeDescription(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* words) {
  if (analyser.TypeDescriptionParts == nullptr) analyser.TypeDescriptionParts = NewArrayStrings();
  StringList& parts = analyser.TypeDescriptionParts->lines;
  parts.clear();
  AStr problem;
  const std::span<const AStrView> childNames = reader.ChildNameList(node);
  // A qualifier finds its type only if the type's name came earlier in this list. Each name should
  // also occur once, because ChildrenNamed already fetches the children of that name together.
  for (AStrView name : childNames) {
    if (name == u"Type" || name == u"TypeSet") {
      for (const XmlNode type : reader.ChildrenNamed(node, name)) {
        // An unrecognised type still adds its empty text, so it keeps its place: an unknown type
        // followed by a string yields a line break and then the string's words.
        parts.push_back(TypeTextOf(analyser, reader.GetNodeText(type), problem));
      }
      continue;
    }
    const XmlNode qualifiers = reader.GetChildNode(node, name);
    AStr base, qualified;
    if (name == u"StringQualifiers") {
      base = u"String";
      const AStr length = reader.GetChildText(qualifiers, u"Length");
      qualified = TranslateName(analyser, u"String");
      // Length 0 leaves the bare translated name, with no "." part.
      if (length != u"0") qualified += u"." + length;
    } else if (name == u"NumberQualifiers") {
      base = u"Decimal";
      qualified = TranslateName(analyser, u"Decimal") + u"." + reader.GetChildText(qualifiers, u"Digits");
      const AStr fraction = reader.GetChildText(qualifiers, u"FractionDigits");
      // Digits 10 with FractionDigits 2 ends in ".10.2"; with 0 or an empty fraction it ends in
      // ".10".
      if (!fraction.empty() && fraction != u"0") qualified += u"." + fraction;
    } else if (name == u"DateQualifiers") {
      base = u"DateTime";
      // The date type is replaced altogether by its translated DateFractions text; the name
      // DateTime does not remain in it.
      qualified = TranslateName(analyser, reader.GetChildText(qualifiers, u"DateFractions"));
    } else {
      problem = u"Not recognized type in " + reader.GetNodeText(qualifiers);
    }
    bool replaced = false;
    for (AStr& part : parts) {
      // Only the first equal part is replaced. The replaced text is normally different from base,
      // so the plain names serve as markers for types not yet qualified.
      if (part == base) {
        part = qualified;
        replaced = true;
        break;
      }
    }
    if (!replaced) problem = u"Not recognized in type StringQualifiers " + reader.GetNodeText(qualifiers);
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) words->values.Add(wid::LineBreak);
    AppendTokenizedText(analyser, parts[k], words);
  }
  return problem;
}

void ReadObjectAttributes(ClassRMT& analyser, const XMLReader& reader, XmlNode parent, ValueTreeRow* table,
                          Array* names, AStrView elementName, int64_t kindWord, bool namedByAttribute,
                          AStrView filePath) {
  const AStr nameColumn = TranslateName(analyser, u"Name");
  const AStr typeColumn = TranslateName(analyser, u"Type");
  for (const XmlNode element : reader.ChildrenNamed(parent, elementName)) {
    ValueTreeRow* row = table->AddRow(-1);
    // Rows of a value table are marked as such; under any other kind of table the row keeps the
    // kind AddRow gave it.
    if (table->kind == KindValueTable) row->kind = KindValueTableRow;
    if (kindWord != 0) {
      EnsureColumn(table, u"AttributeType");
      row->SetL(names::AttributeType, kindWord);
    }
    // Collects the type words apart from the row until all properties are read; at the end of the
    // loop body the array is either handed to the row or freed.
    Array* typeWords = NewArray();
    // Stays 0 until a name is read, and the log line of a type problem uses whatever it holds at
    // that moment.
    int64_t attributeName = 0;  // the word of this attribute's name, once collected

    XmlNode properties;
    if (namedByAttribute) {
      const AStr name = reader.GetAttribute(element, u"name");
      attributeName = analyser.GetWordId(TranslateName(analyser, name));
      names->values.Add(attributeName);
      names->values.Add(wid::LineBreak);
      EnsureColumn(table, nameColumn);
      row->SetLByName(nameColumn, attributeName);
      // LineNumber gets a fixed type, the translated Number with ".10". If the element also has a
      // Type child that yields words, those are set in the same cell afterwards.
      if (name == u"LineNumber") {
        Array* numberType = NewArray();
        AppendTokenizedText(analyser, TranslateName(analyser, u"Number") + u".10", numberType);
        StoreWords(table, row, typeColumn, numberType);
      }
      properties = element;
    } else {
      properties = reader.GetChildNode(element, u"Properties");
    }

    const std::span<const AStrView> propertyNames = reader.ChildNameList(properties);
    for (AStrView property : propertyNames) {
      // Skipped before the column name is formed, so these properties add no column either.
      if (property == u"FillValue" || property == u"EditFormat" || property == u"Format") continue;
      const AStr column = TranslateName(analyser, property);
      const XmlNode node = reader.GetChildNode(properties, property);
      if (property == u"Type") {
        const AStr problem = ReadTypeDescription(analyser, reader, node, typeWords);
        if (!problem.empty()) {
          LogMessage(problem + u" - " + FileNameOfPath(filePath) + u" - " + analyser.GetWordText(attributeName));
        }
        continue;
      }
      if (property == u"References") {
        if (!node.first_child()) continue;
        Array* references = NewArray();
        bool first = true;
        for (const XmlNode item : reader.ChildrenNamed(node, u"Item")) {
          if (!first) references->values.Add(wid::LineBreak);
          first = false;
          AppendTokenizedText(analyser, reader.GetNodeText(item), references);
        }
        if (references->values.count == 0) {
          FreeArray(references);
          continue;
        }
        // The item texts are tokenised first and translated afterwards as ids, unlike other
        // values, whose text is translated before tokenising.
        TranslateWordIds(analyser, references);
        EnsureColumn(table, column);
        // Stored as an Array even when it holds one word, unlike StoreWords; the row takes it
        // over, so it is not freed here.
        row->SetO(StrToType64(column), references);
        continue;
      }
      AStr value;
      if (property == u"Synonym" || property == u"ToolTip") {
        value = reader.GetTextRu(node);
      } else {
        value = reader.GetNodeText(node);
        // Cleared so that StoresNothing drops it below.
        if (value == u"XDTODataObject") value.clear();
      }
      // True is stored as -1, and so is a plain number 1: a property value of "1" gives -1, while
      // "2" goes on to be tokenised.
      if (value == u"true" || value == u"1") {
        EnsureColumn(table, column);
        row->SetLByName(column, -1);
        continue;
      }
      if (StoresNothing(value)) continue;
      if (IsTranslatedValueName(analyser, property)) value = TranslateName(analyser, value);
      Array* words = NewArray();
      AppendTokenizedText(analyser, value, words);
      // A name counts as collected only when it is a single word; a longer one still fills its
      // cell but is not added to names. This must run before StoreWords, which frees the array or
      // gives it away.
      if (words->values.count == 1 && property == u"Name") {
        attributeName = words->values.items[0];
        names->values.Add(attributeName);
        names->values.Add(wid::LineBreak);
      }
      StoreWords(table, row, column, words);
    }

    if (typeWords->values.count > 0) {
      EnsureColumn(table, typeColumn);
      // Even a single type word is stored as an Array here, in contrast to StoreWords.
      row->SetO(StrToType64(typeColumn), typeWords);
    } else {
      FreeArray(typeWords);
    }
  }
}

void AddTypeRow(ClassRMT& analyser, ValueTreeRow* table, int64_t nameWord, int64_t typeWord, AStrView typeText,
                AStrView commentText) {
  ValueTreeRow* row = table->AddRow(0);
  if (table->kind == KindValueTable) row->kind = KindValueTableRow;
  row->SetL(names::Name, nameWord);
  // A type word that is not 0 takes precedence, and typeText is then not looked at.
  if (typeWord != 0) {
    row->SetLByName(u"Type", typeWord);
  } else if (!typeText.empty()) {
    if (typeText.find(u'.') == AStrView::npos) {
      // The whole text becomes one dictionary word without passing through the tokeniser; only a
      // dotted text such as String.25 is split.
      row->SetLByName(u"Type", analyser.GetWordId(typeText));
    } else {
      Array* words = NewArray();
      AppendTokenizedText(analyser, typeText, words);
      // The row takes the Array over in this branch alone. In the other one a single word is
      // copied into the cell before the Array is freed.
      if (table->ColumnByKey(names::Type) != nullptr && words->values.count > 1) {
        row->SetO(names::Type, words);
      } else {
        if (words->values.count == 1) row->SetLByName(u"Type", words->values.items[0]);
        FreeArray(words);
      }
    }
  }
  // The comment is entered as one word however many words it has, so its cell holds an id and not
  // an Array.
  if (!commentText.empty()) row->SetL(names::Comment, analyser.GetWordId(commentText));
}

}  // namespace kovra
