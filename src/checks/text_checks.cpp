// The checks of one 1C function's clean code: syntax (with erroneous words and phrases, query
// texts and a missing Return), empty functions, conditions and loops, and the column names a
// table unloaded from a query is sorted by.
#include <unordered_set>

#include "analyser/class_rmt.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "words/predefined_words.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// The built-in word a word inside a string stands for when it differs only in letter case.
int64_t Mapped(const ClassRMT& analyser, int64_t id) {
  // Ids of 0 or less stand for no word here, so they come back unchanged without a lookup.
  if (id <= 0) return id;
  const int64_t builtIn = analyser.BuiltInIdOfVariant(id);
  return builtIn != 0 ? builtIn : id;
}

// The first phrase that begins with the word, when it stands in the text from position.
const Array* PhraseAt(const ClassRMT& analyser, const Array* text, int64_t position, int64_t word) {
  const Array* firsts = analyser.ErroneousPhraseFirstIds;
  if (firsts == nullptr || analyser.ErroneousPhraseTexts == nullptr) return nullptr;
  // The two arrays run in parallel: the index of a first word in ErroneousPhraseFirstIds is also
  // the index of its phrase in ErroneousPhraseTexts. The bound check below covers a shorter list
  // of texts.
  const int64_t k = firsts->Find(word);
  if (k < 0 || k >= analyser.ErroneousPhraseTexts->values.count) return nullptr;
  const auto* phrase = static_cast<const Array*>(analyser.ErroneousPhraseTexts->values.GetV(k));
  if (phrase == nullptr) return nullptr;
  // Word 0 was already matched by Find, so comparing starts at 1: a phrase of three words at
  // position 7 is checked against positions 8 and 9. A phrase of one word matches at once.
  for (int64_t j = 1; j < phrase->values.count; ++j) {
    if (WordAt(text, position + j) != phrase->values.items[j]) return nullptr;
  }
  return phrase;
}

}  // namespace

