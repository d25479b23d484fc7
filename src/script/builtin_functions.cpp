// The built-in function table of the scripts and BuiltFunction, which performs an entry on the
// argument structure of a call. Arguments are read as the parameter readers of structures read
// them: a text ("" when absent), a number (a string through StrToNumber, a negative number as 0,
// any other value word as it is; 0 or 1 when absent), a moment (the number rule), a filled test.
//
// The work of a function is bounded like the walk: a search counts its length against the run's
// budget of words, and a result text is measured against the run's cap before it is made.
#include "script/builtin_functions.h"

#include <algorithm>
#include <array>
#include <climits>

#include "analyser/class_rmt.h"
#include "runtime/builtins.h"
#include "runtime/exception.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "script/script_interpreter.h"

namespace kovra {

namespace {

// ---- Argument readers ----

AStr Text(const TResult& a, int64_t n) { return a.HasArgument(n) ? Type64ToStr(a.Argument(n)) : AStr(); }

// Words of other kinds, objects among them, pass through unchanged. CallStrConcat relies on this
// to get its array through Number.
Type64 AsNumber(Type64 value) {
  const uint64_t tag = TagOf(value);
  if (tag == kTagString || tag == kTagString2 || tag == kTagNegative || tag == kTagDecimal) {
    return StrToNumber(Type64ToStr(value));
  }
  return value;
}

Type64 Number(const TResult& a, int64_t n) { return a.HasArgument(n) ? AsNumber(a.Argument(n)) : 0; }
// Used where an absent argument means the first position rather than 0.
Type64 NumberOr1(const TResult& a, int64_t n) { return a.HasArgument(n) ? AsNumber(a.Argument(n)) : 1; }
Type64 MomentArg(const TResult& a, int64_t n) { return Number(a, n); }
bool Filled(const TResult& a, int64_t n) { return a.HasArgument(n) && ValueIsFilled(a.Argument(n)); }

// A count or position for the string functions: kept inside the range of int.
int Int32(Type64 value) {
  // Clamping instead of a plain cast keeps a huge count huge: 4294967297 becomes INT_MAX, where
  // cutting it to 32 bits would give 1.
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// ---- Result setters ----

int SetNumber(TResult& a, int64_t value) {
  // The result goes into the same structure that carries the arguments, so a function must read
  // its arguments before it sets the result. The calls return 1 when a result stands in the
  // structure, 0 when they give none and -1 when they failed or met a limit.
  a.SetTyped(wid::Number, value);
  return 1;
}
int SetDate(TResult& a, Type64 moment) {
  a.SetTyped(wid::Date, moment);
  return 1;
}
// The interpreter may refuse the text; that is passed on as a failed call.
int SetString(TScriptInterpreter& in, TResult& a, AStrView text) { return in.SetResultString(a, text) ? 1 : -1; }

// ---- Bounds of the work of a function ----

// A search of sub in text counts its worst case against the budget of words.
bool ChargeSearch(TScriptInterpreter& in, size_t text, size_t sub) {
  // Each full 256 units of the sought text add one more pass over the text. For 1000 units, a
  // search for 10 costs 1001 and a search for 512 costs 3001. The final 1 makes a search in an
  // empty text cost something too.
  const int64_t cost = static_cast<int64_t>(text) * (1 + static_cast<int64_t>(sub) / 256) + 1;
  if (in.Run()->ChargeWords(cost)) return true;
  // The limit is reported here, so a caller that gets false just returns -1.
  in.LimitReached(u"Interrupting a long execution", 0);
  return false;
}

// A result text of that many units must fit into what the run may still intern.
bool RoomForText(TScriptInterpreter& in, int64_t units) {
  // This compares and takes nothing from the allowance, unlike ChargeTextUnits in CallStrSplit.
  if (units <= in.Run()->TextUnitsLeft()) return true;
  in.LimitReached(u"Too much text", 0);
  return false;
}

// The length of the text of a value, without making it for a string.
int64_t TextLength(Type64 value) {
  if (IsStringValue(value)) {
    // The size is read from the interned string itself; a number without a string counts as empty.
    // Values of other kinds have to be turned into text to be measured.
    const AStr* text = InternedText(StringNumberOf(value));
    return text == nullptr ? 0 : static_cast<int64_t>(text->size());
  }
  return static_cast<int64_t>(Type64ToStr(value).size());
}

// ---- The functions ----

int CallMessage(TScriptInterpreter& in, TResult& a) {
  // Charged before the message is issued, so the one that goes over the limit is not shown.
  if (!in.Run()->ChargeMessage()) {
    in.LimitReached(u"Too many messages", 0);
    return -1;
  }
  Message(Text(a, 1));
  return 0;
}

int CallStrLen(TScriptInterpreter&, TResult& a) { return SetNumber(a, StrLen(AStrView(Text(a, 1)))); }
// The short wrappers from here on make no charge of their own; where the result is a text,
// SetString turns a refusal by the run into -1.
int CallTrimL(TScriptInterpreter& in, TResult& a) { return SetString(in, a, TrimL(Text(a, 1))); }
int CallTrimR(TScriptInterpreter& in, TResult& a) { return SetString(in, a, TrimR(Text(a, 1))); }
int CallTrimAll(TScriptInterpreter& in, TResult& a) { return SetString(in, a, TrimAll(Text(a, 1))); }
int CallLeft(TScriptInterpreter& in, TResult& a) { return SetString(in, a, Left(Text(a, 1), Int32(Number(a, 2)))); }
int CallRight(TScriptInterpreter& in, TResult& a) { return SetString(in, a, Right(Text(a, 1), Int32(Number(a, 2)))); }
int CallMid(TScriptInterpreter& in, TResult& a) {
  // An absent length reaches Mid as 0, just like a 0 written in the script.
  return SetString(in, a, Mid(Text(a, 1), Int32(Number(a, 2)), Int32(Number(a, 3))));
}

int CallStrFind(TScriptInterpreter& in, TResult& a) {
  const AStr text = Text(a, 1);
  const AStr sub = Text(a, 2);
  // Only the low eight bits choose the direction; an absent argument gives 0, the value CallFind
  // passes as well.
  const int direction = static_cast<int>(Number(a, 3) & 0xFF);
  const int start = Int32(NumberOr1(a, 4));
  (void)NumberOr1(a, 5);  // read, without effect
  // The charge is for the whole text even when the start position leaves just a part of it to
  // search.
  if (!ChargeSearch(in, text.size(), sub.size())) return -1;
  return SetNumber(a, StrFind(text, sub, direction, start));
}

int CallUpper(TScriptInterpreter& in, TResult& a) { return SetString(in, a, Upper(Text(a, 1))); }
int CallLower(TScriptInterpreter& in, TResult& a) { return SetString(in, a, Lower(Text(a, 1))); }
int CallTUpper(TScriptInterpreter& in, TResult& a) { return SetString(in, a, TUpper(Text(a, 1))); }
int CallChar(TScriptInterpreter& in, TResult& a) { return SetString(in, a, Char(Int32(Number(a, 1)))); }
int CallCharCode(TScriptInterpreter&, TResult& a) { return SetNumber(a, CharCode(Text(a, 1), Int32(Number(a, 2)))); }
int CallIsBlankString(TScriptInterpreter&, TResult& a) { return SetNumber(a, IsBlankString(Text(a, 1)) ? 1 : 0); }

// Replaces within two bounds: the search is charged first, then the size of the result is worked
// out and compared with the room left, so that a short script cannot make a huge text by replacing
// one character with a long string.
int CallStrReplace(TScriptInterpreter& in, TResult& a) {
  const AStr text = Text(a, 1);
  const AStr from = Text(a, 2);
  const AStr to = Text(a, 3);
  if (!ChargeSearch(in, text.size(), from.size())) return -1;
  // The length of the result, known before it is made.
  const int64_t count = from.empty() ? 0 : StrOccurrenceCount(text, from);
  // Negative when the replacement is shorter than the text it replaces.
  const int64_t growth = static_cast<int64_t>(to.size()) - static_cast<int64_t>(from.size());
  // A text of 10 units with 3 occurrences of a 2-unit text replaced by 5 units needs 10 + 3 * 3 =
  // 19. When the text shrinks, its original length is used, which is never too small.
  if (!RoomForText(in, static_cast<int64_t>(text.size()) + count * std::max<int64_t>(growth, 0))) return -1;
  return SetString(in, a, StrReplace(text, from, to));
}

int CallStrLineCount(TScriptInterpreter&, TResult& a) { return SetNumber(a, StrLineCount(Text(a, 1))); }
int CallStrGetLine(TScriptInterpreter& in, TResult& a) {
  return SetString(in, a, StrGetLine(Text(a, 1), Int32(Number(a, 2))));
}
int CallStrOccurrenceCount(TScriptInterpreter& in, TResult& a) {
  const AStr text = Text(a, 1);
  const AStr sub = Text(a, 2);
  // Counting passes over the text as a search does, so it is charged by the same rule.
  if (!ChargeSearch(in, text.size(), sub.size())) return -1;
  return SetNumber(a, StrOccurrenceCount(text, sub));
}
int CallStrCompare(TScriptInterpreter&, TResult& a) { return SetNumber(a, StrCompare(Text(a, 1), Text(a, 2))); }
int CallStrStartsWith(TScriptInterpreter&, TResult& a) {
  return SetNumber(a, StrStartsWith(Text(a, 1), Text(a, 2)) ? 1 : 0);
}
int CallStrEndsWith(TScriptInterpreter&, TResult& a) {
  return SetNumber(a, StrEndsWith(Text(a, 1), Text(a, 2)) ? 1 : 0);
}

// Gives the parts as a new array. Time, new text and number of elements are three separate limits,
// each with its own message, and the array is built after all three have been met.
int CallStrSplit(TScriptInterpreter& in, TResult& a) {
  const AStr text = Text(a, 1);
  const StringList parts = SplitAtChars(text, Text(a, 2), true);
  if (!in.Run()->ChargeWords(static_cast<int64_t>(text.size()) + 1)) {
    in.LimitReached(u"Interrupting a long execution", 0);
    return -1;
  }
  int64_t newUnits = 0;
  for (const AStr& part : parts) {
    // Parts that are already interned take no new room and are not counted. A new part that occurs
    // twice counts twice, so the sum can be above the real need but not below it.
    if (!part.empty() && FindInternedNumber(part) == 0) newUnits += static_cast<int64_t>(part.size());
  }
  if (!in.Run()->ChargeTextUnits(newUnits)) {
    in.LimitReached(u"Too much text", 0);
    return -1;
  }
  if (!in.Run()->ChargeElements(static_cast<int64_t>(parts.size()))) {
    in.LimitReached(u"Too many collection elements", 0);
    return -1;
  }
  // Made after the last charge, so a refused call leaves no array behind.
  Array* array = NewArray();
  for (const AStr& part : parts) array->AddS(part);
  return in.SetResultArray(a, array) ? 1 : -1;
}

// Joins the elements of an array with a separator. The size of the result is added up from the
// lengths of the elements before any text is joined; a value that is not an array skips these
// bounds and goes straight to StrConcatArrayValue.
int CallStrConcat(TScriptInterpreter& in, TResult& a) {
  const Type64 value = Number(a, 1);
  const AStr separator = Text(a, 2);
  // The kind is tested before the cast, since an object word may stand for a collection other than
  // an array.
  if (IsObjectValue(value) && KindOfObject(Type64ToObject(value)) == KindArray) {
    const Array* array = static_cast<const Array*>(Type64ToObject(value));
    if (!in.Run()->ChargeWords(array->values.count + 1)) {
      in.LimitReached(u"Interrupting a long execution", 0);
      return -1;
    }
    // One separator is counted for each element, although joining needs one fewer: 3 elements with
    // a 2-unit separator count 6 where 4 are used. The estimate errs on the high side.
    int64_t units = array->values.count * static_cast<int64_t>(separator.size());
    // The adding stops as soon as the sum passes the room left, since RoomForText will refuse it
    // anyway and the other elements need not be measured.
    for (int64_t i = 0; i < array->values.count && units <= in.Run()->TextUnitsLeft(); ++i) {
      units += TextLength(array->values.items[i]);
    }
    if (!RoomForText(in, units)) return -1;
  }
  return SetString(in, a, StrConcatArrayValue(value, separator));
}

int CallInt(TScriptInterpreter&, TResult& a) { return SetNumber(a, Int(static_cast<double>(Number(a, 1)))); }

// The parts of a moment are plain numbers, while the functions from BegOfYear on set a result of
// type Date. An absent argument is read as moment 0.
int CallYear(TScriptInterpreter&, TResult& a) { return SetNumber(a, Year(MomentArg(a, 1))); }
int CallMonth(TScriptInterpreter&, TResult& a) { return SetNumber(a, Month(MomentArg(a, 1))); }
int CallDay(TScriptInterpreter&, TResult& a) { return SetNumber(a, Day(MomentArg(a, 1))); }
int CallHour(TScriptInterpreter&, TResult& a) { return SetNumber(a, Hour(MomentArg(a, 1))); }
int CallMinute(TScriptInterpreter&, TResult& a) { return SetNumber(a, Minute(MomentArg(a, 1))); }
int CallSecond(TScriptInterpreter&, TResult& a) { return SetNumber(a, Second(MomentArg(a, 1))); }

int CallBegOfYear(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfYear(MomentArg(a, 1))); }
int CallBegOfQuarter(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfQuarter(MomentArg(a, 1))); }
int CallBegOfMonth(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfMonth(MomentArg(a, 1))); }
int CallBegOfDay(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfDay(MomentArg(a, 1))); }
int CallBegOfHour(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfHour(MomentArg(a, 1))); }
int CallBegOfMinute(TScriptInterpreter&, TResult& a) { return SetDate(a, BegOfMinute(MomentArg(a, 1))); }
int CallEndOfYear(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfYear(MomentArg(a, 1))); }
int CallEndOfQuarter(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfQuarter(MomentArg(a, 1))); }
int CallEndOfMonth(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfMonth(MomentArg(a, 1))); }
int CallEndOfDay(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfDay(MomentArg(a, 1))); }
int CallEndOfHour(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfHour(MomentArg(a, 1))); }
int CallEndOfMinute(TScriptInterpreter&, TResult& a) { return SetDate(a, EndOfMinute(MomentArg(a, 1))); }
int CallAddMonth(TScriptInterpreter&, TResult& a) {
  // An absent number of months is 0.
  return SetDate(a, AddMonth(MomentArg(a, 1), Int32(Number(a, 2))));
}
int CallCurrentDate(TScriptInterpreter&, TResult& a) { return SetDate(a, CurrentDate()); }

