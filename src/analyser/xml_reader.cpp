// XMLReader over pugixml: loading, the start node, and the child, text and attribute lookups
// with the two-letter prefix rule. Texts stay UTF-8 inside pugixml and become AStr only when
// returned; nothing here recurses per level of the document.
#include "analyser/xml_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <span>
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

// The upper-case form the string lists compare by (every unit upper-cased), ASCII without ICU.
AStr UpperCaseKey(AStrView text) {
  AStr key(text);
  for (char16_t& c : key) c = c < 0x80 ? (c >= u'a' && c <= u'z' ? c - 32 : c) : UpperUnit(c);
  return key;
}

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

// The texts of the names met, each spelling converted once, with the number of its upper-case
// form: names that differ only in letter case share that number. The files of a configuration
// use the same few hundred names, so the texts are kept from document to document (up to a
// limit) and each is converted once per thread rather than once per file.
class NameTexts {
 public:
  struct Entry {
    AStrView text;
    const char* bytes;  // the name's own copy of its bytes
    uint32_t fold;      // the number of the upper-case form
    bool exact;         // the text turns back into the same bytes (no malformed UTF-8)
    // Where a node's groups are being made: the node that met the spelling last, and its group.
    mutable uint32_t mark = 0;
    mutable uint32_t group = 0;
    // The spelling that followed this one among the last children it was met in: children of a
    // kind come in the same order, so it is the usual next one.
    mutable const Entry* next = nullptr;
    // Likewise the first child's spelling in the node whose groups were made after those of a
    // node whose first child had this spelling: readers walk files of one layout in one order.
    mutable const Entry* nextFirst = nullptr;
  };

  // The entry of a name; it lives until Forget drops all names.
  const Entry& Of(const char* name) {
    // Names met lately, found by their first bytes: a hit costs one comparison and no hash.
    uint32_t key = 0;
    for (size_t at = 0; at < 4 && name[at] != 0; ++at) key = key * 131 + static_cast<unsigned char>(name[at]);
    Recent* set = recent_[(key * 2654435761u) >> (32 - kRecentBits)];
    for (size_t way = 0; way < 2; ++way) {
      if (set[way].generation == generation_ && SameName(set[way].bytes, name)) return *set[way].entry;
    }
    const Entry& entry = Find(name);
    set[1] = set[0];
    set[0] = Recent{entry.bytes, &entry, generation_};
    return entry;
  }
  // The entry of a name met already, by its bytes; none when no such name was met.
  const Entry* Find(const std::string& name) const {
    if (slots_.empty()) return nullptr;
    size_t size = 0;
    const uint64_t hash = Hash(name.c_str(), size);
    if (size != name.size()) return nullptr;  // no name holds a NUL
    return slots_[Lookup(hash, name.c_str(), size)].entry;
  }
  size_t FoldCount() const { return folds_.size(); }
  void ClearMarks() {
    for (const Entry& entry : entries_) entry.mark = 0;
  }
  // Called when a document is closed: the names stay unless there are too many of them.
  void Forget() {
    if (entries_.size() > kKept) Clear();
  }
  void Clear() {
    slots_.clear();
    bytes_.clear();
    used_ = 0;
    storage_.clear();
    entries_.clear();
    folds_.clear();
    if (++generation_ == 0) {  // the recent names go without clearing their table, but after a wrap
      for (auto& set : recent_) set[0] = set[1] = Recent{};
      generation_ = 1;
    }
  }

 private:
  static constexpr int kRecentBits = 8;
  static constexpr size_t kKept = 16384;  // the most names kept past a document
  struct Recent {
    const char* bytes = nullptr;  // the name's own copy
    const Entry* entry = nullptr;
    uint32_t generation = 0;  // valid while it equals generation_
  };