// One scan keeps running totals for If, loops, brackets, headers and Return, and the errors about
// totals are added after it. Each last... position remembers where such an error is placed.
void CheckSyntax1C(ClassRMT& a, const Array* text) {
  const int64_t n = TextLength(text);
  if (n == 0) return;
  bool inString = false;
  int64_t ifDepth = 0, loopDepth = 0, brackets = 0, functions = 0, procedures = 0, returns = 0;
  int64_t lastQuote = 0, lastIf = 0, lastLoop = 0, lastParen = 0;

  for (int64_t i = 0; i < n; ++i) {
    const int64_t w = WordAt(text, i);
    const int64_t p = WordAt(text, i - 1);
    if (w == wid::Quote) {
      lastQuote = i;
      // A string counts as a query when the word right after its opening quote is Select in any
      // letter case. CheckQueryText takes i by reference and moves it, so the words of the query
      // are not scanned again by this loop.
      if (!inString && a.CheckRequests != 0 && Mapped(a, WordAt(text, i + 1)) == wid::Select) {
        CheckQueryText(a, text, i);
        // i now stands on the closing quote, or on the last word when the text ended inside the
        // query. In the second case inString stays true and the unclosed quote is reported after
        // the loop at lastQuote, the opening one.
        inString = WordAt(text, i) != wid::Quote;
      } else {
        inString = !inString;
      }
      continue;
    }
    if (!inString) {
      // A keyword after a dot is a member name, as in Item.Return, and must not change the totals.
      const bool keyword = w == wid::If || w == wid::EndIf || w == wid::For || w == wid::While || w == wid::EndDo ||
                           w == wid::Function || w == wid::Procedure || w == wid::Return;
      if (p != wid::Dot && keyword) {
        if (w == wid::If) {
          ++ifDepth;
          lastIf = i;
          if (WordAt(text, i + 1) == wid::EmptyParens && WordAt(text, i + 2) == wid::Then) {
            AddCheckError(a, text, i, WordTextOf(a, w), u" No condition - If () Then", u"");
          }
        } else if (w == wid::EndIf) {
          --ifDepth;
        } else if (w == wid::For || w == wid::While) {
          ++loopDepth;
          lastLoop = i;
        } else if (w == wid::EndDo) {
          --loopDepth;
        } else if (w == wid::Function) {
          ++functions;
        } else if (w == wid::Procedure) {
          ++procedures;
        } else {
          ++returns;
        }
      } else if (w == wid::OpenParen) {
        // An empty pair of parentheses is one word of its own, EmptyParens, so it never reaches
        // these two counters.
        ++brackets;
        lastParen = i;
      } else if (w == wid::CloseParen) {
        --brackets;
      } else if (w == wid::Find && WordAt(text, i + 1) == wid::EmptyParens) {
        // At the text's start there is no object before the call: the variable stays empty.
        AddCheckError(a, text, i, WordTextOf(a, WordAt(text, i - 2)), u" .Find() is not looking for anything", u"");
      } else if (w == wid::Equals) {
        // Catches A = A; where the same word stands on both sides and a semicolon follows at once.
        // A = A + 1; fails the semicolon test, and X.A = A; is left out by the dot two words back.
        // The test against 0 keeps two empty positions from passing as equal words.
        const int64_t before = WordAt(text, i - 1);
        if (before != 0 && before == WordAt(text, i + 1) && WordAt(text, i + 2) == wid::Semicolon &&
            WordAt(text, i - 2) != wid::Dot) {
          AddCheckError(a, text, i, WordTextOf(a, before), u"Assignment error", u"");
        }
      }
      if (a.HasErroneousWords != 0 && p != wid::Dot && a.ErroneousWordIds != nullptr &&
          a.ErroneousWordIds->Find(w) >= 0) {
        AddCheckError(a, text, i, WordTextOf(a, w), u"Wrong word", u"");
      }
    }
    // Unlike the single words above, phrases are also looked for inside strings that are not
    // queries. A phrase beginning with a quote is not reached, because quotes end their turn of
    // the loop earlier.
    if (const Array* phrase = PhraseAt(a, text, i, w)) {
      AddCheckError(a, text, i, WordsToString(a, phrase), u"Wrong phrase", u"");
    }
  }

  if (inString) AddCheckError(a, text, lastQuote, u"", u"The double quotation mark is not closed", u"");
  // Totals are compared at the end: two If and one EndIf leave 1, reported at the last If. A
  // surplus of EndIf leaves a negative total.
  if (ifDepth > 0) AddCheckError(a, text, lastIf, u"", u"Not a closed construction If", u"");
  if (ifDepth < 0) AddCheckError(a, text, lastIf, u"", u"Not open construction If", u"");
  if (loopDepth > 0) AddCheckError(a, text, lastLoop, u"", u"Not a closed construction For", u"");
  if (loopDepth < 0) AddCheckError(a, text, lastLoop, u"", u"Not open construction For", u"");
  // Unbalanced brackets end the check here, so the tests for several functions and for a missing
  // Return are not made.
  if (brackets > 0) {
    AddCheckError(a, text, lastParen, u"", u"Not closed bracket (", u"");
    return;
  }
  if (brackets < 0) {
    AddCheckError(a, text, lastParen, u"", u"TNot open bracket )", u"");
    return;
  }
  if (functions + procedures >= 2) {
    // This branch comes first, so the Return test below sees at most one header, and functions ==
    // 1 then means a function and no procedure. A procedure needs no Return.
    AddCheckError(a, text, lastParen, u"", u"Several functions (procedures) are not separated", u"");
  } else if (returns == 0 && functions == 1 && a.CheckFunctionReturns != 0) {
    AddCheckError(a, nullptr, 0, u"", u"In function no word Return", u"");
  }
}

// On entry position is on the opening quote. On return it is on the closing quote, or on the last
// word when the text ends first, so that the caller's own increment goes on behind the query. The
// result is the number of errors added.
int64_t CheckQueryText(ClassRMT& a, const Array* text, int64_t& position) {
  const int64_t n = TextLength(text);
  ++position;
  bool group = false, from = false, where = false;
  int64_t parens = 0, count = 0;
  while (position < n) {
    const int64_t w = Mapped(a, WordAt(text, position));
    if (w == wid::Quote) {
      if (group && parens != 0) {
        AddCheckError(a, text, position, u"", u"In request not closed parentheses", u"");
        ++count;
      }
      return count;
    }
    // A further Select, nested or in a union, starts over: its table names are checked once its
    // own From has been met.
    if (w == wid::Select) {
      group = from = where = false;
    } else if (w == wid::Group) {
      group = true;
    } else if (w == wid::From) {
      from = true;
    } else if (w == wid::Where) {
      where = true;
    }
    // Names of the form Kind.Name are looked up between From and Where. With the kind word at
    // position, the dot is at +1 and the name at +2, and Catalog.Goods is searched under exactly
    // that text. A quote, percent or hash at +2 means that no literal name follows. A dot before
    // the kind word makes it part of a longer path, not a table.
    if (!where && from && a.CheckMissingConfigurationMetadata != 0) {
      const int64_t twoAfter = WordAt(text, position + 2);
      if (Mapped(a, WordAt(text, position + 1)) == wid::Dot && ArrayHasValue(a.MetadataKindWords, w) &&
          twoAfter != wid::Quote && twoAfter != wid::Percent && twoAfter != wid::Hash &&
          Mapped(a, WordAt(text, position - 1)) != wid::Dot) {
        // w went through Mapped, so the kind is written in its built-in spelling, while the name
        // keeps the letter case of the query.
        const AStr key = WordTextOf(a, w) + u"." + WordTextOf(a, twoAfter);
        if (!MetadataHasString(a, key)) {
          AddCheckError(a, text, position, key, u"No in configuration metadata", u"");
          ++count;
        }
      }
    }
    if (w == wid::OpenParen) ++parens;
    if (w == wid::CloseParen) --parens;
    ++position;
  }
  // The last word is not a quote here, which is how the caller recognises a string that was not
  // closed.
  position = n - 1;
  return count;
}