int CallDate(TScriptInterpreter&, TResult& a) {
  // The type of the first argument chooses the reading: a string is parsed as a date, a number
  // starts the list of parts. With no type or another one the call returns 0 and sets nothing.
  if (!a.Has(kKeyIdType)) return 0;
  if (a.idType == wid::String) return SetDate(a, DateFromString(Text(a, 1)));
  if (a.idType != wid::Number) return 0;
  int parts[6];
  // Parts not given are 0, so a call with 2024, 5, 1 makes that day at 00:00:00. Unlike Int32,
  // this keeps the low 32 bits instead of clamping.
  for (int i = 0; i < 6; ++i) parts[i] = static_cast<int32_t>(static_cast<uint32_t>(Number(a, i + 1)));
  return SetDate(a, DateYMDHMS(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]));
}

// Min and Max compare every argument given and keep the least or the greatest.
int MinOrMax(TResult& a, bool greatest) {
  // The number of the argument kept so far; 0 means that none has been seen yet.
  int64_t chosen = 0;
  Type64 best = 0;
  // The first argument lies in the structure itself and the others in its list, hence the 1 added
  // to the size.
  const int64_t last = 1 + static_cast<int64_t>(a.arguments.size());
  for (int64_t n = 1; n <= last; ++n) {
    if (!a.HasArgument(n)) continue;
    const Type64 value = a.Argument(n);
    const int order = chosen == 0 ? 0 : CompareType64(value, best);
    // The comparison is strict, so among equal values the earliest stays: for Min of 5, 3, 3 the
    // second argument is chosen.
    if (chosen == 0 || (greatest ? order > 0 : order < 0)) {
      chosen = n;
      best = value;
    }
  }
  // The first argument already stands where the result belongs, so a copy is needed only when a
  // later one won. Max of 7 and 2 therefore leaves the structure untouched.
  if (chosen > 1) a.SetTyped(TypeWordOfValue(best), best);
  return 1;
}
int CallMin(TScriptInterpreter&, TResult& a) { return MinOrMax(a, false); }
int CallMax(TScriptInterpreter&, TResult& a) { return MinOrMax(a, true); }

