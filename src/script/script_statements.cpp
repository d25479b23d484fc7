// The compound statements: If ... ElseIf ... Else ... EndIf, and the loops While ... Do, For v = a
// To b Do and For Each v From c Do, each up to its EndDo. Branches and bodies that do not run are
// skipped by scanning forward to their closing word; Break and Continue reach the loops as keys
// of the enclosing body's result structure. Every loop is bounded by its pass guard.
#include "analyser/class_rmt.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "script/script_interpreter.h"
#include "script/word_classes.h"

namespace kovra {

namespace {

// The loop kinds, by the digit their error text carries.
enum LoopKind : int { kForEach = 1, kForTo = 2, kWhile = 3 };

}  // namespace

// ---- If ----

int64_t TScriptInterpreter::ExecuteIf(TVariables& vars, TResult& body, const TCode& code, int64_t p,
                                      int64_t bound) {
  if (run_ == nullptr) return bound;
  TNesting nesting(*this);
  if (!nesting.Allowed(*this)) return bound;
  TResult condition;
  condition.thisCondition = true;
  int64_t q = ExecuteConstruction(vars, condition, code, p, bound);
  if (q >= bound) return bound;
  if (code.At(q) != wid::Then) {
    AddErrorLine(u"Construction-If", u"Error in the construction If-Then", code.At(q));
    return bound;
  }
  bool running = ConditionHolds(condition);
  bool branchRan = running;

  for (++q; q < bound; ++q) {
    if (!Step()) return bound;
    const int64_t w = code.At(q);
    switch (w) {
      case wid::Semicolon:
        continue;
      case wid::ElseIf:
        if (branchRan) {
          running = false;
          q = Skip(code, q + 1, bound, wid::Then) + 1;  // onto its Then
        } else {
          condition.Clear();
          condition.thisCondition = true;
          q = ExecuteConstruction(vars, condition, code, q + 1, bound);
          running = ConditionHolds(condition);
          branchRan = running;
        }
        if (q >= bound) return bound;
        if (code.At(q) != wid::Then) {
          AddErrorLine(u"Construction-If", u"Error in the construction If-ElseIf", code.At(q));
          return bound;
        }
        continue;
      case wid::Else:
        running = !branchRan;
        branchRan = true;
        continue;
      case wid::EndIf:
        return q;
      default:
        break;
    }
    if (!running) {
      q = Skip(code, q, bound, wid::EndIf);  // before the next EndIf, ElseIf or Else
      continue;
    }
    if (w == wid::If) {
      q = ExecuteIf(vars, body, code, q + 1, bound);
    } else if (w == wid::While || w == wid::For) {
      q = ExecuteLoop(vars, body, code, q + 1, bound);
    } else {
      q = ExecuteConstruction(vars, body, code, q, bound);
      // A statement without its ";" stops at the closing word of this If, which is read next.
      const int64_t stop = code.At(q);
      if (q < bound && (stop == wid::EndIf || stop == wid::ElseIf)) --q;
    }
    if (q >= bound) return bound;
    if (body.breakSet || body.continueSet) return q;
  }
  return bound;
}

// ---- Loops ----

int64_t TScriptInterpreter::SkipToEndDo(const TCode& code, int64_t from, int64_t bound) {
  const int64_t before = Skip(code, from, bound, wid::EndDo);
  return before >= bound ? bound : before + 1;
}

// The counter of a For ... To loop moves on by 1 (checked), and the condition becomes
// counter <= limit. False with an error line when the counter cannot move.
bool TScriptInterpreter::AdvanceForTo(TVariables& vars, TResult& condition, int64_t variable, Type64 limit) {
  TVariable* counter = vars.Find(variable);
  if (counter == nullptr) {
    AddErrorLine(u"Construction", u"The variable is not defined", variable);
    return false;
  }
  int64_t next = 0;
  if (!IsInteger(counter->value) || __builtin_add_overflow(counter->value, int64_t{1}, &next)) {
    AddErrorLine(u"AddDecCES", u"The number is out of range", variable);
    return false;
  }
  counter->value = next;
  condition.SetTyped(wid::Boolean, next <= limit ? 1 : 0);
  return true;
}

// Item i of a collection a loop walks: a table's rows, a list's items and a structure's entry
// cursor become reachable to the run; an object an Array holds that the run can no longer reach
// (a freed row) is handed as 0.
Type64 TScriptInterpreter::LoopItem(Type64 collection, int64_t index) {
  const Type64 item = CollectionGet(collection, index);
  if (!IsObjectValue(item)) return item;
  const int64_t kind = KindOfObject(Type64ToObject(collection));
  if (kind == KindArray || kind == KindArrayStrings) return run_->Reaches(Type64ToObject(item)) ? item : 0;
  // A row of a table, an item of a value list or the entry cursor of a structure or map.
  run_->Reach(Type64ToObject(item));
  return item;
}

int64_t TScriptInterpreter::ExecuteLoop(TVariables& vars, TResult& body, const TCode& code, int64_t p,
                                        int64_t bound) {
  if (run_ == nullptr) return bound;
  TNesting nesting(*this);
  if (!nesting.Allowed(*this)) return bound;

  TResult condition;
  LoopKind kind = kWhile;
  int64_t guard = run_->limits.loopPasses;
  int64_t variable = 0;   // the loop variable of For
  Type64 collection = 0;  // For Each: the collection and the index of the current item
  int64_t index = 0;
  Type64 limit = 0;       // For ... To: the limit, kept as a value
  int64_t q = p;          // the setup's stop, where Do must stand

  if (code.At(p - 1) == wid::While) {
    condition.thisCondition = true;
    q = ExecuteConstruction(vars, condition, code, p, bound);
  } else if (code.At(p) == wid::Each) {
    kind = kForEach;
    variable = code.At(p + 1);
    if (code.At(p + 2) != wid::From) {
      AddErrorLine(u"Construction-Do", u"Error in the construction For-From-Do", code.At(p + 2));
      return bound;
    }
    const TVariable* source = vars.Find(code.At(p + 3));
    if (source == nullptr) {
      AddErrorLine(u"Construction-Do", u"The variable is not defined", code.At(p + 3));
      return bound;
    }
    // Only a collection the run may reach is walked: a value left from a freed row is none.
    collection = source->value;
    if (IsObjectValue(collection) && !run_->Reaches(Type64ToObject(collection))) collection = 0;
    const int64_t count = CollectionCount(collection);
    condition.SetValue(count > 0 ? 1 : 0);
    if (count > 0) SetVariableValue(vars, variable, LoopItem(collection, 0));
    guard = count + 1000;
    q = p + 4;
  } else {
    kind = kForTo;
    variable = code.At(p);
    q = ExecuteConstruction(vars, condition, code, p, bound);  // v = start
    if (q >= bound) return bound;
    if (code.At(q) != wid::To) {
      AddErrorLine(u"Construction-Do", u"Error in the construction For-To-Do", code.At(q));
      return bound;
    }
    const int64_t limitAt = q + 1;
    q = ExecuteConstruction(vars, condition, code, limitAt, bound);
    if (q >= bound) return bound;
    limit = condition.Has(kKeyValue) ? condition.value : 0;
    if (!IsInteger(limit)) {
      AddErrorLine(u"Construction-Do", u"Error in the construction For-To-Do", code.At(limitAt));
      return bound;
    }
    condition.Clear();
    condition.thisCondition = true;
    const TVariable* counter = vars.Find(variable);
    if (counter == nullptr) {
      AddErrorLine(u"Construction", u"The variable is not defined", variable);
      return bound;
    }
    condition.SetTyped(wid::Boolean, counter->value <= limit ? 1 : 0);
  }
  if (q >= bound) return bound;
  if (code.At(q) != wid::Do) {
    AddErrorLine(u"Construction-Do", u"Error in the construction While-Do (" + IntToString(kind) + u")", code.At(q));
    return bound;
  }
  const int64_t bodyStart = q + 1;
  if (!ConditionHolds(condition)) return SkipToEndDo(code, bodyStart, bound);

  for (;;) {
    // One pass of the body, up to its EndDo, a Continue or the end of the code.
    bool continued = false;
    for (q = bodyStart; q < bound; ++q) {
      if (!Step()) return bound;
      const int64_t w = code.At(q);
      if (w == wid::Semicolon) continue;
      if (w == wid::EndDo) break;
      if (w == wid::Continue) {
        continued = true;
        break;
      }
      if (w == wid::Break) return SkipToEndDo(code, q, bound);
      if (w == wid::If) {
        const int64_t ifStart = q;
        q = ExecuteIf(vars, body, code, q + 1, bound);
        if (q >= bound) return bound;
        if (body.breakSet) {
          body.breakSet = false;
          return SkipToEndDo(code, ifStart, bound);
        }
        if (body.continueSet) {
          body.continueSet = false;
          continued = true;
          break;
        }
        continue;
      }
      if (w == wid::While || w == wid::For) {
        q = ExecuteLoop(vars, body, code, q + 1, bound);
        if (q >= bound) return bound;
        continue;
      }
      q = ExecuteConstruction(vars, body, code, q, bound);
      if (q >= bound) return bound;
      if (body.continueSet) {
        body.continueSet = false;
        continued = true;
        break;
      }
      // A statement without its ";" stops at this loop's EndDo, which is read next.
      if (code.At(q) == wid::EndDo) --q;
    }
    if (q >= bound) return bound;

    // The end of a pass: the next item, the next counter value or the condition again.
    if (kind == kForEach) {
      ++index;
      const bool more = index < CollectionCount(collection);
      condition.SetValue(more ? 1 : 0);
      if (more) SetVariableValue(vars, variable, LoopItem(collection, index));
    } else if (kind == kForTo) {
      if (!AdvanceForTo(vars, condition, variable, limit)) return bound;
    } else {
      condition.Clear();
      condition.thisCondition = true;
      if (ExecuteConstruction(vars, condition, code, p, bound) >= bound) return bound;
    }
    if (!ConditionHolds(condition)) return continued ? SkipToEndDo(code, q, bound) : q;
    if (--guard <= 0) {
      AddErrorLine(u"Construction-Do", u"Interrupting an infinite loop", kind == kWhile ? 0 : variable);
      return bound;
    }
  }
}

}  // namespace kovra
