// ValueList (kind 20): an ordered list of entries, each a value text with a presentation text,
// and ValueListItem (kind 28), the object through which one entry is read and written by
// position. Question and answer parameters of the pages are value lists whose presentations are
// the parameter names and whose values are the parameter texts.
//
// The three lists always have the same count and item i has index i. Users also read and change
// the lists directly: deleting entry i removes line i from both string lists and item i from the
// items, freeing the item.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

struct ValueList;

struct ValueListItem {
  int64_t kind = KindValueListItem;  // 28
  ValueList* list = nullptr;         // the list it belongs to (not owned)
  int64_t index = 0;                 // the position of its entry

  // The presentation at the index; "" outside the list.
  AStr GetPresentation() const;
  // Replaces it; raises the string list's index error outside the list.
  void SetPresentation(AStrView text);
  // The value text at the index; "0" outside the list.
  AStr GetValue() const;
  // Replaces it; raises the string list's index error outside the list.
  void SetValue(AStrView text);
};

// Built by InitValueList in memory the holder provides and destroyed by DestroyValueList;
// DeleteObject1C does not free value lists. The destructor finishes a destruction not yet done.
struct ValueList {
  int64_t kind = KindNone;              // 20 once built
  StringList presentations;             // line i: presentation of entry i
  StringList values;                    // line i: value text of entry i
  std::vector<ValueListItem*> items;    // owned; element i: the item of entry i

  ValueList() = default;
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;
  ~ValueList() { Clear(); }

  int64_t Count() const { return static_cast<int64_t>(items.size()); }
  // Appends the entry and returns its new item.
  ValueListItem* Add(AStrView value, AStrView presentation);
  // Inserts the texts of the two values at the index (0..count, else the list's index error);
  // later items move up by one. Returns the new item.
  ValueListItem* Insert(int64_t index, Type64 value, Type64 presentation);
  // Frees every item and empties the three lists.
  void Clear();
};

// kind 20; empty lists.
void InitValueList(ValueList* list);
// The holder's destruction: kind 0, Clear; the holder then releases the memory.
void DestroyValueList(ValueList* list);

}  // namespace kovra
