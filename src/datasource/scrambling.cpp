// The scrambled text layout and the stream form of files over a key given as units: the kernels
// of the served base's scrambling operations (scrambling_key.cpp) and of the fuzz targets.
#include "datasource/scrambling.h"

#include "runtime/exception.h"

namespace kovra {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// The key position of the scrambling: it starts at key unit start + 1 and runs on to the last
// key unit, then starts again at start + 1. The callers make sure start + 1 is a key unit.
class KeyCursor {
 public:
  KeyCursor(KeyUnits key, int64_t start)
      : key_(key.data()), first_(static_cast<size_t>(start) + 1), end_(key.size()), at_(first_) {}
  uint16_t Next() {
    const uint16_t unit = key_[at_];
    if (++at_ >= end_) at_ = first_;
    return unit;
  }

 private:
  const uint16_t* key_;
  size_t first_;
  size_t end_;
  size_t at_;
};

// A key the kernels can use: at least two units, so that unit 1 exists.
bool UsableKey(KeyUnits key) { return key.size() >= 2; }

// Writes the unit as four upper-case hexadecimal digits.
void PutHexUnit(char16_t* out, uint16_t unit) {
  out[0] = kHexDigits[(unit >> 12) & 0xF];
  out[1] = kHexDigits[(unit >> 8) & 0xF];
  out[2] = kHexDigits[(unit >> 4) & 0xF];
  out[3] = kHexDigits[unit & 0xF];
}

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The unit written by a group of four hexadecimal digits; raises the conversion error otherwise.
uint16_t ReadHexUnit(AStrView group) {
  unsigned value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int digit = HexValue(group[i]);
    if (digit < 0) ThrowNotInteger(u"$" + AStr(group));
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(value);
}

// The stream kernel: `plainIsSource` tells which side's units are summed.
uint32_t XorBytes(KeyUnits key, std::string_view source, std::string& destination,
                  bool plainIsSource) {
  if (!UsableKey(key)) return kNoKeyStreamSum;
  StreamScrambler scrambler(key, plainIsSource);
  scrambler.Piece(source, destination);
  std::string last;
  scrambler.Finish(last);
  destination += last;
  return scrambler.sum();
}

}  // namespace

StreamScrambler::StreamScrambler(KeyUnits key, bool plainIsSource)
    : key_(key.data()), end_(key.size()), plainIsSource_(plainIsSource) {}

void StreamScrambler::Piece(std::string_view in, std::string& out) {
  // The byte held back from the piece before comes first.
  const size_t total = in.size() + (holding_ ? 1 : 0);
  out.resize(total - total % 2);
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  const auto* from = reinterpret_cast<const unsigned char*>(in.data());
  size_t next = 0;
  size_t written = 0;
  if (holding_ && total >= 2) {
    const uint16_t plain = static_cast<uint16_t>(held_ | (from[0] << 8));
    const uint16_t other = static_cast<uint16_t>(plain ^ key_[at_]);
    if (++at_ >= end_) at_ = 1;
    to[0] = static_cast<unsigned char>(other & 0xFF);
    to[1] = static_cast<unsigned char>(other >> 8);
    sum_ += plainIsSource_ ? plain : other;
    next = 1;
    written = 2;
    holding_ = false;
  }
  for (; next + 1 < in.size(); next += 2, written += 2) {
    const uint16_t unit = static_cast<uint16_t>(from[next] | (from[next + 1] << 8));
    const uint16_t other = static_cast<uint16_t>(unit ^ key_[at_]);
    if (++at_ >= end_) at_ = 1;
    to[written] = static_cast<unsigned char>(other & 0xFF);
    to[written + 1] = static_cast<unsigned char>(other >> 8);
    sum_ += plainIsSource_ ? unit : other;
  }
  if (next < in.size()) {
    held_ = from[next];
    holding_ = true;
  }
}

void StreamScrambler::Finish(std::string& out) {
  out.clear();
  if (holding_) out.push_back(static_cast<char>(held_));
  holding_ = false;
}

