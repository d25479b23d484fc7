// The string list helpers: checked access, case-insensitive lookup, joins and the split at
// separator characters.
#include "runtime/string_list.h"


#include "runtime/exception.h"

namespace kovra {

void ThrowListIndexError(int64_t index) {
  throw Exception(u"List index out of bounds (" + IntToAStr(index) + u")");
}

namespace {
size_t CheckedIndex(int64_t index, int64_t limit) {
  // The sign is tested before the cast, which would turn -1 into a huge size.
  if (index < 0 || index >= limit) ThrowListIndexError(index);
  return static_cast<size_t>(index);
}
int64_t CountOf(const StringList& list) { return static_cast<int64_t>(list.size()); }
}  // namespace

// The reference points into the list, so it must not be used after an insertion or deletion that
// moves or removes its line.
const AStr& StringListGet(const StringList& list, int64_t index) {
  return list[CheckedIndex(index, CountOf(list))];
}

void StringListSet(StringList& list, int64_t index, AStrView text) {
  list[CheckedIndex(index, CountOf(list))] = AStr(text);
}

void StringListInsert(StringList& list, int64_t index, AStrView text) {
  // The limit is one higher so that inserting at the count appends: with 3 lines, index 3 is
  // accepted and 4 raises.
  const size_t at = CheckedIndex(index, CountOf(list) + 1);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), AStr(text));
}

void StringListDelete(StringList& list, int64_t index) {
  const size_t at = CheckedIndex(index, CountOf(list));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
}

int64_t StringListIndexOf(const StringList& list, AStrView text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (SameTextIgnoringCase(list[i], text)) return static_cast<int64_t>(i);
  }
  return -1;
}

AStr StringListText(const StringList& list) {
  AStr out;
  for (const AStr& line : list) {
    out += line;
    out += u"\r\n";
  }
  return out;
}

void SetStringListText(StringList& list, AStrView text) {
  // Clearing comes first, so text must not be a view of a line in this same list.
  list.clear();
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    list.emplace_back(text.substr(start, i - start));
    // A CR directly followed by LF is one break, so a, CR, LF, LF, b gives the lines a, empty and
    // b, with one empty line rather than two.
    i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

AStr JoinStrings(const StringList& list, AStrView separator, size_t count) {
  AStr out;
  for (size_t i = 0; i < list.size() && i < count; ++i) {
    if (i > 0) out += separator;
    out += list[i];
  }
  return out;
}

StringList SplitAtChars(AStrView text, AStrView separators, bool keepEmpty) {
  StringList parts;
  if (text.empty()) return parts;
  if (separators.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  size_t start = 0;
  // The pass at i == text.size() acts as a final separator and closes the last part. For "a,,b"
  // cut at commas the parts are a, empty and b with keepEmpty, and a and b without it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && separators.find(text[i]) == AStrView::npos) continue;
    if (keepEmpty || i > start) parts.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

}  // namespace kovra
