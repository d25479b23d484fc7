// The C++ source parser: a first scan at file level for the first definition (a ")" at depth 0
// not followed by ";"), then one walk per routine that takes the name and class before the
// first "(", the parameters before each "," and ")", and ends at the line break after the body.
#include "analyser/cpp_parser.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/module_rows.h"
#include "analyser/module_parser.h"
#include "runtime/message_log.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "runtime/unique_strings.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

inline bool IsLayout(int64_t id) { return id == wid::LineBreak || id == wid::Blank || id == wid::Tab; }

class CppReader {
 public:
  CppReader(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t& lineCounter)
      : analyser_(analyser), group_(group), words_(words), w_(words->values.items), n_(words->values.count),
        lineCounter_(lineCounter), lists_(PrepareParserLists(analyser)) {}

  int64_t Read(int64_t start) {
    if (start < 0) start = 0;
    if (start >= n_) return start + 1;
    start_ = rowStart_ = start;
    startLine_ = lineCounter_;
    if (start == 0) start_ = rowStart_ = ReadHeader();
    const int64_t next = Walk(start_);
    Finish(next);
    return next;
  }

 private:
  // The position of the "*" that with the "/" after it closes the block comment opened before
  // from; n_ when there is none.
  int64_t BlockCommentEnd(int64_t from) const {
    for (int64_t j = from; j + 1 < n_; ++j) {
      if (w_[j] == wid::Asterisk && w_[j + 1] == wid::Slash) return j;
    }
    return n_;
  }

  // The first scan: where the first definition's row begins (its comment lines included), or
  // -2 when no definition with parameters stands at file level.
  int64_t ScanForDefinition() const {
    int64_t depth = 0, lineStart = -1, commentStart = -1;
    bool bracket = false, inLiteral = false;
    for (int64_t i = 0; i < n_; ++i) {
      const int64_t w = w_[i];
      if (w == wid::Quote) {
        inLiteral = !inLiteral;
        continue;
      }
      if (inLiteral) continue;
      if (w == wid::LineComment || w == wid::Hash) {
        commentStart = w == wid::Hash ? -1 : commentStart >= 0 ? commentStart : lineStart;
        int64_t j = i + 1;
        while (j < n_ && w_[j] != wid::LineBreak) ++j;
        if (j >= n_) return -2;
        if (w == wid::Hash) lineStart = j + 1;
        i = j;
        continue;
      }
      if (w == wid::BlockCommentOpen) {
        if (commentStart < 0) commentStart = lineStart;
        const int64_t close = BlockCommentEnd(i + 1);
        if (close >= n_) return -2;
        i = close + 1;
        continue;
      }
      if (w == wid::OpenBrace) {
        ++depth;
      } else if (w == wid::CloseBrace) {
        --depth;
      } else if (w == wid::LineBreak) {
        lineStart = i + 1;
      } else if (w == wid::OpenParen && depth == 0) {
        bracket = true;
      } else if (w == wid::CloseParen && depth == 0) {
        if (i + 1 < n_ && w_[i + 1] == wid::Semicolon) {
          bracket = false;  // a declaration or a call
          ++i;
          continue;
        }
        if (!bracket) return -2;
        return commentStart >= 0 ? commentStart : lineStart;
      } else if (w != wid::Blank && w != wid::Tab) {
        commentStart = -1;
      }
    }
    return -2;
  }

  // The "BeginModule" row when a definition was found; returns where the walk starts.
  int64_t ReadHeader() {
    const int64_t found = ScanForDefinition();
    if (found == -2) return 0;
    const int64_t end = std::max<int64_t>(found, 1);  // the first word at least
    AddGroupRow(analyser_, group_, u"Procedure", wid::BeginModule, startLine_, WordSlice(words_, 0, end));
    lineCounter_ += std::count(w_, w_ + end, int64_t{wid::LineBreak});
    startLine_ = lineCounter_;
    return end;
  }

  // The routine's name and class from the word before a bracket at i; none when the bracket is
  // the call's first word.
  void TakeName(int64_t i) {
    if (previous_ == wid::NoWord) return;
    name_ = previous_;
    nameSet_ = true;
    if (i - 2 >= start_ && w_[i - 2] == wid::DoubleColon) classId_ = i - 3 >= start_ ? w_[i - 3] : 0;
  }

