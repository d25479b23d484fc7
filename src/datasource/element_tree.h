// A light builder of answer lines: a tree of element nodes, each with its own name/value
// parameters, choice lists and buttons, flattened into pairs of lines (a key "path:name" and a
// value) in the key grammar of the answer parameters. The flat variant, which appends such pairs
// straight to the relay client's answer lines, is a group of TPhpExchange operations
// (php_exchange.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

class TElementNode {
 public:
  TElementNode() = default;
  // Destroys the children and the buttons (depth first), then the lists.
  ~TElementNode();
  TElementNode(const TElementNode&) = delete;
  TElementNode& operator=(const TElementNode&) = delete;

  // ---- Fields, in order ----
  StringList Parameters;   // name and value lines in pairs; names unique; no line break inside
  std::vector<std::unique_ptr<TElementNode>> Children;
  std::vector<std::unique_ptr<TElementNode>> Buttons;  // the "b" list
  StringList ChoiceValues;
  StringList ChoiceTexts;  // as long as ChoiceValues

  // Sets a parameter: an existing one keeps its place and takes the value; line breaks (CR LF,
  // lone CR, lone LF) are stored as "<CRLF>".
  void SetParam(AStrView name, AStrView value);
  // The decimal text, only for a value other than 0.
  void SetParamInt(AStrView name, int32_t value);

  // Each appends a node and returns it. Parameters are set only when their text is filled,
  // except "t" and "n" of AddTypedChild, which are always set.
  TElementNode* AddChild();
  TElementNode* AddTextChild(AStrView text);
  TElementNode* AddItemChild(AStrView text, AStrView i, AStrView ch, AStrView al, AStrView v);
  TElementNode* AddTypedChild(AStrView t, AStrView n, AStrView v, AStrView text, AStrView ht);
  TElementNode* AddButton(AStrView n, AStrView v, AStrView i, AStrView hr, AStrView text, AStrView ht);

  void AddChoice(AStrView value, AStrView text);
  void AddChoiceInt(int32_t value, AStrView text);
};

// Appends the node's lines under the path: its parameters (the empty name under the path
// itself, others as path:name), then path:c and the children (path:i), or, without children,
// path:c and the choices (path:j, path:j:v when the value is filled), then path:b and the
// buttons (path:b:i).
void WriteElementTree(const TElementNode& node, AStrView path, StringList& output);

}  // namespace kovra
