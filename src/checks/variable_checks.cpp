// The variable and parameter checks of one function: 1C locals and parameters, and the C++
// variables table with its block nesting, new/delete balance and hidden class members. While
// walking, both mark the module variables, class members and module functions the function
// uses, which the module check reads afterwards.
#include <cstdlib>

#include "analyser/class_rmt.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// Walks the word ids of one function once, with flags or counters telling what each word means
// where it stands, and then reports what was left unused. In the 1C walk a used name is marked by
// negating its id in the lists and sets, so positive ids are the unmarked ones. The C++ walk
// counts uses and new/delete in table rows instead, and finds the row of a name through the
// current block, which it keeps in the shared check state. Both walks first clear the shared lists
// of locals and parameters, so these describe the function checked last.
bool IsOneOf(int64_t w, std::initializer_list<int64_t> words) {
  for (int64_t x : words) {
    if (w == x) return true;
  }
  return false;
}

// Negates the first positive entry equal to id of a short Array.
void NegateIn(Array* array, int64_t id) {
  // The sign is the mark, so ids of zero or below are turned away; a negative one could otherwise
  // flip a marked entry back. One call changes one entry: 5, 7, 5 with id 5 becomes -5, 7, 5.
  if (array == nullptr || id <= 0) return;
  for (int64_t i = 0; i < array->values.count; ++i) {
    if (array->values.items[i] == id) {
      array->values.items[i] = -id;
      return;
    }
  }
}

// Compares with the sign, so an entry negated by NegateIn no longer matches its id.
bool HasLinear(const Array* array, int64_t id) {
  if (array == nullptr) return false;
  for (int64_t i = 0; i < array->values.count; ++i) {
    if (array->values.items[i] == id) return true;
  }
  return false;
}

// The id a C++ keyword has in clean code, where a case variant of a built-in word carries the
// built-in word's id.
int64_t CppWordId(ClassRMT& a, AStrView word) {
  const int64_t id = a.GetWordId(word);
  const int64_t builtIn = a.BuiltInIdOfVariant(id);
  return builtIn != 0 ? builtIn : id;
}

int64_t FunctionIdName(const ClassRMT& a) {
  return a.CurrentFunctionRow == nullptr ? 0 : a.CurrentFunctionRow->GetLByName(u"IdName");
}

// The current C++ code block: the counters of the open braces joined with "-".
AStr CurrentBlock(const CheckState& state, int64_t depthIndex) {
  // Counters 1 and 2 with depthIndex 1 give "1-2"; depthIndex -1, outside all braces, gives an
  // empty text.
  AStr block;
  for (int64_t k = 0; k <= depthIndex && k < state.BlockCounters->values.count; ++k) {
    if (k > 0) block += u"-";
    block += IntToAStr(state.BlockCounters->values.items[k]);
  }
  return block;
}

}  // namespace

Array* LocalVariableIds(ClassRMT& analyser) { return ChecksOf(analyser).LocalVariableIds; }
Array* FunctionParameterIds(ClassRMT& analyser) { return ChecksOf(analyser).FunctionParameterIds; }

// A plain prefix is not enough, hence the test for "-" after it: "1-2" encloses "1-2" and "1-2-1"
// but not "1-20". An empty block encloses every block.
bool BlockEncloses(AStrView a, AStrView b) {
  if (a.size() > b.size() || b.substr(0, a.size()) != a) return false;
  return a.size() == b.size() || a.empty() || b[a.size()] == u'-';
}

// The result is the number of all entries, while count receives only the positive ones, those not
// marked by negation. A null array gives zero for both.
int64_t CountPositiveEntries(const Array* array, int64_t& count) {
  count = 0;
  if (array == nullptr) return 0;
  for (int64_t i = 0; i < array->values.count; ++i) {
    if (array->values.items[i] > 0) ++count;
  }
  return array->values.count;
}

