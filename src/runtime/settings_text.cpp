// Reading and deleting sections of settings texts.
#include "runtime/settings_text.h"

#include <cstddef>

#include "runtime/case_mapping.h"

namespace kovra {

namespace {

// Index of the first line equal to "[" + name + "]", or the list's size when there is none.
size_t FindHeader(const std::vector<AStr>& list, AStrView name) {
  const AStr header = u"[" + AStr(name) + u"]";
  size_t i = 0;
  while (i < list.size() && !SameTextIgnoringCase(list[i], header)) ++i;
  return i;
}

// Index of the first line from start on that begins a section, or the list's size.
size_t SectionEnd(const std::vector<AStr>& list, size_t start) {
  while (start < list.size() && !list[start].starts_with(u'[')) ++start;
  return start;
}

}  // namespace

int ReadIniSection(const std::vector<AStr>& source, std::vector<AStr>& target, AStrView name) {
  target.clear();
  const size_t header = FindHeader(source, name);
  if (header >= source.size()) return 0;
  const size_t end = SectionEnd(source, header + 1);
  target.assign(source.begin() + static_cast<ptrdiff_t>(header + 1), source.begin() + static_cast<ptrdiff_t>(end));
  return static_cast<int>(target.size());
}

int DeleteIniSection(std::vector<AStr>& list, std::vector<AStr>& removed, AStrView name) {
  removed.clear();
  const size_t header = FindHeader(list, name);
  if (header >= list.size()) return 0;
  list.erase(list.begin() + static_cast<ptrdiff_t>(header));
  const size_t end = SectionEnd(list, header);
  const auto first = list.begin() + static_cast<ptrdiff_t>(header);
  const auto last = list.begin() + static_cast<ptrdiff_t>(end);
  removed.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  list.erase(first, last);
  return static_cast<int>(removed.size());
}

}  // namespace kovra