int CallValueIsFilled(TScriptInterpreter&, TResult& a) { return SetNumber(a, Filled(a, 1) ? 1 : 0); }

int CallFind(TScriptInterpreter& in, TResult& a) {
  const AStr text = Text(a, 1);
  const AStr sub = Text(a, 2);
  if (!ChargeSearch(in, text.size(), sub.size())) return -1;
  // The same search as StrFind with its direction and start left at their defaults.
  return SetNumber(a, StrFind(text, sub, 0, 1));
}

// The table: the word and its call, in the order the names are compared.
constexpr TBuiltInFunction kBuiltIns[] = {
    {wid::Message, CallMessage},
    {wid::StrLen, CallStrLen},
    {wid::TrimL, CallTrimL},
    {wid::TrimR, CallTrimR},
    {wid::TrimAll, CallTrimAll},
    {wid::Left, CallLeft},
    {wid::Right, CallRight},
    {wid::Mid, CallMid},
    {wid::StrFind, CallStrFind},
    {wid::Upper, CallUpper},
    {wid::Lower, CallLower},
    {wid::TUpper, CallTUpper},
    {wid::Char, CallChar},
    {wid::CharCode, CallCharCode},
    {wid::IsBlankString, CallIsBlankString},
    {wid::StrReplace, CallStrReplace},
    {wid::StrLineCount, CallStrLineCount},
    {wid::StrGetLine, CallStrGetLine},
    {wid::StrOccurrenceCount, CallStrOccurrenceCount},
    {wid::StrCompare, CallStrCompare},
    {wid::StrStartsWith, CallStrStartsWith},
    {wid::StrEndsWith, CallStrEndsWith},
    {wid::StrSplit, CallStrSplit},
    {wid::StrConcat, CallStrConcat},
    {wid::Int, CallInt},
    {wid::Year, CallYear},
    {wid::Month, CallMonth},
    {wid::Day, CallDay},
    {wid::Hour, CallHour},
    {wid::Minute, CallMinute},
    {wid::Second, CallSecond},
    {wid::BegOfYear, CallBegOfYear},
    {wid::BegOfQuarter, CallBegOfQuarter},
    {wid::BegOfMonth, CallBegOfMonth},
    {wid::BegOfDay, CallBegOfDay},
    {wid::BegOfHour, CallBegOfHour},
    {wid::BegOfMinute, CallBegOfMinute},
    {wid::EndOfYear, CallEndOfYear},
    {wid::EndOfQuarter, CallEndOfQuarter},
    {wid::EndOfMonth, CallEndOfMonth},
    {wid::EndOfDay, CallEndOfDay},
    {wid::EndOfHour, CallEndOfHour},
    {wid::EndOfMinute, CallEndOfMinute},
    {wid::AddMonth, CallAddMonth},
    {wid::CurrentDate, CallCurrentDate},
    {wid::Date, CallDate},
    {wid::Min, CallMin},
    {wid::Max, CallMax},
    {wid::ValueIsFilled, CallValueIsFilled},
    {wid::Find, CallFind},
};