  // The entry of a name, made when new.
  const Entry& Find(const char* name) {
    size_t size = 0;
    const uint64_t hash = Hash(name, size);
    if (slots_.empty()) slots_.resize(256);
    size_t at = Lookup(hash, name, size);
    if (slots_[at].entry != nullptr) return *slots_[at].entry;
    const AStrView text = storage_.emplace_back(TextOf(name));
    const uint32_t fold = folds_.emplace(UpperCaseKey(text), static_cast<uint32_t>(folds_.size())).first->second;
    const bool exact = AStrToUtf8(text) == std::string_view(name, size);
    const char* bytes = bytes_.emplace_back(name, size).c_str();
    entries_.push_back(Entry{text, bytes, fold, exact});
    const Entry& entry = entries_.back();
    slots_[at] = Slot{hash, bytes, size, &entry};
    if (++used_ * 2 > slots_.size()) Grow();
    return entry;
  }

  struct Slot {
    uint64_t hash = 0;
    const char* bytes = nullptr;  // the name's own copy
    size_t size = 0;
    const Entry* entry = nullptr;  // none: the slot is free
  };

  // The hash of a NUL-terminated name and its length, in one pass; the bytes are gathered one
  // by one (names are short), eight to a step of the mix.
  static uint64_t Hash(const char* bytes, size_t& size) {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    uint64_t word = 0;
    size_t at = 0;
    for (; bytes[at] != 0; ++at) {
      word = (word << 8) | static_cast<unsigned char>(bytes[at]);
      if ((at & 7) == 7) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        word = 0;
      }
    }
    size = at;
    hash = (hash ^ word ^ at) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
  }
  // Names are short: a loop here costs less than a call.
  static bool SameBytes(const char* a, const char* b, size_t size) {
    for (size_t at = 0; at < size; ++at) {
      if (a[at] != b[at]) return false;
    }
    return true;
  }
  // The slot holding the name, or the free slot where it would go.
  size_t Lookup(uint64_t hash, const char* name, size_t size) const {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    for (; slots_[at].entry != nullptr; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && slot.size == size && SameBytes(slot.bytes, name, size)) break;
    }
    return at;
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry == nullptr) continue;
      size_t at = slot.hash & (slots_.size() - 1);
      while (slots_[at].entry != nullptr) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;  // open addressing; the size is a power of two
  size_t used_ = 0;
  std::deque<AStr> storage_;   // the texts; a deque never moves them
  std::deque<std::string> bytes_;  // the names' bytes, likewise
  std::deque<Entry> entries_;  // likewise the entries
  std::unordered_map<AStr, uint32_t> folds_;  // upper-case form -> its number
  Recent recent_[1 << kRecentBits][2] = {};    // two ways per set, the newer first
  uint32_t generation_ = 1;
};

// Room for runs of values that never move until Clear: a chunk is filled and a new one taken,
// each larger than the last up to a limit. The values are trivially copyable and are written
// before they are read, so the chunks are not cleared first. Clear keeps the chunks for the next
// document unless they take more than kKeptBytes.
template <typename T>
class Runs {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  T* Take(size_t count) {
    if (count > room_) NextChunk(count);
    T* run = next_;
    next_ += count;
    room_ -= count;
    return run;
  }
  void Clear() {
    size_t held = 0;
    for (const Chunk& chunk : chunks_) held += chunk.size;
    if (held * sizeof(T) > kKeptBytes) chunks_.clear();
    used_ = 0;
    next_ = nullptr;
    room_ = 0;
  }

 private:
  struct Release {
    void operator()(T* chunk) const { ::operator delete(chunk); }
  };
  struct Chunk {
    std::unique_ptr<T, Release> values;
    size_t size;
  };
  static constexpr size_t kFirst = 256;
  static constexpr size_t kLargest = 16384;
  static constexpr size_t kKeptBytes = size_t{1} << 20;

  // The next kept chunk the run fits in, or a new one.
  void NextChunk(size_t count) {
    for (; used_ < chunks_.size(); ++used_) {
      if (chunks_[used_].size >= count) {
        next_ = chunks_[used_].values.get();
        room_ = chunks_[used_].size;
        ++used_;
        return;
      }
    }
    const size_t last = chunks_.empty() ? kFirst / 2 : chunks_.back().size;
    const size_t size = std::max(std::min(last * 2, kLargest), count);
    chunks_.push_back(Chunk{std::unique_ptr<T, Release>(static_cast<T*>(::operator new(size * sizeof(T)))), size});
    used_ = chunks_.size();
    next_ = chunks_.back().values.get();
    room_ = size;
  }

