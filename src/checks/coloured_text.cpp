// Coloured module text: one walk over the words, appending to one growing text.
#include "checks/coloured_text.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/common_function_sets.h"
#include "runtime/value_tree.h"
#include "runtime/string_list.h"
#include "web/markup_escape.h"
#include "words/predefined_words.h"
#include "words/tokenizer.h"
#include "words/word_properties.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

constexpr int64_t kLastShownPosition = 100000;
constexpr AStrView kTooLongText = u"Текст достаточно большой для отображения! Смотрите модуль по отдельным функциям";
// How many words before a marked line past the cut the part shown of the text begins
// (some thirty to sixty lines of code), so the hit is seen among the lines around it.
constexpr int64_t kWordsBeforeMarkedLine = 400;

bool IsBlank(int64_t id) { return id == wid::LineBreak || id == wid::Blank || id == wid::Tab; }

// Keywords, operators, punctuation and the tab: one red word each, never highlighted.
bool IsKeywordOrOperator(int64_t id) {
  return (id >= wid::Tab && id <= wid::EmptyBrackets) || (id >= wid::Val && id <= wid::NOT);
}

class Colourer {
 public:
  Colourer(ClassRMT& analyser, const Array* words, const Array* ownIds, AStrView linkBase,
           AStrView ownPrefix, const Array* phrase, int64_t markedLine, AStrView beginningTarget)
      : analyser_(analyser),
        items_(words->values.items),
        count_(words->values.count),
        ownIds_(ownIds),
        linkBase_(linkBase),
        ownPrefix_(ownPrefix),
        phrase_(phrase),
        words_(words),
        beginningTarget_(beginningTarget) {
    if (markedLine > 0) {
      // The positions of the marked line: after its line break up to the next one.
      int64_t p = 0;
      for (int64_t line = 1; line < markedLine && p < count_; ++p) {
        if (items_[p] == wid::LineBreak) ++line;
      }
      if (p < count_ || markedLine == 1) {
        markedFrom_ = p;
        markedTo_ = std::find(items_ + p, items_ + count_, int64_t{wid::LineBreak}) - items_;
        if (std::max(markedFrom_, markedTo_ - 1) > kLastShownPosition) PartBefore(markedFrom_);
      }
    }
  }

  AStr Run() {
    out_.reserve(static_cast<size_t>(count_) * 8);
    int64_t p = 0;
    bool showing = !inPart_;
    int64_t lastShown = kLastShownPosition;  // groups starting up to here are shown
    while (p < count_) {
      if (showing && p > lastShown) {
        out_ += u"<br><br><cd1cb>";
        out_ += kTooLongText;
        out_ += u"</span>";
        break;
      }
      const int64_t last = Group(p);
      if (!IsBlank(items_[last])) {
        prev2_ = prev_;
        prev_ = items_[last];
      }
      if (!showing) {
        // The groups before the part are coloured only for the state they leave (an open string,
        // the words before a call) and dropped; the group that holds the part's start begins it.
        if (last < partFrom_) {
          out_.clear();
        } else {
          showing = true;
          out_.insert(0, PartHeading());
          lastShown = std::max(p + kLastShownPosition, markedTo_);
        }
      }
      p = last + 1;
    }
    return std::move(out_);
  }

 private:
  int64_t At(int64_t p) const { return p < count_ ? items_[p] : 0; }

  // Shows the text from the line break some words before the position (from the position itself
  // when no line break stands before it there).
  void PartBefore(int64_t position) {
    const int64_t from = std::max<int64_t>(position - kWordsBeforeMarkedLine, 0);
    int64_t at = from;
    while (at > 0 && items_[at] != wid::LineBreak) --at;
    partFrom_ = items_[at] == wid::LineBreak ? at : from;
    inPart_ = true;
  }

  // What stands before a part of the text: the notice, and the link to the text's beginning.
  AStr PartHeading() const {
    AStr heading = u"<cd1cb>" + AStr(kTooLongText) + u"</span><br>";
    if (!beginningTarget_.empty()) {
      heading += u"<a[--" + AStr(linkBase_) + EscapeLinkTargetText(beginningTarget_) + u"--]>" +
                 u"Show from the beginning</a><br>";
    }
    return heading;
  }