int64_t CountOccurrences(const Array* array, int64_t value) {
  int64_t count = 0;
  for (int64_t i = 0; array != nullptr && i < array->values.count; ++i) {
    if (array->values.items[i] == value) ++count;
  }
  return count;
}

// ---- 1C ----

void CheckVariables1C(ClassRMT& a, const Array* text, const FunctionSets& sets) {
  CheckState& state = ChecksOf(a);
  Array* locals = state.LocalVariableIds;
  Array* params = state.FunctionParameterIds;
  // Parameters go into both lists. The used mark is set only on the copy in locals, so params
  // keeps positive ids and can still answer whether a name is a parameter.
  locals->values.Clear();
  locals->sorted = 0;
  params->values.Clear();
  params->sorted = 0;
  const int64_t n = TextLength(text);
  bool inString = false, inIf = false, inFor = false, inWhile = false, afterDot = false, inRaise = false;
  bool inReturn = false, afterAssign = false, inParams = false, isExport = false;
  int64_t depth = 0, name = 0;

  // A name is marked in both places at once, because the walk does not decide whether it means the
  // local or the module variable.
  auto markUsed = [&](int64_t w) {
    if (w <= 0) return;
    NegateIn(locals, w);
    if (sets.moduleVariables != nullptr) sets.moduleVariables->Negate(w);
  };
  auto markCalled = [&](int64_t w) {
    if (w > 0 && sets.candidates != nullptr) sets.candidates->Negate(w);
  };

  for (int64_t i = 0; i < n; ++i) {
    const int64_t w = WordAt(text, i);
    const int64_t p = WordAt(text, i - 1);
    if (w == wid::Quote) {
      if (!inString) {
        // A string can name a function that is called later. Its first word counts as a call after
        // New Action( or AttachIdleHandler(, or when a parenthesis follows the word inside the
        // string, as in "Name()". Other words in strings are skipped.
        const int64_t first = WordAt(text, i + 1);
        const bool action = i >= 4 && p == wid::OpenParen && WordAt(text, i - 2) == wid::Action &&
                            WordAt(text, i - 3) == wid::New;
        const bool idle = i >= 3 && p == wid::OpenParen && WordAt(text, i - 2) == wid::AttachIdleHandler;
        const int64_t twoAfter = WordAt(text, i + 2);
        if (first != 0 && (action || idle || twoAfter == wid::OpenParen || twoAfter == wid::EmptyParens)) {
          markCalled(first);
        }
      }
      inString = !inString;
      continue;
    }
    if (inString) continue;

    if ((w == wid::Function || w == wid::Procedure) && p != wid::Dot) {
      name = WordAt(text, i + 1);
      const int64_t after = WordAt(text, i + 2);
      if (after == wid::OpenParen) {
        // The jump below passes over the opening parenthesis, so the depth is raised here by hand;
        // the closing one brings it back to 0. For Function F ( A ) the walk resumes at A.
        inParams = true;
        ++depth;
      } else if (after == wid::EmptyParens && WordAt(text, i + 3) == wid::Export) {
        isExport = true;
      }
      i += 2;  // the walk goes on three words further
      continue;
    }
    if (w == wid::If || w == wid::ElseIf) {
      // Inside a condition "=" compares, so these flags keep the branch for Equals from taking its
      // left side as an assigned variable. Then or Do ends that state.
      inIf = true;
    } else if (w == wid::For) {
      inFor = true;
    } else if (w == wid::While) {
      inWhile = true;
    } else if (w == wid::Then || w == wid::Do) {
      inIf = inFor = inWhile = afterDot = false;
    } else if (w == wid::Dot) {
      // Only the head of a chain is a variable: in A.B.C the first dot marks A, and at the second
      // the word two back is a dot, so B is left alone.
      if (i >= 2 && WordAt(text, i - 2) != wid::Dot) markUsed(p);
      afterDot = true;
    } else if (w == wid::Raise) {
      inRaise = true;
    } else if (w == wid::Return) {
      inReturn = true;
    } else if (w == wid::Semicolon) {
      afterDot = inReturn = inRaise = afterAssign = false;
    } else if (w == wid::Comma) {
      afterDot = afterAssign = false;
    } else if (IsOneOf(w, {wid::Plus, wid::Minus, wid::Asterisk, wid::Slash})) {
      afterDot = false;
    } else if (w == wid::CloseParen) {
      --depth;
      if (inParams) {
        if (WordAt(text, i + 1) == wid::Export) isExport = true;
        inParams = false;
      }
    } else if (w == wid::Equals) {
      const int64_t o = p;
      // Only an assignment at statement level makes a local. A default value in the header stands
      // at depth 1, and a loop counter is met while inFor is set, so neither adds one.
      if (!inWhile && !inFor && !afterDot && depth == 0 && !inIf && o != wid::CloseBracket &&
          o != wid::CloseParen && o > 0) {
        // Assigning to a parameter counts as using it; any other name is entered as a local.
        if (HasLinear(params, o)) {
          NegateIn(locals, o);
        } else {
          locals->FindOrAddSigned(o);
        }
      }
      // Also set by a default value in the header, so that the words of the default are not taken
      // for parameters; the next comma clears it.
      if (!inIf) afterAssign = true;
      afterDot = false;
    } else if (w == wid::OpenParen || w == wid::OpenBracket) {
      if (w == wid::OpenParen) {
        // The header's own parenthesis was jumped over, so a match with name here is a recursive
        // call. It is not marked, and a function called only by itself does not count as called.
        if (i >= 2 && WordAt(text, i - 2) != wid::Dot && p != name) markCalled(p);
        ++depth;
      }
      markUsed(WordAt(text, i + 1));
      markUsed(p);
      afterDot = false;
    } else if (w == wid::EmptyParens) {
      if (i >= 1 && p != name && (i == 1 || WordAt(text, i - 2) != wid::Dot)) markCalled(p);
    } else if (w == wid::Val || w == wid::Export) {
      // nothing
    } else {
      // The test of the previous word is needed because comparison signs do not clear afterDot: in
      // If A.B > C the flag is still set at C, yet C is read.
      const bool reading =
          (!afterDot && (depth > 0 || inRaise || inReturn || inFor || inWhile || inIf || afterAssign)) ||
          IsOneOf(p, {wid::Asterisk, wid::Plus, wid::Minus, wid::Slash, wid::NotEqual, wid::Greater, wid::Less,
                      wid::GreaterEqual, wid::LessEqual});
      if (p == wid::Equals) {
        // In A = A + 1 the second A is not a use, so a variable that only feeds itself stays
        // unmarked. After a dot, as in Obj.A = A, the left side is a member and the right side is
        // a real read.
        const bool selfAssign = i >= 3 && WordAt(text, i - 2) == w && WordAt(text, i - 3) != wid::Dot;
        if (reading && !selfAssign) markUsed(w);
      } else if (reading) {
        markUsed(w);
      }
      // Comes after the marking above, so the declaration of a parameter does not mark it as used
      // in locals.
      if (inParams && !afterAssign && w > 0) {
        params->values.Add(w);
        locals->values.Add(w);
      }
    }
  }

  const int64_t paramCount = params->values.count;
  if (a.CheckFunctionParameters != 0) {
    for (int64_t k = 0; k < paramCount; ++k) {
      const int64_t e = params->values.items[k];
      if (ArrayHasValue(a.ExcludedParameterIds, e)) continue;
      const AStr text1 = WordTextOf(a, e);
      if (sets.objectAttributes != nullptr && sets.objectAttributes->HasEitherSign(e)) {
        AddCheckError(a, nullptr, 0, text1, u"The function parameter is the same as the module's details", u"");
      }
      if (sets.moduleVariables != nullptr && sets.moduleVariables->HasEitherSign(e)) {
        AddCheckError(a, nullptr, 0, text1, u"The function parameter is the same as the module variable", u"");
      }
      if (sets.exportVariables != nullptr && sets.exportVariables->HasEitherSign(e)) {
        AddCheckError(a, nullptr, 0, text1, u"The function parameter is the same as the export module variable",
                      u"");
      }
    }
  }

  // All parameters of a form event handler are marked as used, so none of them is reported below.
  if (sets.formEvents != nullptr && sets.formEvents->Has(name)) {
    for (int64_t k = 0; k < paramCount; ++k) NegateIn(locals, params->values.items[k]);
  }

  // Leaves only after the walk, since the marks it made in the sets are needed even when this
  // check is off.
  if (a.CheckUnusedVariables == 0) return;
  const int64_t fid = FunctionIdName(a);
  WordSet application(a.ModuleExportVariables, &a);
  for (int64_t k = 0; k < locals->values.count; ++k) {
    const int64_t e = locals->values.items[k];
    if (e <= 0 || ArrayHasValue(a.ExcludedVariableIds, e) || application.Has(e)) continue;
    // Both signs are asked for because markUsed may have negated the entry during the walk.
    if (sets.moduleVariables != nullptr && sets.moduleVariables->HasEitherSign(e)) continue;
    if ((sets.exportVariables != nullptr && sets.exportVariables->Has(e)) ||
        (sets.objectAttributes != nullptr && sets.objectAttributes->Has(e)) ||
        (sets.formAttributes != nullptr && sets.formAttributes->Has(e))) {
      continue;
    }
    // These are properties of a 1C form, so an assignment to such a name need not create a
    // variable.
    if (IsOneOf(e, {wid::ReadOnly, wid::Title, wid::CurrentItem, wid::Modified})) continue;
    if (HasLinear(params, e)) {
      if (ArrayHasValue(a.ExcludedParameterIds, e) || ArrayHasValue(a.ExcludedUnusedFunctionIds, fid)) continue;
      // A function that is not exported gets the parameter report only if its id is found among
      // the candidates; without that set the report is dropped.
      if (!isExport && (sets.candidates == nullptr || !sets.candidates->Has(fid))) continue;
      // The beginning of the location picks the list of handlers whose unused parameters are
      // accepted: one list for manager modules, another for forms.
      if (a.CurrentLocation.starts_with(u"Manager")) {
        if (ArrayHasValue(a.ManagerModuleHandlerIds, fid)) continue;
      } else if (a.CurrentLocation.starts_with(u"Forms")) {
        if (ArrayHasValue(a.ObjectModuleHandlerIds, fid)) continue;
      }
      AddCheckError(a, nullptr, 0, WordTextOf(a, e), u"Function parameter is not used", u"");
    } else {
      AddCheckError(a, nullptr, 0, WordTextOf(a, e), u"Variable is not used", u"");
    }
  }
}

