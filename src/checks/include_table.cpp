// The include table of C++ sources; see the header.
#include "checks/include_table.h"

#include "analyser/class_rmt.h"
#include "analyser/name_translation.h"
#include "checks/check_words.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// Every character code up to 32 counts as blank, so tabs, line breaks and other control characters
// go too. The "from < to" test in both loops keeps the ends from crossing, so a text of blanks
// only gives an empty one.
AStr TrimBlanks(AStrView text) {
  size_t from = 0, to = text.size();
  while (from < to && text[from] <= 32) ++from;
  while (to > from && text[to - 1] <= 32) --to;
  return AStr(text.substr(from, to - from));
}

const ValueTreeRow* ChildNamedExactly(const ValueTreeRow* row, AStrView name) {
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    const ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
    if (child->GetS(names::Name) == name) return child;
  }
  return nullptr;
}

}  // namespace

void MakeEntriesNonNegative(Array* array) {
  for (int64_t i = 0; array != nullptr && i < array->values.count; ++i) {
    if (array->values.items[i] < 0) array->values.items[i] = -array->values.items[i];
  }
}

// A directive is recognised by two neighbouring words, "#" and "include" or USEFORM and "(", so
// the walk looks at pairs and a text of fewer than two words yields nothing. Comments are skipped
// whole, which keeps commented-out directives out of the result.
void ParseIncludes(ClassRMT& a, StringList& lines, StringList& localNames, const Array* text) {
  const int64_t include = a.GetWordId(u"include");
  const int64_t useForm = a.GetWordId(u"USEFORM");
  const int64_t n = TextLength(text);
  if (n < 2) return;
  for (int64_t i = 0; i < n - 1; ++i) {
    const int64_t w = WordAt(text, i);
    if (w == wid::LineComment) {
      while (i + 1 < n && WordAt(text, i + 1) != wid::LineBreak) ++i;
      ++i;  // past the line break
      continue;
    }
    if (w == wid::BlockCommentOpen) {
      while (i + 1 < n && !(WordAt(text, i) == wid::Asterisk && WordAt(text, i + 1) == wid::Slash)) ++i;
      ++i;  // past the "/"
      continue;
    }
    const int64_t next = WordAt(text, i + 1);
    if (!((w == wid::Hash && next == include) || (w == useForm && next == wid::OpenParen))) continue;
    AStr line;
    int64_t j = i + 2;
    for (; j < n - 1; ++j) {
      const int64_t x = WordAt(text, j);
      // The "," ends the line too, so USEFORM("Main.cpp", Form1) gives only its first argument,
      // quotes included.
      if (x == wid::LineBreak || x == wid::Comma) break;
      // Without the angle brackets <vector> becomes vector, while a quoted name keeps its quotes,
      // so the two forms stay distinguishable in the table.
      if (x == wid::Blank || x == wid::Tab || x == wid::Less || x == wid::Greater) continue;
      line += WordTextOf(a, x);
      // For "util.h" the words are quote, util, dot, h, quote, so the word after the quote is the
      // base name. In "sub/util.h" no dot stands two words after the quote, and no local name is
      // taken. The bound on j keeps j + 2 inside the text.
      if (j < n - 3 && x == wid::Quote && WordAt(text, j + 2) == wid::Dot) {
        localNames.push_back(WordTextOf(a, WordAt(text, j + 1)));
      }
    }
    if (!line.empty()) lines.push_back(TrimBlanks(line));
    i = j;  // the walk goes on after the line break or "," that ended the directive
  }
}

// Calls itself for the included modules. A module's own row is added before that, so the lookup by
// ModuleName finds it and a cycle stops.
void AddIncludeRows(ClassRMT& a, ValueTreeRow* table, ValueTreeRow* items, AStrView name) {
  StringList lines, cppNames, hNames;
  for (int64_t k = 0; items != nullptr && k < items->RowCount(); ++k) {
    ValueTreeRow* item = (*items->rows)[static_cast<size_t>(k)];
    if (item->GetS(names::Name) != name) continue;
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetSByName(u"ModuleName", item->GetS(names::Name));
    for (int64_t c = 0; c < item->RowCount(); ++c) {
      ValueTreeRow* group = (*item->rows)[static_cast<size_t>(c)];
      const AStr type = group->GetS(names::Type);
      // The one list serves each group in turn and must be emptied here, while the two name lists
      // gather over the whole item for the recursion below.
      lines.clear();
      if (type == u"Functions") {
        if (const ValueTreeRow* begin = ChildNamedExactly(group, u"BeginModule")) {
          ParseIncludes(a, lines, cppNames, ArrayInCell(begin, names::TextWords));
        }
        row->SetSByName(u"IncludeInCpp", JoinStrings(lines, u"\n"));
      } else if (type == u"Files") {
        if (group->RowCount() > 0) {
          ValueTreeRow* content = FindOrAddChildById(a, (*group->rows)[0], wid::Content);
          ParseIncludes(a, lines, hNames, ArrayInCell(content, names::TextWords));
        }
        row->SetSByName(u"IncludeInH", JoinStrings(lines, u"\n"));
      } else if (type == u"Classes") {
        for (int64_t i = 0; i < group->RowCount(); ++i) lines.push_back((*group->rows)[static_cast<size_t>(i)]->GetS(names::Name));
        row->SetSByName(u"Classes", JoinStrings(lines, u"\n"));
      }
    }
  }
  // Header names go first. If the header includes B and the ".cpp" text includes B and C, B and
  // what it includes are listed before C, and the second B is passed over.
  for (const StringList* list : {&hNames, &cppNames}) {
    for (const AStr& included : *list) {
      if (table->FindRowByS(included, StrToType64(u"ModuleName")) == nullptr) AddIncludeRows(a, table, items, included);
    }
  }
}

ValueTreeRow* BuildIncludeTable(ClassRMT& a, const ValueTreeRow* itemRow) {
  ValueTreeRow* table = NewValueTable(u"ModuleName,IncludeInCpp,IncludeInH,Classes");
  const AStr name = itemRow->GetS(names::Name);
  for (int64_t k = 0; a.TableConfiguration != nullptr && k < a.TableConfiguration->RowCount(); ++k) {
    const ValueTreeRow* kind = (*a.TableConfiguration->rows)[static_cast<size_t>(k)];
    // The name is looked for under each kind, and included modules are sought among the items of
    // that same kind. A kind without a tree adds nothing.
    AddIncludeRows(a, table, static_cast<ValueTreeRow*>(kind->GetV(names::VT)), name);
  }
  return table;
}

}  // namespace kovra
