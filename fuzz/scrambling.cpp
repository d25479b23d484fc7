// Fuzz target: scrambled question text into the decoder, the served base's DecryptStrings with
// the key file's key and the plain UnscrambleLines with a short key (whose end the key position
// reaches and wraps around). A wrong checksum, odd lengths, too few lines or a missing key are
// refusals with their reason as the one line added to the output; digits that are not
// hexadecimal raise the conversion error and leave the output as it was; nothing else may
// happen. The lines a text decodes to, scrambled again with the same key and session, decode to
// the same lines, and so do the input's own lines taken as plain lines; the checksum line the
// scrambling writes is the sum of the plain units.
//
// Input: line 1 the session id, the rest the scrambled text as a question carries it (the
// marker "cryptcrc", the checksum line, hexadecimal lines).
#include <algorithm>
#include <array>

#include "datasource/question_lines.h"
#include "datasource/scrambling.h"
#include "runtime/exception.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"

using namespace kovra;

namespace {

// A short key: 61 units of a fixed sequence.
const std::array<uint16_t, 61>& ShortKey() {
  static const std::array<uint16_t, 61> key = [] {
    std::array<uint16_t, 61> units{};
    uint32_t x = 2463534242u;
    for (uint16_t& unit : units) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      unit = static_cast<uint16_t>(x >> 7);
    }
    return units;
  }();
  return key;
}

bool IsReason(const AStr& line) {
  return line == kNoKeyDataLine || line == kEmptyScrambledData || line.starts_with(kScrambledSumMismatch);
}

uint32_t PlainSum(const StringList& lines) {
  uint32_t sum = 0;
  for (const AStr& line : lines) {
    for (const char16_t unit : line) sum += unit;
    sum += u'\r' + u'\n';
  }
  return sum;
}

// Scrambles the lines and decodes them again: the same lines come back.
template <typename Decode>
void CheckRoundTrip(KeyUnits key, const StringList& plain, const AStr& sessionId, Decode decode) {
  StringList scrambled{kScrambledMarker, AStr()};
  scrambled[1] = ScrambleLines(key, plain, scrambled, sessionId);
  fuzz::Check(scrambled[1] == ScrambledSumText(PlainSum(plain)), "the checksum line is the sum of the plain units");
  StringList decoded;
  const bool read = decode(scrambled, decoded, scrambled[1]);
  if (plain.empty()) {
    // No plain unit gives no hexadecimal line: the decoder tells it has nothing to read.
    fuzz::Check(!read && decoded == StringList{kEmptyScrambledData}, "no lines scramble to an empty text");
    return;
  }
  fuzz::Check(read, "scrambled lines decode", StringListText(decoded));
  // Decoding splits the plain text at its line breaks: "a" + CR LF gives the one line "a".
  fuzz::Check(decoded == plain, "scrambled lines decode to themselves", StringListText(plain));
}

// One decoder on the input: its outcome is one of the documented ones.
template <typename Decode>
void CheckDecoder(KeyUnits key, const StringList& scrambled, const AStr& sessionId, Decode decode) {
  const AStr checksumLine = scrambled.size() >= 2 ? scrambled[1] : AStr();
  StringList output{u"kept"};
  bool decoded = false;
  try {
    decoded = decode(scrambled, output, checksumLine);
  } catch (const ConversionError&) {
    fuzz::Check(output.size() == 1 && output[0] == u"kept", "a refused digit leaves the output as it was");
    return;
  }
  fuzz::Check(!output.empty() && output[0] == u"kept", "the decoder appends to the output");
  if (!decoded) {
    fuzz::Check(output.size() == 2 && IsReason(output[1]), "a refusal adds its reason as one line", output.back());
    return;
  }
  // The plain text went onto the end of the output's text: its lines follow the kept one.
  const StringList plain(output.begin() + 1, output.end());
  if (IsSessionIdText(sessionId)) CheckRoundTrip(key, plain, sessionId, decode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  fuzz::ServedBaseState& state = fuzz::KeptServedBase();
  TDataBaseServer& base = state.base;
  StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  const AStr sessionId = lines.empty() ? AStr() : lines[0];
  if (!lines.empty()) lines.erase(lines.begin());
  const KeyUnits shortKey(ShortKey());

  const auto withBase = [&](const StringList& in, StringList& out, AStrView checksum) {
    return base.DecryptStrings(in, out, sessionId, checksum);
  };
  const auto withShortKey = [&](const StringList& in, StringList& out, AStrView checksum) {
    return UnscrambleLines(shortKey, in, out, sessionId, checksum);
  };
  CheckDecoder(base.KeyData, lines, sessionId, withBase);
  CheckDecoder(shortKey, lines, sessionId, withShortKey);

  // The input's lines as plain text: scrambled and decoded with both keys.
  const AStr plainSession = IsSessionIdText(sessionId) ? sessionId : AStr(u"1234567");
  const auto baseRoundTrip = [&](const StringList& in, StringList& out, AStrView checksum) {
    return base.DecryptStrings(in, out, plainSession, checksum);
  };
  const auto shortRoundTrip = [&](const StringList& in, StringList& out, AStrView checksum) {
    return UnscrambleLines(shortKey, in, out, plainSession, checksum);
  };
  CheckRoundTrip(base.KeyData, lines, plainSession, baseRoundTrip);
  CheckRoundTrip(shortKey, lines, plainSession, shortRoundTrip);

  // No key at all: a refusal, never a read of key units.
  StringList none;
  fuzz::Check(!UnscrambleLines(KeyUnits(), lines, none, plainSession, AStr()) && none.size() == 1 &&
                  none[0] == kNoKeyDataLine,
              "without a key the decoder refuses");
  fuzz::EndRun();
  return 0;
}
