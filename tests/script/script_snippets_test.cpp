// The script snippets table: each script runs by RunScript on a real analyser (with the
// two-module fixture), in order on one interpreter, and lists its rows or error lines. The table
// holds the language's edge cases, the built-ins, the common-module calls (a missing module, a
// missing function, a function that fails and then succeeds) and every limit of a run.
#include <gtest/gtest.h>

#include "runtime/builtins_values.h"
#include "script_test_support.h"

namespace kovra {
namespace {

// The default limits without the clock: a loaded machine under the sanitizers must not turn a
// snippet's own line into "Interrupting a long execution". Only the clock's snippet sets a time.
TScriptLimits Unhurried() {
  // The fields not set below keep the defaults of TScriptLimits, so a snippet that names no limits
  // still meets the default caps on words, text units, objects, elements, messages and loop
  // passes. Only the time differs from a default run.
  TScriptLimits limits;
  // Ten minutes: 600'000 / 60'000 = 10. The clock and the word cap end a run with the same line,
  // as the two nested loops snippets expect, so a stop by the clock could not be told from a stop
  // by the word count. The time therefore has to stay far above what a slow machine needs for any
  // other snippet.
  limits.maxMilliseconds = 600'000;
  return limits;
}

// Gives limits in which one field is lowered so that a snippet reaches that cap quickly. The
// pointer to member names the field at the call, so one function serves maxWords, maxObjects,
// loopPasses and the rest; a field of a type other than int64_t does not compile. The value has to
// be low enough for its cap to come before the others: a While 1 = 1 loop making Arrays must reach
// 1000 objects before the guard on loop passes ends it with "Interrupting an infinite loop".
TScriptLimits Small(int64_t TScriptLimits::*field, int64_t value) {
  // Starting from Unhurried and not from a plain TScriptLimits keeps the clock out of the snippets
  // for the other caps. Otherwise a slow run of the objects snippet could end with the time's line
  // and not with "Too many objects".
  TScriptLimits limits = Unhurried();
  // This must come after the limits are filled in. For maxMilliseconds it replaces 600'000 with
  // 200, which is how the clock's snippet gets a short time; in the opposite order it would keep
  // ten minutes.
  limits.*field = value;
  return limits;
}

// One row of the table: a script, the limits to run it under and what the run must give. It is an
// aggregate filled by position, so the order of the fields is part of the table's format:
// reordering them, or adding one anywhere but at the end, breaks or shifts the rows. The last
// field has a default value, which lets a row stop after its expected lines.
struct Snippet {
  // The name is shown with a failed check, so it should tell the rows apart. One name is also a
  // key: the test compares it with "error lines" to choose a different check. If that row is
  // renamed without the test, its empty list of rows is compared with the real error lines and the
  // check fails.
  const char* name;
  // A script without the word Return has a Return line added when it runs, so its last statement
  // needs its own semicolon. Message(1); lists 1, while Message(1) runs on into the added line and
  // fails with Return as an undefined variable. The word counts even inside a comment: x = 1; //
  // Return gets no added line and lists one empty row.
  AStr script;
  // Checked apart from the rows because the rows alone do not tell success from failure. New Array
  // succeeds and lists no rows at all, and a bare Return succeeds with one row that has neither
  // value nor type.
  bool fails;
  std::vector<AStr> rows;  // "value | type" for a success, the error lines for a failure
  // Evaluated for each row that leaves it out, so such a row gets fresh limits with the ten-minute
  // clock. Rows that test a cap pass Small with one field. Script length is one such cap: the last
  // row sets 100 units and gives a text of 210, ten for the statement and the comment's start and
  // 200 for the repeated x.
  TScriptLimits limits = Unhurried();
};

// Builds the long scripts that would be unreadable as literals. The result has times * part.size()
// units, so 1 << 20 copies of one parenthesis make 1'048'576 units. The view is read only during
// the call, and the text returned is a separate copy.
AStr Repeated(AStrView part, int times) {
  AStr text;
  // With zero or negative times the body does not run and the result is an empty text.
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Gives the table in the order in which the rows must run. The order matters because the rows
// share one interpreter: FindByCode "before any write" stands ahead of the row that writes an
// object with the code 77, the missing module is called twice in a row to check that the second
// call fails like the first, and Utils.Check(0) fails just before Utils.Check(1) has to succeed.
// Add new rows in the group they belong to, and keep those neighbours together.
const std::vector<Snippet>& Snippets() {
  // Some expected values need a trace. Number operands go left to right, 7 - 2 - 1 = 4, but a name
  // takes the rest: with a = 2, 7 - a - 1 is 7 - (2 - 1) = 6. Division starts at its right end, 8
  // / (4 / 2) = 4. The Array methods row goes 1 2, then 9 1 2, then 9 1 7, then 9 7, so Get(1) is
  // 7, UBound is 1 and Find(9) is index 0, listed as empty. A For To counter ends one past its
  // limit: 4 + 3 * 10 = 34.
  static const std::vector<Snippet> snippets = {
      // Arithmetic: precedence and extent follow the walk.
      {"multiplication binds first", u"x = 1 + 2 * 3; Return x;", false, {u"7 | Number"}},
      {"multiplication first on the left", u"x = 2 * 3 + 1; Return x;", false, {u"7 | Number"}},
      {"number operands go left to right", u"x = 7 - 2 - 1; Return x;", false, {u"4 | Number"}},
      {"a name operand takes the rest", u"a = 2; x = 7 - a - 1; Return x;", false, {u"6 | Number"}},
      {"a division chain from its right end", u"x = 8 / 4 / 2; Return x;", false, {u"4 | Number"}},
      {"a missing left operand is 0", u"x = -5; Return x;", false, {u"-5 | Number"}},
      {"parentheses", u"x = (1 + 2) * 3; Return x;", false, {u"9 | Number"}},
      {"a string on the left joins", u"x = \"ab\" + \"cd\"; Return x;", false, {u"abcd | String"}},
      {"a number joins a string as its text", u"x = \"n\" + 1000; Return x;", false, {u"n1\u00A0000 | String"}},
      {"minus on strings", u"x = \"ab\" - \"cd\";", true, {u"AddDecCES - Execution, In development! - String"}},
      {"times on strings", u"x = \"ab\" * 2;", true, {u"AddDecCES - Execution, In development! - String"}},
      {"a moment and a number are not added", u"d = CurrentDate(); x = d + 1;", true,
       {u"AddDecCES - Execution, In development! - Date"}},
      {"division by zero", u"x = 1 / 0;", true, {u"AddDecCES - Execution, Division by a zero right operand"}},
      {"the greatest integer plus one", u"x = 9223372036854775807 + 1;", true,
       {u"AddDecCES - Execution, The number is out of range"}},
      {"below the least negative integer", u"x = 0 - 1152921504606846976 - 1;", true,
       {u"AddDecCES - Execution, The number is out of range"}},
      {"the least negative integer itself", u"x = 0 - 1152921504606846976; Return x;", false,
       {u"-1152921504606846976 | Number"}},
      {"a product past the range", u"x = 4294967296 * 4294967296;", true,
       {u"AddDecCES - Execution, The number is out of range"}},

      // Conditions.
      {"AND outside parentheses is a usage error", u"a = 1; b = 2; If a = 1 AND b = 2 Then x = 1; EndIf;", true,
       {u"Construction - Execution, Usage error - AND"}},
      {"comparisons in parentheses combine", u"a = 1; b = 2; If (a = 1) AND (b = 2) Then x = 10; Else x = 20; EndIf; Return x;",
       false, {u"10 | Number"}},
      {"OR of two comparisons", u"a = 1; If (a = 5) OR (a < 2) Then x = 1; EndIf; Return x;", false, {u"1 | Number"}},
      {"equal words are equal values", u"a = 1000; If a = 1000 Then x = 1; EndIf; Return x;", false, {u"1 | Number"}},
      {"a comparison outside a condition", u"x = 1 < 2;", true, {u"Construction - Execution, Usage error - <"}},
      {"a name that is no variable in a condition", u"If y = 1 Then EndIf;", true,
       {u"Construction - Execution, The word was not recognized after assignment - y"}},
      {"the inline condition takes its second argument", u"Return ?(1 = 1, 10, x);", false, {u"10 | Number"}},
      {"the inline condition takes its third argument", u"Return ?(1 = 2, 10, 20);", false, {u"20 | Number"}},
      {"the inline condition needs its parenthesis", u"x = ? 1;", true,
       {u"Construction - Execution, Error in the construction - ?"}},

      // Names, literals and New.
      {"True is a plain name", u"x = True;", true, {u"Construction - Execution, The variable is not defined - True"}},
      {"a point after a number", u"x = 1.5;", true, {u"Construction-Point - Execution, Error in the construction - ."}},
      {"a doubled quote and blanks inside a literal", u"x = \"a\"\"b c\"; Return x;", false, {u"a\"b c | String"}},
      {"the empty literal", u"x = \"\"; Return StrLen(x) + 10;", false, {u"10 | Number"}},
      {"zero lists as the empty text", u"Return 0;", false, {u" | Number"}},
      {"New Array is an empty Array", u"x = New Array; Return x;", false, {}},
      {"New Array() leaves nothing", u"x = New Array(); Return x;", true,
       {u"Function - Execution, The variable to return is not defined - x"}},
      {"New of an unknown type", u"x = New Foo;", true,
       {u"Construction-New - Execution, Not been created object of type - Foo"}},
      {"New Structure is an object", u"x = New Structure; Return x;", false, {u"Structure | Structure"}},
      {"a call without a value leaves the variable unassigned", u"x = Message(\"a\"); Return x;", true,
       {u"Function - Execution, The variable to return is not defined - x"}},
      {"Count of a new Array", u"x = New Array; y = x.Count(); Return y;", false, {u" | Number"}},

      // The object model: metadata paths, managers, objects and the collection methods.
      {"Metadata Count of a collection", u"c = Metadata.CommonModules.Count; Return c;", false, {u"2 | Number"}},
      {"a bracketed name resolves like the written one",
       u"n = \"Utils\"; x = Metadata.CommonModules[n]; y = Metadata.CommonModules.Utils; r = 0; If x = y Then r = 1; "
       u"EndIf; Return r;",
       false, {u"1 | Number"}},
      {"an empty bracket adds nothing to the path", u"n = \"\"; c = Metadata.CommonModules[n].Count; Return c;",
       false, {u"2 | Number"}},
      {"a path that does not resolve", u"x = Metadata.Catalogs.Nothing;", true,
       {u"Construction-Metadata - Execution, Not in metadata Metadata Catalogs Nothing"}},
      {"an unknown bracketed name", u"n = \"Qzqzqz\"; x = Metadata.CommonModules[n];", true,
       {u"Construction-Metadata - Execution, Not in metadata Metadata CommonModules Qzqzqz"}},
      {"a manager ends at its name", u"x = Catalogs.Goods; y = 1; Return y;", false, {u"1 | Number"}},
      {"a manager without a name", u"x = Catalogs;", true,
       {u"Construction-Manager - Execution, Metadata name not specified"}},
      {"an unknown manager method", u"x = Catalogs.Goods.Sell();", true,
       {u"Construction-Manager - Execution, In development - Sell"}},
      {"AllRefsType without the kind in the configuration", u"x = Catalogs.AllRefsType(); Return x;", true,
       {u"Function - Execution, The variable to return is not defined - x"}},
      {"the empty reference", u"r = Catalogs.Goods.EmptyRef(); u = r.UniqueIdentifierObject; Return u;", false,
       {u"00000000-0000-0000-0000-000000000000 | "}},
      {"FindByCode before any write gives the empty reference",
       u"r = Catalogs.Goods.FindByCode(\"001\"); u = r.UniqueIdentifierObject; Return u;", false,
       {u"00000000-0000-0000-0000-000000000000 | "}},
      {"a property of a new object keeps the number's text",
       u"o = Catalogs.Goods.CreateItem(); o.Code = 5; c = o.Code; Return c;", false, {u"5 | "}},
      {"a folder is marked", u"o = Catalogs.Goods.CreateFolder(); f = o.IsFolder; Return f;", false, {u"1 | "}},
      {"an item is not a folder", u"o = Catalogs.Goods.CreateItem(); f = o.IsFolder; Return StrLen(f);", false,
       {u" | Number"}},
      {"an object value is kept as its text, not its address",
       u"o = Catalogs.Goods.CreateItem(); a = New Array; o.Code = a; c = o.Code; Return c;", false, {u"Array | "}},
      {"a written object is found by its code",
       u"o = Catalogs.Goods.CreateItem(); o.Code = 77; o.Write(); r = Catalogs.Goods.FindByCode(\"77\"); c = r.Code; "
       u"Return c;",
       false, {u"77 | "}},
      {"a reference takes no property", u"r = Catalogs.Goods.EmptyRef(); r.Code = 5; c = r.Code; Return StrLen(c);",
       false, {u" | Number"}},
      {"a property of a plain value", u"x = 5; y = x.Code;", true,
       {u"GettingPropertyObject - Execution, Category object is not defined"}},
      {"Write on a reference", u"r = Catalogs.Goods.EmptyRef(); r.Write();", true,
       {u"Method-Object - Execution, In development - Catalogs"}},
      {"Array methods", u"a = New Array; a.Add(1); a.Add(2); a.Insert(0, 9); a.Set(2, 7); a.Delete(1); "
                        u"g = a.Get(1); u = a.UBound(); f = a.Find(9); r = New Array; r.Add(g); r.Add(u); r.Add(f); "
                        u"Return r;",
       false, {u"7 | Number", u"1 | Number", u" | "}},
      {"Get of the third of three", u"a = StrSplit(\"p,q,r\", \",\"); x = a.Get(2); Return x;", false,
       {u"r | "}},
      {"UBound of an empty Array", u"a = New Array; x = a.UBound(); Return x;", false, {u"-1 | Number"}},
      {"Find of an absent value", u"a = New Array; a.Add(1); x = a.Find(5); Return x;", false, {u"-1 | "}},
      {"Clear of an Array", u"a = New Array; a.Add(1); a.Clear(); x = a.Count(); Return x;", false,
       {u" | Number"}},
      {"Structure keys are texts", u"s = New Structure; s.Insert(\"a\", 1); s.Insert(\"b\", 2); "
                                   u"s.Insert(\"a\", 3); s.Delete(\"b\"); x = s.Count(); Return x;",
       false, {u"1 | Number"}},
      {"a value list ignores a Delete outside it",
       u"v = New ValueList; v.Insert(0, 1, \"a\"); v.Insert(1, 2, \"b\"); v.Insert(0, 3, \"c\"); v.Delete(7); "
       u"v.Delete(0); x = v.Count(); Return x;",
       false, {u"2 | Number"}},
      {"a table's Insert past its rows appends",
       u"t = New ValueTable; t.Add(); t.Add(); t.Insert(100); x = t.Count(); t.Clear(); y = t.Count(); "
       u"Return x * 10 + y;",
       false, {u"30 | Number"}},
      {"a method the type does not offer", u"a = New Array; a.Sort();", true,
       {u"Method-Object - Execution, In developmentArray.Sort"}},
      {"a method of a value of no collection type", u"x = 5; x.Count();", true,
       {u"Method-Object - Execution, In development - Number"}},

      // A value is used as an object only while it is one of the expected kind.
      {"a string left in an Array variable is no Array",
       u"o = Catalogs.Goods.CreateItem(); o.Code = 1; x = New Array; x = o.Code; x.Add(1);", true,
       {u"Method-Object - Execution, In development - Array"}},
      {"a row left in a table variable is no table",
       u"t = New ValueTable; r = t.Add(); x = New ValueTable; x = r; x.Clear();", true,
       {u"Method-Object - Execution, In development - ValueTable"}},
      {"a deleted row is not read", u"t = New ValueTable; r = t.Add(); t.Delete(0); c = r.Columns;", true,
       {u"GettingPropertyObject - Execution, Property not found - Columns"}},
      {"a cleared row is not read", u"t = New ValueTable; r = t.Add(); t.Clear(); c = r.Columns;", true,
       {u"GettingPropertyObject - Execution, Property not found - Columns"}},
      {"Columns is read only from a row", u"a = New Array; c = a.Columns;", true,
       {u"GettingPropertyObject - Execution, Property not found - Columns"}},
      {"the configuration's collections do not change",
       u"a = Metadata.CommonModules.Utils.Attributes; m = Metadata; m.Clear();", true,
       {u"Method-Object - Execution, In development - Metadata"}},
      {"a freed row lists as nothing",
       u"t = New ValueTable; a = New Array; a.Add(t.Add()); r = t.Add(); t.Clear(); a.Add(r); Return a;", false,
       {u" | ", u" | "}},
      {"a freed row read by a built-in", u"t = New ValueTable; r = t.Add(); t.Clear(); s = StrLen(r); Return s;", false,
       {u" | Number"}},
      {"a freed row returned alone", u"t = New ValueTable; r = t.Add(); t.Clear(); Return r;", false, {u" | "}},
      {"a loop over a freed row walks nothing",
       u"t = New ValueTable; r = t.Add(); t.Clear(); n = 0; For Each c From r Do n = n + 1; EndDo; Return n;", false,
       {u" | Number"}},

      // Running scripts: the added Return, results and failures.
      {"Message with its semicolon", u"Message(1);", false, {u"1 | Number"}},
      {"Message without its semicolon runs into the added line", u"Message(1)", true,
       {u"Construction - Execution, The variable is not defined - Return"}},
      {"Return in a comment adds no Return line", u"x = 1; // Return", false, {u" | "}},
      {"Return alone gives no value", u"Return;", false, {u" | "}},
      {"Return of an undefined variable", u"Return x;", true,
       {u"Function - Execution, The variable to return is not defined - x"}},
      {"statements after Return do not run", u"x = 1; Return x; x = 2;", false, {u"1 | Number"}},
      {"Return inside If is no statement",
       u"For i = 1 To 3 Do If i = 2 Then Return i; EndIf; EndDo;", true,
       {u"Construction - Execution, The variable is not defined - Return"}},
      {"two error lines", u"TypeOf(1);", true,
       {u"BuiltFunction - Execution, In development - TypeOf",
        u"Construction - Execution, Error when calling the function - TypeOf"}},
      {"an Array result lists its elements", u"Return StrSplit(\"a,b,,c\", \",\");", false,
       {u"a | String", u"b | String", u" | String", u"c | String"}},

      // If and loops.
      {"For To makes three passes and leaves 4", u"n = 0; For i = 1 To 3 Do n = n + 1; EndDo; Return i + n * 10;", false,
       {u"34 | Number"}},
      {"For To from above the limit makes none", u"For i = 5 To 1 Do x = 1; EndDo; Return i;", false, {u"5 | Number"}},
      {"For To with a negative limit", u"n = 0; For i = 0 - 3 To 0 - 1 Do n = n + 1; EndDo; Return n;", false,
       {u"3 | Number"}},
      {"Break and Continue inside If",
       u"s = 0; For i = 1 To 5 Do If i = 2 Then Continue; EndIf; If i = 4 Then Break; EndIf; s = s + i; EndDo; Return s;",
       false, {u"4 | Number"}},
      {"While with Continue",
       u"i = 0; s = 0; While i < 5 Do i = i + 1; If i = 3 Then Continue; EndIf; s = s + i; EndDo; Return s;", false,
       {u"12 | Number"}},
      {"For Each over an Array",
       u"a = StrSplit(\"x,y,z\", \",\"); r = \"\"; For Each e From a Do r = r + e + \".\"; EndDo; Return r;", false,
       {u"x.y.z. | String"}},
      {"Break of an inner loop goes on in the outer one",
       u"n = 0; For i = 1 To 3 Do For j = 1 To 3 Do Break; EndDo; n = n + 1; EndDo; Return n;", false,
       {u"3 | Number"}},
      {"a skipped body holds a nested loop",
       u"n = 5; For i = 1 To 0 Do For j = 1 To 2 Do n = n + 1; EndDo; n = n + 100; EndDo; Return n;", false,
       {u"5 | Number"}},
      {"a statement without its semicolon before EndIf",
       u"x = 0; If 1 = 1 Then x = 2 EndIf; Return x;", false, {u"2 | Number"}},
      {"a statement without its semicolon before EndDo",
       u"n = 0; For i = 1 To 3 Do n = n + 1 EndDo; Return n;", false, {u"3 | Number"}},
      {"only the first true branch runs",
       u"x = 1; If x = 1 Then y = 1; ElseIf x = 1 Then y = 2; Else y = 3; EndIf; Return y;", false, {u"1 | Number"}},
      {"Else when no branch ran",
       u"x = 5; If x = 1 Then y = 1; ElseIf x = 2 Then y = 2; Else y = 3; EndIf; Return y;", false, {u"3 | Number"}},
      {"ElsIf is ElseIf, in any letter case",
       u"x = 3; If x = 1 Then y = 1; ElsIf x = 2 Then y = 2; ELSIF x = 3 Then y = 3; Else y = 4; EndIf; Return y;",
       false, {u"3 | Number"}},
      {"ElsIf: only the first true branch runs, Else when none ran",
       u"x = 5; y = 0; If x = 1 Then y = 1; elsif x = 5 Then y = y + 5; ElsIf x = 5 Then y = y + 50; EndIf; "
       u"If x = 1 Then y = y + 100; ElsIf x = 2 Then y = y + 200; Else y = y + 300; EndIf; Return y;",
       false, {u"305 | Number"}},
      // The console's second keyword set.
      {"the Russian keywords and built-in functions",
       u"x = 0; Для i = 1 По 3 Цикл x = x + i; КонецЦикла; Если x = 6 Тогда y = СтрДлина(СокрЛП(\" ab \")); "
       u"ИначеЕсли x = 7 Тогда y = 7; Иначе y = 8; КонецЕсли; возврат y;",
       false, {u"2 | Number"}},
      {"Russian words in strings stay words",
       u"Возврат \"Если Тогда\";", false, {u"Если Тогда | String"}},
      {"a Russian name after a dot names no built-in word", u"a = New Array; a.Найти(1);", true,
       {u"Method-Object - Execution, In developmentArray.Найти"}},
      {"a nested If in a branch not taken is not evaluated",
       u"If 1 = 2 Then If Unknown = 1 Then EndIf; EndIf; Return 1;", false, {u"1 | Number"}},
      {"If without Then", u"If 1 = 1 Do EndIf;", true,
       {u"Construction-If - Execution, Error in the construction If-Then - Do"}},
      {"While without Do", u"While 1 = 1 Then EndDo;", true,
       {u"Construction-Do - Execution, Error in the construction While-Do (3) - Then"}},
      {"For without To", u"For i = 1 Do EndDo;", true,
       {u"Construction-Do - Execution, Error in the construction For-To-Do - Do"}},
      {"For Each without From", u"For Each e In a Do EndDo;", true,
       {u"Construction-Do - Execution, Error in the construction For-From-Do - In"}},
      {"For Each over no variable", u"For Each e From a Do EndDo;", true,
       {u"Construction-Do - Execution, The variable is not defined - a"}},
      {"While stops after its guard", u"While 1 = 1 Do EndDo;", true,
       {u"Construction-Do - Execution, Interrupting an infinite loop"}},
      {"For To stops after its guard", u"For i = 1 To 10 Do i = 1; EndDo;", true,
       {u"Construction-Do - Execution, Interrupting an infinite loop - i"},
       Small(&TScriptLimits::loopPasses, 100)},
      {"the For counter past the greatest integer",
       u"For i = 9223372036854775806 To 9223372036854775807 Do EndDo;", true,
       {u"AddDecCES - Execution, The number is out of range - i"}},

      // Built-ins.
      {"StrLen", u"Return StrLen(\"abc\");", false, {u"3 | Number"}},
      {"StrFind from a start", u"Return StrFind(\"abcabc\", \"c\", 0, 4);", false, {u"6 | Number"}},
      {"StrFind with a fifth argument", u"Return StrFind(\"abcabc\", \"c\", 0, 4, 9);", false, {u"6 | Number"}},
      {"StrGetLine", u"t = \"a\" + Char(10) + \"b\"; Return StrGetLine(t, 2);", false, {u"b | String"}},
      {"StrReplace", u"Return StrReplace(\"a-b-c\", \"-\", \"+\");", false, {u"a+b+c | String"}},
      {"Upper, Left and Mid", u"Return Upper(Left(\"hello\", 2)) + Mid(\"hello\", 3, 2);", false, {u"HEll | String"}},
      {"StrConcat of a split", u"Return StrConcat(StrSplit(\"a b c\", \" \"), \"-\");", false, {u"a-b-c | String"}},
      {"Date of a text", u"Return Date(\"2024-01-31 10:20:30\");", false, {u"2024-01-31 10:20:30 | Date"}},
      {"Date of numbers", u"Return Date(2024, 1, 31);", false, {u"2024-01-31 00:00:00 | Date"}},
      {"Date of a moment variable gives nothing", u"d = Date(2024, 1, 31); Return Date(d);", false, {u" | "}},
      {"Year and BegOfMonth", u"Return Year(BegOfMonth(Date(2024, 3, 15))) * 100 + Month(Date(2024, 3, 15));", false,
       {u"202\u00A0403 | Number"}},
      {"Min of 5 and 3", u"Return Min(5, 3);", false, {u"3 | Number"}},
      {"Max of 5 and 3", u"Return Max(5, 3);", false, {u"5 | Number"}},
      {"Max of 3 and 5", u"Return Max(3, 5);", false, {u"5 | Number"}},
      {"Min of three texts", u"Return Min(\"b\", \"c\", \"a\");", false, {u"a | String"}},
      {"ValueIsFilled", u"Return ValueIsFilled(\"\") * 10 + ValueIsFilled(\"x\");", false, {u"1 | Number"}},
      {"a library failure is the call's failure", u"Return CharCode(\"abc\", 10);", true,
       {u"BuiltFunction - Execution, Range check error: index 10 - CharCode",
        u"Construction - Execution, Error when calling the function - CharCode"}},
      {"a date that does not exist", u"Return Date(2024, 2, 30);", true,
       {u"BuiltFunction - Execution, Error in Date(Y,M,D,H,Min,S) - Date",
        u"Construction - Execution, Error when calling the function - Date"}},

      // Common modules: the fixture's Utils and Helpers, and Gone, which the configuration lacks.
      // A parameter holds its argument's value without its type, so sums of parameters have none.
      {"a common-module function", u"Return Utils.Double(21);", false, {u"42 | "}},
      {"a module calls another module", u"Return Utils.Quad(3);", false, {u"12 | "}},
      {"a module calls its own function", u"Return Utils.Local(4);", false, {u"41 | "}},
      {"a parameter default", u"Return Utils.Params(1);", false, {u"6 | "}},
      {"a parameter default is not used when the argument is given", u"Return Utils.Params(1, 2);", false,
       {u"3 | "}},
      {"a procedure leaves its first argument as the result", u"Return Utils.NoReturn(8);", false, {u"8 | Number"}},
      {"Val is the first parameter's name", u"Return Utils.TakesVal(7);", false, {u"7 | Number"}},
      {"an Array made in a module", u"Return Utils.MakeArray();", false, {u"p | String", u"q | String"}},
      {"a missing module", u"x = Gone.F();", true,
       {u"ExecutingCommonFunction - Execution, Module not found Gone",
        u"Construction - Execution, Error when calling the function - F"}},
      {"a missing module again", u"x = Gone.F();", true,
       {u"ExecutingCommonFunction - Execution, Module not found Gone",
        u"Construction - Execution, Error when calling the function - F"}},
      {"a missing function", u"x = Utils.Missing();", true,
       {u"ExecutingCommonFunction - Execution, Function not found Utils.Missing",
        u"Construction - Execution, Error when calling the function - Missing"}},
      {"a function that fails", u"Return Utils.Check(0);", true,
       {u"Construction - Execution, Error when calling the function - Check"}},
      {"the same function then succeeds", u"Return Utils.Check(1);", false, {u"1 | Number"}},

      // The limits of a run.
      {"1 MB of parentheses", u"x = " + Repeated(u"(", 1 << 20) + u"1;", true,
       {u"Limit - Execution, Nesting is too deep"}},
      {"nested loops", u"For i = 1 To 1000000 Do For j = 1 To 1000000 Do EndDo; EndDo;", true,
       {u"Limit - Execution, Interrupting a long execution"}, Small(&TScriptLimits::maxWords, 200'000)},
      {"nested loops against the clock", u"For i = 1 To 1000000 Do For j = 1 To 1000000 Do EndDo; EndDo;", true,
       {u"Limit - Execution, Interrupting a long execution"}, Small(&TScriptLimits::maxMilliseconds, 200)},
      {"self-recursion in a module", u"Return Utils.Self(1);", true,
       {u"Limit - Execution, Nesting is too deep", u"Construction - Execution, Error when calling the function - Self"}},
      {"recursion through the module's name", u"Return Utils.Deep(1);", true,
       {u"Limit - Execution, Nesting is too deep", u"Construction - Execution, Error when calling the function - Deep"}},
      {"StrReplace doubling a text", u"s = \"a\"; While 1 = 1 Do s = StrReplace(s, \"a\", \"aa\"); EndDo;", true,
       {u"Limit - Execution, Too much text", u"Construction - Execution, Error when calling the function - StrReplace"},
       Small(&TScriptLimits::maxTextUnits, 1 << 16)},
      {"joining a text to itself", u"s = \"ab\"; While 1 = 1 Do s = s + s; EndDo;", true,
       {u"Limit - Execution, Too much text"}, Small(&TScriptLimits::maxTextUnits, 1 << 16)},
      {"objects", u"While 1 = 1 Do a = New Array; EndDo;", true, {u"Limit - Execution, Too many objects"},
       Small(&TScriptLimits::maxObjects, 1000)},
      {"collection elements", u"While 1 = 1 Do a = StrSplit(\"a,b,c,d\", \",\"); EndDo;", true,
       {u"Limit - Execution, Too many collection elements",
        u"Construction - Execution, Error when calling the function - StrSplit"},
       Small(&TScriptLimits::maxElements, 1000)},
      {"messages", u"While 1 = 1 Do Message(1); EndDo;", true,
       {u"Limit - Execution, Too many messages", u"Construction - Execution, Error when calling the function - Message"},
       Small(&TScriptLimits::maxMessages, 100)},
      {"error lines", u"While 1 = 1 Do x = New Foo; EndDo;", true,
       {}, Small(&TScriptLimits::maxErrorLines, 5)},
      {"a script text too long", u"x = 1; // " + Repeated(u"x", 200), true,
       {u"Limit - Execution, The script text is too long"}, Small(&TScriptLimits::maxScriptUnits, 100)},
  };
  // The table is static, so the reference and every row reached through it stay valid until the
  // program ends. Returning by value would copy all rows, among them the script of more than a
  // million units.
  return snippets;
}

// Adds nothing to the fixture; it gives the test a suite name of its own. GoogleTest builds a new
// fixture object for each TEST_F, so state can pass from one snippet to the next only while all of
// them run inside a single test.
struct ScriptSnippetsTest : ScriptFixture {};

// Runs the whole table as one test, which keeps the interpreter's state from row to row. Most
// checks are EXPECT, so a row that differs is reported and the later rows still run. Splitting the
// rows into separate tests, or running a part of them, would lose what the rows about repeated
// calls are there to check.
TEST_F(ScriptSnippetsTest, EachSnippetListsItsRowsOrErrorLines) {
  // Goes in table order and by reference, so the long scripts are not copied for each pass.
  for (const Snippet& snippet : Snippets()) {
    // The checks below are shared by all rows, so a failure's place in the code does not say which
    // script was running. The trace adds the row's name to each failure and ends with this pass of
    // the loop.
    SCOPED_TRACE(snippet.name);
    // Set before each run and as a whole, so that a lowered cap does not reach the next row. After
    // the nested loops row with 200'000 words, the clock's row gets the default word cap back
    // together with its 200 milliseconds.
    interpreter.Limits = snippet.limits;
    // The outcome carries three things checked below: whether the run failed, its rows or error
    // lines, and the answer line that counts them.
    const ScriptOutcome outcome = Run(snippet.script);
    // A mismatch here does not stop the pass, so the rows are compared too and the report shows
    // the error lines behind an unexpected failure.
    EXPECT_EQ(outcome.failed, snippet.fails);
    // The name is a plain char pointer, and comparing it directly with a literal would compare
    // addresses. The std::string makes it a comparison of the characters. This row is checked
    // apart because its list holds repeated lines: a cap of 5 gives 5 lines plus the one that
    // names the cap, 6 in all.
    if (std::string(snippet.name) == "error lines") {
      // New Foo writes a line on every pass until the cap; the last line names the cap.
      ASSERT_EQ(outcome.rows.size(), 6u);
      // The first line must be the script's own error, which shows that the cap keeps the earliest
      // lines. The size was asserted before this, since front and back on an empty vector are
      // undefined.
      EXPECT_EQ(outcome.rows.front(), u"Construction-New - Execution, Not been created object of type - Foo");
      // The line about the cap comes on top of the five allowed, so a reader of the list can see
      // that it was cut short.
      EXPECT_EQ(outcome.rows.back(), u"Limit - Execution, Too many error lines");
    } else {
      // Vector equality needs the same count, order and text, so an extra error line fails the
      // check as surely as a missing one.
      EXPECT_EQ(outcome.rows, snippet.rows);
    }
    // A run of a second or more adds its seconds.
    const AStr answer = u"Execution result" + NumberInParentheses(static_cast<int64_t>(outcome.rows.size()));
    // The count in the answer is that of the rows really returned, for failed runs as well as
    // successful ones, so a wrong row is reported above and not a second time here. The second
    // form must go on with a blank and a parenthesis right after the count; a looser prefix check
    // would let any other ending pass. The answer is turned into UTF-8 for the failure message.
    EXPECT_TRUE(outcome.answer == answer || outcome.answer.starts_with(answer + u" (")) << AStrToUtf8(outcome.answer);
  }
}

}  // namespace
}  // namespace kovra