  std::vector<Chunk> chunks_;
  size_t used_ = 0;  // the chunks taken since Clear
  T* next_ = nullptr;
  size_t room_ = 0;
};

// The children of one node grouped by their compared names, made once per node and document:
// the children in document order, the distinct spellings in order of first appearance, for each
// spelling its children (and their positions) in document order, and the distinct names ignoring
// letter case. Readers list a node's names and then ask for the children of each name; with the
// groups at hand each question costs its answer, not another walk over all children.
struct ChildGroups {
  struct Group {
    const NameTexts::Entry* text;  // the spelling's text
    uint32_t start;                // its children: ordered[start, start + count)
    uint32_t count;
    const char16_t* exact;  // the text's units when they name the spelling exactly, else none
  };
  const XmlNode* children = nullptr;  // document order
  const XmlNode* ordered = nullptr;   // grouped by spelling, each group in document order
  const uint32_t* positions = nullptr;  // the positions of `ordered`; none: ordered[i] is at i
  const Group* groups = nullptr;
  const AStrView* names = nullptr;  // the distinct names ignoring case, the first form of each
  uint32_t childCount = 0;
  uint32_t groupCount = 0;
  uint32_t nameCount = 0;
  mutable uint32_t hint = 0;  // the group Find tries first
};

// The groups of the nodes asked about and the texts of the names met, kept until the document
// is closed; a node's groups are made when it is first asked about.
class ChildGroupStore {
 public:
  const ChildGroups& For(XmlNode parent) {
    const uintptr_t id = IdOf(parent);
    if (last_ != nullptr && lastId_ == id) return *last_;
    if (slots_.empty()) slots_.resize(kFirstSlots);
    const uint64_t hash = Mix(id);
    // Most nodes are asked about for the first time, which a bit of the filter (small enough to
    // stay in the cache) tells at once; the node's slot is then read only after its groups are
    // made, by when it has been fetched.
    uint64_t& word = seen_[(hash >> 58) & (kSeenWords - 1)];
    const uint64_t bit = uint64_t{1} << ((hash >> 52) & 63);
    const size_t mask = slots_.size() - 1;
    if ((word & bit) == 0) {
      word |= bit;
      __builtin_prefetch(&slots_[hash & mask], 1);
    } else {
      for (size_t at = hash & mask; slots_[at].groups != nullptr; at = (at + 1) & mask) {
        if (slots_[at].id == id) return Remember(id, slots_[at].groups);
      }
    }
    const ChildGroups* made = &Build(parent);
    size_t at = hash & mask;
    while (slots_[at].groups != nullptr) at = (at + 1) & mask;
    slots_[at] = Slot{id, made};
    taken_.push_back(static_cast<uint32_t>(at));
    if (taken_.size() * 2 > slots_.size()) Grow();
    return Remember(id, made);
  }

  // The group of the node whose spelling is exactly the name; -1 when none is. Readers ask for
  // the names in the order they were listed, so the group after the one found last is tried
  // first, known by where its text is.
  int64_t Find(const ChildGroups& node, AStrView name) {
    if (node.hint < node.groupCount) {
      const ChildGroups::Group& next = node.groups[node.hint];
      if (next.exact == name.data() && next.exact != nullptr && next.text->text.size() == name.size()) return node.hint++;
    }
    const WantedName wanted(name);
    if (!wanted.Usable()) return -1;
    const NameTexts::Entry* text = names_.Find(wanted.Utf8());
    if (text == nullptr) return -1;
    int64_t group = -1;
    if (node.groupCount <= kSmall) {
      for (uint32_t k = 0; k < node.groupCount && group < 0; ++k) {
        if (node.groups[k].text == text) group = k;
      }
    } else {
      if (!indexed_.contains(&node)) {
        indexed_.insert(&node);
        for (uint32_t k = 0; k < node.groupCount; ++k) index_.emplace(GroupKey{&node, node.groups[k].text}, k);
      }
      const auto found = index_.find(GroupKey{&node, text});
      if (found != index_.end()) group = found->second;
    }
    if (group >= 0) node.hint = static_cast<uint32_t>(group) + 1;
    return group;
  }

