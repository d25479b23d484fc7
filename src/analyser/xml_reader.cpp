// XMLReader over pugixml: loading, the start node, and the child, text and attribute lookups
// with the two-letter prefix rule. Texts stay UTF-8 inside pugixml and become AStr only when
// returned; nothing here recurses per level of the document.
#include "analyser/xml_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <unordered_set>

#include "runtime/array_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/value_array.h"

namespace kovra {

namespace {

// The length in bytes of the UTF-8 character at s[i] and the UTF-16 units it makes, counted as
// Utf8ToAStr counts them: a malformed byte is one unit (U+FFFD) of one byte.
size_t CharacterAt(std::string_view s, size_t i, int& units) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  units = 1;
  if (b0 < 0x80) return 1;
  size_t length;
  char32_t cp;
  char32_t least;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, least = 0x10000;
  } else {
    return 1;
  }
  if (i + length > s.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 1;
  if (cp >= 0x10000) units = 2;
  return length;
}

// The prefix rule on a UTF-8 name.
std::string_view WithoutShortPrefix(std::string_view name) {
  // Find the byte where the third UTF-16 unit starts; a character of two units that covers the
  // second and third unit means the third is no ":".
  size_t at = 0;
  int units = 0;
  while (at < name.size() && units < 2) {
    int n = 0;
    at += CharacterAt(name, at, n);
    units += n;
  }
  if (units != 2 || at + 1 >= name.size() || name[at] != ':') return name;
  return name.substr(name.find(':') + 1);
}

// The DOM's name of a node: the element's name as written, or the fixed names of the other
// kinds (pugixml's default options keep only elements, text and CDATA nodes).
std::string_view DomName(XmlNode node) {
  switch (node.type()) {
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_comment:
      return "#comment";
    case pugi::node_document:
      return "#document";
    default:
      return node.name();
  }
}

bool IsText(XmlNode node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The texts of the node and all its descendants, appended in document order, by a walk that
// keeps no stack: down to the first child, across to the next sibling, up when none is left.
void AppendText(XmlNode node, std::string& out) {
  if (IsText(node)) {
    out += node.value();
    return;
  }
  XmlNode current = node.first_child();
  while (current) {
    if (IsText(current)) out += current.value();
    if (XmlNode child = current.first_child()) {
      current = child;
      continue;
    }
    while (current != node && !current.next_sibling()) current = current.parent();
    if (current == node) break;
    current = current.next_sibling();
  }
}

// The whole content of a regular file into memory of pugixml's allocator (the document takes it
// over); false for anything that is not a regular file or cannot be read whole.
bool ReadRegularFile(const std::string& native, char*& bytes, size_t& size) {
  if (native.empty() || native.find('\0') != std::string::npos) return false;
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  size = ok ? static_cast<size_t>(info.st_size) : 0;
  bytes = ok ? static_cast<char*>(pugi::get_memory_allocation_function()(size + 1)) : nullptr;
  ok = ok && bytes != nullptr;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;  // the file shrank or failed while being read
    else done += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok && bytes != nullptr) pugi::get_memory_deallocation_function()(bytes);
  if (!ok) bytes = nullptr;
  return ok;
}

std::u16string UpperKey(std::string_view utf8) {
  AStr key = Utf8ToAStr(utf8);
  for (char16_t& c : key) c = UpperUnit(c);
  return key;
}

}  // namespace

std::string_view ComparedNodeName(XmlNode node) { return WithoutShortPrefix(DomName(node)); }

XMLReader::XMLReader() = default;
XMLReader::~XMLReader() = default;

bool XMLReader::FinishLoad(const pugi::xml_parse_result& result, AStrView name) {
  cursorParent_ = XmlNode();
  cursorChild_ = XmlNode();
  cursorPosition_ = -1;
  if (result) return true;
  // pugixml keeps what it parsed before the error; a file that failed to load reads as empty.
  document_->reset();
  LogMessageDetail(u"Error in XMLReader::OpenFile", name);
  return false;
}

bool XMLReader::OpenFile(AStrView path) {
  document_ = std::make_unique<pugi::xml_document>();
  // The bytes are read here rather than by pugixml, which takes a folder's or a device's
  // reported size at its word; the document parses them in place and keeps them.
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadRegularFile(PathToNative(path), bytes, size)) return FinishLoad(pugi::xml_parse_result(), path);
  return FinishLoad(document_->load_buffer_inplace_own(bytes, size), path);
}