// ---- C++ ----

int64_t UpdateVariableRowCpp(ClassRMT& a, ValueTreeRow* table, int64_t id, int mode) {
  // Finds the row a name means at this point and changes its counters as mode says. A name without
  // a row is ignored, and the result is 1 in every case, so it tells the caller nothing.
  const CheckState& state = ChecksOf(a);
  ValueTreeRow* target = nullptr;
  int64_t matches = 0;
  ValueTreeRow* only = nullptr;
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
    if (row->GetLByName(u"IdName") != id) continue;
    ++matches;
    if (only == nullptr) only = row;
  }
  if (matches == 0) return 1;
  // A single row is taken whatever its block. With several, the first in table order whose block
  // encloses the current one is used: of rows in "1-1" and "1-2", code in "1-2-1" updates the
  // second.
  if (matches == 1) {
    target = only;
  } else {
    const AStr& current = state.currentBlock;
    for (int64_t r = 0; r < table->RowCount() && target == nullptr; ++r) {
      ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
      if (row->GetLByName(u"IdName") == id && BlockEncloses(row->GetSByName(u"CodeBlock"), current)) target = row;
    }
    if (target == nullptr) return 1;
  }
  const int64_t used = target->GetLByName(u"Used");
  const int64_t balance = target->GetLByName(u"CreateDelete");
  // CreateDelete is a balance: new adds 1, delete takes 1 away. Mode 3 resets it when the value is
  // handed on, and mode 4 serves a returned variable, which is used and leaves the function's care
  // together.
  switch (mode) {
    case 0: target->SetLByName(u"Used", used + 1); break;
    case 1: target->SetLByName(u"CreateDelete", balance + 1); break;
    case 2: target->SetLByName(u"CreateDelete", balance - 1); break;
    case 3: target->SetLByName(u"CreateDelete", 0); break;
    case 4:
      target->SetLByName(u"CreateDelete", balance - 1);
      target->SetLByName(u"Used", used + 1);
      break;
    case 5:
      // Writing to a reference parameter reaches the caller, so the assignment alone counts as
      // use. For other rows mode 5 changes nothing.
      if (target->GetSByName(u"Kind") == u"Parameter" && target->GetSByName(u"Type").find(u'&') != AStr::npos) {
        target->SetLByName(u"Used", 1);
      }
      break;
    default: break;
  }
  return 1;
}

