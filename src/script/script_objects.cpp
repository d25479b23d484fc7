// The object model of scripts: the Metadata construction, the managers of catalogs and documents
// (new objects, references, searches), properties of objects and the methods of objects and of
// the collections scripts make. A value is used as an object only while the run may reach it
// (made by the run or handed to it) and it is of the kind the method needs; collections change
// only when the run made them, so the configuration model never changes through a script.
#include <memory>

#include "analyser/class_rmt.h"
#include "analyser/metadata_path.h"
#include "datasource/module_runner.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "script/script_interpreter.h"

namespace kovra {

namespace {

// Resolves metadata paths and manager expressions to values, and carries out property reads,
// writes and method calls on them. The two construction methods walk word codes from p, fill a
// TResult and return the position they reached, or bound after an error. Objects they hand out are
// registered with run_, and UsableObject checks that registration on each later use. A TableData
// record holds two tables per metadata name: VT, which searches read, and TVV, where new objects
// start. Write passes a TVV row to WriteObjectRecord.
constexpr AStrView kEmptyReference = u"00000000-0000-0000-0000-000000000000";

// The numeric reading of an argument: a string through StrToNumber, a negative integer or a
// decimal as 0, any other value unchanged.
Type64 NumberArgument(Type64 v) {
  // A string's number is returned just as StrToNumber gives it, without passing the clamp below,
  // so the deletes of lists and tables check the range themselves. An integer -2 becomes 0.
  if (IsStringValue(v)) return StrToNumber(Type64ToStr(v));
  if (IsDecimalValue(v) || (IsInteger(v) && v < 0)) return 0;
  return v;
}

bool IsRowKind(int64_t kind) { return kind == KindValueTreeRow || kind == KindValueTableRow; }

// idNam and idCategory are written directly, so their bits in keys are set by hand to mark them as
// present.
void SetObjectResult(TResult& r, Type64 value, int64_t type, int64_t name, int64_t category) {
  r.SetTyped(type, value);
  r.idNam = name;
  r.idCategory = category;
  r.keys |= kKeyIdNam | kKeyIdCategory;
}

// Lets a unique_ptr free the path array on each of the many returns of ConstructionMetadata.
struct ArrayFree {
  void operator()(Array* array) const { FreeArray(array); }
};

}  // namespace

int TScriptInterpreter::SetResultNumber(TResult& r, Type64 value) {
  r.SetTyped(wid::Number, value);
  return 1;
}

int TScriptInterpreter::SetResultDate(TResult& r, Type64 moment) {
  r.SetTyped(wid::Date, moment);
  return 1;
}

// The gate between a script value and a raw pointer. It returns null when there is no run, so a
// caller that gets an object back may use run_ without testing it again.
void* TScriptInterpreter::UsableObject(Type64 value, int64_t kind, bool changing) const {
  if (run_ == nullptr || !IsObjectValue(value)) return nullptr;
  void* object = Type64ToObject(value);
  if (object == nullptr) return nullptr;
  // Changing needs ownership, which is stricter than reading. The test also has to come before the
  // kind is read: KindOfObject looks into the object, and the run must first vouch that the
  // pointer is still valid.
  if (changing ? !run_->Owns(object) : !run_->Reaches(object)) return nullptr;
  const int64_t actual = KindOfObject(object);
  // A request for KindValueTreeRow accepts rows of trees and of tables alike; other kinds must
  // match exactly.
  if (kind == KindValueTreeRow ? !IsRowKind(actual) : actual != kind) return nullptr;
  return object;
}

// Accepts a row only if its owner is the TVV table of the record for this type and name. A row
// found in VT is therefore not an object under construction and can be neither assigned to nor
// written through this path.
ValueTreeRow* TScriptInterpreter::NewObjectRow(const TVariable& object) const {
  auto* row = static_cast<ValueTreeRow*>(UsableObject(object.value, KindValueTreeRow, false));
  if (row == nullptr || row->owner == nullptr) return nullptr;
  const ValueTreeRow* record = TableDataRow(object.idType, object.idNam);
  if (record == nullptr || record->GetV(names::TVV) != row->owner) return nullptr;
  return row;
}

// ---- Metadata ----

int64_t TScriptInterpreter::ConstructionMetadata(TVariables& vars, TResult& r, const TCode& code, int64_t p,
                                                 int64_t bound) {
  MetadataStub();
  // The whole path is collected first, from plain words and bracketed expressions alike, and
  // resolved in a single call after the loop.
  std::unique_ptr<Array, ArrayFree> path(NewArray());
  AStr unknownError;  // the error line's text when a bracketed name is no word of the dictionary
  // Grows in step with path and serves only the error line, which lists the names as text.
  std::vector<AStr> texts;
  int64_t last = bound;
  int64_t q = p;
  for (; q < bound; ++q) {
    if (!Step()) return bound;
    const int64_t w = code.At(q);
    if (w == wid::Semicolon || w == wid::CloseParen) {
      // The terminator is not consumed: a ";" at position 12 makes the result 11. If no terminator
      // turns up, last stays at bound.
      last = q - 1;
      break;
    }
    if (w == wid::Dot) continue;
    if (w == wid::OpenBracket) {
      TResult inner;
      // The inner expression starts after the bracket, and the loop's own increment continues from
      // the position it returns.
      q = ExecuteConstruction(vars, inner, code, q + 1, bound);
      if (q >= bound || (run_ != nullptr && run_->Stopped())) return bound;
      const AStr text = inner.Has(kKeyValue) ? Type64ToStr(inner.value) : AStr();
      if (text.empty()) continue;
      // Looking the word up does not end the scan when it is unknown, so the error line can show
      // the complete path.
      const int64_t id = LookupWord(text);
      path->values.Add(id);
      texts.push_back(text);
      if (id == kUnknownWord) unknownError = u"Not in metadata";
      continue;
    }
    path->values.Add(w);
    texts.push_back(KnownWordText(w));
  }
  AStr error = unknownError;
  Map answer;
  InitMap(&answer);
  Array* handed = nullptr;
  if (error.empty()) {
    error = ResolveMetadataPath(*Analyser, path.get(), &answer, &handed);
  } else {
    // With the names "A" and "Foo", where "Foo" is unknown, the line reads "Not in metadata A
    // Foo". The path is not resolved in this case, because it holds the unknown word's code.
    for (const AStr& text : texts) error += u" " + text;
  }
  if (!error.empty()) {
    r.Remove(kKeyValue);
    AddErrorLine(u"Construction-Metadata", error, 0);
    return bound;
  }
  Type64 value = 0;
  Type64 type = 0;
  answer.GetL(u"Value", value);
  answer.GetL(u"IdType", type);
  if (handed != nullptr) {
    // The array made for the answer belongs to the run; the rows it lists may be read.
    if (run_ == nullptr || !run_->ChargeElements(handed->values.count) || !run_->AddObject(handed)) {
      // Reached when the charge or the registration failed. The run has not taken the array over,
      // so it is still freed here.
      FreeArray(handed);
      r.Remove(kKeyValue);
      LimitReached(u"Too many objects", 0);
      return bound;
    }
    // Reach permits reading only; a method that changes something asks for ownership and refuses
    // these rows.
    for (int64_t i = 0; i < handed->values.count; ++i) run_->Reach(handed->values.GetP(i));
  } else if (IsObjectValue(value) && run_ != nullptr) {
    run_->Reach(Type64ToObject(value));
  }
  r.SetTyped(type, value);
  return last;
}

// ---- Managers ----

int64_t TScriptInterpreter::ConstructionManager(TVariables& vars, TResult& r, const TCode& code, int64_t p,
                                                int64_t bound) {
  // The words are read by fixed offsets from the collection word: p + 1 is a dot, p + 2 the
  // metadata name, p + 3 a dot, p + 4 the method and p + 5 its parentheses.
  const int64_t kind = KindOfCollectionWord(code.At(p));
  const int64_t name = code.At(p + 1) == wid::Dot && p + 2 < bound ? code.At(p + 2) : 0;

  // AllRefsType stands where a metadata name would, so it is handled before the name is looked up;
  // otherwise a record would be created under it.
  if (name == wid::AllRefsType) {
    r.SetIdType(wid::TypeDescription);
    // Removed up front, so that a kind missing from the configuration yields a type description
    // without a value.
    r.Remove(kKeyValue);
    const ValueTreeRow* kindRow = nullptr;
    if (Analyser->TableConfiguration != nullptr && Analyser->TableConfiguration->RowCount() > 0) {
      kindRow = Analyser->TableConfiguration->FirstRowByKey(names::IdType, kind);
    }
    if (kindRow != nullptr) {
      Array* list = NewArray();
      if (const auto* objects = static_cast<const ValueTreeRow*>(kindRow->GetVByName(u"VT"))) {
        for (int64_t i = 0; i < objects->RowCount(); ++i) {
          const AStr text = (*objects->rows)[static_cast<size_t>(i)]->GetS(names::Name);
          list->values.Add(text.empty() ? EmptyString : StringValue(InternString(text)));
        }
      }
      SetResultArray(r, list);
      // Set again so that the result ends as a type description whatever type SetResultArray gave
      // it.
      r.SetIdType(wid::TypeDescription);
    }
    return p + 3;
  }
  if (name == 0) {
    r.Remove(kKeyValue);
    AddErrorLine(u"Construction-Manager", u"Metadata name not specified", 0);
    return bound;
  }

  ValueTreeRow* record = TableDataRow(kind, name);
  // The first use of a metadata name creates its record, so that both tables exist for the code
  // below.
  if (record == nullptr) {
    // Two elements for two rows: the record itself and the first row of its TVV table. Charging
    // comes before anything is created, so a refusal leaves TableData unchanged.
    if (run_ != nullptr && !run_->ChargeElements(2)) {
      LimitReached(u"Too many collection elements", 0);
      return bound;
    }
    if (Analyser->TableData == nullptr) Analyser->PrepareAnalyserTable(u"TableData", false);
    ValueTreeRow* data = Analyser->TableData;
    data->AddMissingColumns(u"IdType,IdNam,VT,TVV");
    record = data->AddRow(-1);
    record->kind = KindValueTableRow;
    record->SetL(names::IdType, kind);
    record->SetL(names::IdNam, name);
    record->SetO(names::VT, NewValueTree(u"UniqueIdentifierObject"));
    ValueTreeRow* fresh = NewValueTree(u"UniqueIdentifierObject");
    // Row 0 of TVV holds the empty reference. EmptyRef and unsuccessful searches return it by
    // index, so it must exist and stay first.
    fresh->AddRow(-1)->SetS(names::UniqueIdentifierObject, kEmptyReference);
    record->SetO(names::TVV, fresh);
  }
  auto* written = static_cast<ValueTreeRow*>(record->GetV(names::VT));
  auto* created = static_cast<ValueTreeRow*>(record->GetV(names::TVV));
  if (run_ != nullptr) run_->Reach(created);

  // Without a method the manager is the result: its value is the TVV table, and the returned
  // position is that of the name.
  if (code.At(p + 3) != wid::Dot || p + 3 >= bound) {
    SetObjectResult(r, ObjectValueOf(created), kind, name, wid::Manager);
    return p + 2;
  }
  const int64_t method = code.At(p + 4);
  switch (method) {
    case wid::CreateItem:
    case wid::CreateFolder:
    case wid::CreateDocument: {
      if (run_ != nullptr && !run_->ChargeElements(1)) {
        LimitReached(u"Too many collection elements", 0);
        return bound;
      }
      // The new row carries the empty reference and goes out with category Object, which is what
      // lets SettingPropertyObject and Write accept it. A folder differs only in its IsFolder
      // cell.
      ValueTreeRow* object = created->AddRow(-1);
      object->SetS(names::UniqueIdentifierObject, kEmptyReference);
      if (method == wid::CreateFolder) SetCellNumberByWord(created, object, wid::IsFolder, 1);
      if (run_ != nullptr) run_->Reach(object);
      SetObjectResult(r, ObjectValueOf(object), kind, name, wid::Object);
      return p + 5;
    }
    case wid::EmptyRef: {
      // The shared row goes out with category Ref, and SettingPropertyObject ignores assignments
      // to that category, so one script variable cannot alter the empty reference for others.
      ValueTreeRow* empty = (*created->rows)[0];
      if (run_ != nullptr) run_->Reach(empty);
      SetObjectResult(r, ObjectValueOf(empty), kind, name, wid::Ref);
      return p + 5;
    }
    case wid::FindByCode:
    case wid::FindByDescription:
    case wid::FindByNumber: {
      const AStrView columnName = method == wid::FindByCode          ? AStrView(u"Code")
                                  : method == wid::FindByDescription ? AStrView(u"Description")
                                                                     : AStrView(u"NumberDoc");
      // Searches read VT, so rows of TVV are not considered. A missing column is added, which
      // gives the search below a column to work on.
      ValueTableColumn* column = written->ColumnByNameText(columnName);
      if (column == nullptr) column = written->AddColumn(-1, StrToType64(columnName));
      TResult argument;
      int64_t q = p + 5;
      // With empty parentheses there is no argument and the position stays at p + 5. Otherwise the
      // argument starts at p + 6, and the position is where it ended.
      if (code.At(p + 5) != wid::EmptyParens) q = ExecuteConstruction(vars, argument, code, p + 6, bound);
      ValueTreeRow* found = nullptr;
      if (argument.Has(kKeyValue)) {
        const int64_t at = column->Find(argument.value);
        if (at >= 0) found = (*written->rows)[static_cast<size_t>(at)];
      }
      // A search without an argument or a match is no error: it yields the empty reference in row
      // 0.
      if (found == nullptr) found = (*created->rows)[0];
      if (run_ != nullptr) run_->Reach(found);
      SetObjectResult(r, ObjectValueOf(found), kind, name, wid::Ref);
      return q;
    }
    default:
      r.Remove(kKeyValue);
      AddErrorLine(u"Construction-Manager", u"In development", method);
      return bound;
  }
}

// ---- Properties ----

void TScriptInterpreter::SettingPropertyObject(TVariable& object, const TResult& assigned, int64_t property) {
  // Assignments that do not apply are dropped without an error line: no value, a category other
  // than Object, or a row that NewObjectRow refuses.
  if (!assigned.Has(kKeyValue) || object.idCategory != wid::Object) return;
  ValueTreeRow* row = NewObjectRow(object);
  if (row == nullptr) return;
  SetCellNumberByWord(row->owner, row, property, assigned.value);
}

// Returns 1 with the value in r and -1 on failure. The property's word is turned into text, and
// that text selects the column of the row's owner.
int TScriptInterpreter::GettingPropertyObject(TVariable& object, TResult& r, int64_t property) {
  if (object.idCategory != wid::Object && object.idCategory != wid::Ref && property != wid::Columns) {
    AddErrorLine(u"GettingPropertyObject", u"Category object is not defined", object.idCategory);
    return -1;
  }
  const auto* row = static_cast<const ValueTreeRow*>(UsableObject(object.value, KindValueTreeRow, false));
  if (row == nullptr || row->owner == nullptr) {
    AddErrorLine(u"GettingPropertyObject", u"Property not found", property);
    return -1;
  }
  const ValueTableColumn* column = row->owner->ColumnByNameText(KnownWordText(property));
  // A property without a column reads as an empty text, not as an error. The cell is handed on in
  // its text form.
  const AStr text = column == nullptr ? AStr() : row->GetS(column->nameKey);
  r.Clear();
  Type64 value = 0;
  if (!InternText(text, value)) return -1;
  r.SetValue(value);
  return 1;
}

// ---- Methods ----

int TScriptInterpreter::MethodObject(TVariable& object, TResult& args, int64_t method) {
  // Apart from Write, which passes on WriteObjectRecord's answer, the return value is 1 when args
  // carries a result, 0 when the method finished without one and -1 when it was refused or failed.
  const auto refuse = [&] {
    AddErrorLine(u"Method-Object", u"In development", object.idType);
    return -1;
  };
  const auto unknown = [&] {
    AddErrorLine(u"Method-Object", u"In development" + KnownWordText(object.idType) + u"." + KnownWordText(method), 0);
    return -1;
  };
  // Called before a collection grows, so that a refused charge leaves it as it was.
  const auto charge = [&](int64_t count) {
    if (run_ == nullptr || run_->ChargeElements(count)) return true;
    LimitReached(u"Too many collection elements", 0);
    return false;
  };
  // args carries the arguments in and the result out. The three values are copied here, before a
  // result can overwrite them.
  const Type64 first = args.Has(kKeyValue) ? args.value : 0;
  const Type64 second = args.Argument(2);
  const Type64 third = args.Argument(3);

  // The category is tested ahead of the type, because an object under construction has its
  // metadata kind as type and supports only Write.
  if (object.idCategory == wid::Object) {
    if (method != wid::Write) return refuse();
    ValueTreeRow* row = NewObjectRow(object);
    if (row == nullptr) return refuse();
    if (!charge(1)) return -1;
    return WriteObjectRecord(object.idType, object.idNam, row);
  }

  // This list decides whether UsableObject demands ownership. A new method that alters a
  // collection must be added here, or it would be admitted with read access alone.
  const bool changing = method == wid::Add || method == wid::Insert || method == wid::Set ||
                        method == wid::Delete || method == wid::Clear;
  switch (object.idType) {
    case wid::Array: {
      auto* array = static_cast<Array*>(UsableObject(object.value, KindArray, changing));
      if (array == nullptr) return refuse();
      TInts64& values = array->values;
      switch (method) {
        case wid::UBound:
          // An array of three elements gives 2 and an empty one gives -1.
          args.SetParameterValue(0, values.count - 1, wid::Number);
          return 1;
        case wid::Count:
          args.SetParameterValue(0, values.count, wid::Number);
          return 1;
        case wid::Insert:
        case wid::Add: {
          if (!charge(1)) return -1;
          // Add takes the value as its first argument; Insert takes the position first and the
          // value second.
          const Type64 value = method == wid::Add ? first : second;
          // A sorted array chooses the place itself: Insert's position is ignored, and a value
          // already present is not added again.
          if (array->sorted != 0) {
            array->FindOrAdd(value);
          } else if (method == wid::Add) {
            values.Add(value);
          } else {
            values.Insert(NumberArgument(first), value);
          }
          return 0;
        }
        case wid::Find:
          args.SetParameterValue(0, array->Find(first), 0);
          return 1;
        case wid::Clear:
          values.Clear();
          return 0;
        case wid::Get: {
          const Type64 element = values.GetL(NumberArgument(first));
          args.Clear();
          args.SetParameterValue(0, element, 0);
          return 1;
        }
        case wid::Delete:
          values.Del(NumberArgument(first));
          return 0;
        case wid::Set:
          values.SetL(NumberArgument(first), second);
          return 0;
        default:
          return unknown();
      }
    }
    case wid::Structure:
    case wid::Map: {
      auto* map = static_cast<Map*>(UsableObject(object.value, object.idType == wid::Map ? KindMap : KindStructure,
                                                 changing));
      if (map == nullptr) return refuse();
      // Keys are read as texts.
      Type64 key = 0;
      // The number 5 and the text "5" therefore address the same entry. The key is interned only
      // for the two methods that use one.
      if ((method == wid::Insert || method == wid::Delete) && !InternText(Type64ToStr(first), key)) return -1;
      switch (method) {
        case wid::Insert:
          // Overwriting the value of an existing key does not grow the map and is not charged.
          if (map->IndexOfKey(key) < 0 && !charge(1)) return -1;
          map->SetLByKey(key, second);
          return 0;
        case wid::Count:
          args.SetParameterValue(0, map->Count(), wid::Number);
          return 1;
        case wid::Clear:
          // Keys and values are matched by index, so both are emptied together. The cursor goes
          // back to -1 because its old index no longer points at an entry.
          if (map->keys != nullptr) map->keys->values.Clear();
          if (map->values != nullptr) map->values->values.Clear();
          if (map->cursor != nullptr) map->cursor->index = -1;
          return 0;
        case wid::Delete: {
          const int64_t at = map->IndexOfKey(key);
          if (at >= 0) {
            // Both deletions use the same index; removing only one would shift later keys onto
            // other values.
            map->keys->values.Del(at);
            map->values->values.Del(at);
          }
          return 0;
        }
        default:
          return unknown();
      }
    }
    case wid::ValueList: {
      auto* list = static_cast<ValueList*>(UsableObject(object.value, KindValueList, changing));
      if (list == nullptr) return refuse();
      switch (method) {
        case wid::Insert:
          if (!charge(1)) return -1;
          list->Insert(NumberArgument(first), second, third);
          return 0;
        case wid::Count:
          args.SetParameterValue(0, list->Count(), wid::Number);
          return 1;
        case wid::Clear:
          // The items must be forgotten before the list frees them. Otherwise a script variable
          // still holding one would pass the Reaches test and lead to freed memory.
          for (ValueListItem* item : list->items) run_->Forget(item);
          list->Clear();
          return 0;
        case wid::Delete: {
          const Type64 index = NumberArgument(first);
          // An index outside the list changes nothing and is not reported as an error.
          if (!IsInteger(index) || index < 0 || index >= list->Count()) return 0;
          ValueListItem* item = list->items[static_cast<size_t>(index)];
          // The texts, values and items are parallel lists, so the same position is removed from
          // all three.
          StringListDelete(list->presentations, index);
          StringListDelete(list->values, index);
          list->items.erase(list->items.begin() + index);
          run_->Forget(item);
          delete item;
          // Each item stores its own position. After position 1 of four is deleted, the items that
          // had 2 and 3 must hold 1 and 2.
          for (size_t i = static_cast<size_t>(index); i < list->items.size(); ++i) --list->items[i]->index;
          return 0;
        }
        default:
          return unknown();
      }
    }
    case wid::ValueTable: {
      auto* table = static_cast<ValueTreeRow*>(UsableObject(object.value, KindValueTable, changing));
      if (table == nullptr) return refuse();
      // Column arguments are read as texts.
      const auto columnOf = [&](Type64 argument) { return table->ColumnByNameText(Type64ToStr(argument)); };
      switch (method) {
        case wid::Insert:
        case wid::Add: {
          if (!charge(1)) return -1;
          // -1 appends the row. Insert replaces it only with an index inside the table, so in a
          // table of three rows an index of 3 also appends.
          int64_t at = -1;
          if (method == wid::Insert) {
            const Type64 index = NumberArgument(first);
            if (IsInteger(index) && index >= 0 && index < table->RowCount()) at = index;
          }
          ValueTreeRow* row = table->AddRow(at);
          row->kind = KindValueTableRow;
          // Registered so that the script can use the row it gets back, for example to read its
          // cells.
          run_->Reach(row);
          args.SetParameterValue(0, ObjectValueOf(row), 0);
          return 1;
        }
        case wid::UnloadColumn: {
          const ValueTableColumn* column = columnOf(first);
          // An unknown column name yields an empty array instead of an error.
          Array* cells = column == nullptr ? NewArray() : table->ColumnToArray(column->nameKey);
          if (!SetResultArray(args, cells)) return -1;
          args.SetIdType(0);
          return 1;
        }
        case wid::Total: {
          // The sum is unsigned so that an overflow wraps around; signed overflow would be
          // undefined behaviour. Only integers count: cells 2, "3" and a decimal add up to 5.
          uint64_t sum = 0;
          if (const ValueTableColumn* column = columnOf(first)) {
            for (int64_t i = 0; i < column->values.count; ++i) {
              const Type64 cell = column->values.GetL(i);
              const Type64 number = IsStringValue(cell) ? StrToNumber(Type64ToStr(cell)) : cell;
              if (IsInteger(number)) sum += static_cast<uint64_t>(number);
            }
          }
          args.SetParameterValue(0, static_cast<Type64>(sum), wid::Number);
          return 1;
        }
        case wid::Count:
          args.SetParameterValue(0, table->RowCount(), wid::Number);
          return 1;
        case wid::Find: {
          ValueTreeRow* found = nullptr;
          // The value comes first and the column second. An unknown column or a value not found
          // gives 0, still typed as a table row.
          if (const ValueTableColumn* column = columnOf(second)) {
            const int64_t at = column->Find(first);
            if (at >= 0) found = (*table->rows)[static_cast<size_t>(at)];
          }
          if (found != nullptr) run_->Reach(found);
          args.SetParameterValue(0, found == nullptr ? 0 : ObjectValueOf(found), wid::ValueTableRow);
          return 1;
        }
        case wid::Clear:
          // As with list items, the rows are forgotten while they still exist, because
          // DeleteAllRows ends their life.
          for (int64_t i = 0; i < table->RowCount(); ++i) run_->Forget((*table->rows)[static_cast<size_t>(i)]);
          table->DeleteAllRows();
          return 0;
        case wid::Delete: {
          const Type64 index = NumberArgument(first);
          if (!IsInteger(index) || index < 0 || index >= table->RowCount()) return 0;
          // The row is looked up by index here, so this has to run before DeleteRow removes it and
          // moves the later rows up.
          run_->Forget((*table->rows)[static_cast<size_t>(index)]);
          table->DeleteRow(index);
          return 0;
        }
        default:
          return unknown();
      }
    }
    default:
      return refuse();
  }
}

}  // namespace kovra
