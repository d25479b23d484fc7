// XMLReader over pugixml: loading, the start node, and the child, text and attribute lookups
// with the two-letter prefix rule. Texts stay UTF-8 inside pugixml and become AStr only when
// returned; nothing here recurses per level of the document.
#include "analyser/xml_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/array_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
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

// The prefix rule on a UTF-8 name; the result is a suffix of the name (it shares its end).
const char* WithoutShortPrefix(const char* name) {
  const auto b0 = static_cast<unsigned char>(name[0]);
  const auto b1 = b0 == 0 ? 0 : static_cast<unsigned char>(name[1]);
  if (b0 < 0x80 && b1 < 0x80) {  // the usual case: an ASCII start
    if (b1 == 0 || name[2] != ':' || name[3] == 0) return name;
    return name + (b0 == ':' ? 1 : b1 == ':' ? 2 : 3);
  }
  // Find the byte where the third UTF-16 unit starts; a character of two units that covers the
  // second and third unit means the third is no ":".
  const std::string_view text(name);
  size_t at = 0;
  int units = 0;
  while (at < text.size() && units < 2) {
    int n = 0;
    at += CharacterAt(text, at, n);
    units += n;
  }
  if (units != 2 || at + 1 >= text.size() || text[at] != ':') return name;
  return name + text.find(':') + 1;
}

// The DOM's name of a node: the element's name as written, or the fixed names of the other
// kinds (pugixml's default options keep only elements, text and CDATA nodes).
const char* DomName(XmlNode node) {
  const char* name = node.name();  // "" for every node but elements (and declarations)
  if (*name != 0) return name;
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
      return name;
  }
}

const char* ComparedName(XmlNode node) { return WithoutShortPrefix(DomName(node)); }

// A wanted name, compared against UTF-8 names without measuring them first. An ASCII name (the
// usual case) is compared unit against byte; any other is converted to UTF-8 once.
class WantedName {
 public:
  explicit WantedName(AStrView name) : name_(name), usable_(name.find(u'\0') == AStrView::npos) {
    for (char16_t c : name) ascii_ = ascii_ && c < 0x80;
    if (!ascii_) bytes_ = AStrToUtf8(name);
  }
  bool Usable() const { return usable_; }
  std::string Utf8() const { return ascii_ ? std::string(name_.begin(), name_.end()) : bytes_; }
  bool Matches(const char* name) const {
    if (!usable_) return false;
    if (ascii_) {
      for (char16_t c : name_) {
        if (static_cast<unsigned char>(*name) != c) return false;
        ++name;
      }
      return *name == 0;
    }
    const char* wanted = bytes_.c_str();
    while (*wanted != 0 && *name == *wanted) ++name, ++wanted;
    return *wanted == 0 && *name == 0;
  }

 private:
  AStrView name_;
  bool usable_;  // no name holds a NUL, so a wanted name holding one matches nothing
  bool ascii_ = true;
  std::string bytes_;
};

// Equal ignoring case as the string lists compare (every unit upper-cased), ASCII without ICU.
bool SameNameIgnoringCase(AStrView a, AStrView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x < 0x80 && y < 0x80) {
      if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z') return false;
    } else if (UpperUnit(x) != UpperUnit(y)) {
      return false;
    }
  }
  return true;
}

AStr UpperCaseKey(AStrView text) {
  AStr key(text);
  for (char16_t& c : key) c = c < 0x80 ? (c >= u'a' && c <= u'z' ? c - 32 : c) : UpperUnit(c);
  return key;
}

// The names of one child name list, compared ignoring case: one by one while the list is short,
// through a set of upper-case forms once it is long.
class ListedNames {
 public:
  explicit ListedNames(std::vector<AStrView>& list) : list_(list) {}
  // Appends the name unless it is already listed ignoring case.
  void Add(AStrView text) {
    if (list_.size() <= kSmall) {
      for (AStrView name : list_) {
        if (SameNameIgnoringCase(name, text)) return;
      }
    } else {
      if (keys_.empty()) {
        for (AStrView name : list_) keys_.insert(UpperCaseKey(name));
      }
      if (!keys_.insert(UpperCaseKey(text)).second) return;
    }
    list_.push_back(text);
  }

 private:
  static constexpr size_t kSmall = 16;
  std::vector<AStrView>& list_;
  std::unordered_set<AStr> keys_;
};

bool IsText(XmlNode node) {
  const pugi::xml_node_type type = node.type();
  return type == pugi::node_pcdata || type == pugi::node_cdata;
}

