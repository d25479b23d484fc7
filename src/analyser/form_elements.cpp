// Handler names and the element tree of a form layout. The element tree is walked with a stack of
// its own: a frame per "ChildItems" level being listed and a frame per element whose children are
// being read, so a layout nested a hundred thousand deep costs memory, not the thread's stack.
#include "analyser/form_elements.h"

#include <utility>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/metadata_reading.h"
#include "runtime/array_strings.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

UniqueWordList::UniqueWordList(Array* words) : words_(words) {
  for (int64_t i = 0; i < words_->values.count; ++i) seen_.insert(words_->values.items[i]);
}

void UniqueWordList::Add(Type64 word) {
  if (!seen_.insert(word).second) return;
  words_->values.Add(word);
  words_->values.Add(wid::LineBreak);
  seen_.insert(wid::LineBreak);
}

void ReadFormEvents(ClassRMT& analyser, const XMLReader& reader, XmlNode node, UniqueWordList& handlers) {
  const XmlNode events = reader.GetChildNode(node, u"Events");
  for (XmlNode event : reader.ChildrenNamed(events, u"Event")) {
    handlers.Add(analyser.GetWordId(reader.GetNodeText(event)));
  }
}

void ReadFormEvents(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* handlers) {
  UniqueWordList list(handlers);
  ReadFormEvents(analyser, reader, node, list);
}

namespace {

// The elements of one "ChildItems" node in reading order: kind by kind as the kinds first appear,
// each kind in document order.
std::vector<XmlNode> ElementsInOrder(const XMLReader& reader, XmlNode node) {
  std::vector<XmlNode> elements;
  const std::span<const AStrView> kinds = reader.ChildNameList(node);
  for (AStrView kind : kinds) {
    const std::span<const XmlNode> ofKind = reader.ChildrenNamed(node, kind);
    elements.insert(elements.end(), ofKind.begin(), ofKind.end());
  }
  return elements;
}

// One step of the walk: a level lists its elements, an element reads its own children by name.
struct Frame {
  bool level = true;
  int64_t depth = 0;
  size_t next = 0;                // the next element, or the next child name, to take
  std::vector<XmlNode> elements;  // a level's elements in reading order
  XmlNode element;                // an element's node and its row
  ValueTreeRow* row = nullptr;
  std::span<const AStrView> childNames;  // an element's distinct child names (held by the reader)
};

}  // namespace

void ReadFormElements(ClassRMT& analyser, const XMLReader& reader, XmlNode node, UniqueWordList& names,
                      UniqueWordList& handlers, ValueTreeRow* table, int64_t depth) {
  std::vector<Frame> stack;
  Frame first;
  first.depth = depth;
  first.elements = ElementsInOrder(reader, node);
  stack.push_back(std::move(first));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.level) {
      if (top.next == top.elements.size()) {
        stack.pop_back();
        continue;
      }
      const XmlNode element = top.elements[top.next++];
      const int64_t elementDepth = top.depth;
      const int64_t nameWord = analyser.GetWordId(reader.GetAttribute(element, u"name"));
      ValueTreeRow* row = table->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetL(names::Level, -elementDepth);
      row->SetL(names::Name, nameWord);
      names.Add(nameWord);
      Frame frame;
      frame.level = false;
      frame.depth = elementDepth;
      frame.element = element;
      frame.row = row;
      frame.childNames = reader.ChildNameList(element);
      stack.push_back(std::move(frame));  // `top` is not used past this point
      continue;
    }
    if (top.next == top.childNames.size()) {
      stack.pop_back();
      continue;
    }
    const AStrView name = top.childNames[top.next++];
    if (name == u"DataPath") {
      top.row->SetLByName(u"DataPath", analyser.GetWordId(reader.GetChildText(top.element, u"DataPath")));
    } else if (name == u"Events") {
      ReadFormEvents(analyser, reader, top.element, handlers);
    } else if (name == u"ChildItems") {
      const XmlNode nested = reader.GetChildNode(top.element, u"ChildItems");
      Frame frame;
      frame.depth = top.depth + 1;
      frame.elements = ElementsInOrder(reader, nested);
      stack.push_back(std::move(frame));
    }
  }
}

void ReadFormElements(ClassRMT& analyser, const XMLReader& reader, XmlNode node, Array* names, Array* handlers,
                      ValueTreeRow* table, int64_t depth) {
  UniqueWordList nameList(names);
  UniqueWordList handlerList(handlers);
  ReadFormElements(analyser, reader, node, nameList, handlerList, table, depth);
}

}  // namespace kovra
