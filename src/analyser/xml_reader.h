// XMLReader: the thin layer through which the configuration readers see one XML file of a dump.
// Nodes are pugixml handles (the empty handle is "none"); child names lose a two-letter
// namespace prefix ("v8:item" is "item"); every miss gives none, "" or an empty collection.
#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

struct Array;
struct ArrayStrings;
class ChildGroupStore;

// A node of the open document; valid while the reader that gave it stays open.
using XmlNode = pugi::xml_node;

// The name a child is compared by: the node name, except that a name of at least 4 characters
// whose third character is ":" is taken after its first ":". Characters are UTF-16 units, so a
// two-letter Cyrillic prefix counts as two, not four. Non-element nodes have their DOM names
// ("#text", "#cdata-section").
std::string_view ComparedNodeName(XmlNode node);

// One XML file read and parsed as OpenFile reads it, away from the loader's thread.
// What frees a document parsed on another thread (so that its memory goes back on that thread).
using XmlDocumentDisposer = void (*)(pugi::xml_document* document);

struct ParsedXmlFile {
  std::unique_ptr<pugi::xml_document> document;  // none when the file could not be read
  pugi::xml_parse_result result;
  XmlDocumentDisposer disposer = nullptr;  // none: the reader deletes the document itself
};

// Reads and parses the file (a native path). Touches nothing but the file and the new document,
// so it may run on any thread.
ParsedXmlFile ParseXmlFile(const std::string& native);

// Where OpenFile looks first for a file parsed ahead (the dump loader's read-ahead): true with the
// file taken over when it holds the path. Null: every file is read in place.
using ParsedXmlSource = bool (*)(AStrView path, ParsedXmlFile& file);
void SetParsedXmlSource(ParsedXmlSource source);

class XMLReader {
 public:
  int64_t kind = KindFile;  // the kind word its makers set (32)

  XMLReader();
  ~XMLReader();
  XMLReader(const XMLReader&) = delete;
  XMLReader& operator=(const XMLReader&) = delete;

  // Loads the file with pugixml's default options (whitespace-only text is no node, no DTD is
  // read). On failure logs "Error in XMLReader::OpenFile - " + path and keeps an open, empty
  // document. True when the file was loaded.
  bool OpenFile(AStrView path);
  // The same over bytes in memory (a fuzzer's entry); name only goes into the log line.
  bool OpenBytes(std::string_view bytes, AStrView name);
  // Drops the document; a second call does nothing.
  void Close();
  bool IsOpen() const { return document_ != nullptr; }

  // The first node the XPath query selects on the document; none when nothing matches, when no
  // document is open, or when the query fails (the failure's text goes to the message log).
  XmlNode SelectFirstNode(AStrView query);
  // A reader's start node: "MetaDataObject" (the child of that kind inside it unless kind is ""
  // or "Rights"), "Rights" for kind "Rights", "Form" for kind "".
  XmlNode GetRootNode(AStrView kind);

  // First child whose compared name equals the name exactly; none when absent.
  XmlNode GetChildNode(XmlNode node, AStrView name) const;
  // GetNodeText of GetChildNode.
  AStr GetChildText(XmlNode node, AStrView name) const;
  // The node's text with that of all its descendants in document order; "" for none.
  AStr GetNodeText(XmlNode node) const;
  // A new unsorted Array of the 0-based positions of the matching children (empty when none
  // match or node is none). The caller frees it.
  Array* GetChildIndexes(XmlNode node, AStrView name) const;
  // The child at the position held at element index of the positions. An index outside the
  // Array raises the runtime's index error; a position outside the children gives none.
  // Each visit costs one step once the node's children are listed.
  XmlNode GetChildByIndex(XmlNode node, const Array* positions, int64_t index) const;
  // A new ArrayStrings of the compared names of the children, each name once in the order of
  // its first appearance, names differing only in letter case counting as one (the first form
  // kept). The caller frees it.
  ArrayStrings* GetChildNames(XmlNode node) const;
  // The names GetChildNames gives, held by the reader while the document stays open: a node's
  // names are listed once and each spelling is converted once, so asking allocates nothing.
  std::span<const AStrView> ChildNameList(XmlNode node) const;
  // The children whose compared name equals the name exactly, in document order (the children
  // GetChildByIndex gives for the positions of GetChildIndexes), held by the reader likewise.
  std::span<const XmlNode> ChildrenNamed(XmlNode node, AStrView name) const;
  // Value of the first attribute whose full name (prefix included) equals the name; "" when none.
  AStr GetAttribute(XmlNode node, AStrView name) const;
  // Text of "content" of the first child "item" whose child "lang" has the text "ru"; "" when none.
  AStr GetTextRu(XmlNode node) const;

 private:
  bool FinishLoad(const pugi::xml_parse_result& result, AStrView name);

  // Drops the document, through its disposer when it has one.
  void DropDocument();

  std::unique_ptr<pugi::xml_document> document_;  // none until opened, none again after Close
  XmlDocumentDisposer disposer_ = nullptr;        // the disposer of the document held
  // The children of the nodes asked about, in order and grouped by name, and the texts of the
  // names met; kept until the document is closed.
  std::unique_ptr<ChildGroupStore> groups_;
};

}  // namespace kovra