  AStr Text(int64_t id) const { return id > 0 ? AStr(analyser_.WordTextView(id)) : analyser_.GetWordText(id); }

  // The escaped text of the word at position q, highlighted when the search phrase stands there.
  AStr Shown(int64_t q) const {
    AStr text = EscapeMarkupText(Text(items_[q]));
    if (phrase_ != nullptr && phrase_->values.count > 0 && MatchWordsAt(words_, phrase_, items_[q], q)) {
      if (q >= markedFrom_ && q < markedTo_) return u"<span class=\"findstr\">" + text + u"</span>";
      return u"<cd1cy>" + text + u"</span>";
    }
    return text;
  }

  void AppendLink(AStrView target, AStrView text) {
    out_ += u"<a[--";
    out_ += linkBase_;
    out_ += target;
    out_ += u"--]>";
    out_ += text;
    out_ += u"</a>";
  }

  // Appends the group that starts at p and returns the position of its last word.
  int64_t Group(int64_t p) {
    const int64_t x = items_[p];
    if (x == wid::Quote) {
      out_ += u"<cd1cb>";
      out_ += EscapeMarkupText(Text(x));
      for (int64_t q = p + 1; q < count_; ++q) {
        out_ += Shown(q);
        if (items_[q] == wid::Quote) {
          out_ += u"</span>";
          return q;
        }
      }
      return count_ - 1;
    }
    if (x == wid::LineComment || x == wid::Hash || x == wid::Ampersand) {
      out_ += x == wid::LineComment ? u"<cd1cg>" : u"<cd1cd>";
      out_ += EscapeMarkupText(Text(x));
      int64_t q = p + 1;
      for (; q < count_ && items_[q] != wid::LineBreak; ++q) out_ += Shown(q);
      if (q < count_) out_ += u"</span>";
      return q - 1;
    }
    if (x == wid::LineBreak) {
      out_ += Text(x);
      int64_t spaces = 0;
      while (p + 1 + spaces < count_ && items_[p + 1 + spaces] == wid::Blank) ++spaces;
      out_.append(static_cast<size_t>(spaces / 4), u'\t');
      out_.append(static_cast<size_t>(spaces % 4), u' ');
      return p + spaces;
    }
    if (IsKeywordOrOperator(x)) {
      out_ += u"<cd1cr>";
      out_ += EscapeMarkupText(Text(x));
      out_ += u"</span>";
      return p;
    }
    return OtherWord(p);
  }

  int64_t OtherWord(int64_t p) {
    const int64_t x = items_[p];
    AStr shown = Shown(p);
    if (p == count_ - 1) {
      out_ += shown;
      return p;
    }
    const int64_t next = items_[p + 1];
    if (ArrayHasValue(analyser_.MetadataCollectionWords, x)) {
      if (next == wid::Dot && p + 2 < count_) {
        if (const ValueTreeRow* kind = KindRowOfCollection(Text(x))) return ObjectReference(p, kind, shown);
      }
      out_ += shown;
      return p;
    }
    if (prev_ != wid::Dot && ArrayHasValue(analyser_.GlobalContextWords, x)) {
      out_ += u"<cd1ci>" + shown + u"</span>";
      return p;
    }
    if (next != wid::OpenParen && next != wid::EmptyParens) {
      out_ += shown;
      return p;
    }
    if (prev_ != wid::Dot && ArrayHasValue(ownIds_, x)) {
      AppendLink(AStr(ownPrefix_) + u"." + Text(x), shown);
      return p;
    }
    if (ArrayHasValue(CommonFunctionSetOf(analyser_, kGlobalCommonFunctionIds), x)) {
      const Array* pairs = CommonFunctionSetOf(analyser_, kGlobalCommonFunctionPairs);
      const int64_t at = FindPairByValue(pairs, x);
      if (at > 0) {
        AppendLink(u"CommonModule." + Text(pairs->values.items[at - 1]) + u".Functions." + Text(x), shown);
        return p;
      }
    }
    if (prev_ == wid::Dot && ArrayHasValue(CommonFunctionSetOf(analyser_, kCommonFunctionIds), x) &&
        FindPair(CommonFunctionSetOf(analyser_, kCommonFunctionPairs), prev2_, x) >= 0) {
      AppendLink(u"CommonModule." + Text(prev2_) + u".Functions." + Text(x), shown);
      return p;
    }
    out_ += shown;
    return p;
  }