int64_t SessionKeyOffset(AStrView sessionId) {
  const AStrView tail = sessionId.size() > kSessionKeyDigits
                            ? sessionId.substr(sessionId.size() - kSessionKeyDigits)
                            : sessionId;
  if (tail.empty()) ThrowNotInteger(tail);
  int64_t value = 0;
  for (const char16_t c : tail) {
    if (c < u'0' || c > u'9') ThrowNotInteger(tail);
    value = value * 10 + (c - u'0');
  }
  return value;
}

int64_t ScrambleStart(int64_t length, int64_t offset, int64_t keyLength) {
  return length + offset + length < keyLength ? length + offset : 0;
}

AStr ScrambledSumText(uint32_t sum) {
  AStr text(8, u'0');
  for (int i = 7; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kHexDigits[sum & 0xF];
    sum >>= 4;
  }
  return text;
}

AStr ScrambleLines(KeyUnits key, const StringList& source, StringList& destination,
                   AStrView sessionId) {
  if (!UsableKey(key)) return kNoKeyDataError;
  int64_t length = 0;
  for (const AStr& line : source) length += static_cast<int64_t>(line.size()) + 2;
  const int64_t start =
      ScrambleStart(length, SessionKeyOffset(sessionId), static_cast<int64_t>(key.size()));
  KeyCursor cursor(key, start);
  uint32_t sum = 0;
  char16_t out[4 * kScrambledUnitsPerLine];
  size_t filled = 0;
  const auto put = [&](char16_t unit) {
    PutHexUnit(out + filled, static_cast<uint16_t>(unit ^ cursor.Next()));
    sum += unit;
    filled += 4;
    if (filled == sizeof(out) / sizeof(out[0])) {
      destination.emplace_back(out, filled);
      filled = 0;
    }
  };
  for (const AStr& line : source) {
    const char16_t* unit = line.data();
    for (size_t i = 0, n = line.size(); i < n; ++i) put(unit[i]);
    put(u'\r');
    put(u'\n');
  }
  if (filled > 0) destination.emplace_back(out, filled);
  return ScrambledSumText(sum);
}

bool UnscrambleLines(KeyUnits key, const StringList& scrambled, StringList& output,
                     AStrView sessionId, AStrView checksumLine) {
  if (!UsableKey(key)) {
    output.push_back(kNoKeyDataLine);
    return false;
  }
  if (scrambled.size() < 3) {
    output.push_back(kEmptyScrambledData);
    return false;
  }
  int64_t characters = 0;
  for (size_t i = 2; i < scrambled.size(); ++i) characters += static_cast<int64_t>(scrambled[i].size());
  const int64_t length = characters / 4;
  const int64_t start =
      ScrambleStart(length, SessionKeyOffset(sessionId), static_cast<int64_t>(key.size()));
  KeyCursor cursor(key, start);
  uint32_t sum = 0;
  // Every unit read fits: a line gives at most a quarter of its characters.
  AStr plain(static_cast<size_t>(length), u'\0');
  size_t units = 0;
  for (size_t i = 2; i < scrambled.size(); ++i) {
    const AStrView line = scrambled[i];
    if (line.size() <= 3) continue;
    for (size_t at = 0; at + 4 <= line.size(); at += 4) {
      const auto unit = static_cast<char16_t>(ReadHexUnit(line.substr(at, 4)) ^ cursor.Next());
      plain[units++] = unit;
      sum += unit;
    }
  }
  plain.resize(units);
  if (ScrambledSumText(sum) != checksumLine) {
    output.push_back(kScrambledSumMismatch + IntToAStr(static_cast<int64_t>(scrambled.size())));
    return false;
  }
  if (output.empty()) {
    SetStringListText(output, plain);
  } else {
    SetStringListText(output, StringListText(output) + plain);
  }
  return true;
}

uint32_t ScrambleBytes(KeyUnits key, std::string_view source, std::string& destination) {
  return XorBytes(key, source, destination, true);
}

uint32_t UnscrambleBytes(KeyUnits key, std::string_view source, std::string& destination) {
  return XorBytes(key, source, destination, false);
}

AStr KeyChecksumText(KeyUnits key) {
  int64_t sum = 0;
  const uint16_t* unit = key.data();
  for (size_t i = 0, n = key.size(); i < n; ++i) sum += unit[i];
  return IntToAStr(sum);
}

}  // namespace kovra