// The result is true only when an empty function was reported. Empty conditions and loops add
// their errors without changing it.
bool CheckEmptyFunctionAndConstructions(ClassRMT& a, const Array* text) {
  const int64_t n = TextLength(text);
  if (n == 0) return false;
  bool inString = false, closeSeen = false, empty = false;
  int64_t name = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t w = WordAt(text, i);
    if (w == wid::Quote) {
      inString = !inString;
      continue;
    }
    if (inString) continue;
    if ((w == wid::Function || w == wid::Procedure) && WordAt(text, i - 1) != wid::Dot) name = WordAt(text, i + 1);
    // The first closing parenthesis outside strings ends the parameter list of the header, so
    // later ones are ignored. For Procedure Fill() Export EndProcedure the word after Export is
    // examined, and the function counts as empty unless its name is excluded.
    if ((w == wid::CloseParen || w == wid::EmptyParens) && !closeSeen) {
      closeSeen = true;
      int64_t next = WordAt(text, i + 1);
      if (next == wid::Export) next = WordAt(text, i + 2);
      if ((next == wid::EndFunction || next == wid::EndProcedure) && !ArrayHasValue(a.ExcludedEmptyFunctionIds, name)) {
        empty = true;
      }
    }
    if (a.CheckEmptyConstructions != 0) {
      const int64_t next = WordAt(text, i + 1);
      if (w == wid::Then && (next == wid::EndIf || next == wid::ElseIf || next == wid::Else)) {
        AddCheckError(a, text, i, u"", u"In function empty condition", u"");
      } else if (w == wid::Do && next == wid::EndDo) {
        AddCheckError(a, text, i, u"", u"In function empty loop", u"");
      }
    }
  }
  if (empty && a.CheckEmptyFunctions != 0) {
    AddCheckError(a, nullptr, 0, u"", u"Function is empty", u"");
    return true;
  }
  return false;
}

void CheckSortColumnNames(ClassRMT& a, const Array* text) {
  const int64_t count = TextLength(text);
  std::unordered_set<int64_t> aliases;
  bool star = false, inString = false;
  int64_t unloads = 0;
  for (int64_t n = 0; n < count; ++n) {
    const int64_t w = WordAt(text, n);
    if (w == wid::Quote) {
      inString = !inString;
      continue;
    }
    if (inString) {
      if (w == wid::As) aliases.insert(WordAt(text, n + 2));
      // With an asterisk the column names cannot be read from the query text, so Sort is not
      // checked.
      if (w == wid::Asterisk) star = true;
      continue;
    }
    // In Query.Execute().Unload the words stand at n, n+2 and n+5, with dots and the empty
    // parentheses between them. A second such call raises the count to 2, and Sort is no longer
    // checked.
    if (w == wid::Query && WordAt(text, n + 2) == wid::Execute && WordAt(text, n + 5) == wid::Unload) ++unloads;
    if (unloads == 1 && w == wid::Sort && WordAt(text, n + 1) == wid::OpenParen && !star &&
        WordAt(text, n + 2) == wid::Quote) {
      const AStr table = WordTextOf(a, WordAt(text, n - 2));
      const int64_t sortAt = n;
      // In Table.Sort("A, B") the table is at n-2 and the first column at n+3. Moving n to the
      // closing quote keeps the outer loop from seeing either quote, so inString stays false.
      for (int64_t k = n + 3; k < count; ++k) {
        const int64_t x = WordAt(text, k);
        if (x == wid::Quote) {
          n = k;
          break;
        }
        if (x == wid::Comma || aliases.contains(x)) continue;
        AddCheckError(a, text, sortAt, table, WordTextOf(a, x) + u" - Incorrect column name in method Sort", u"");
      }
      unloads = 1;
      star = false;
    }
  }
}

}  // namespace kovra
