// Three services beside the check driver: the rule that same-named functions of one kind begin
// alike, the variables table of one function for its page, and the argument count of a call.
#include <algorithm>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "runtime/objects.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"

namespace kovra {

namespace {


// The function row below the object for the rule's module ("Functions", "Manager" or a form).
ValueTreeRow* RuleFunctionRow(ClassRMT& a, const ValueTreeRow* object, AStrView module) {
  // The rule's module picks the level: Functions and Manager are looked up directly below the
  // object, while any other name is taken as a form and needs the extra steps through Forms to
  // that form's own Functions row.
  const ValueTreeRow* moduleRow = nullptr;
  if (module == u"Functions" || module == u"Manager") {
    moduleRow = ChildRowNamed(object, module);
  } else if (const ValueTreeRow* forms = ChildRowNamed(object, u"Forms")) {
    if (const ValueTreeRow* form = ChildRowNamed(forms, module)) moduleRow = ChildRowNamed(form, u"Functions");
  }
  if (moduleRow == nullptr) return nullptr;
  ValueTreeRow* fn = ChildRowNamed(moduleRow, a.CurrentFunction);
  if (fn == nullptr || ArrayInCell(fn, names::TextWords) == nullptr) return nullptr;
  // Clean code and line starts are made here, so the caller may use both arrays of a returned row
  // without testing them for null.
  BuildCleanCode(a, fn, false);
  return ArrayInCell(fn, names::CleanCode) != nullptr && ArrayInCell(fn, names::MPS) != nullptr ? fn : nullptr;
}

}  // namespace

// Each rule reads Kind.Module.Function=N. The first object of that kind whose function yields a
// non-empty beginning supplies the reference, and the functions of later objects are compared with
// it word by word on clean code.
void CheckFirstLinesOfFunctions(ClassRMT& a) {
  ReportPass pass(a);
  std::vector<AStr> rules;
  SplitToListKeepEmpty(a.GetParameter(u"CheckMatchFirstLinesFunctions", 0), u",", rules);
  std::vector<int64_t> reference;
  for (const AStr& rule : rules) {
    std::vector<AStr> parts;
    SplitToListKeepEmpty(LeftOfSeparator(rule, u"="), u".", parts);
    if (parts.size() < 3) continue;
    // One more than the rule's number, because the beginning is cut at the line start with index
    // limit - 1: for =3 the limit is 4 and the cut falls at starts[3].
    int64_t limit = static_cast<int64_t>(StrToNumber(RightOfSeparator(rule, u"="))) + 1;
    a.CurrentType = parts[0];
    const ValueTreeRow* kindRow =
        a.TableConfiguration == nullptr ? nullptr : a.TableConfiguration->FindRowByS(parts[0], names::Name);
    if (kindRow == nullptr) continue;
    reference.clear();
    a.CurrentFunction = parts[2];
    // Rules write Object for the module whose row is named Functions.
    const AStr module = parts[1] == u"Object" ? AStr(u"Functions") : parts[1];
    const ValueTreeRow* objects = static_cast<const ValueTreeRow*>(kindRow->GetV(names::VT));
    for (int64_t k = 0; objects != nullptr && k < objects->RowCount(); ++k) {
      const ValueTreeRow* object = (*objects->rows)[static_cast<size_t>(k)];
      a.CurrentName = object->GetS(names::Name);
      // Reset for each object, so that a finding about a missing function does not carry the row
      // and line starts of the object before.
      a.CurrentLineStarts = nullptr;
      a.CurrentFunctionRow = nullptr;
      a.CurrentLocation = module == u"Functions" || module == u"Manager" ? module : u"Forms." + module;
      ValueTreeRow* fn = RuleFunctionRow(a, object, module);
      if (fn == nullptr) {
        // A missing function is reported only while the limit is 2, as with a rule ending in =1;
        // otherwise the object is passed over.
        if (limit == 2) AddCheckError(a, nullptr, 0, u"", u"No function in the module", u"");
        continue;
      }
      const Array* clean = ArrayInCell(fn, names::CleanCode);
      Array* starts = ArrayInCell(fn, names::MPS);
      a.CurrentFunctionRow = fn;
      a.CurrentLineStarts = starts;
      const int64_t h = starts->values.count;
      if (h == 0) continue;
      const int64_t length = clean->values.count;
      if (reference.empty()) {
        // A reference with fewer line starts than asked for lowers the limit, which keeps the
        // index below inside the array.
        limit = std::min(limit, h);
        const int64_t end = std::min(starts->values.items[limit - 1], length);
        reference.assign(clean->values.items, clean->values.items + end);
        continue;
      }
      // Only the first difference of a function is reported, and whatever follows the length of
      // the reference is not compared.
      for (size_t j = 0; j < reference.size(); ++j) {
        const auto at = static_cast<int64_t>(j);
        if (at >= length) {
          // A shorter function deviates where it ends.
          const int64_t last = length - 1;
          AddCheckError(a, clean, std::max<int64_t>(last, 0), WordTextOf(a, WordAt(clean, last)),
                        u"Deviation at the beginning of the function", u"");
          break;
        }
        if (clean->values.items[at] != reference[j]) {
          AddCheckError(a, clean, at, WordTextOf(a, clean->values.items[at]),
                        u"Deviation at the beginning of the function", u"");
          break;
        }
      }
    }
  }
}

// Takes the module row and the object from the owner chain of fn, since the object's Extension
// decides which variables check runs. The C++ check fills the table itself; the other leaves its
// result in LocalVariableIds, which is turned into rows here.
ValueTreeRow* BuildVariablesTable(ClassRMT& a, ValueTreeRow* fn) {
  ReportPass pass(a);
  const ValueTreeRow* moduleRow = fn->owner;
  const ValueTreeRow* object = moduleRow == nullptr ? nullptr : moduleRow->owner;
  const AStr ext = object == nullptr ? AStr() : a.GetFromPropertyStructureString(object, u"Extension");
  a.CurrentFunction = fn->GetS(names::Name);
  a.CurrentFunctionRow = fn;
  BuildCleanCode(a, fn, false);
  a.CurrentLineStarts = ArrayInCell(fn, names::MPS);
  a.CurrentLocation.clear();
  a.ErrorCount = 0;
  const Array* clean = ArrayInCell(fn, names::CleanCode);
  if (IsCppExtension(ext)) {
    ValueTreeRow* table = NewValueTable(u"Type,Name,Used,Occurrences,Kind,IdName,CodeBlock,CreateDelete,Error");
    CheckVariablesCpp(a, clean, table, nullptr, nullptr, nullptr);
    return table;
  }
  ValueTreeRow* table = NewValueTable(u"Name,Used,Occurrences");
  CheckVariables1C(a, clean, FunctionSets{});
  const Array* locals = LocalVariableIds(a);
  for (int64_t k = 0; k < locals->values.count; ++k) {
    // The sign carries the usage: -57 stands for word 57 with Used 1, and 57 for the same word
    // with Used 0.
    const int64_t h = locals->values.items[k];
    const int64_t id = h < 0 ? -h : h;
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetS(names::Name, WordTextOf(a, id));
    row->SetL(names::Used, h < 0 ? 1 : 0);
    row->SetSByName(u"Occurrences", IntToAStr(CountOccurrences(clean, id)));
  }
  return table;
}

// Position must be the word just after the opening parenthesis, as the first unmatched closing one
// ends the count. For f(a, g(b, c), d) the inner comma is met at depth 1, so the result is 3. The
// count starts at 1, so a call with empty parentheses also gives 1.
int64_t CountCallArguments(const Array* text, int64_t position) {
  const int64_t n = TextLength(text);
  if (position == 0 || position >= n) return 1;
  int64_t depth = 0, count = 1;
  for (int64_t p = position; p < n; ++p) {
    const int64_t w = WordAt(text, p);
    // Skipped up to the line break, so commas and parentheses in a comment or a # line do not
    // count.
    if (w == wid::LineComment || w == wid::Hash) {
      while (p + 1 < n && WordAt(text, p + 1) != wid::LineBreak) ++p;
    } else if (w == wid::Quote) {
      // Jumps to the closing quote. A doubled quote inside a string closes it and at once opens
      // the next, so the commas after it are still skipped.
      ++p;
      while (p < n && WordAt(text, p) != wid::Quote) ++p;
    } else if (w == wid::CloseParen) {
      if (depth == 0) break;
      --depth;
    } else if (w == wid::OpenParen) {
      ++depth;
    } else if (w == wid::Comma && depth == 0) {
      ++count;
    }
  }
  return count;
}

}  // namespace kovra
