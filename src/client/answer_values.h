// The answer parameters of one shown answer as the client page writer reads them: a value list
// whose item values are the parameter names and whose presentations are their texts, with an
// index by case-folded name, and the lookups every part of the page writer goes through.
//
// A name is found ignoring letter case and the first parameter of a name wins (a later one of
// the same name stays in the list but is never found). The index keeps the position of that
// first parameter, so a lookup costs one hash probe and a page of 10000 parameters is written
// in linear time. The lookups return texts as they stand; escaping is the writers' job.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "runtime/astr.h"
#include "runtime/value_list.h"

namespace kovra {

class AnswerValues {
 public:
  AnswerValues();
  AnswerValues(const AnswerValues&) = delete;
  AnswerValues& operator=(const AnswerValues&) = delete;

  // Appends the pair at the end (duplicates are kept).
  void Add(AStrView name, AStrView text);
  // Empties the list and the index.
  void Clear();
  int64_t Count() const { return list_.Count(); }
  // The position of the first parameter with that name ignoring case; -1 when there is none.
  int64_t Find(AStrView name) const;
  const AStr& NameAt(int64_t index) const { return list_.values[static_cast<size_t>(index)]; }
  const AStr& TextAt(int64_t index) const { return list_.presentations[static_cast<size_t>(index)]; }
  // Replaces the text of the first parameter with that name, else appends the pair; true when
  // it appended.
  bool Set(AStrView name, AStrView text);
  // The list itself (item value: name, presentation: text).
  const ValueList& List() const { return list_; }

 private:
  // Hash and equality of names ignoring letter case, so a lookup needs no folded copy.
  struct FoldedHash {
    using is_transparent = void;
    size_t operator()(AStrView name) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(AStrView a, AStrView b) const;
  };

  ValueList list_;
  std::unordered_map<AStr, int64_t, FoldedHash, FoldedEqual> firstByName_;  // name -> first position
};

// The text of the first parameter with that name, or the empty text.
AStr ParamText(const AnswerValues& values, AStrView name);
// The text of the first parameter with that name (even when empty), or the default.
AStr ParamTextOr(const AnswerValues& values, AStrView name, AStrView defaultText);
// prefix + text + suffix when the parameter exists (even with an empty text), else "".
AStr ParamWrapped(const AnswerValues& values, AStrView name, AStrView prefix, AStrView suffix);
// The parameter's text read by StrToNumber (a text that is no number gives 0) when it exists,
// else the default.
int64_t ParamNumber(const AnswerValues& values, AStrView name, int64_t defaultNumber);
// Values.Set: replaces the first parameter's text or appends the pair; true when it appended.
bool ParamSet(AnswerValues& values, AStrView name, AStrView text);
// A count read with ParamNumber (default 0), never above the number of parameters: no answer
// describes more children, cells, options or buttons than it has parameters.
int64_t ParamCount(const AnswerValues& values, AStrView name);

}  // namespace kovra
