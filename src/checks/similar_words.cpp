// Similar words: within each first-character group the words are bucketed by length and last
// character, so only words that can pair are ever compared.
#include "checks/similar_words.h"

#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

namespace kovra {

namespace {

const AStr& TextOfValue(Type64 value) {
  static const AStr kNone;
  const AStr* text = InternedText(StringNumberOf(value));
  return text == nullptr ? kNone : *text;
}

// True when the words (of one length) differ in exactly `wanted` of their inner positions.
bool DifferInner(AStrView a, AStrView b, int64_t wanted) {
  int64_t count = 0;
  for (size_t i = 1; i + 1 < a.size(); ++i) {
    if (a[i] != b[i] && ++count > wanted) return false;
  }
  return count == wanted;
}

}  // namespace

ValueTreeRow* FindSimilarWords(ClassRMT& analyser, int64_t minLength, int64_t differences, AStrView beginning) {
  ValueTreeRow* result = NewValueTable(u"Word,SameWords");
  const ValueTreeRow* groups = analyser.UniqueWordsTable();
  const Type64 beginKey = StrToType64(u"BeginWord");
  const Type64 subKey = StrToType64(u"TV");
  const Type64 wordKey = StrToType64(u"Word");
  const Type64 lengthKey = StrToType64(u"LengthWord");
  const Type64 sameKey = StrToType64(u"SameWords");
  std::vector<AStrView> words;
  std::vector<int64_t> lengths;
  std::vector<size_t> next;  // the next index of the same bucket, or npos
  std::unordered_map<uint64_t, size_t> lastOfBucket;
  for (int64_t g = 0; groups != nullptr && g < groups->RowCount(); ++g) {
    const ValueTreeRow* group = (*groups->rows)[static_cast<size_t>(g)];
    const AStr begin = group->GetS(beginKey);
    if (begin == u"*" || (begin.size() == 1 && begin[0] >= u'0' && begin[0] <= u'9')) continue;
    const auto* sub = static_cast<const ValueTreeRow*>(group->GetV(subKey));
    if (sub == nullptr || sub->RowCount() == 0) continue;
    const ValueTableColumn* wordColumn = sub->ColumnByKey(wordKey);
    const ValueTableColumn* lengthColumn = sub->ColumnByKey(lengthKey);
    if (wordColumn == nullptr || lengthColumn == nullptr) continue;
    const auto count = static_cast<size_t>(sub->RowCount());
    words.resize(count);
    lengths.resize(count);
    next.assign(count, static_cast<size_t>(-1));
    lastOfBucket.clear();
    // Buckets by (length, last character), each a chain in table order.
    for (size_t i = 0; i < count; ++i) {
      words[i] = TextOfValue(wordColumn->values.items[i]);
      lengths[i] = lengthColumn->values.items[i];
      const char16_t last = words[i].empty() ? 0 : words[i].back();
      const uint64_t bucket = (static_cast<uint64_t>(lengths[i]) << 16) | last;
      const auto [at, fresh] = lastOfBucket.try_emplace(bucket, i);
      if (!fresh) {
        next[at->second] = i;
        at->second = i;
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const AStrView w = words[i];
      if (lengths[i] < minLength) continue;
      if (!beginning.empty() && !w.starts_with(beginning)) continue;
      AStr same;
      for (size_t j = next[i]; j != static_cast<size_t>(-1); j = next[j]) {
        const AStrView v = words[j];
        if (v.size() != w.size() || !DifferInner(w, v, differences)) continue;
        if (!same.empty()) same += u',';
        same += v;
      }
      if (same.empty()) continue;
      ValueTreeRow* row = result->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetS(wordKey, w);
      row->SetS(sameKey, same);
    }
  }
  return result;
}

}  // namespace kovra