// Equal C strings; names are short and most differ in their first bytes, so the loop stays here.
inline bool SameName(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// A node handle is one pointer; comparing and testing it here saves a call into the library
// for each question the reader asks itself.
static_assert(sizeof(XmlNode) == sizeof(uintptr_t) && std::is_trivially_copyable_v<XmlNode>);
inline uintptr_t IdOf(XmlNode node) { return std::bit_cast<uintptr_t>(node); }

// The text of a UTF-8 string as AStr: ASCII (names, numbers, most values) unit by unit without a
// second pass, Cyrillic letters (two bytes each) decoded in place, anything else as
// Utf8ToAStr reads it.
AStr TextOf(const char* bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  const size_t n = std::strlen(bytes);
  uint64_t high = 0;  // the top bits of all bytes, eight at a time
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t eight;
    std::memcpy(&eight, s + at, 8);
    high |= eight;
  }
  for (; at < n; ++at) high |= s[at];
  if ((high & 0x8080808080808080ull) == 0) return AStr(bytes, bytes + n);
  AStr text(n, u'\0');
  char16_t* out = text.data();
  for (size_t i = 0; i < n;) {
    const unsigned b = s[i];
    if (b < 0x80) {
      *out++ = static_cast<char16_t>(b);
      ++i;
    } else if ((b & 0xE0) == 0xC0 && b >= 0xC2 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      // Longer or malformed sequences: the rest as the runtime's decoder reads it.
      const AStr rest = Utf8ToAStr(std::string_view(bytes + i, n - i));
      out = std::copy(rest.begin(), rest.end(), out);
      break;
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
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

}  // namespace

// The children of one node grouped by their compared names: the distinct spellings in order of
// first appearance, and for each spelling the positions of its children in document order.
// Readers list a node's names and then ask the positions of each name; with the groups at hand
// each question costs its answer, not another walk over all children.
class ChildGroups {
 public:
  uintptr_t Parent() const { return parent_; }
  void Forget() { parent_ = 0; }

  void Build(XmlNode parent) {
    parent_ = IdOf(parent);
    hint_ = 0;
    spellings_.clear();
    if (index_.bucket_count() > 1024) index_ = {};  // a huge node's table is not cleared again and again
    index_.clear();
    groupOf_.clear();
    children_.clear();
    const char* previous = nullptr;  // runs of one name are common: "Attribute", "item"
    uint32_t previousGroup = 0;
    for (XmlNode child = parent.first_child(); IdOf(child) != 0; child = child.next_sibling()) {
      const char* name = ComparedName(child);
      if (previous == nullptr || !SameName(name, previous)) {
        previous = name;
        previousGroup = GroupOf(name);
      }
      groupOf_.push_back(previousGroup);
      children_.push_back(child);
    }
    if (spellings_.size() <= 1) {  // one name: the positions in order, no sort
      starts_.assign({0, static_cast<uint32_t>(groupOf_.size())});
      ordered_.resize(groupOf_.size());
      for (size_t position = 0; position < ordered_.size(); ++position) ordered_[position] = static_cast<int64_t>(position);
      return;
    }
    // Counting sort of the positions by group, each group keeping document order.
    starts_.assign(spellings_.size() + 1, 0);
    for (uint32_t group : groupOf_) ++starts_[group + 1];
    for (size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
    next_.assign(starts_.begin(), starts_.end() - 1);
    ordered_.resize(groupOf_.size());
    for (size_t position = 0; position < groupOf_.size(); ++position) {
      ordered_[next_[groupOf_[position]]++] = static_cast<int64_t>(position);
    }
  }

  size_t SpellingCount() const { return spellings_.size(); }
  const char* Spelling(size_t k) const { return spellings_[k]; }
  // The group whose spelling the wanted name matches; -1 when none does.
  // Readers ask for the names in the order they were listed, so the group after the one found
  // last is tried first.
  int64_t Find(const WantedName& wanted) const {
    if (!wanted.Usable()) return -1;
    if (hint_ < spellings_.size() && wanted.Matches(spellings_[hint_])) return static_cast<int64_t>(hint_++);
    int64_t group = -1;
    if (index_.empty()) {
      for (size_t k = 0; k < spellings_.size() && group < 0; ++k) {
        if (wanted.Matches(spellings_[k])) group = static_cast<int64_t>(k);
      }
    } else {
      const auto found = index_.find(wanted.Utf8());
      if (found != index_.end()) group = static_cast<int64_t>(found->second);
    }
    if (group >= 0) hint_ = static_cast<size_t>(group) + 1;
    return group;
  }
  // The positions of group k.
  const int64_t* Begin(int64_t k) const { return ordered_.data() + starts_[k]; }
  const int64_t* End(int64_t k) const { return ordered_.data() + starts_[k + 1]; }
  // The child at a position; none outside the children.
  XmlNode Child(int64_t position) const {
    return position >= 0 && position < static_cast<int64_t>(children_.size()) ? children_[static_cast<size_t>(position)]
                                                                              : XmlNode();
  }

 private:
  static constexpr size_t kSmall = 16;

  // The group of a spelling, made when new. A few spellings are compared one by one; past
  // kSmall they go into a hash table, so no name is compared with every earlier one.
  uint32_t GroupOf(const char* name) {
    if (index_.empty()) {
      for (size_t k = 0; k < spellings_.size(); ++k) {
        if (SameName(spellings_[k], name)) return static_cast<uint32_t>(k);
      }
      spellings_.push_back(name);
      if (spellings_.size() > kSmall) {
        for (size_t k = 0; k < spellings_.size(); ++k) index_.emplace(spellings_[k], static_cast<uint32_t>(k));
      }
      return static_cast<uint32_t>(spellings_.size() - 1);
    }
    const auto [entry, added] = index_.emplace(name, static_cast<uint32_t>(spellings_.size()));
    if (added) spellings_.push_back(name);
    return entry->second;
  }

  uintptr_t parent_ = 0;                                   // the node's handle; 0: nothing built
  mutable size_t hint_ = 0;                                // the group Find tries first
  std::vector<XmlNode> children_;                          // the children in document order
  std::vector<const char*> spellings_;                     // distinct compared names
  std::unordered_map<std::string_view, uint32_t> index_;  // spelling -> group, past kSmall
  std::vector<uint32_t> groupOf_;                          // per child position, its group
  std::vector<uint32_t> starts_;                           // group k: ordered_[starts_[k], starts_[k+1])
  std::vector<uint32_t> next_;                             // scratch of the counting sort
  std::vector<int64_t> ordered_;                           // positions grouped by spelling
};

// The groups of the last few nodes asked about. A reader that walks a node's children by name
// and reads each child (asking about the child's own children meanwhile) comes back to the
// node; the least recently used entry is the one rebuilt. Also the texts of the names met in
// the document, each spelling converted once.
class ChildGroupCache {
 public:
  // The text of a name of the open document; the view lives until Forget.
  AStrView NameText(const char* name) {
    const std::string_view bytes(name);
    const auto found = texts_.find(bytes);
    if (found != texts_.end()) return found->second;
    const AStrView text = storage_.emplace_back(TextOf(name));
    texts_.emplace(bytes, text);
    return text;
  }

  const ChildGroups& For(XmlNode parent) {
    ++clock_;
    const uintptr_t id = IdOf(parent);
    if (entries_[last_].Parent() == id) {  // the usual case: the same node again
      used_[last_] = clock_;
      return entries_[last_];
    }
    size_t oldest = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].Parent() == id) {
        used_[i] = clock_;
        last_ = i;
        return entries_[i];
      }
      if (used_[i] < used_[oldest]) oldest = i;
    }
    entries_[oldest].Build(parent);
    used_[oldest] = clock_;
    last_ = oldest;
    return entries_[oldest];
  }
  void Forget() {
    for (ChildGroups& entry : entries_) entry.Forget();
    texts_.clear();
    storage_.clear();
  }

 private:
  std::array<ChildGroups, 4> entries_;
  std::unordered_map<std::string_view, AStrView> texts_;  // name bytes (in the document) -> text
  std::deque<AStr> storage_;                               // the texts; a deque never moves them
  std::array<uint64_t, 4> used_{};
  uint64_t clock_ = 0;
  size_t last_ = 0;  // the entry found last
};