  void Forget() {
    // The table keeps its size from document to document (only the slots taken are freed), and
    // the scratch its memory, unless a large document made them large.
    for (uint32_t at : taken_) slots_[at] = Slot{};
    taken_.clear();
    if (slots_.size() > kKeptSlots) {
      slots_ = {};
      moving_ = {};
      taken_ = {};
    }
    if (children_.capacity() > kKeptScratch) {
      children_ = {};
      groupOf_ = {};
      next_ = {};
    }
    if (spellings_.capacity() > kKeptScratch) {
      spellings_ = {};
      counts_ = {};
    }
    if (marks_.size() > kKeptScratch) marks_ = {};
    if (index_.bucket_count() > kKeptScratch) index_ = {};
    if (indexed_.bucket_count() > kKeptScratch) indexed_ = {};
    std::fill(std::begin(seen_), std::end(seen_), 0);
    last_ = nullptr;
    lastId_ = 0;
    made_.Clear();
    nodes_.Clear();
    positions_.Clear();
    groups_.Clear();
    names_list_.Clear();
    index_.clear();
    indexed_.clear();
    names_.Forget();  // may drop the entries the guesses point to
    lastFirst_ = nullptr;
  }

 private:
  static constexpr uint32_t kSmall = 16;
  static constexpr size_t kFirstSlots = 256;
  static constexpr size_t kSeenWords = 64;  // the filter's bits: 4096
  static constexpr size_t kKeptSlots = size_t{1} << 16;
  static constexpr size_t kKeptScratch = size_t{1} << 14;
  struct Slot {
    uintptr_t id = 0;
    const ChildGroups* groups = nullptr;  // none: the slot is free
  };
  struct GroupKey {
    const ChildGroups* node;
    const NameTexts::Entry* text;
    bool operator==(const GroupKey&) const = default;
  };
  struct GroupKeyHash {
    size_t operator()(const GroupKey& key) const {
      return Mix(reinterpret_cast<uintptr_t>(key.node) ^ (reinterpret_cast<uintptr_t>(key.text) << 1));
    }
  };

  static uint64_t Mix(uint64_t value) {
    value = (value ^ (value >> 31)) * 0x7FB5D329728EA185ull;
    return value ^ (value >> 27);
  }
  const ChildGroups& Remember(uintptr_t id, const ChildGroups* groups) {
    lastId_ = id;
    last_ = groups;
    return *groups;
  }
  // Twice the slots, the taken ones placed again; the memory of both tables is kept.
  void Grow() {
    moving_.clear();
    for (uint32_t at : taken_) moving_.push_back(slots_[at]);
    const size_t size = slots_.size() * 2;
    slots_.assign(size, Slot{});
    taken_.clear();
    for (const Slot& slot : moving_) {
      size_t at = Mix(slot.id) & (size - 1);
      while (slots_[at].groups != nullptr) at = (at + 1) & (size - 1);
      slots_[at] = slot;
      taken_.push_back(static_cast<uint32_t>(at));
    }
  }

