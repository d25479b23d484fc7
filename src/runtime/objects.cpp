// The one destructor chosen by kind, its list form, and the File constructor.
#include "runtime/objects.h"

#include <cstddef>
#include <type_traits>

#include "runtime/array_strings.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_list.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"

namespace kovra {

// The destructor reads the kind word through the object's address: it must be the first field.
static_assert(std::is_standard_layout_v<Array> && offsetof(Array, kind) == 0);
static_assert(std::is_standard_layout_v<ArrayStrings> && offsetof(ArrayStrings, kind) == 0);
static_assert(std::is_standard_layout_v<Map> && offsetof(Map, kind) == 0);
static_assert(std::is_standard_layout_v<KeyAndValue> && offsetof(KeyAndValue, kind) == 0);
static_assert(std::is_standard_layout_v<ValueList> && offsetof(ValueList, kind) == 0);
static_assert(std::is_standard_layout_v<ValueListItem> && offsetof(ValueListItem, kind) == 0);
static_assert(std::is_standard_layout_v<ValueTreeRow> && offsetof(ValueTreeRow, kind) == 0);
static_assert(std::is_standard_layout_v<File> && offsetof(File, kind) == 0);
static_assert(std::is_standard_layout_v<TextDocument> && offsetof(TextDocument, kind) == 0);

void InitFileValue(File* file, AStrView path) {
  file->kind = KindFile;
  file->FullName = AStr(path);
  const size_t slash = path.rfind(u'/');
  file->Name = AStr(slash == AStrView::npos ? path : path.substr(slash + 1));
  const size_t dot = file->Name.rfind(u'.');
  file->Extension = dot == AStr::npos ? AStr() : file->Name.substr(dot);
  file->BaseName = file->Name.substr(0, file->Name.size() - file->Extension.size());
  file->directory = 0;
}

void DeleteObject1C(void* object) {
  if (object == nullptr) return;
  const int64_t kind = KindOfObject(object);
  switch (kind) {
    case KindNone:
      LogMessage(u"Error in DeleteObject1C, TypeObject1C = 0");
      return;
    case KindArray:
      FreeArray(static_cast<Array*>(object));
      return;
    case KindStructure: {
      auto* structure = static_cast<Map*>(object);
      DestroyMap(structure);
      delete structure;
      return;
    }
    case KindValueTree:
    case KindValueTable: {
      auto* table = static_cast<ValueTreeRow*>(object);
      DestroyValueTable(table);
      delete table;
      return;
    }
    case KindArrayStrings:
      FreeArrayStrings(static_cast<ArrayStrings*>(object));
      return;
    case KindTableFiles:  // destroyed by its holder through DestroyTableFiles, like the kinds below
    default: {
      // Maps, value lists, rows, file tables, files and text documents belong to their holders.
      const AStr* name = InternedText(kind);
      LogMessageDetail(u"Error in DeleteObject1C", name == nullptr ? AStr() : *name);
      return;
    }
  }
}

void DeleteObjects(ObjectList* list) {
  if (list == nullptr) return;
  for (void* object : *list) DeleteObject1C(object);
  list->clear();
}

}  // namespace kovra
