// Fuzz target: the bytes of an XML file of a dump into the XML reader (XMLReader::OpenBytes) and
// a walk through the document the way the configuration readers walk it: the start nodes, and
// for each element (the first few thousand, by an explicit stack) its child names, the
// positions of each name and the children at those positions, its text, its attributes and its
// Russian text. Nothing raises but a position asked outside its Array; a document that does not
// load reads as empty.
//
// The child names are distinct ignoring letter case and each is a compared name of a child; the
// positions of a name are ascending and hold children of exactly that compared name, the first
// of them being GetChildNode's; the child at a position is the same whatever order the
// positions are visited in; a node's text is the text and CDATA of its descendants in document
// order; an attribute is found by its full name with the value of the first of that name.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "analyser/xml_reader.h"
#include "runtime/array_strings.h"
#include "runtime/exception.h"
#include "runtime/value_array.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr size_t kMostElements = 2000;  // elements walked per input

// A UTF-8 text that reads as UTF-16 and back unchanged (a name the reader's texts can give).
bool RoundTrips(std::string_view text) { return AStrToUtf8(Utf8ToAStr(text)) == text; }

bool IsText(XmlNode node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

// The texts below the node in document order, by a walk of its own.
std::string TextBelow(XmlNode node) {
  if (IsText(node)) return node.value();
  std::string text;
  std::vector<XmlNode> stack;
  for (XmlNode child = node.last_child(); child; child = child.previous_sibling()) stack.push_back(child);
  while (!stack.empty()) {
    const XmlNode current = stack.back();
    stack.pop_back();
    if (IsText(current)) text += current.value();
    for (XmlNode child = current.last_child(); child; child = child.previous_sibling()) stack.push_back(child);
  }
  return text;
}

// A simple generator seeded from the input, for the order positions are visited in.
struct Shuffle {
  uint64_t state;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

std::vector<XmlNode> Children(XmlNode node) {
  std::vector<XmlNode> children;
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) children.push_back(child);
  return children;
}

void CheckNames(XMLReader& reader, XmlNode node, const std::vector<XmlNode>& children, Shuffle& shuffle) {
  ArrayStrings* names = reader.GetChildNames(node);
  const std::span<const AStrView> list = reader.ChildNameList(node);
  fuzz::Check(std::equal(list.begin(), list.end(), names->lines.begin(), names->lines.end()),
              "the name list is the names GetChildNames gives");
  fuzz::Check(names->Count() <= static_cast<int64_t>(children.size()), "no more names than children");
  for (int64_t k = 0; k < names->Count(); ++k) {
    const AStr& name = names->Get(k);
    fuzz::Check(names->Find(name) == k, "each child name is listed once ignoring case", name);
    // A name of malformed UTF-8 came back with U+FFFD in it and cannot be asked for again.
    if (name.find(u'\uFFFD') != AStr::npos) continue;
    const std::string utf8 = AStrToUtf8(name);
    fuzz::Check(std::any_of(children.begin(), children.end(),
                            [&](XmlNode child) { return ComparedNodeName(child) == utf8; }),
                "a listed name is the compared name of a child", name);

    Array* positions = reader.GetChildIndexes(node, name);
    const int64_t count = positions->values.count;
    fuzz::Check(count > 0, "a listed name has positions", name);
    std::vector<int64_t> order(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      const int64_t position = positions->values.GetL(i);
      fuzz::Check(position >= 0 && position < static_cast<int64_t>(children.size()) &&
                      (i == 0 || position > positions->values.GetL(i - 1)),
                  "positions are ascending positions of children", name);
      fuzz::Check(ComparedNodeName(children[static_cast<size_t>(position)]) == utf8,
                  "a position holds a child of that name", name);
      order[static_cast<size_t>(i)] = i;
    }
    fuzz::Check(reader.GetChildNode(node, name) == children[static_cast<size_t>(positions->values.GetL(0))],
                "GetChildNode gives the first child of the name", name);
    const std::span<const XmlNode> named = reader.ChildrenNamed(node, list[static_cast<size_t>(k)]);
    fuzz::Check(named.size() == static_cast<size_t>(count), "the children of a name are those at its positions", name);
    for (int64_t i = 0; i < count && i < static_cast<int64_t>(named.size()); ++i) {
      fuzz::Check(named[static_cast<size_t>(i)] == children[static_cast<size_t>(positions->values.GetL(i))],
                  "the children of a name are those at its positions, in order", name);
    }
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[shuffle.Next() % i]);
    for (const int64_t i : order) {
      fuzz::Check(reader.GetChildByIndex(node, positions, i) == children[static_cast<size_t>(positions->values.GetL(i))],
                  "the child at a position does not depend on the order of visits", name);
    }
    bool raised = false;
    try {
      reader.GetChildByIndex(node, positions, count);
    } catch (const Exception&) {
      raised = true;
    }
    fuzz::Check(raised, "an index outside the positions raises");
    FreeArray(positions);
  }
  FreeArrayStrings(names);

  // A position past the children gives none.
  Array* beyond = NewArray();
  beyond->values.Add(static_cast<int64_t>(children.size()));
  fuzz::Check(!reader.GetChildByIndex(node, beyond, 0), "a position past the children gives none");
  FreeArray(beyond);
}

void CheckAttributes(XMLReader& reader, XmlNode node) {
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    if (!RoundTrips(attribute.name())) continue;
    pugi::xml_attribute first = node.first_attribute();
    while (std::strcmp(first.name(), attribute.name()) != 0) first = first.next_attribute();
    fuzz::Check(reader.GetAttribute(node, Utf8ToAStr(attribute.name())) == Utf8ToAStr(first.value()),
                "an attribute is found by its full name", Utf8ToAStr(attribute.name()));
  }
}

void Walk(XMLReader& reader, XmlNode top, Shuffle& shuffle) {
  std::vector<XmlNode> stack{top};
  size_t walked = 0;
  while (!stack.empty() && walked < kMostElements) {
    const XmlNode node = stack.back();
    stack.pop_back();
    ++walked;
    const std::vector<XmlNode> children = Children(node);
    CheckNames(reader, node, children, shuffle);
    CheckAttributes(reader, node);
    fuzz::Check(reader.GetNodeText(node) == Utf8ToAStr(TextBelow(node)), "a node's text is the text below it");
    reader.GetTextRu(node);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (child->type() == pugi::node_element) stack.push_back(*child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  Shuffle shuffle{0x9E3779B97F4A7C15ull ^ std::hash<std::string_view>()(bytes)};
  {
    XMLReader reader;
    const bool loaded = reader.OpenBytes(bytes, u"fuzz.xml");
    const XmlNode document = reader.SelectFirstNode(u"/");
    fuzz::Check(document.type() == pugi::node_document, "the document node is there, loaded or not");
    if (!loaded) fuzz::Check(!document.first_child(), "a document that does not load is empty");
    for (const AStrView kind : {AStrView(u""), AStrView(u"Rights"), AStrView(u"Catalog"), AStrView(u"Form")}) {
      const XmlNode start = reader.GetRootNode(kind);
      if (start) fuzz::Check(start.type() == pugi::node_element, "a start node is an element");
    }
    Walk(reader, document, shuffle);
    reader.Close();
    reader.Close();
    fuzz::Check(!reader.SelectFirstNode(u"/"), "a closed reader has no document");
  }
  fuzz::EndRun();
  return 0;
}