  const ChildGroups& Build(XmlNode parent) {
    spellings_.clear();
    counts_.clear();
    NextStamp();
    const NameTexts::Entry* firstGuess = lastFirst_ != nullptr ? lastFirst_->nextFirst : nullptr;
    groupOf_.clear();
    children_.clear();
    const NameTexts::Entry* previous = nullptr;  // runs of one name are common: "Attribute", "item"
    uint32_t previousGroup = 0;
    bool grouped = true;  // no spelling comes back after another: the children are in group order
    for (XmlNode child = parent.first_child(); IdOf(child) != 0; child = child.next_sibling()) {
      const char* name = ComparedName(child);
      if (previous == nullptr || !SameName(name, previous->bytes)) {
        const NameTexts::Entry* guess = previous != nullptr ? previous->next : firstGuess;
        const NameTexts::Entry& entry = guess != nullptr && SameName(name, guess->bytes) ? *guess : names_.Of(name);
        if (previous != nullptr) {
          previous->next = &entry;
        } else {
          if (lastFirst_ != nullptr) lastFirst_->nextFirst = &entry;
          lastFirst_ = &entry;
        }
        previous = &entry;
        // Each spelling's entry is one object, marked with the node being built when met here.
        if (entry.mark != stamp_) {
          entry.mark = stamp_;
          entry.group = static_cast<uint32_t>(spellings_.size());
          spellings_.push_back(&entry);
          counts_.push_back(0);
        }
        const uint32_t group = entry.group;
        grouped = grouped && (groupOf_.empty() || group > previousGroup);
        previousGroup = group;
      }
      ++counts_[previousGroup];
      groupOf_.push_back(previousGroup);
      children_.push_back(child);
    }
    ChildGroups& made = *new (made_.Take(1)) ChildGroups();
    const size_t count = children_.size();
    const size_t groupCount = spellings_.size();
    made.childCount = static_cast<uint32_t>(count);
    made.groupCount = static_cast<uint32_t>(groupCount);
    XmlNode* inOrder = nodes_.Take(count);
    std::copy(children_.begin(), children_.end(), inOrder);
    made.children = inOrder;
    ChildGroups::Group* groups = groups_.Take(groupCount);
    uint32_t start = 0;
    for (size_t k = 0; k < groupCount; ++k) {
      const NameTexts::Entry* text = spellings_[k];
      groups[k] = ChildGroups::Group{text, start, counts_[k], text->exact ? text->text.data() : nullptr};
      start += counts_[k];
    }
    XmlNode* ordered = inOrder;  // children already in group order keep their order and positions
    uint32_t* positions = nullptr;
    if (!grouped) {
      // Counting sort of the positions by group, each group keeping document order.
      ordered = nodes_.Take(count);
      positions = positions_.Take(count);
      next_.resize(groupCount);
      for (size_t k = 0; k < groupCount; ++k) next_[k] = groups[k].start;
      for (size_t position = 0; position < count; ++position) {
        const uint32_t at = next_[groupOf_[position]]++;
        ordered[at] = children_[position];
        positions[at] = static_cast<uint32_t>(position);
      }
    }
    made.ordered = ordered;
    made.positions = positions;
    made.groups = groups;
    // The names: each spelling once, then spellings that differ only in letter case once.
    if (marks_.size() < names_.FoldCount()) marks_.resize(names_.FoldCount(), 0);
    AStrView* names = names_list_.Take(groupCount);
    uint32_t nameCount = 0;
    for (size_t k = 0; k < groupCount; ++k) {
      const NameTexts::Entry* text = groups[k].text;
      if (marks_[text->fold] == stamp_) continue;
      marks_[text->fold] = stamp_;
      names[nameCount++] = text->text;
    }
    made.names = names;
    made.nameCount = nameCount;
    return made;
  }

  // The groups made, and where each node's are.
  Runs<ChildGroups> made_;
  std::vector<Slot> slots_;      // open addressing by node; the size is a power of two
  std::vector<uint32_t> taken_;  // the slots in use
  std::vector<Slot> moving_;     // scratch of Grow
  uint64_t seen_[kSeenWords] = {};  // a bit per hash of the nodes whose groups were made
  uintptr_t lastId_ = 0;  // the node asked about last, the usual next question
  const ChildGroups* last_ = nullptr;
  Runs<XmlNode> nodes_;
  Runs<uint32_t> positions_;
  Runs<ChildGroups::Group> groups_;
  Runs<AStrView> names_list_;
  NameTexts names_;  // the texts of the document's names
  // Large nodes asked for names out of order: group by (node, text).
  std::unordered_map<GroupKey, uint32_t, GroupKeyHash> index_;
  std::unordered_set<const ChildGroups*> indexed_;
  // Scratch of Build.
  std::vector<XmlNode> children_;
  std::vector<const NameTexts::Entry*> spellings_;  // the node's spellings in order of first appearance
  std::vector<uint32_t> groupOf_;
  std::vector<uint32_t> counts_;  // the children of each spelling
  std::vector<uint32_t> next_;
  std::vector<uint32_t> marks_;  // per upper-case form, the stamp of the node that met it last
  uint32_t stamp_ = 0;  // the number of the node being built
  const NameTexts::Entry* lastFirst_ = nullptr;  // the first child's spelling in the node built last

