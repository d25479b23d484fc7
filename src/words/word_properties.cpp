// Word-encoded property values and cells as texts and lines, the property names of a table, the
// column list of a class's list page, tables from tokenised table texts, and the words table.
#include "words/word_properties.h"

#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/word_dictionary.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// A request for this name is answered from the column Synonym, with the column Name as the
// fallback.
constexpr AStrView kPresentation = u"Presentation";

// Zero and EmptyString both count as no value, so an unset property and an explicitly empty one
// are treated alike.
bool IsFilled(Type64 value) { return value != 0 && value != EmptyString; }

// The text of a key value, compared without interning anything.
bool KeyIsText(Type64 key, AStrView text) {
  if (IsStringValue(key)) {
    const AStr* interned = InternedText(StringNumberOf(key));
    // A string key whose number has no interned text can match only an empty name.
    return interned == nullptr ? text.empty() : *interned == text;
  }
  return Type64ToStr(key) == text;
}

// The value of the first property of that name, and whether there is one.
bool PropertyByName(const ValueTreeRow* row, AStrView name, Type64& value) {
  // Keys are compared by text, one after another, so the name need not be interned first. The
  // first match wins, and value keeps what the caller put there when nothing matches.
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return false;
  for (int64_t k = 0; k < properties->Count(); ++k) {
    if (KeyIsText(properties->keys->values.items[k], name)) {
      value = properties->values->values.items[k];
      return true;
    }
  }
  return false;
}

// The cell of the row in its owner's column of that name text; 0 when there is none.
Type64 CellByName(const ValueTreeRow* row, AStrView name) {
  if (row == nullptr || row->owner == nullptr) return 0;
  const ValueTableColumn* column = row->owner->ColumnByNameText(name);
  // The index is checked against the column's own values, so a negative index or a column with
  // fewer values than the table has rows reads as 0.
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return 0;
  return column->values.items[row->index];
}

// The line goes in twice, after the prefix as the link's target and again as its visible text. An
// empty prefix gives the plain line.
AStr LinkedLine(AStrView prefix, AStrView line) {
  if (prefix.empty()) return AStr(line);
  AStr link = u"<a[";
  link += prefix;
  link += line;
  link += u"]>";
  link += line;
  link += u"</a>";
  return link;
}

}  // namespace

// Looks the property up by key value, not by text. The result 0 can mean no property structure, no
// such key, a non-integer value or a stored 0; callers cannot tell these apart.
int64_t GetPropertyValueAbs(const ValueTreeRow* row, Type64 key) {
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return 0;
  const int64_t at = properties->IndexOfKey(key);
  if (at < 0) return 0;
  const Type64 value = properties->values->values.items[at];
  if (!IsInteger(value)) return 0;
  return value < 0 ? -value : value;
}

// The cell may hold an Array of word ids, which is joined into a text, or a single word id. A
// filled value of another kind is logged and gives an empty text, without falling back to Name.
AStr GetFromAttributePropertyStringString(const ClassRMT& analyser, const ValueTreeRow* row, AStrView name) {
  const bool presentation = name == kPresentation;
  const Type64 value = CellByName(row, presentation ? AStrView(u"Synonym") : name);
  if (IsFilled(value)) {
    if (const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray))) {
      return WordsToText(analyser, words, 0, 0, false);
    }
    if (IsInteger(value)) return analyser.GetWordText(value);
    LogMessage(u"Error in GetFromAttributePropertyStringString, type not processed!");
    return AStr();
  }
  if (!presentation) return AStr();
  const Type64 nameValue = CellByName(row, u"Name");
  return IsInteger(nameValue) ? analyser.GetWordText(nameValue) : Type64ToStr(nameValue);
}

// Returns nullptr both for a missing property and for a value that is no object. The pointer is
// untyped, so the caller has to know the kind it expects.
void* GetPropertyObject(const ValueTreeRow* row, AStrView name) {
  Type64 value = 0;
  if (!PropertyByName(row, name, value) || !IsObjectValue(value)) return nullptr;
  return Type64ToObject(value);
}

