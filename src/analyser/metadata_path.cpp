// Resolution of metadata paths against the configuration tree.
#include "analyser/metadata_path.h"

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// The text of a word of the path; "" for an id the dictionary does not hold.
AStr WordTextOf(const ClassRMT& analyser, Type64 id) {
  // Ids run from 1 to WordCount, so 0, a negative id or one past the end never reaches
  // GetWordText. The error text relies on this, because it prints words that may be unknown.
  if (id <= 0 || id > analyser.WordCount()) return AStr();
  return analyser.GetWordText(id);
}

Type64 ObjectOf(const void* object) { return ObjectValue(object, KindOfObject(object)); }

// The kind is checked before the cast: an object of another kind in the "VT" cell answers null, as
// does an empty cell. Callers read null as "this row has no objects to search".
ValueTreeRow* TreeOf(const ValueTreeRow* row) {
  const Type64 cell = row->GetLByName(u"VT");
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  if (object == nullptr) return nullptr;
  const int64_t kind = KindOfObject(object);
  return kind == KindValueTree || kind == KindValueTable ? static_cast<ValueTreeRow*>(object) : nullptr;
}

// The collection row whose NameMetadata is the text; null when none.
ValueTreeRow* CollectionRow(const ClassRMT& analyser, AStrView text) {
  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table == nullptr || table->ColumnCount() == 0 || table->RowCount() == 0 || text.empty()) return nullptr;
  // Looks the number up without interning the text. A text that was never interned cannot be in a
  // cell, so 0 ends the search at once and a mistyped path leaves no new string behind.
  const int64_t number = FindInternedNumber(text);
  if (number == 0) return nullptr;
  return table->FirstRowByKey(names::NameMetadata, StringValue(number));
}

// Unlike the lookup in CollectionRow, this one does intern, because the answer needs a string
// number that stays valid after the local text is gone.
Type64 InternedValue(AStrView text) { return text.empty() ? EmptyString : StringValue(InternString(text)); }

void SetAnswer(Map* result, Type64 value, int64_t typeWord) {
  result->SetL(u"Value", value);
  result->SetL(u"IdType", typeWord);
}

// The rows of the object's attribute table that are its own attributes.
Array* OwnAttributes(const ValueTreeRow* objectRow) {
  // An Array is made even when the object has no attribute table, so the caller gets an empty list
  // and not null. Its items refer to rows the table still owns.
  Array* rows = NewArray();
  const Type64 raw = GetPropertyValueRaw(objectRow, StrToType64(u"TablePropertiesAttributes"));
  if (!IsObjectValue(raw)) return rows;
  void* object = Type64ToObject(raw);
  if (object == nullptr || KindOfObject(object) != KindValueTable) return rows;
  const ValueTreeRow* table = static_cast<ValueTreeRow*>(object);
  // The AttributeType cell is compared as text, so the word id is turned into its decimal digits
  // first.
  const AStr attributeWord = IntToAStr(wid::Attribute);
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (row->GetS(names::AttributeType) == attributeWord) rows->values.Add(ObjectOf(row));
  }
  return rows;
}

}  // namespace

AStr ResolveMetadataPath(ClassRMT& analyser, const Array* path, Map* result, Array** handedOver) {
  // Cleared before the first return, so the caller can test it after every outcome, errors
  // included.
  if (handedOver != nullptr) *handedOver = nullptr;
  const int64_t n = path == nullptr ? 0 : path->values.count;
  if (n == 0) return AStr();
  if (n == 1) {
    if (analyser.TableConfiguration == nullptr) analyser.PrepareAnalyserTable(u"TableConfiguration", false);
    SetAnswer(result, ObjectOf(analyser.TableConfiguration), wid::Metadata);
    return AStr();
  }
  // For Metadata.Catalogs.Goods n is 3, words[1] is Catalogs and words[2] is Goods. The first word
  // is not compared with anything here.
  const Type64* words = path->values.items;
  AStr error;
  ValueTreeRow* collection = CollectionRow(analyser, WordTextOf(analyser, words[1]));
  ValueTreeRow* objects = collection == nullptr ? nullptr : TreeOf(collection);
  if (n == 2) {
    if (objects != nullptr) {
      SetAnswer(result, ObjectOf(objects), wid::ValueTreeTypeName);
    } else {
      // A second word that leads to no object tree is taken as a property of the configuration.
      // Without a configuration row the answer is an empty string, which counts as success and not
      // as an error.
      const AStr text = analyser.ConfigurationRow == nullptr
                             ? AStr()
                             : analyser.GetFromPropertyStructureString(analyser.ConfigurationRow,
                                                                       WordTextOf(analyser, words[1]));
      SetAnswer(result, InternedValue(text), analyser.GetWordId(u"String"));
    }
    return AStr();
  }

  if (objects == nullptr) {
    // Count is tested before the object lookup, so it wins over an object of that name.
    error = u"Not in metadata";
  } else if (words[2] == wid::Count) {
    SetAnswer(result, objects->RowCount(), analyser.GetWordId(u"Number"));
    return AStr();
  } else {
    // Objects are matched by the word id in IdName, not by their text.
    ValueTreeRow* objectRow = objects->RowCount() == 0 ? nullptr : objects->FirstRowByKey(names::IdName, words[2]);
    if (objectRow == nullptr) {
      error = u"Not in metadata";
    } else if (n == 3) {
      SetAnswer(result, ObjectOf(objectRow), wid::ValueTreeRow);
    } else {
      const Type64 property = words[3];
      const AStr propertyText = WordTextOf(analyser, property);
      // Content has this meaning only for subsystems; in other collections it falls through to the
      // plain property text at the end of the chain.
      if (property == wid::Content && collection->GetSByName(u"NameMetadata") == u"Subsystems") {
        Array* rows = NewArray();
        if (objectRow->rows != nullptr) {
          for (const ValueTreeRow* child : *objectRow->rows) {
            if (child->GetS(names::Name) != u"Subsystems" || child->rows == nullptr) continue;
            for (const ValueTreeRow* nested : *child->rows) rows->values.Add(ObjectOf(nested));
            // Only the first "Subsystems" group that has rows is used. A subsystem without nested
            // ones still answers an empty Array.
            break;
          }
        }
        SetAnswer(result, ObjectOf(rows), wid::Array);
        if (handedOver != nullptr) *handedOver = rows;
      } else if (propertyText == u"Attributes") {
        Array* rows = OwnAttributes(objectRow);
        SetAnswer(result, ObjectOf(rows), wid::Array);
        if (handedOver != nullptr) *handedOver = rows;
      } else if (property == wid::Presentation) {
        // The cell already holds a value, so it is passed on as it is, without interning.
        SetAnswer(result, objectRow->GetL(names::Presentation), analyser.GetWordId(u"String"));
      } else {
        const AStr text = analyser.GetFromPropertyStructureString(objectRow, propertyText);
        SetAnswer(result, InternedValue(text), analyser.GetWordId(u"String"));
      }
    }
  }
  // An empty error means result has been filled. Otherwise the whole path is appended, for example
  // "Not in metadata Metadata Catalogs Goods"; a word outside the dictionary adds just its blank.
  if (error.empty()) return error;
  for (int64_t i = 0; i < n; ++i) {
    error += u' ';
    error += WordTextOf(analyser, words[i]);
  }
  return error;
}

}  // namespace kovra
