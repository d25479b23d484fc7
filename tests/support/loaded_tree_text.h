// The whole of what a dump load leaves in an analyser written out as text, for telling two loads
// apart: the dictionary (every word id with its text), the configuration object and every row of
// TableConfiguration with every cell, property, word array and sub-table, in order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"

namespace kovra::testing {

namespace loaded_tree_text {

// Rows and Value call each other: Rows walks the rows below a node and hands each cell to Value,
// and Value returns to Rows when a cell holds a table or tree, which is why Value is declared
// before Rows. Both only append to Out, so one walk can fill a string or feed a TextDigest.
// WriteLoadedTree fixes the order of the sections, and the last two functions differ only in the
// sink they pass it.
template <typename Out>
void Value(Type64 value, Out& out, int depth);

// Writes the rows below the node, not the node's own cells. Each row takes one line, indented two
// blanks per depth, and its child rows follow at depth + 1.
template <typename Out>
void Rows(const ValueTreeRow* node, Out& out, int depth) {
  if (node == nullptr || node->rows == nullptr) return;
  for (const ValueTreeRow* row : *node->rows) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + "row";
    // The columns come from the parent node, since the cells of its rows are stored there by
    // column and picked by the row's index.
    const ColumnList* columns = node->Cols;
    for (size_t c = 0; columns != nullptr && c < columns->size(); ++c) {
      const ValueTableColumn* column = (*columns)[c];
      out += " " + AStrToUtf8(Type64ToStr(column->nameKey)) + "=";
      // An index outside the column's values leaves the name with nothing after "=". The deeper
      // depth keeps sub-tables apart from child rows: below a row at depth 1, child rows get 4
      // blanks and the rows of a table in a cell get 6.
      if (row->index >= 0 && row->index < column->values.count) Value(column->values.items[row->index], out, depth + 1);
    }
    out += "\n";
    Rows(row, out, depth + 1);
  }
}

// Each kind of object has its own brackets, so an array of a and b gives "[a,b]" while a string
// array of the same gives "<a|b|>".
template <typename Out>
void Value(Type64 value, Out& out, int depth) {
  if (!IsObjectValue(value)) {
    out += AStrToUtf8(Type64ToStr(value));
    return;
  }
  const void* object = Type64ToObject(value);
  if (object == nullptr) {
    out += "null";
    return;
  }
  switch (KindOfObject(object)) {
    case KindArray: {
      const auto* array = static_cast<const Array*>(object);
      out += "[";
      for (int64_t i = 0; i < array->values.count; ++i) {
        if (i > 0) out += ",";
        Value(array->values.items[i], out, depth);
      }
      out += "]";
      return;
    }
    case KindMap:
    // Keys and values are parallel arrays read at the same position. They are written in stored
    // order, so the same pairs in another order give another text.
    case KindStructure: {
      const auto* map = static_cast<const Map*>(object);
      out += "{";
      for (int64_t i = 0; i < map->Count(); ++i) {
        out += AStrToUtf8(Type64ToStr(map->keys->values.items[i])) + ":";
        Value(map->values->values.items[i], out, depth);
        out += ";";
      }
      out += "}";
      return;
    }
    case KindArrayStrings: {
      const auto* lines = static_cast<const ArrayStrings*>(object);
      out += "<";
      for (const AStr& line : lines->lines) out += AStrToUtf8(line) + "|";
      out += ">";
      return;
    }
    // The pointer is untyped and the cast adjusts nothing, so objects of both kinds must begin
    // with their ValueTreeRow part.
    case KindValueTree:
    case KindValueTable:
      out += "table\n";
      Rows(static_cast<const ValueTreeRow*>(object), out, depth + 1);
      return;
    // Only the kind number is written, so two objects of such a kind look equal whatever they
    // hold.
    default:
      out += "object of kind " + std::to_string(KindOfObject(object));
  }
}

}  // namespace loaded_tree_text

// A digest of the same text, made without holding it (for large loads).
struct TextDigest {
  uint64_t hash = 1469598103934665603ull;
  uint64_t size = 0;
  TextDigest& operator+=(std::string_view text) {
    // The hash goes byte by byte and wraps at 64 bits, so the way the text is cut into pieces does
    // not change it. The unsigned char keeps bytes from 0x80 up from being sign-extended.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    size += text.size();
    return *this;
  }
  TextDigest& operator+=(char c) { return *this += std::string_view(&c, 1); }
  bool operator==(const TextDigest&) const = default;
};

template <typename Out>
void WriteLoadedTree(const ClassRMT& analyser, Out& out) {
  out += "words " + std::to_string(analyser.WordCount()) + "\n";
  // Word ids start at 1, so the last one equals the count.
  for (int64_t id = 1; id <= analyser.WordCount(); ++id) out += AStrToUtf8(analyser.WordTextView(id)) + "\n";
  out += "configuration\n";
  loaded_tree_text::Rows(analyser.ConfigurationObjectTree, out, 1);
  out += "tables\n";
  loaded_tree_text::Rows(analyser.TableConfiguration, out, 1);
}

inline TextDigest LoadedTreeDigest(const ClassRMT& analyser) {
  TextDigest digest;
  WriteLoadedTree(analyser, digest);
  return digest;
}

inline std::string LoadedTreeText(const ClassRMT& analyser) {
  std::string out;
  WriteLoadedTree(analyser, out);
  return out;
}

}  // namespace kovra::testing