// Goes over the table's own rows and returns a new Array even when there is no table. Names are
// compared as texts, and an excluded item has to equal the whole name.
Array* CollectPropertyNames(const ValueTreeRow* table, AStrView exclude) {
  Array* names = NewArray();
  if (table == nullptr || table->rows == nullptr) return names;
  const StringList excluded = SplitAtChars(exclude, u",", true);
  for (const ValueTreeRow* row : *table->rows) {
    const Structure* properties = PropertyStructureOf(row);
    if (properties == nullptr) continue;
    for (int64_t k = 0; k < properties->Count(); ++k) {
      const AStr name = Type64ToStr(properties->keys->values.items[k]);
      bool skip = false;
      for (const AStr& item : excluded) skip = skip || item == name;
      if (!skip) names->FindOrAddS(name);
    }
  }
  return names;
}

// With the list "Code,Date" the result is "Name,Presentation,Code,Date,Comment"; for an unknown
// class or an empty list it is "Name,Presentation,Comment".
AStr ListColumnsOfClass(const ClassRMT& analyser, AStrView className) {
  AStr columns = u"Name,Presentation";
  const ValueTreeRow* table = analyser.TableConfiguration;
  if (table != nullptr && table->rows != nullptr && table->ColumnByNameText(u"Name") != nullptr) {
    for (const ValueTreeRow* row : *table->rows) {
      if (row->GetSByName(u"Name") != className) continue;
      const AStr props = row->GetSByName(u"NamesPropsForList");
      if (!props.empty()) columns += u"," + props;
      // Only the first row of that class name counts, even when its list is empty.
      break;
    }
  }
  return columns + u",Comment";
}

// Returns nullptr when there are no words, but an empty list when the only word is a line break. A
// maxLines of 0 or 1 sets no limit.
ArrayStrings* WordsToLinkedLines(const ClassRMT& analyser, const Array* words, int64_t maxLines,
                                 AStrView linkPrefix, AStrView moreLinkPrefix) {
  if (words == nullptr || words->values.count == 0) return nullptr;
  auto* lines = NewArrayStrings();
  const TInts64& ids = words->values;
  AStr line;
  int64_t counter = 0;
  for (int64_t k = 0; k < ids.count; ++k) {
    const int64_t id = ids.items[k];
    if (id != wid::LineBreak) {
      if (id > 0) line += analyser.WordTextView(id);
      continue;
    }
    if (k == ids.count - 1) break;  // a line break at the very end ends no line
    lines->Add(LinkedLine(linkPrefix, line));
    line.clear();
    ++counter;
    // With maxLines 3 and five lines, two lines are added, total becomes 5 and the third entry
    // reads "...amount 5". With exactly three lines nothing is cut: counter jumps to 3, so this
    // condition cannot hold again and the rest is added as usual.
    if (maxLines > 1 && counter == maxLines - 1) {
      int64_t total = 1;
      // Starts from 1 for the line after the last break and leaves out the final id, because a
      // break there ends no line.
      for (int64_t j = 0; j + 1 < ids.count; ++j) total += ids.items[j] == wid::LineBreak ? 1 : 0;
      counter = total;
      if (total > maxLines) {
        lines->Add(LinkedLine(moreLinkPrefix, u"...amount " + IntToAStr(total)));
        return lines;
      }
    }
  }
  // Empty lines between breaks are kept, but an empty remainder after the last break adds nothing.
  if (!line.empty()) lines->Add(LinkedLine(linkPrefix, line));
  return lines;
}

ArrayStrings* PropertyLinesOfRow(const ClassRMT& analyser, const ValueTreeRow* row, AStrView name,
                                 int64_t maxLines, AStrView linkPrefix, AStrView moreLinkPrefix) {
  Type64 value = 0;
  if (!PropertyByName(row, name, value) || !IsFilled(value)) return nullptr;
  if (const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray))) {
    return WordsToLinkedLines(analyser, words, maxLines, linkPrefix, moreLinkPrefix);
  }
  if (value <= 0 || !IsInteger(value)) return nullptr;
  Array single;  // one word id is a text of one word
  single.values.Add(value);
  return WordsToLinkedLines(analyser, &single, maxLines, linkPrefix, moreLinkPrefix);
}

// Returns 1 when the words contain a dot or a line break, and then leaves text unset. Otherwise it
// returns 0, with text filled if the property has a value. The flags are written only for an Array
// value, so the caller must initialise them and text.
int GetPropertyCellText(ClassRMT& analyser, const ValueTreeRow* row, AStrView name, AStr& text, bool& hasDot,
                        bool& hasLineBreak) {
  Type64 value = 0;
  if (!PropertyByName(row, name, value) || !IsFilled(value)) return 0;
  if (const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray))) {
    hasDot = false;
    hasLineBreak = false;
    for (int64_t k = 0; k < words->values.count && !(hasDot && hasLineBreak); ++k) {
      const int64_t id = words->values.items[k];
      if (id == wid::Dot) hasDot = true;
      if (id == wid::LineBreak) hasLineBreak = true;
    }
    if (hasDot || hasLineBreak) return 1;
  }
  text = analyser.GetFromPropertyStructureString(row, name);
  return 0;
}