  void NextStamp() {
    if (++stamp_ != 0) return;
    // Wrapped: the old marks go.
    std::fill(marks_.begin(), marks_.end(), 0);
    names_.ClearMarks();
    stamp_ = 1;
  }
};

std::string_view ComparedNodeName(XmlNode node) { return ComparedName(node); }

namespace {

// A reader's store, kept on its thread when the reader goes for the next reader to take: readers
// are made file after file, and a store that keeps its tables, chunks and name texts makes each
// file cost only what is new in it.
thread_local ChildGroupStore* spareStore = nullptr;
thread_local bool spareGone = false;  // the thread is ending: stores are freed, not kept
struct SpareStoreOwner {
  ~SpareStoreOwner();
};
thread_local SpareStoreOwner spareOwner;

}  // namespace

SpareStoreOwner::~SpareStoreOwner() {
  delete spareStore;
  spareStore = nullptr;
  spareGone = true;
}

XMLReader::XMLReader() {
  (void)&spareOwner;  // made on the thread's first reader, so that it frees the spare at the end
  if (spareStore != nullptr) {
    groups_.reset(spareStore);
    spareStore = nullptr;
  } else {
    groups_ = std::make_unique<ChildGroupStore>();
  }
}

XMLReader::~XMLReader() {
  DropDocument();
  if (spareStore != nullptr || spareGone) return;
  groups_->Forget();
  spareStore = groups_.release();
}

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
  // The usual leaf holds one text node: no joining needed. Under the options documents are
  // loaded with, only text and CDATA nodes have values (an element's is ""), so a child with a
  // value is text.
  const XmlNode first = node.first_child();
  if (IdOf(first) != 0) {
    const char* value = first.value();
    if (*value != 0 && IdOf(first.next_sibling()) == 0) return TextOf(value);
  }
  std::string text;
  AppendText(node, text);
  return TextOf(text.c_str());
}

Array* XMLReader::GetChildIndexes(XmlNode node, AStrView name) const {
  Array* positions = NewArray();
  if (IdOf(node) == 0) return positions;
  const ChildGroups& groups = groups_->For(node);
  const int64_t group = groups_->Find(groups, name);
  if (group < 0) return positions;
  // Room for all at once (a TInts64 holds at least 4 words).
  const ChildGroups::Group& found = groups.groups[group];
  positions->values.SetCapacity(std::max<int64_t>(found.count, 4));
  for (uint32_t k = 0; k < found.count; ++k) {
    const uint32_t at = found.start + k;
    positions->values.items[k] = groups.positions != nullptr ? groups.positions[at] : at;
  }
  positions->values.count = found.count;
  return positions;
}

XmlNode XMLReader::GetChildByIndex(XmlNode node, const Array* positions, int64_t index) const {
  const int64_t position = positions->values.GetL(index);  // raises outside the Array
  if (IdOf(node) == 0 || position < 0) return XmlNode();
  // The children of the node were listed when its names or positions were asked; visiting them
  // by position costs one step each.
  const ChildGroups& groups = groups_->For(node);
  return position < groups.childCount ? groups.children[position] : XmlNode();
}

ArrayStrings* XMLReader::GetChildNames(XmlNode node) const {
  ArrayStrings* names = NewArrayStrings();
  const std::span<const AStrView> list = ChildNameList(node);
  names->lines.assign(list.begin(), list.end());
  return names;
}

std::span<const AStrView> XMLReader::ChildNameList(XmlNode node) const {
  if (IdOf(node) == 0) return {};
  const ChildGroups& groups = groups_->For(node);
  return {groups.names, groups.nameCount};
}

std::span<const XmlNode> XMLReader::ChildrenNamed(XmlNode node, AStrView name) const {
  if (IdOf(node) == 0) return {};
  const ChildGroups& groups = groups_->For(node);
  const int64_t group = groups_->Find(groups, name);
  if (group < 0) return {};
  const ChildGroups::Group& found = groups.groups[group];
  return {groups.ordered + found.start, found.count};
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
