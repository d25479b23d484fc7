// The evaluator: one statement or expression walked word by word from a start position into a
// result structure, with calls, parentheses, arithmetic, conditions, the inline condition,
// literals, names and members of variables; New; and the arithmetic of two values.
//
// Precedence and extent follow from the walk itself: a right operand of "+" or "-" that is not a
// single number word is the whole rest of the expression (a - b - c with a name b is
// a - (b - c)), "*" and "/" bind first, and the walk ends at a stop word.
#include <limits>

#include "analyser/class_rmt.h"
#include "runtime/builtins_strings.h"
#include "runtime/value_list.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "script/script_interpreter.h"
#include "script/word_classes.h"

namespace kovra {

namespace {

bool IsMultiplication(int64_t w) { return w == wid::Asterisk || w == wid::Slash; }

// A call waiting for its "(" or "()".
struct TPendingCall {
  enum Kind { kNone, kBuiltIn, kModuleFunction, kCommonModule } kind = kNone;
  int64_t word = 0;    // the function's word
  int64_t module = 0;  // the common module's word
};

// The checked arithmetic of two integers; false when the result leaves the integer range of the
// value model (so it could carry a tag) or the division is by zero (reason set).
bool IntegerArithmetic(int64_t op, int64_t a, int64_t b, int64_t& result, const char16_t*& reason) {
  bool overflow = false;
  switch (op) {
    case wid::Plus: overflow = __builtin_add_overflow(a, b, &result); break;
    case wid::Minus: overflow = __builtin_sub_overflow(a, b, &result); break;
    case wid::Asterisk: overflow = __builtin_mul_overflow(a, b, &result); break;
    default:
      if (b == 0) {
        reason = u"Division by a zero right operand";
        return false;
      }
      result = a / b;  // both inside the model's range: no overflow
      break;
  }
  if (overflow || result < kMinInteger) {
    reason = u"The number is out of range";
    return false;
  }
  return true;
}

}  // namespace

// ---- The walk ----

int64_t TScriptInterpreter::ExecuteConstruction(TVariables& vars, TResult& r, const TCode& code, int64_t start,
                                                int64_t bound) {
  if (run_ == nullptr) return bound;
  TNesting nesting(*this);
  if (!nesting.Allowed(*this)) return bound;
  const bool condition = r.thisCondition;
  const bool afterMultiplication = IsMultiplication(code.At(start - 1));
  TPendingCall pending;

  for (int64_t p = start; p < bound; ++p) {
    if (!Step()) return bound;
    const int64_t w = code.At(p);
    switch (w) {
      case wid::Semicolon:
      case wid::CloseParen:
      case wid::CloseBracket:
      case wid::Then:
      case wid::ElseIf:
      case wid::EndIf:
      case wid::Do:
      case wid::To:
      case wid::EndDo:
      case wid::EndFunction:
      case wid::EndProcedure:
      case wid::Comma:
        return p;  // a stop word
      case wid::New:
        p = ExecuteNew(r, code, p + 1);
        continue;
      case wid::If:
        p = ExecuteIf(vars, r, code, p + 1, bound);
        continue;
      case wid::While:
      case wid::For:
        p = ExecuteLoop(vars, r, code, p + 1, bound);
        continue;
      case wid::Continue:
        r.continueSet = true;
        return p;
      case wid::Break:
        r.breakSet = true;
        return p;
      case wid::Dot:
        AddErrorLine(u"Construction-Point", u"Error in the construction", wid::Dot);
        return bound;
      case wid::OpenBracket:
        continue;

      case wid::QuestionMark: {
        // ?(condition, when true, when false)
        if (code.At(p + 1) != wid::OpenParen) {
          AddErrorLine(u"Construction", u"Error in the construction", wid::QuestionMark);
          return bound;
        }
        TResult n;
        n.thisCondition = true;
        int64_t q = ExecuteConstruction(vars, n, code, p + 2, bound);
        if (q >= bound) return bound;
        const bool held = ConditionHolds(n);
        n.Clear();
        if (held) {
          q = ExecuteConstruction(vars, n, code, q + 1, bound);
          if (q >= bound) return bound;
          q = SkipArgument(code, q + 1, bound);
        } else {
          q = SkipArgument(code, q + 1, bound);
          if (q >= bound) return bound;
          q = ExecuteConstruction(vars, n, code, q + 1, bound);
        }
        if (q >= bound) return bound;
        CopyResult(r, n);
        p = q;
        continue;
      }

      case wid::Plus:
      case wid::Minus:
      case wid::Asterisk:
      case wid::Slash: {
        if (afterMultiplication) return p;  // the operator is the caller's
        TResult right;
        int64_t q;
        const int64_t next = code.At(p + 1);
        if (classes_->IsNumberWord(next)) {
          const int64_t number = classes_->NumberOf(next);
          q = p + 2;
          // The common case of a number added to a number, done here: the same as AddDecCES.
          int64_t sum = 0;
          if ((w == wid::Plus || w == wid::Minus) && !IsMultiplication(code.At(q)) && r.Has(kKeyValue) &&
              r.Has(kKeyIdType) && r.idType == wid::Number && IsInteger(r.value) &&
              !(w == wid::Plus ? __builtin_add_overflow(r.value, number, &sum)
                               : __builtin_sub_overflow(r.value, number, &sum)) &&
              sum >= kMinInteger) {
            r.value = sum;
            if (code.At(q) == wid::Semicolon) return q;
            p = q - 1;
            continue;
          }
          right.SetTyped(wid::Number, number);
        } else {
          q = ExecuteConstruction(vars, right, code, p + 1, bound);
          if (q >= bound) return bound;
        }
        while (q < bound && IsMultiplication(code.At(q))) {
          const int64_t m = code.At(q);
          TResult factor;
          q = ExecuteConstruction(vars, factor, code, q + 1, bound);
          if (AddDecCES(right, factor, m) != 1) return bound;
        }
        if (AddDecCES(r, right, w) != 1) return bound;
        if (code.At(q) == wid::Semicolon) return q;
        p = q - 1;
        continue;
      }

      case wid::OpenParen:
      case wid::EmptyParens: {
        TResult a;
        a.thisCondition = condition;
        if (w == wid::OpenParen) {
          p = ReadArguments(vars, a, code, p, bound);
          if (p >= bound) return bound;
        }
        int result = 1;
        switch (pending.kind) {
          case TPendingCall::kNone:
            CopyResult(r, a);
            continue;
          case TPendingCall::kBuiltIn:
            result = BuiltFunction(a, pending.word);
            break;
          case TPendingCall::kModuleFunction: {
            ValueTreeRow* saved = CurrentFunction;
            CurrentFunction = ModuleFunctionRow(pending.word);
            try {
              result = CurrentFunction != nullptr ? ExecuteFunction(a) : 0;
            } catch (...) {
              CurrentFunction = saved;
              throw;
            }
            CurrentFunction = saved;
            break;
          }
          case TPendingCall::kCommonModule:
            result = ExecutingCommonFunction(a, pending.module, pending.word);
            break;
        }
        if (result < 0) {
          AddErrorLine(u"Construction", u"Error when calling the function", pending.word);
          return bound;
        }
        if (result == 1) CopyResult(r, a);
        pending = TPendingCall();
        continue;
      }

      case wid::TwoQuotes:
        r.SetTyped(wid::String, EmptyString);
        continue;

      case wid::Quote: {
        // A string literal up to the next quote word; a doubled quote inside is one quote.
        AStr text;
        int64_t q = p + 1;
        for (; q < bound; ++q) {
          if (!Step()) return bound;
          const int64_t part = code.At(q);
          if (part == wid::Quote) break;
          if (part == wid::TwoQuotes) {
            text += u'"';
          } else {
            text += Analyser->WordTextView(part);
          }
        }
        Type64 value = 0;
        if (!InternText(text, value)) return bound;
        r.SetTyped(wid::String, value);
        p = q;
        continue;
      }

      case wid::Equals:
      case wid::NotEqual:
      case wid::Greater:
      case wid::Less:
      case wid::LessEqual:
      case wid::GreaterEqual: {
        if (!condition) {
          AddErrorLine(u"Construction", u"Usage error", w);
          return bound;
        }
        TResult right;
        const int64_t q = ExecuteConstruction(vars, right, code, p + 1, bound);
        const int64_t l = r.Has(kKeyValue) ? r.value : 0;
        const int64_t rv = right.Has(kKeyValue) ? right.value : 0;
        bool holds = false;
        switch (w) {
          case wid::Equals: holds = l == rv; break;
          case wid::NotEqual: holds = l != rv; break;
          case wid::Greater: holds = l > rv; break;
          case wid::Less: holds = l < rv; break;
          case wid::GreaterEqual: holds = l >= rv; break;
          default: holds = l <= rv; break;
        }
        r.SetTyped(wid::Boolean, holds ? 1 : 0);
        return q;
      }

      case wid::OR:
      case wid::AND: {
        if (!condition) {
          AddErrorLine(u"Construction", u"Usage error", w);
          return bound;
        }
        TResult right;
        right.thisCondition = true;
        const int64_t q = ExecuteConstruction(vars, right, code, p + 1, bound);
        const uint32_t a = r.Has(kKeyValue) ? static_cast<uint32_t>(r.value) : 0;
        const uint32_t b = right.Has(kKeyValue) ? static_cast<uint32_t>(right.value) : 0;
        const bool holds = w == wid::OR ? (a == 1 || b == 1) : (a == 1 && b == 1);
        r.SetTyped(wid::Boolean, holds ? 1 : 0);
        return q;
      }

      case wid::Metadata:
        p = ConstructionMetadata(vars, r, code, p, bound);
        continue;
      case wid::Catalogs:
      case wid::Documents:
        p = ConstructionManager(vars, r, code, p, bound);
        continue;
      default:
        break;
    }

    if (classes_->IsNumberWord(w)) {
      r.SetTyped(wid::Number, classes_->NumberOf(w));
      continue;
    }

    // A name: a variable, a common module, a built-in, an assignment or a module function.
    const int64_t x = code.At(p + 1);
    TVariable* variable = vars.Find(w);
    if (variable != nullptr && x != wid::Equals) {
      if (x == wid::Dot) {
        bool ended = false;
        p = MemberOfVariable(vars, r, *variable, code, p, bound, ended);
        if (ended || p >= bound) return p < bound ? p : bound;
      } else {
        RowToResult(r, *variable);
        // A variable still holding a row that Delete or Clear freed reads as nothing.
        if (r.Has(kKeyValue) && IsObjectValue(r.value) && Type64ToObject(r.value) != nullptr &&
            !run_->Reaches(Type64ToObject(r.value))) {
          r.SetValue(0);
        }
      }
      continue;
    }
    if (classes_->IsCommonModule(w)) {
      if (x == wid::Dot) {
        pending = TPendingCall{TPendingCall::kCommonModule, code.At(p + 2), w};
        p += 2;
      }
      continue;
    }
    if (classes_->IsGlobalContext(w)) {
      pending = TPendingCall{TPendingCall::kBuiltIn, w, 0};
      continue;
    }
    if (IsModuleFunction(w)) {
      pending = TPendingCall{TPendingCall::kModuleFunction, w, 0};
      continue;
    }
    if (x != wid::Equals) {
      AddErrorLine(u"Construction", u"The variable is not defined", w);
      return bound;
    }
    if (condition) {
      // Inside a condition a variable followed by "=" is compared with the right side.
      if (variable == nullptr) {
        AddErrorLine(u"Construction", u"The word was not recognized after assignment", w);
        return bound;
      }
      TResult right;
      const int64_t q = ExecuteConstruction(vars, right, code, p + 2, bound);
      const Type64 compared = right.Has(kKeyValue) ? right.value : 0;
      // The row is found again: the right side may have added variables.
      const TVariable* row = vars.Find(w);
      r.SetValue(row != nullptr && row->value == compared ? 1 : 0);
      return q;
    }
    TResult right;
    const int64_t q = ExecuteConstruction(vars, right, code, p + 2, bound);
    if (right.Has(kKeyValue)) {
      // Rows keep their addresses; a variable the right side made is found again.
      if (variable != nullptr) {
        AssignVariable(*variable, right);
      } else {
        SetVariable(vars, w, &right);
      }
    }
    return q;
  }
  return bound;
}

// The arguments of a call from the "(" at p: the first into args under Value, the following ones
// under Value2, Value3, ...; answers the position of the last stop (the closing ")").
int64_t TScriptInterpreter::ReadArguments(TVariables& vars, TResult& args, const TCode& code, int64_t p,
                                          int64_t bound) {
  int64_t q = ExecuteConstruction(vars, args, code, p + 1, bound);
  if (q >= bound) return bound;
  TResult next;
  for (int64_t k = 2; q < bound && code.At(q) == wid::Comma; ++k) {
    next.Clear();
    q = ExecuteConstruction(vars, next, code, q + 1, bound);
    if (next.Has(kKeyValue)) args.SetParameterValue(k, next.value, 0);
  }
  return q;
}

// The argument scan of the inline condition: the first ")", "]", "=" or "," outside literals and
// at depth 0 of "(" and "[" (counted inside literals too), or end.
int64_t TScriptInterpreter::SkipArgument(const TCode& code, int64_t start, int64_t end) {
  bool inLiteral = false;
  int64_t parens = 0;
  int64_t brackets = 0;
  for (int64_t p = start; p < end; ++p) {
    if (!Step()) return end;
    const int64_t w = code.At(p);
    if (w == wid::Quote) inLiteral = !inLiteral;
    if (!inLiteral && parens == 0 && brackets == 0 &&
        (w == wid::CloseParen || w == wid::CloseBracket || w == wid::Equals || w == wid::Comma)) {
      return p;
    }
    if (w == wid::OpenParen) ++parens;
    if (w == wid::CloseParen) --parens;
    if (w == wid::OpenBracket) ++brackets;
    if (w == wid::CloseBracket) --brackets;
  }
  return end;
}

// A member of a variable: v.m = value, v.m;, v.m(arguments), v.m(), and chains v.a.b...
// Answers the position where the walk goes on, or, with ended set, the position the walk answers
// (after a member that failed or was misplaced); the bound when a chain link failed.
int64_t TScriptInterpreter::MemberOfVariable(TVariables& vars, TResult& r, TVariable& variable,
                                             const TCode& code, int64_t p, int64_t bound, bool& ended) {
  if (code.At(p + 3) == wid::Equals) {
    TResult assigned;
    const int64_t q = ExecuteConstruction(vars, assigned, code, p + 4, bound);
    SettingPropertyObject(variable, assigned, code.At(p + 2));
    return q;
  }
  TVariable* current = &variable;
  int64_t member = p + 2;
  while (code.At(member + 1) == wid::Dot && member + 1 < bound) {
    if (!Step()) return bound;
    TResult link;
    if (GettingPropertyObject(*current, link, code.At(member)) == -1) return bound;
    current = &SetVariable(vars, 0, &link);
    member += 2;
  }
  const int64_t m = code.At(member);
  const int64_t y = code.At(member + 1);
  TResult value;
  int answer = 0;
  int64_t end = member;
  if (y == wid::OpenParen) {
    end = ReadArguments(vars, value, code, member + 1, bound);
    if (end >= bound) return bound;
    answer = MethodObject(*current, value, m);
  } else if (y == wid::EmptyParens) {
    end = member + 1;
    answer = MethodObject(*current, value, m);
  } else if (y == wid::Semicolon) {
    answer = GettingPropertyObject(*current, value, m);
  } else {
    AddErrorLine(u"Construction", u"Method is called by mistake", y);
    ended = true;
    return member + 1;
  }
  if (answer == 1) CopyResult(r, value);
  if (answer == -1) {
    ended = true;
    return end + 1;
  }
  return end;
}

// ---- New ----

int64_t TScriptInterpreter::ExecuteNew(TResult& r, const TCode& code, int64_t p) {
  const int64_t type = code.At(p);
  r.SetIdType(type);
  void* object = nullptr;
  switch (type) {
    case wid::Array:
      object = NewArray();
      break;
    case wid::Structure:
    case wid::Map: {
      auto* map = new Map;
      InitMap(map);
      if (type == wid::Structure) map->kind = KindStructure;
      object = map;
      break;
    }
    case wid::ValueList: {
      auto* list = new ValueList;
      InitValueList(list);
      object = list;
      break;
    }
    case wid::ValueTable:
      object = NewValueTable(u"");
      break;
    case wid::ValueTreeTypeName:
      object = NewValueTree(u"");
      break;
    default:
      r.Remove(kKeyValue);
      AddErrorLine(u"Construction-New", u"Not been created object of type", type);
      return p;
  }
  if (run_ == nullptr || !run_->AddObject(object)) {
    FreeRunObject(object);
    r.Remove(kKeyValue);
    LimitReached(u"Too many objects", 0);
    return p;
  }
  r.SetValue(ObjectValueOf(object));
  return p;
}

// ---- Arithmetic ----

int TScriptInterpreter::AddDecCES(TResult& left, const TResult& right, int64_t op) {
  const int64_t leftType = left.Has(kKeyValue) ? (left.Has(kKeyIdType) ? left.idType : 0) : wid::Number;
  const Type64 leftValue = left.Has(kKeyValue) ? left.value : 0;
  const int64_t rightType = right.Has(kKeyValue) && right.Has(kKeyIdType) ? right.idType : 0;
  const Type64 rightValue = right.Has(kKeyValue) ? right.value : 0;
  const bool fit = leftType == rightType || ((leftType == wid::String || leftType == 0) && rightType == wid::Number);

  left.SetIdType(leftType);
  if (fit && op == wid::Plus && IsStringValue(leftValue)) {
    // A string on the left joins the texts.
    const AStr joined = Type64ToStr(leftValue) + Type64ToStr(rightValue);
    Type64 value = 0;
    if (!InternText(joined, value)) {
      left.Remove(kKeyValue);
      return 0;
    }
    left.SetValue(value);
    return 1;
  }
  if (fit && IsInteger(leftValue) && IsInteger(rightValue)) {
    int64_t result = 0;
    const char16_t* reason = u"";
    if (!IntegerArithmetic(op, leftValue, rightValue, result, reason)) {
      left.Remove(kKeyValue);
      AddErrorLine(u"AddDecCES", reason, 0);
      return 0;
    }
    left.SetValue(result);
    return 1;
  }
  // Any other pair (texts with "-", "*" or "/", moments, objects, mixed types) is not combined.
  left.SetValue(leftValue);
  AddErrorLine(u"AddDecCES", u"In development!", leftType);
  return 0;
}

}  // namespace kovra