// The position in kBuiltIns of each predefined word plus 1; 0 for a word without a built-in.
const std::array<uint8_t, wid::kLastPredefined + 1>& EntryByWord() {
  // A static local, so the table is built once at the first call, and the language makes that
  // initialisation safe between threads.
  static const auto table = [] {
    std::array<uint8_t, wid::kLastPredefined + 1> entries{};
    for (size_t i = 0; i < std::size(kBuiltIns); ++i) {
      uint8_t& entry = entries[static_cast<size_t>(kBuiltIns[i].word)];
      // The position is stored plus 1 because 0 marks a word without a function. Should a word
      // stand twice in kBuiltIns, its first entry counts. One byte holds positions up to 255,
      // which limits how long kBuiltIns may grow.
      if (entry == 0) entry = static_cast<uint8_t>(i + 1);
    }
    return entries;
  }();
  return table;
}

}  // namespace

// A view of the constant array, valid for the whole run of the program.
std::span<const TBuiltInFunction> BuiltInFunctions() { return kBuiltIns; }

const TBuiltInFunction* FindBuiltInFunction(int64_t word) {
  // The word is checked before it is used as an index; zero, negative and later words have no slot
  // in the table.
  if (word <= 0 || word > wid::kLastPredefined) return nullptr;
  const uint8_t entry = EntryByWord()[static_cast<size_t>(word)];
  // Undoes the added 1: the word Message has entry 1 and so gives kBuiltIns[0].
  return entry == 0 ? nullptr : &kBuiltIns[entry - 1];
}

// Finds the function of the word and runs it on args, which hold the arguments and receive the
// result. The return value is the function's own code, with -1 also for a word that has no
// function and for a library exception.
int TScriptInterpreter::BuiltFunction(TResult& args, int64_t word) {
  const TBuiltInFunction* function = FindBuiltInFunction(word);
  // The run is tested here once because the functions use Run() for their charges without testing
  // it themselves.
  if (function == nullptr || run_ == nullptr) {
    AddErrorLine(u"BuiltFunction", u"In development", word);
    return -1;
  }
  try {
    return function->call(*this, args);
  } catch (const Exception& error) {
    // A failure of the library (a position outside the text, a date that does not exist) is
    // the call's failure.
    AddErrorLine(u"BuiltFunction", error.Message(), word);
    return -1;
  }
}

}  // namespace kovra