// The ids hold the column count at 0, the row count at 2, the column names at 4, 6 and so on, then
// the cells column by column, separated by line breaks. For two columns the cells start at 8. Four
// ids or fewer give a table without columns.
ValueTreeRow* TableFromWords(const ClassRMT& analyser, const Array* words) {
  ValueTreeRow* table = NewValueTable(u"");
  if (words == nullptr || words->values.count <= 4) return table;
  const TInts64& ids = words->values;
  try {
    const int64_t columns = StrToNumber(analyser.GetWordText(ids.items[0]));
    const int64_t rows = StrToNumber(analyser.GetWordText(ids.items[2]));
    for (int64_t c = 0; c < columns; ++c) {
      table->AddColumn(-1, StrToType64(analyser.GetWordText(ids.GetL(4 + 2 * c))));
    }
    if (rows <= 0) return table;
    for (int64_t r = 0; r < rows; ++r) table->AddRow(-1)->kind = KindValueTableRow;
    int64_t row = 0;
    int64_t column = 0;
    AStr cell;
    // Fills downwards first: with two rows, the cells a, b, c, d put a and b in the first column,
    // c and d in the second. Cells beyond the last column are dropped.
    auto store = [&] {
      if (column < table->ColumnCount()) (*table->rows)[static_cast<size_t>(row)]->SetS((*table->Cols)[static_cast<size_t>(column)]->nameKey, cell);
      cell.clear();
      if (++row == rows) {
        row = 0;
        ++column;
      }
    };
    for (int64_t k = 4 + 2 * columns; k < ids.count; ++k) {
      if (ids.items[k] == wid::LineBreak) {
        store();
      } else {
        cell += analyser.GetWordText(ids.items[k]);
      }
    }
    // The last cell has no line break after it to trigger its storing.
    store();
  } catch (...) {
    // The table has not reached the caller yet, so it is deleted here before the exception goes
    // on.
    DeleteObject1C(table);
    throw;
  }
  return table;
}

// Rebuilds the table from scratch, one row per id in ascending order. Rows are deleted before the
// count is checked, so an empty dictionary leaves an empty table.
void FillWordsTable(ClassRMT& analyser) {
  if (analyser.TableWords == nullptr) analyser.TableWords = NewValueTable(u"");
  ValueTreeRow* table = analyser.TableWords;
  if (table->ColumnCount() == 0) table->AddMissingColumns(u"IdWord,Word,CodeWord,Used");
  table->DeleteAllRows();
  const int64_t count = analyser.WordCount();
  if (count == 0) return;
  // The built-in word of each id, from StructureDifinedWords (the first entry wins).
  std::vector<Type64> builtIn(static_cast<size_t>(count) + 1, 0);
  if (const Structure* defined = analyser.StructureDifinedWords) {
    // Walking backwards lets an earlier entry overwrite a later one with the same id.
    for (int64_t k = defined->Count() - 1; k >= 0; --k) {
      const int64_t id = defined->values->values.items[k];
      // Ids outside 1 to count have no slot in builtIn; slot 0 stays unused.
      if (id >= 1 && id <= count) builtIn[static_cast<size_t>(id)] = defined->keys->values.items[k];
    }
  }
  const WordLookup& lookup = *analyser.Lookup;
  for (int64_t id = 1; id <= count; ++id) {
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetL(names::IdWord, id);
    row->SetL(names::Word, analyser.ArrayUniqueWords->values.items[id - 1]);
    Type64 code = builtIn[static_cast<size_t>(id)];
    // A word that is itself built in keeps its own spelling; only the others are looked up among
    // the case variants, whose code is the built-in spelling they stand for.
    if (code == 0 && lookup.variantsRowMade) {
      const auto found = lookup.variantOf.find(id);
      if (found != lookup.variantOf.end()) code = StringValue(lookup.variants[found->second].builtInNumber);
    }
    if (code != 0) row->SetL(names::CodeWord, code);
  }
}

}  // namespace kovra