// Expects b to be the position of the name, and returns its id whether or not a row was added. A
// row in an enclosing block is a repeat and is reported; a row in a separate block is not.
int64_t DeclareVariableCpp(ClassRMT& a, ValueTreeRow* table, const Array* text, int64_t b, AStrView kind) {
  const int64_t id = WordAt(text, b);
  const AStr current = ChecksOf(a).currentBlock;
  bool any = false, allEnclose = true;
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
    if (row->GetLByName(u"IdName") != id) continue;
    any = true;
    if (BlockEncloses(row->GetSByName(u"CodeBlock"), current)) {
      row->SetSByName(u"Error", u"Repeat ad in block");
      AddCheckError(a, nullptr, 0, WordTextOf(a, id), u"Repeat ad in block", current);
    } else {
      allEnclose = false;
    }
  }
  // A new row is still needed when some earlier row lies in a block that does not enclose this
  // one. With x known only in "1-1", a declaration in "1-2" gets its own counters.
  if (any && allEnclose) return id;

  AStr type;
  if (b >= 2) {
    // Collects the type backwards from the name up to a separator, so "; const int & x" gives
    // "const int &". Word 0 is not read.
    for (int64_t k = b - 1; k >= 1; --k) {
      const int64_t x = WordAt(text, k);
      if (IsOneOf(x, {wid::OpenBrace, wid::CloseBrace, wid::OpenParen, wid::Comma, wid::Semicolon})) break;
      type = type.empty() ? WordTextOf(a, x) : WordTextOf(a, x) + u" " + type;
    }
  }
  // A lone "*" is a write through a pointer, as in "{ * p = 1", not a declaration, so no row is
  // made.
  if (type != u"*") {
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetLByName(u"IdName", id);
    row->SetLByName(u"Used", 0);
    row->SetSByName(u"Name", WordTextOf(a, id));
    row->SetSByName(u"Kind", kind);
    row->SetSByName(u"CodeBlock", current);
    row->SetSByName(u"Type", type);
  }
  return id;
}

