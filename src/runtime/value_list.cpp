// ValueList and its items: adding, inserting, clearing, and reading entries by position.
#include "runtime/value_list.h"

namespace kovra {

namespace {
// Keeps an ordered list as three parallel lists: presentation texts, value texts and
// heap-allocated items, where position i in each describes entry i. An item holds no text, just
// its list and position, so its getters and setters go to the list's texts at that index. Reads
// check the range first and fall back to a default text, while writes hand the index to
// StringListSet. Add and Insert extend all three lists together and keep stored indexes equal to
// positions.
bool InList(const ValueListItem& item, const StringList& lines) {
  return item.list != nullptr && item.index >= 0 && item.index < static_cast<int64_t>(lines.size());
}
}  // namespace

AStr ValueListItem::GetPresentation() const {
  return InList(*this, list->presentations) ? list->presentations[static_cast<size_t>(index)] : AStr();
}

void ValueListItem::SetPresentation(AStrView text) { StringListSet(list->presentations, index, text); }

AStr ValueListItem::GetValue() const {
  return InList(*this, list->values) ? list->values[static_cast<size_t>(index)] : AStr(u"0");
}

void ValueListItem::SetValue(AStrView text) { StringListSet(list->values, index, text); }

ValueListItem* ValueList::Add(AStrView value, AStrView presentation) {
  presentations.emplace_back(presentation);
  values.emplace_back(value);
  auto* item = new ValueListItem;
  item->list = this;
  // Count() reads items, which has not grown yet, so with two entries present the new item gets
  // index 2.
  item->index = Count();
  items.push_back(item);
  return item;
}

ValueListItem* ValueList::Insert(int64_t index, Type64 value, Type64 presentation) {
  if (index < 0 || index > Count()) ThrowListIndexError(index);
  StringListInsert(presentations, index, Type64ToStr(presentation));
  StringListInsert(values, index, Type64ToStr(value));
  auto* item = new ValueListItem;
  item->list = this;
  item->index = index;
  items.insert(items.begin() + index, item);
  // Items behind the new one move up: inserting at 1 among three entries turns old indexes 1 and 2
  // into 2 and 3.
  for (size_t i = static_cast<size_t>(index) + 1; i < items.size(); ++i) ++items[i]->index;
  return item;
}

void ValueList::Clear() {
  // Item pointers returned earlier by Add or Insert dangle from here on.
  for (ValueListItem* item : items) delete item;
  // A list that once held many entries (a long question or answer) gives its room back rather
  // than keep it for the life of the process.
  constexpr size_t kKeptRoom = 4096;
  if (values.capacity() > kKeptRoom || presentations.capacity() > kKeptRoom ||
      items.capacity() > kKeptRoom) {
    std::vector<ValueListItem*>().swap(items);
    StringList().swap(presentations);
    StringList().swap(values);
    return;
  }
  items.clear();
  presentations.clear();
  values.clear();
}

void InitValueList(ValueList* list) {
  list->kind = KindValueList;
  list->Clear();
}

void DestroyValueList(ValueList* list) {
  list->kind = KindNone;
  list->Clear();
}

}  // namespace kovra