  // The configuration kind row whose collection name is the text; null when none.
  const ValueTreeRow* KindRowOfCollection(AStrView collection) const {
    const ValueTreeRow* table = analyser_.TableConfiguration;
    if (table == nullptr || table->ColumnByNameText(u"NameMetadata") == nullptr) return nullptr;
    return table->FindRowByS(collection, StrToType64(u"NameMetadata"));
  }

  // C "." O, optionally "." F of an exported manager function; p is at C and p + 2 exists.
  int64_t ObjectReference(int64_t p, const ValueTreeRow* kind, const AStr& shownCollection) {
    const AStr objectName = Text(items_[p + 2]);
    AStr shown = shownCollection + u"." + Shown(p + 2);
    auto* objects = static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
    ValueTreeRow* object = objects == nullptr ? nullptr : FindRowByDottedPath(analyser_, objects, objectName);
    if (object == nullptr) {
      out_ += shown;
      return p + 2;
    }
    const AStr target = kind->GetSByName(u"Name") + u"." + objectName;
    if (At(p + 3) == wid::Dot && p + 4 < count_) {
      const int64_t function = items_[p + 4];
      if (IsExportedManagerFunction(object, function)) {
        AppendLink(target + u".Manager." + Text(function), shown + u"." + Shown(p + 4));
        return p + 4;
      }
    }
    AppendLink(target, shown);
    return p + 2;
  }

  static bool IsExportedManagerFunction(const ValueTreeRow* object, int64_t functionId) {
    const ValueTreeRow* manager = ChildRowNamed(object, u"Manager");
    if (manager == nullptr || manager->ColumnByNameText(u"IdName") == nullptr) return false;
    const Type64 exportKey = StrToType64(u"Export");
    for (int64_t i = 0; i < manager->RowCount(); ++i) {
      const ValueTreeRow* row = (*manager->rows)[static_cast<size_t>(i)];
      if (row->GetLByName(u"IdName") == functionId && GetPropertyValueAbs(row, exportKey) == 1) return true;
    }
    return false;
  }

  ClassRMT& analyser_;
  const int64_t* items_;
  int64_t count_;
  const Array* ownIds_;
  AStrView linkBase_;
  AStrView ownPrefix_;
  const Array* phrase_;
  const Array* words_;
  AStrView beginningTarget_;
  bool inPart_ = false;     // only the part from partFrom_ on is shown
  int64_t partFrom_ = 0;
  int64_t markedFrom_ = 0;  // the positions of the marked line: [markedFrom_, markedTo_)
  int64_t markedTo_ = 0;
  int64_t prev_ = 0;
  int64_t prev2_ = 0;
  AStr out_;
};

}  // namespace

AStr ColourModuleText(ClassRMT& analyser, const Array* words, const Array* ownFunctionIds,
                      AStrView linkBase, AStrView ownPrefix, AStrView searchText, int64_t markedLine,
                      AStrView beginningTarget) {
  if (words == nullptr || words->values.count == 0) return AStr();
  if (CommonFunctionSetOf(analyser, kCommonFunctionIds)->values.count == 0) BuildCommonFunctionSets(analyser);
  if (analyser.MetadataCollectionWords == nullptr || analyser.MetadataCollectionWords->values.count == 0) {
    analyser.FillMetadataWordSets();
  }
  Array* phrase = nullptr;
  if (!searchText.empty()) {
    const StringList lines{AStr(searchText)};
    phrase = TextToWords(analyser, &lines);
  }
  AStr text =
      Colourer(analyser, words, ownFunctionIds, linkBase, ownPrefix, phrase, markedLine, beginningTarget).Run();
  if (phrase != nullptr) FreeArray(phrase);
  return text;
}

}  // namespace kovra