void CheckVariablesCpp(ClassRMT& a, const Array* text, ValueTreeRow* table, WordSet* candidates,
                       WordSet* classPrivate, WordSet* classPublic) {
  CheckState& state = ChecksOf(a);
  Array* locals = state.LocalVariableIds;
  Array* params = state.FunctionParameterIds;
  locals->values.Clear();
  params->values.Clear();
  state.BlockCounters->values.Clear();
  const int64_t wordNew = CppWordId(a, u"new");
  const int64_t wordDelete = CppWordId(a, u"delete");
  const int64_t wordReturn = CppWordId(a, u"return");
  const int64_t wordElse = CppWordId(a, u"else");
  int64_t depthIndex = -1;
  const int64_t cls =
      a.CurrentFunctionRow == nullptr ? 0 : GetPropertyValueRaw(a.CurrentFunctionRow, names::Class);
  // state0 is 0 before the parameter list, 1 inside it and 2 after it. round and square count open
  // brackets only in state 2.
  int state0 = 0, round = 0, square = 0;
  bool inString = false;
  // h is the word before the current one and g the word before h. Branches that leave with
  // continue must shift both themselves.
  int64_t h = 0, g = 0;
  const int64_t n = TextLength(text);
  state.currentBlock.clear();
  auto known = [&](int64_t w) { return w > 0 && (HasLinear(params, w) || HasLinear(locals, w)); };

  for (int64_t i = 0; i < n; ++i) {
    int64_t w = WordAt(text, i);
    if (w == wid::Quote) {
      inString = !inString;
    } else if (inString) {
      // nothing inside a string
    } else if (state0 == 0 && w == wid::OpenParen) {
      state0 = 1;
    } else if (state0 == 1 && (w == wid::CloseParen || w == wid::Comma || w == wid::Equals)) {
      // Here h is the name and g the word before it. In "( int )" g is the parenthesis, so the
      // unnamed parameter is skipped, as is a list ending in dots.
      if (g != wid::OpenParen && g != wid::Comma && h != wid::Dot) {
        params->values.Add(DeclareVariableCpp(a, table, text, i - 1, u"Parameter"));
      }
      if (w == wid::Equals) {
        // Jumps over a one-word default to the separator after it: in "a = 5 ," w becomes the
        // comma, which then decides the next state.
        i += 2;
        w = WordAt(text, i);
      }
      state0 = w == wid::CloseParen ? 2 : 1;
    } else if (state0 == 0 && w == wid::EmptyParens) {
      state0 = 2;
    } else if (state0 == 2 && (w == wid::OpenParen || w == wid::CloseParen || w == wid::OpenBracket ||
                               w == wid::CloseBracket)) {
      if (w == wid::OpenParen) ++round;
      if (w == wid::CloseParen) --round;
      if (w == wid::OpenBracket) ++square;
      if (w == wid::CloseBracket) --square;
    } else if (w == wid::OpenBrace) {
      ++depthIndex;
      // A counter is not reset when its block closes, so blocks side by side get different names:
      // "1-1", then "1-2".
      if (state.BlockCounters->values.count <= depthIndex) state.BlockCounters->values.Add(0);
      ++state.BlockCounters->values.items[depthIndex];
      state.currentBlock = CurrentBlock(state, depthIndex);
    } else if (w == wid::CloseBrace) {
      depthIndex = depthIndex > -1 ? depthIndex - 1 : -1;
      state.currentBlock = CurrentBlock(state, depthIndex);
    } else if (w == wid::Equals && h != wid::OpenParen && round == 0 && square == 0) {
      if (g == wid::Asterisk && WordAt(text, i - 3) == wid::Semicolon) {
        UpdateVariableRowCpp(a, table, h, 0);
      } else if (g == wid::Semicolon || g == wordElse || g == wid::CloseBrace || g == wid::OpenBrace) {
        UpdateVariableRowCpp(a, table, h, 5);
      } else if (g == wid::Comma || g == wid::CloseParen || g == wid::Dot || g == wid::Arrow) {
        // a member or an argument is written
      } else {
        // Locals are entered only here, at "=", so one declared without an initial value is not
        // tracked.
        locals->values.Add(DeclareVariableCpp(a, table, text, i - 1, u"Variable"));
      }
    } else if (w == wordNew) {
      // In "T * p = new T" the word two back is p, and its row already exists because "=" was
      // handled first.
      UpdateVariableRowCpp(a, table, g, 1);
    } else if (w == wordDelete) {
      int64_t at = i + 1;
      if (WordAt(text, at) == wid::Asterisk || WordAt(text, at) == wid::EmptyBrackets) ++at;
      UpdateVariableRowCpp(a, table, WordAt(text, at), 2);
      g = h;
      h = w;
      // Stepping over the name keeps delete from counting as a use: a variable only created and
      // deleted ends with Used 0 and balance 0 and is reported as unused.
      i = at + 1;  // the walk goes on two words after the name
      continue;
    } else if (w == wordReturn && known(WordAt(text, i + 1))) {
      const int64_t x = WordAt(text, i + 1);
      // "return x;" gives the value away, so the balance drops as well; in "return x + 1" x is
      // only read.
      UpdateVariableRowCpp(a, table, x, WordAt(text, i + 2) == wid::Semicolon ? 4 : 0);
      g = h;
      h = w;
      i += 2;  // the walk goes on after the word after the name
      continue;
    } else if (i < n - 1) {
      const int64_t next = WordAt(text, i + 1);
      if (known(w)) {
        if (next != wid::Equals) UpdateVariableRowCpp(a, table, w, 0);
        // A value passed as an argument or assigned elsewhere may be deleted by someone else, so
        // the missing delete is no longer held against this variable.
        if (h == wid::OpenParen || h == wid::Comma || h == wid::Equals) UpdateVariableRowCpp(a, table, w, 3);
      } else if (classPrivate != nullptr && classPrivate->Has(w) && next != wid::Equals) {
        classPrivate->Negate(w);
      } else if (candidates != nullptr && candidates->Has(w) && (next == wid::OpenParen || next == wid::EmptyParens)) {
        candidates->Negate(w);
      }
    }
    g = h;
    h = w;
  }
  state.currentBlock.clear();

  const int64_t rows = table->RowCount();
  if (cls != 0) {
    for (int64_t r = 0; r < rows; ++r) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
      const int64_t id = row->GetLByName(u"IdName");
      const AStr error = row->GetSByName(u"Kind") + u" intersects with a class property";
      // Both signs are checked, since the walk negates private members it saw in use. Public goes
      // first, so a row gets at most one of the two messages.
      if (classPublic != nullptr && classPublic->HasEitherSign(id)) {
        AddCheckError(a, nullptr, 0, row->GetSByName(u"Name"), error, u"public");
      } else if (classPrivate != nullptr && classPrivate->HasEitherSign(id)) {
        AddCheckError(a, nullptr, 0, row->GetSByName(u"Name"), error, u"private");
      }
    }
  }
  if (a.CheckUnusedVariables == 0 && a.CheckFunctionParameters == 0) return;
  for (int64_t r = 0; r < rows; ++r) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
    const int64_t id = row->GetLByName(u"IdName");
    const AStr name = row->GetSByName(u"Name");
    const int64_t balance = row->GetLByName(u"CreateDelete");
    if (row->GetLByName(u"Used") == 0) {
      // A balance of -1 means the variable was deleted here but not created here, which is
      // accepted as a purpose of its own.
      if (balance != -1) row->SetSByName(u"Error", u"Not used");
      if (row->GetSByName(u"Kind") == u"Parameter" && a.CheckFunctionParameters != 0) {
        if (ArrayHasValue(a.ExcludedParameterIds, id)) continue;
        AddCheckError(a, nullptr, 0, name, u"Function parameter is not used", u"");
      } else if (a.CheckUnusedVariables != 0 && balance != -1) {
        if (ArrayHasValue(a.ExcludedVariableIds, id)) continue;
        AddCheckError(a, nullptr, 0, name, u"Variable is not used", u"");
      }
    }
    // One new without a delete leaves 1. An excluded name that was skipped as unused above does
    // not get this far.
    if (balance > 0) {
      if (ArrayHasValue(a.ExcludedVariableIds, id)) continue;
      AddCheckError(a, nullptr, 0, name, u"Variable was created but not deleted", u"");
    }
  }
}

}  // namespace kovra
