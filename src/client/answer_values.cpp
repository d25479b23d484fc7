// The indexed answer parameters of the client page writer and their lookups.
#include "client/answer_values.h"

#include <algorithm>

#include "runtime/case_mapping.h"
#include "runtime/str_to_number.h"

namespace kovra {

// Keeps the parameters in an ordered list and, beside it, an index from each name, ignoring case,
// to its first position in that list. Add and Clear change both together, because the index holds
// positions in the list. The lookup functions go through Find, where -1 means absent.
AnswerValues::AnswerValues() { InitValueList(&list_); }

namespace {
// The same per-unit mapping that SameTextIgnoringCase compares with; ASCII (nearly every name)
// without the table lookup.
char16_t FoldUnit(char16_t unit) {
  if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  return UpperUnit(unit);
}
}  // namespace

// Hashes folded units so that names equal under FoldedEqual, such as "id" and "ID", get the same
// hash, as the map requires.
size_t AnswerValues::FoldedHash::operator()(AStrView name) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a over the folded units
  for (const char16_t unit : name) {
    hash ^= FoldUnit(unit);
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool AnswerValues::FoldedEqual::operator()(AStrView a, AStrView b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}

void AnswerValues::Add(AStrView name, AStrView text) {
  list_.Add(name, text);
  // The list grows first, so Count() - 1 is the new entry. For a repeated name try_emplace keeps
  // the earlier position.
  firstByName_.try_emplace(AStr(name), list_.Count() - 1);
}

void AnswerValues::Clear() {
  list_.Clear();
  firstByName_.clear();
}

int64_t AnswerValues::Find(AStrView name) const {
  const auto found = firstByName_.find(name);
  return found == firstByName_.end() ? -1 : found->second;
}

// Returns true when the name was added, false when its first entry got a new text in place.
bool AnswerValues::Set(AStrView name, AStrView text) {
  const int64_t index = Find(name);
  if (index >= 0) {
    list_.presentations[static_cast<size_t>(index)] = AStr(text);
    return false;
  }
  Add(name, text);
  return true;
}

AStr ParamText(const AnswerValues& values, AStrView name) {
  const int64_t index = values.Find(name);
  return index < 0 ? AStr() : values.TextAt(index);
}

// The default serves only an absent name; a present empty text is returned empty.
AStr ParamTextOr(const AnswerValues& values, AStrView name, AStrView defaultText) {
  const int64_t index = values.Find(name);
  return index < 0 ? AStr(defaultText) : values.TextAt(index);
}

AStr ParamWrapped(const AnswerValues& values, AStrView name, AStrView prefix, AStrView suffix) {
  const int64_t index = values.Find(name);
  if (index < 0) return AStr();
  return AStr(prefix) + values.TextAt(index) + AStr(suffix);
}

int64_t ParamNumber(const AnswerValues& values, AStrView name, int64_t defaultNumber) {
  const int64_t index = values.Find(name);
  return index < 0 ? defaultNumber : StrToNumber(values.TextAt(index));
}

bool ParamSet(AnswerValues& values, AStrView name, AStrView text) { return values.Set(name, text); }

// Limits the stated number to the entries held: 10 stated with 4 present gives 4.
int64_t ParamCount(const AnswerValues& values, AStrView name) {
  return std::min(ParamNumber(values, name, 0), values.Count());
}

}  // namespace kovra