bool XMLReader::OpenBytes(std::string_view bytes, AStrView name) {
  document_ = std::make_unique<pugi::xml_document>();
  return FinishLoad(document_->load_buffer(bytes.data(), bytes.size()), name);
}

void XMLReader::Close() {
  document_.reset();
  cursorParent_ = XmlNode();
  cursorChild_ = XmlNode();
  cursorPosition_ = -1;
}

XmlNode XMLReader::SelectFirstNode(AStrView query) {
  if (!document_) return XmlNode();
  try {
    return document_->select_node(AStrToUtf8(query).c_str()).node();
  } catch (const std::exception& error) {
    LogMessage(Utf8ToAStr(error.what()));
  }
  return XmlNode();
}

XmlNode XMLReader::GetRootNode(AStrView kind) {
  AStrView query = u"MetaDataObject";
  if (kind == u"Rights") query = u"Rights";
  if (kind.empty()) query = u"Form";
  XmlNode node = SelectFirstNode(query);
  if (!kind.empty() && kind != u"Rights") return GetChildNode(node, kind);
  return node;
}

XmlNode XMLReader::GetChildNode(XmlNode node, AStrView name) const {
  const std::string wanted = AStrToUtf8(name);
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
    if (ComparedNodeName(child) == wanted) return child;
  }
  return XmlNode();
}

AStr XMLReader::GetChildText(XmlNode node, AStrView name) const {
  return GetNodeText(GetChildNode(node, name));
}

AStr XMLReader::GetNodeText(XmlNode node) const {
  if (!node) return AStr();
  std::string text;
  AppendText(node, text);
  return Utf8ToAStr(text);
}

Array* XMLReader::GetChildIndexes(XmlNode node, AStrView name) const {
  Array* positions = NewArray();
  const std::string wanted = AStrToUtf8(name);
  int64_t position = 0;
  for (XmlNode child = node.first_child(); child; child = child.next_sibling(), ++position) {
    if (ComparedNodeName(child) == wanted) positions->values.Add(position);
  }
  return positions;
}

XmlNode XMLReader::GetChildByIndex(XmlNode node, const Array* positions, int64_t index) const {
  const int64_t position = positions->values.GetL(index);  // raises outside the Array
  if (!node || position < 0) return XmlNode();
  // Start from the first child, or from the cursor when it is nearer (it moves both ways).
  XmlNode child = node.first_child();
  int64_t at = 0;
  if (cursorParent_ == node && cursorPosition_ >= 0) {
    const int64_t fromCursor =
        position >= cursorPosition_ ? position - cursorPosition_ : cursorPosition_ - position;
    if (fromCursor < position) {
      child = cursorChild_;
      at = cursorPosition_;
      while (at > position) {
        child = child.previous_sibling();
        --at;
      }
    }
  }
  while (child && at < position) {
    child = child.next_sibling();
    ++at;
  }
  if (!child) return XmlNode();
  cursorParent_ = node;
  cursorChild_ = child;
  cursorPosition_ = position;
  return child;
}

ArrayStrings* XMLReader::GetChildNames(XmlNode node) const {
  ArrayStrings* names = NewArrayStrings();
  std::unordered_set<std::u16string> seen;  // upper-cased forms of the names listed
  std::string_view previous;                // runs of one name are common: "Attribute", "item"
  bool any = false;
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
    const std::string_view name = ComparedNodeName(child);
    if (any && name == previous) continue;
    any = true;
    previous = name;
    if (seen.insert(UpperKey(name)).second) names->Add(Utf8ToAStr(name));
  }
  return names;
}

AStr XMLReader::GetAttribute(XmlNode node, AStrView name) const {
  const std::string wanted = AStrToUtf8(name);
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (std::string_view(attribute.name()) == wanted) return Utf8ToAStr(attribute.value());
  }
  return AStr();
}

AStr XMLReader::GetTextRu(XmlNode node) const {
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
    if (ComparedNodeName(child) != "item") continue;
    if (GetChildText(child, u"lang") == u"ru") return GetChildText(child, u"content");
  }
  return AStr();
}

}  // namespace kovra