std::string_view ComparedNodeName(XmlNode node) { return ComparedName(node); }

XMLReader::XMLReader() : groups_(std::make_unique<ChildGroupCache>()) {}
XMLReader::~XMLReader() { DropDocument(); }

void XMLReader::DropDocument() {
  if (disposer_ != nullptr && document_ != nullptr) disposer_(document_.release());
  document_.reset();
  disposer_ = nullptr;
}

bool XMLReader::FinishLoad(const pugi::xml_parse_result& result, AStrView name) {
  groups_->Forget();  // a new document may reuse the old one's addresses
  if (result) return true;
  // pugixml keeps what it parsed before the error; a file that failed to load reads as empty.
  document_->reset();
  LogMessageDetail(u"Error in XMLReader::OpenFile", name);
  return false;
}

namespace {
ParsedXmlSource parsedSource = nullptr;
}  // namespace

void SetParsedXmlSource(ParsedXmlSource source) { parsedSource = source; }

ParsedXmlFile ParseXmlFile(const std::string& native) {
  ParsedXmlFile file;
  // The bytes are read here rather than by pugixml, which takes a folder's or a device's
  // reported size at its word; the document parses them in place and keeps them.
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadRegularFile(native, bytes, size)) return file;
  file.document = std::make_unique<pugi::xml_document>();
  file.result = file.document->load_buffer_inplace_own(bytes, size);
  return file;
}