  void AddParameter(int64_t id) {
    if (id != wid::NoWord) lists_.parameters->values.Add(id);
  }

  // The walk of one routine from i; returns the position after the last word read.
  int64_t Walk(int64_t i) {
    for (; i < n_; ++i) {
      const int64_t w = w_[i];
      if (w == wid::Quote) {
        inLiteral_ = !inLiteral_;
      } else if (inLiteral_) {
        // A literal hides every word but line breaks, which still count as lines.
        if (w == wid::LineBreak) ++lineCounter_;
      } else if (w == wid::LineComment) {
        int64_t j = i + 1;
        while (j < n_ && w_[j] != wid::LineBreak) ++j;
        i = j - 1;  // the line break is read next
      } else if (w == wid::BlockCommentOpen) {
        const int64_t close = BlockCommentEnd(i + 1);
        lineCounter_ += std::count(w_ + i + 1, w_ + close, int64_t{wid::LineBreak});
        i = close >= n_ ? n_ - 1 : close;  // the "/" is read next
      } else if (w == wid::LineBreak) {
        ++lineCounter_;
        if (depth_ == 0) {
          // The body has closed: the routine ends with the line breaks that follow.
          int64_t j = i + 1;
          for (; j < n_ && w_[j] == wid::LineBreak; ++j) ++lineCounter_;
          return j;
        }
      } else if (w == wid::OpenBrace) {
        if (depth_ == -1) {
          bodyStart_ = i;
          depth_ = 1;
        } else {
          ++depth_;
        }
      } else if (w == wid::CloseBrace) {
        --depth_;
      } else if (depth_ == -1 && (w == wid::EmptyParens || w == wid::OpenParen)) {
        TakeName(i);
        inParameters_ = w == wid::OpenParen;
      } else if (depth_ == -1 && w == wid::CloseParen) {
        if (previousSignificant_ != wid::OpenParen && previousSignificant_ != wid::Comma) AddParameter(previous_);
        inParameters_ = false;
      } else if (w == wid::Comma && inParameters_) {
        if (previousSignificant_ != wid::Comma && previousSignificant_ != wid::OpenParen) AddParameter(previous_);
      }
      if (previous_ != wid::NoWord && !IsLayout(previous_)) previousSignificant_ = previous_;
      previous_ = w;
    }
    return n_;
  }

  void Finish(int64_t next) {
    if (!nameSet_ && group_->FirstRowByKey(names::IdName, wid::EndModule) != nullptr) {
      LogMessage(u"Error, cpp function name not defined, LineNumber=" + IntToAStr(startLine_));
    }
    Array* text = WordSlice(words_, rowStart_, next);
    ReportLeadingLineBreak(analyser_, group_, name_, text);
    ValueTreeRow* row = AddGroupRow(analyser_, group_, u"Procedure", name_, startLine_, text);
    if (!CanHoldProperties(row)) return;
    if (lists_.parameters->values.count > 0) row->SetPropertyArray(u"ParametersFunction", CopyWordIds(lists_.parameters));
    if (classId_ != 0) row->SetPropertyWord(u"Class", classId_);
    if (bodyStart_ != 0) row->SetPropertyNumber(u"BeginningBodyFunction", bodyStart_);
  }

  ClassRMT& analyser_;
  ValueTreeRow* group_;
  const Array* words_;
  const int64_t* w_;
  const int64_t n_;
  int64_t& lineCounter_;
  const ParserLists lists_;

  int64_t start_ = 0;     // where the walk of this call began
  int64_t rowStart_ = 0;  // where the row's text begins
  int64_t startLine_ = 1;
  int64_t depth_ = -1;  // -1 until the body opens
  int64_t classId_ = 0;
  bool inParameters_ = false;
  int64_t bodyStart_ = 0;
  int64_t name_ = wid::EndModule;
  bool nameSet_ = false;
  int64_t previous_ = wid::NoWord;
  int64_t previousSignificant_ = wid::NoWord;
  bool inLiteral_ = false;
};

}  // namespace

int64_t ParseCppFunctions(ClassRMT& analyser, ValueTreeRow* group, const Array* words, int64_t start,
                          int64_t& lineCounter) {
  CppReader reader(analyser, group, words, lineCounter);
  return reader.Read(start);
}

}  // namespace kovra
