// Fuzz target: a question's lines into the served base's question processing and on through the
// answer driver, over a settings store in a temporary folder with known logins (Bob "bob",
// Carol "carol" scrambling, Dave disabled) and a key file, so that the lines reach past the
// login check. The session 1234567 is Carol's, as if her login question had opened it. A
// question the answer engine answered may have changed the context: the run closes it, which
// frees everything the question made, and the next run opens it afresh (see served_base.h); a
// question refused before (the login checks, lines that cannot be read) leaves it as it was.
//
// The processing gives a result text or raises the runtime's own Exception (lines it cannot
// read); anything else it raises is a finding. Plain answer lines come in name/value pairs, no
// line holds a line break, and a scrambled answer decodes again with its own checksum. The
// served base's own marks are as before the question. A question the answer engine answered in
// a session of its transport was answered in that session, whatever session id its lines name.
//
// Input: the first line is the session id (any text: a transport hands over what it read), the
// others the question lines.
#include <typeinfo>

#include "datasource/scrambling.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

constexpr char16_t kCarolSession[] = u"1234567";
constexpr char16_t kNotAnswered[] = u"\x01not answered";

bool HasLineBreak(const AStr& line) { return line.find_first_of(u"\r\n") != AStr::npos; }

void CheckAnswer(TDataBaseServer& base, const StringList& answer, const AStr& sessionId) {
  for (const AStr& line : answer) fuzz::Check(!HasLineBreak(line), "no answer line holds a line break", line);
  if (answer.empty()) return;
  if (answer[0] != kScrambledMarker) {
    fuzz::Check(answer.size() % 2 == 0, "plain answer lines come in pairs");
    return;
  }
  fuzz::Check(answer.size() >= 2 && answer[1].size() == 8, "a scrambled answer has its checksum line");
  StringList plain;
  fuzz::Check(base.DecryptStrings(answer, plain, sessionId, answer[1]), "a scrambled answer decodes again",
              plain.empty() ? AStr() : plain.back());
  fuzz::Check(plain.size() % 2 == 0, "the decoded answer lines come in pairs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  fuzz::ServedBaseState& state = fuzz::KeptServedBase();
  TDataBaseServer& base = state.base;
  StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  const AStr sessionId = lines.empty() ? AStr() : lines.front();
  if (!lines.empty()) lines.erase(lines.begin());

  fuzz::OpenServedContext(state);
  base.SessionLogins[kCarolSession] = u"Carol";
  // The answer engine empties the answer text first: a text it never holds tells whether it ran.
  CurrentWebContext->AnswerText = kNotAnswered;
  StringList answer{u"stale"};
  try {
    base.ProcessQuestion(lines, answer, sessionId);
    CheckAnswer(base, answer, sessionId);
  } catch (const Exception&) {
    // Lines that cannot be read (the caller records the message).
  } catch (const std::exception& error) {
    fuzz::Fail("the question processing raises only the runtime's Exception", Utf8ToAStr(typeid(error).name()));
  }
  fuzz::Check(base.OwnQuestionMark == 0, "the question leaves the own-question mark alone");
  if (CurrentWebContext != nullptr && !sessionId.empty() && !CurrentWebContext->CurrentSession.empty()) {
    fuzz::Check(CurrentWebContext->CurrentSession == sessionId, "a question is answered in its transport's session",
                CurrentWebContext->CurrentSession);
  }
  if (CurrentWebContext == nullptr || CurrentWebContext->AnswerText != kNotAnswered) fuzz::CloseServedContext(state);
  fuzz::EndRun();
  return 0;
}
