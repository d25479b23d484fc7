// Fuzz target: the login question of a scrambled session and its checks
// (TDataBaseServer::CheckFirstSessionQuery) over the served base of served_base.h, whose context
// is opened once and left alone (the checks only read it). Carol, the one login that scrambles,
// opens a session with her login, the key file's checksum and the proof of her password.
//
// Accepted exactly when lines b, b + 1 and b + 2 are Carol's login, the key checksum and her
// proof; the session's login is recorded then and only then. A refusal gives both texts; the
// operator's text shows the server's key checksum only where the client's lines hold it; the
// password digest never stays in the served base's scratch lines. A session id the transports
// hand over is digits only: for such ids nothing raises.
//
// Input: line 1 the session id, line 2 the index b (a decimal number, else 0), the rest the
// lines of the question.
#include <algorithm>

#include "datasource/login_question.h"
#include "datasource/question_lines.h"
#include "datasource/scrambling.h"
#include "runtime/exception.h"
#include "runtime/password_digest.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"

using namespace kovra;

namespace {

// The index line: an optional "-" and up to 18 digits; 0 for anything else.
int64_t IndexOf(const AStr& line) {
  const bool negative = !line.empty() && line[0] == u'-';
  const AStrView digits = AStrView(line).substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 18) return 0;
  int64_t n = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return negative ? -n : n;
}

// The proof of a password as the login question defines it: the sum of the digest's units and
// of CR LF, as a checksum line.
AStr ProofOf(AStrView password) {
  uint32_t sum = u'\r' + u'\n';
  for (const char16_t unit : PasswordDigest(password)) sum += unit;
  return ScrambledSumText(sum);
}

bool AnyHolds(const StringList& lines, const AStr& sessionId, AStrView text) {
  if (sessionId.find(text) != AStr::npos) return true;
  return std::any_of(lines.begin(), lines.end(), [&](const AStr& line) { return line.find(text) != AStr::npos; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  fuzz::ServedBaseState& state = fuzz::KeptState([] {
    fuzz::ServedBaseState* made = &fuzz::KeptServedBase();
    fuzz::OpenServedContext(*made);
    return made;
  });
  static const AStr carolProof = ProofOf(u"carol");
  TDataBaseServer& base = state.base;

  StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  const AStr sessionId = lines.empty() ? AStr() : lines[0];
  const int64_t b = lines.size() < 2 ? 0 : IndexOf(lines[1]);
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(lines.size(), 2)));

  base.SessionLogins.clear();
  bool accepted = false;
  try {
    accepted = base.CheckFirstSessionQuery(lines, b, sessionId);
  } catch (const ConversionError& error) {
    fuzz::Check(!IsSessionIdText(sessionId), "a session id of digits is never refused by raising", error.Message());
    base.SessionLogins.clear();
    fuzz::EndRun();
    return 0;
  }

  const auto count = static_cast<int64_t>(lines.size());
  const bool inRange = b >= 0 && b + 2 < count;
  const bool expected = inRange && lines[static_cast<size_t>(b)] == u"Carol" &&
                        lines[static_cast<size_t>(b + 1)] == fuzz::kFuzzKeyChecksum &&
                        lines[static_cast<size_t>(b + 2)] == carolProof;
  fuzz::Check(accepted == expected, "accepted exactly for Carol's login, the key checksum and her proof");
  if (accepted) {
    fuzz::Check(base.SessionLogins.size() == 1 && base.SessionLogins[sessionId] == u"Carol",
                "an accepted login question records the session's login");
    fuzz::Check(base.LogErrorText.empty() && base.AnswerErrorText.empty(), "an accepted question leaves no refusal");
  } else {
    fuzz::Check(base.SessionLogins.empty(), "a refused login question records nothing");
    fuzz::Check(base.AnswerErrorText.starts_with(u"Error! ") && base.LogErrorText.starts_with(u"Error! "),
                "a refusal gives the client's and the operator's texts", base.LogErrorText);
  }
  if (base.LogErrorText.find(fuzz::kFuzzKeyChecksum) != AStr::npos) {
    fuzz::Check(AnyHolds(lines, sessionId, fuzz::kFuzzKeyChecksum), "the log never shows the server's key checksum",
                base.LogErrorText);
  }
  fuzz::Check(base.InternalQuestionLines.lines.empty() && base.InternalAnswerLines.lines.empty(),
              "the password digest never stays in the scratch lines");
  base.SessionLogins.clear();
  fuzz::EndRun();
  return 0;
}