bool XMLReader::OpenFile(AStrView path) {
  ParsedXmlFile file;
  if (parsedSource == nullptr || !parsedSource(path, file)) file = ParseXmlFile(PathToNative(path));
  DropDocument();
  disposer_ = file.document != nullptr ? file.disposer : nullptr;
  document_ = file.document != nullptr ? std::move(file.document) : std::make_unique<pugi::xml_document>();
  return FinishLoad(file.result, path);
}

bool XMLReader::OpenBytes(std::string_view bytes, AStrView name) {
  DropDocument();
  document_ = std::make_unique<pugi::xml_document>();
  return FinishLoad(document_->load_buffer(bytes.data(), bytes.size()), name);
}

void XMLReader::Close() {
  DropDocument();
  groups_->Forget();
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
  const WantedName wanted(name);
  for (XmlNode child = node.first_child(); IdOf(child) != 0; child = child.next_sibling()) {
    if (wanted.Matches(ComparedName(child))) return child;
  }
  return XmlNode();
}

AStr XMLReader::GetChildText(XmlNode node, AStrView name) const {
  return GetNodeText(GetChildNode(node, name));
}

AStr XMLReader::GetNodeText(XmlNode node) const {
  if (IdOf(node) == 0) return AStr();
  // The usual leaf holds one text node: no joining needed.
  const XmlNode first = node.first_child();
  if (IdOf(first) != 0 && IsText(first) && IdOf(first.next_sibling()) == 0) return TextOf(first.value());
  std::string text;
  AppendText(node, text);
  return TextOf(text.c_str());
}

Array* XMLReader::GetChildIndexes(XmlNode node, AStrView name) const {
  Array* positions = NewArray();
  if (IdOf(node) == 0) return positions;
  const ChildGroups& groups = groups_->For(node);
  const int64_t group = groups.Find(WantedName(name));
  if (group < 0) return positions;
  // Room for all at once (a TInts64 holds at least 4 words).
  const int64_t count = groups.End(group) - groups.Begin(group);
  positions->values.SetCapacity(std::max<int64_t>(count, 4));
  std::copy(groups.Begin(group), groups.End(group), positions->values.items);
  positions->values.count = count;
  return positions;
}

XmlNode XMLReader::GetChildByIndex(XmlNode node, const Array* positions, int64_t index) const {
  const int64_t position = positions->values.GetL(index);  // raises outside the Array
  if (IdOf(node) == 0 || position < 0) return XmlNode();
  // The children of the node were listed when its names or positions were asked; visiting them
  // by position costs one step each.
  return groups_->For(node).Child(position);
}

ArrayStrings* XMLReader::GetChildNames(XmlNode node) const {
  ArrayStrings* names = NewArrayStrings();
  const std::vector<AStrView> list = ChildNameList(node);
  names->lines.assign(list.begin(), list.end());
  return names;
}

std::vector<AStrView> XMLReader::ChildNameList(XmlNode node) const {
  std::vector<AStrView> names;
  if (IdOf(node) == 0) return names;
  // Each spelling once (the groups), then spellings that differ only in letter case once.
  const ChildGroups& groups = groups_->For(node);
  names.reserve(groups.SpellingCount());
  ListedNames listed(names);
  for (size_t k = 0; k < groups.SpellingCount(); ++k) listed.Add(groups_->NameText(groups.Spelling(k)));
  return names;
}

std::vector<XmlNode> XMLReader::ChildrenNamed(XmlNode node, AStrView name) const {
  std::vector<XmlNode> children;
  if (IdOf(node) == 0) return children;
  const ChildGroups& groups = groups_->For(node);
  const int64_t group = groups.Find(WantedName(name));
  if (group < 0) return children;
  children.reserve(static_cast<size_t>(groups.End(group) - groups.Begin(group)));
  for (const int64_t* position = groups.Begin(group); position != groups.End(group); ++position) {
    children.push_back(groups.Child(*position));
  }
  return children;
}

AStr XMLReader::GetAttribute(XmlNode node, AStrView name) const {
  const WantedName wanted(name);
  static_assert(sizeof(pugi::xml_attribute) == sizeof(uintptr_t));
  for (pugi::xml_attribute attribute = node.first_attribute(); std::bit_cast<uintptr_t>(attribute) != 0;
       attribute = attribute.next_attribute()) {
    if (wanted.Matches(attribute.name())) return TextOf(attribute.value());
  }
  return AStr();
}

AStr XMLReader::GetTextRu(XmlNode node) const {
  for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
    if (std::strcmp(ComparedName(child), "item") != 0) continue;
    if (GetChildText(child, u"lang") == u"ru") return GetChildText(child, u"content");
  }
  return AStr();
}

}  // namespace kovra
