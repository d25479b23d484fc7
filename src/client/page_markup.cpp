// The content filter of answer texts and the small escapes of the client page.
#include "client/page_markup.h"

#include <array>
#include <optional>
#include <vector>

#include "runtime/builtins_strings.h"
#include "web/markup_escape.h"

namespace kovra {

namespace {

// Rewrites answer texts so that they fit the place in a page where they are written.
// FilterServerMarkup walks from one "<" to the next: ReadTag parses the tag into a ParsedTag, and
// KeptTag either rebuilds it from the parsed parts or refuses it, which turns that "<" into text.
// Attribute values are decoded while reading, judged in decoded form by IsSafeAddress or a fixed
// list, and addresses are escaped again on output; that order must hold. One QuoteFinders object
// serves a whole filter call. The remaining functions are independent conversions for unquoted
// attributes, scripts and folder paths.
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
// The blanks of the markup parser between a tag's name and its attributes.
bool IsTagBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Changes A to Z only, so a non-ASCII letter cannot turn into an ASCII one and match a tag name or
// a scheme.
AStr LowerAscii(AStrView text) {
  AStr lower(text);
  for (char16_t& c : lower) c = AsciiLower(c);
  return lower;
}

void AppendCodePoint(AStr& out, uint32_t code) {
  // Zero, surrogate values and numbers beyond Unicode become U+FFFD, so the split below only sees
  // valid code points.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    // Beyond 16 bits a surrogate pair is written: 0x1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten bits 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// One attribute of a tag as read: its name in lower case and its decoded value.
struct Attribute {
  AStr name;
  AStr value;
  // ReadTag needs this to allow the next attribute without a blank; KeptTag needs it to refuse
  // unquoted addresses.
  bool quoted = false;
};

// The end of a tag as read: its attributes and whether a "/" stood before ">".
struct ParsedTag {
  AStr name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::vector<Attribute> attributes;
  size_t end = 0;  // position after ">"
};

// Finds the next quote character of one kind. Tags are read at rising positions, so a search
// remembers its last answer and a text full of unclosed quotes is still read in linear time.
class QuoteFinder {
 public:
  QuoteFinder(AStrView text, char16_t quote) : text_(text), quote_(quote) {}
  size_t After(size_t pos) {
    // The stored answer holds for every position from from_ up to found_, or to the end of the
    // text when nothing was found. With from_ 10 and found_ 50, positions 10 to 50 are answered
    // without a search, while 51 or 9 searches again.
    if (!searched_ || pos < from_ || (found_ != AStrView::npos && pos > found_)) {
      from_ = pos;
      found_ = text_.find(quote_, pos);
      searched_ = true;
    }
    return found_;
  }

 private:
  AStrView text_;
  char16_t quote_;
  bool searched_ = false;
  size_t from_ = 0;
  size_t found_ = AStrView::npos;
};

// Each quote kind needs its own memory, as a search for one says nothing about the other. The
// finders hold views, so the text must outlive them, and positions must refer to that same text.
struct QuoteFinders {
  QuoteFinder doubleQuote;
  QuoteFinder singleQuote;
  explicit QuoteFinders(AStrView text) : doubleQuote(text, u'"'), singleQuote(text, u'\'') {}
};

// Reads the tag that begins with "<" at pos in the plain shape the server writes: "<" or "</",
// a name of ASCII letters and digits, attributes name=value (value double-quoted, single-quoted
// or unquoted), an optional "/", ">". Anything else gives nothing.
std::optional<ParsedTag> ReadTag(AStrView text, size_t pos, QuoteFinders& quotes) {
  ParsedTag tag;
  size_t p = pos + 1;
  if (p < text.size() && text[p] == u'/') {
    tag.closing = true;
    ++p;
  }
  const size_t nameStart = p;
  while (p < text.size() && IsAsciiAlnum(text[p])) ++p;
  // A "<" used as a plain sign, as in "a < b", ends here, and so does a comment opening, because
  // no letter or digit follows.
  if (p == nameStart) return std::nullopt;
  tag.name = LowerAscii(text.substr(nameStart, p - nameStart));
  for (;;) {
    const size_t beforeBlanks = p;
    while (p < text.size() && IsTagBlank(text[p])) ++p;
    if (p >= text.size()) return std::nullopt;
    if (text[p] == u'>') {
      tag.end = p + 1;
      return tag;
    }
    // A "/" counts only when nothing but blanks separates it from ">"; anywhere else between
    // attributes it makes the tag unreadable.
    if (text[p] == u'/') {
      ++p;
      while (p < text.size() && IsTagBlank(text[p])) ++p;
      if (p >= text.size() || text[p] != u'>') return std::nullopt;
      tag.selfClosing = true;
      tag.end = p + 1;
      return tag;
    }
    // An attribute directly after the name or after an unquoted value needs a blank first.
    if (p == beforeBlanks && (tag.attributes.empty() || !tag.attributes.back().quoted)) return std::nullopt;
    // An end tag may hold blanks, as in "</b >", but no attributes.
    if (tag.closing) return std::nullopt;
    Attribute attribute;
    const size_t attributeStart = p;
    while (p < text.size() && (IsAsciiLetter(text[p]) || text[p] == u'-')) ++p;
    if (p == attributeStart) return std::nullopt;
    attribute.name = LowerAscii(text.substr(attributeStart, p - attributeStart));
    while (p < text.size() && IsTagBlank(text[p])) ++p;
    if (p >= text.size() || text[p] != u'=') return std::nullopt;
    ++p;
    while (p < text.size() && IsTagBlank(text[p])) ++p;
    if (p >= text.size()) return std::nullopt;
    if (text[p] == u'"' || text[p] == u'\'') {
      const size_t close = (text[p] == u'"' ? quotes.doubleQuote : quotes.singleQuote).After(p + 1);
      if (close == AStrView::npos) return std::nullopt;
      // Decoding comes before any check, so an address spelled with character references is judged
      // by the characters it stands for.
      attribute.value = DecodeCharacterReferences(text.substr(p + 1, close - p - 1));
      attribute.quoted = true;
      p = close + 1;
    } else {
      const size_t valueStart = p;
      // A "/" does not end an unquoted value: in "<font size=2/>" the value is "2/", which
      // IsFontSize then refuses.
      while (p < text.size() && !IsTagBlank(text[p]) && text[p] != u'>' && text[p] != u'"' &&
             text[p] != u'\'' && text[p] != u'=' && text[p] != u'<' && text[p] != u'`') {
        ++p;
      }
      if (p == valueStart) return std::nullopt;
      attribute.value = DecodeCharacterReferences(text.substr(valueStart, p - valueStart));
    }
    // Unique names let KeptTag prove by the attribute count alone that nothing besides the
    // expected attributes is present.
    for (const Attribute& earlier : tag.attributes) {
      if (earlier.name == attribute.name) return std::nullopt;
    }
    tag.attributes.push_back(std::move(attribute));
  }
}

constexpr std::array<AStrView, 8> kSpanClasses = {u"cd1c",  u"cd1cr", u"cd1cb", u"cd1cg",
                                                   u"cd1cd", u"cd1cy", u"cd1ci", u"findstr"};
constexpr std::array<AStrView, 6> kColourTags = {u"cd1cr", u"cd1cb", u"cd1cg",
                                                  u"cd1cd", u"cd1cy", u"cd1ci"};

template <size_t N>
bool IsOneOf(AStrView text, const std::array<AStrView, N>& list) {
  for (AStrView item : list) {
    if (text == item) return true;
  }
  return false;
}

// "+1" and "12" pass; an empty text, a lone sign and "1234" fail on the digit count.
bool IsFontSize(AStrView value) {
  size_t p = 0;
  if (p < value.size() && (value[p] == u'+' || value[p] == u'-')) ++p;
  const size_t digits = value.size() - p;
  if (digits < 1 || digits > 3) return false;
  for (; p < value.size(); ++p) {
    if (!IsAsciiDigit(value[p])) return false;
  }
  return true;
}

// The pointer leads into the tag's own vector, so it is valid only while the tag lives unchanged;
// null means the attribute is absent.
const Attribute* AttributeNamed(const ParsedTag& tag, AStrView name) {
  for (const Attribute& attribute : tag.attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

// The kept form of an allowed tag, or nothing when the tag is not allowed as it stands.
std::optional<AStr> KeptTag(const ParsedTag& tag) {
  const AStrView name = tag.name;
  if (tag.closing) {
    if (name == u"b" || name == u"pre" || name == u"font" || name == u"span" || name == u"a") {
      return u"</" + tag.name + u">";
    }
    return std::nullopt;
  }
  const size_t count = tag.attributes.size();
  // Tested before the self-closing check, so "<br/>" is kept and written back as "<br>", whereas
  // "<b/>" is refused.
  if (name == u"br") {
    if (count == 0) return AStr(u"<br>");
    return std::nullopt;
  }
  if (tag.selfClosing && name != u"img") return std::nullopt;
  if (name == u"b" || name == u"pre" || IsOneOf(name, kColourTags)) {
    if (count == 0) return u"<" + tag.name + u">";
    return std::nullopt;
  }
  if (name == u"font") {
    const Attribute* size = AttributeNamed(tag, u"size");
    if (count == 1 && size != nullptr && IsFontSize(size->value)) return u"<font size=" + size->value + u">";
    return std::nullopt;
  }
  if (name == u"span") {
    const Attribute* cls = AttributeNamed(tag, u"class");
    if (count == 1 && cls != nullptr && IsOneOf(AStrView(cls->value), kSpanClasses)) {
      return u"<span class=\"" + cls->value + u"\">";
    }
    return std::nullopt;
  }
  if (name == u"a") {
    const Attribute* href = AttributeNamed(tag, u"href");
    const Attribute* target = AttributeNamed(tag, u"target");
    if (href == nullptr || !href->quoted || !IsSafeAddress(href->value)) return std::nullopt;
    if (target != nullptr && target->value != u"_blank") return std::nullopt;
    // With href present and names unique, a count of 1, or 2 with target, leaves no room for
    // another attribute.
    if (count != (target != nullptr ? 2u : 1u)) return std::nullopt;
    return AStr(target != nullptr ? u"<a target=\"_blank\" href=\"" : u"<a href=\"") +
           EscapeAttributeText(href->value) + u"\">";
  }
  if (name == u"img") {
    const Attribute* src = AttributeNamed(tag, u"src");
    if (count == 1 && src != nullptr && src->quoted && IsSafeAddress(src->value)) {
      return u"<img src=\"" + EscapeAttributeText(src->value) + u"\">";
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

AStr FilterServerMarkup(AStrView text) {
  size_t lt = text.find(u'<');
  if (lt == AStrView::npos) return AStr(text);
  AStr result;
  result.reserve(text.size() + 16);
  QuoteFinders quotes(text);
  size_t at = 0;
  while (lt != AStrView::npos) {
    result.append(text.substr(at, lt - at));
    std::optional<AStr> kept;
    size_t end = lt + 1;
    if (const std::optional<ParsedTag> tag = ReadTag(text, lt, quotes)) {
      kept = KeptTag(*tag);
      end = tag->end;
    }
    if (kept) {
      result += *kept;
      at = end;
    } else {
      result += u"&lt;";
      // Only the "<" is consumed, so the rest is scanned again: in "<x<b>" the first "<" becomes
      // "&lt;" and "<b>" is still kept.
      at = lt + 1;
    }
    lt = text.find(u'<', at);
  }
  result.append(text.substr(at));
  return result;
}

bool IsSafeAddress(AStrView address) {
  // What the address parser reads: C0 controls and blanks around the address dropped, tabs and
  // line breaks inside it removed.
  size_t first = 0;
  size_t last = address.size();
  while (first < last && address[first] <= u' ') ++first;
  while (last > first && address[last - 1] <= u' ') --last;
  AStr cleaned;
  cleaned.reserve(last - first);
  for (size_t p = first; p < last; ++p) {
    const char16_t c = address[p];
    if (c != u'\t' && c != u'\n' && c != u'\r') cleaned += c;
  }
  // A scheme is a letter, then letters, digits, "+", "-" or ".", ended by ":"; without one the
  // address is relative.
  if (cleaned.empty() || !IsAsciiLetter(cleaned[0])) return true;
  size_t i = 1;
  while (i < cleaned.size() && (IsAsciiAlnum(cleaned[i]) || cleaned[i] == u'+' || cleaned[i] == u'-' ||
                                cleaned[i] == u'.')) {
    ++i;
  }
  // A character outside the scheme set before any ":" means a relative address: "page?x=a:b" stops
  // at "?". A drive path such as "C:/x" does yield a scheme, "c", and is refused.
  if (i == cleaned.size() || cleaned[i] != u':') return true;
  const AStr scheme = LowerAscii(AStrView(cleaned).substr(0, i));
  return scheme == u"http" || scheme == u"https" || scheme == u"file";
}

// Makes one pass and does not reread its output, so "&amp;lt;" gives "&lt;" and not "<". Named
// references need their exact lower case and the ";".
AStr DecodeCharacterReferences(AStrView text) {
  if (text.find(u'&') == AStrView::npos) return AStr(text);
  static constexpr std::array<std::pair<AStrView, char16_t>, 6> kNamed = {{
      {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'},
      {u"quot;", u'"'}, {u"apos;", u'\''}, {u"nbsp;", u'\u00A0'},
  }};
  AStr out;
  out.reserve(text.size());
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] != u'&') {
      out += text[p++];
      continue;
    }
    const AStrView rest = text.substr(p + 1);
    bool decoded = false;
    if (!rest.empty() && rest[0] == u'#') {
      const bool hex = rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X');
      size_t q = hex ? 2 : 1;
      uint32_t code = 0;
      const size_t digitsStart = q;
      while (q < rest.size()) {
        const char16_t c = rest[q];
        int digit = -1;
        if (IsAsciiDigit(c)) digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit < 0) break;
        // Once above 0x10FFFF the number stops growing, so a long run of digits cannot wrap around
        // to a valid code; AppendCodePoint then writes U+FFFD.
        code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        ++q;
      }
      if (q > digitsStart) {
        // The ";" is optional after a number. For "&#x41;" q ends at 5, and the added 1 for the
        // "&" moves p past all six characters.
        if (q < rest.size() && rest[q] == u';') ++q;
        AppendCodePoint(out, code);
        p += 1 + q;
        decoded = true;
      }
    } else {
      for (const auto& [name, unit] : kNamed) {
        if (rest.substr(0, name.size()) == name) {
          out += unit;
          p += 1 + name.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[p++];
  }
  return out;
}

AStr UnquotedAttributeValue(AStrView value) {
  for (const char16_t c : value) {
    // A single other character sends the whole value to the escaping function; "50%" and an empty
    // value come back unchanged.
    if (!IsAsciiAlnum(c) && c != u'%') return EscapeUnquotedAttributeValue(value);
  }
  return AStr(value);
}

AStr JavaScriptStringLiteral(AStrView text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  AStr out = u"\"";
  for (const char16_t c : text) {
    if (IsAsciiAlnum(c)) {
      out += c;
    } else {
      out += u"\\u";
      out += kHex[(c >> 12) & 0xF];
      out += kHex[(c >> 8) & 0xF];
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    }
  }
  out += u'"';
  return out;
}

AStr FolderToUrlPath(AStrView folder) {
  AStr path = TrimAll(folder);
  // An empty folder becomes "/". A closing "\" is left alone here because the loop turns it into
  // "/".
  if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'/';
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  AStr out;
  out.reserve(path.size() + 8);
  for (const char16_t c : path) {
    if (c == u'\\') {
      out += u'/';
    } else if (c <= u' ' || c == u'%' || c == u'#' || c == u'?' || c == u'"' || c == u'\'' ||
               c == u'&' || c == u'<' || c == u'>') {
      // Every character encoded here is below 0x80, so two hex digits suffice: "#" gives "%23". As
      // "%" is encoded too, the input must be a plain folder name; "%20" would become "%2520".
      // Non-ASCII characters pass unchanged.
      out += u'%';
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kovra
