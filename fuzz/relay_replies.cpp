// Fuzz target: the readers of relay replies. A reply's lines go through the group parser, the
// question scan, the session-state reader, the reader of "rb-cr.php" replies and the answer
// header. Groups stay inside the reply, in order and without overlap; the readers never raise.
// The first two lines also serve as the post's name and extension for the "rb-cr.php" reader.
// The bytes are also cut into lines as the relay pass cuts them (with a small line budget), read
// as groups with a bound on their number and with questions left out, judged as the reply of a
// request (taken, refused for itself, or a failure of the link), checked as a relay address (its
// refusal and the form the log shows it in), quoted for the log, and read as a client reads an
// answer for the server's word that it knows no login for the session.
#include "datasource/data_base_client.h"
#include "datasource/php_exchange.h"
#include "datasource/relay_replies.h"
#include "platform/code_pages.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

bool IsDigits(AStrView text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool IsPlainNumber(AStrView text) { return IsDigits(text, 9); }

void ReadGroups(const StringList& reply) {
  std::vector<RelayGroup> groups;
  const int count = ParseRelayGroups(reply, groups);
  fuzz::Check(count == static_cast<int>(groups.size()), "the group count is the number of groups");
  const int64_t total = static_cast<int64_t>(reply.size());
  int64_t end = 0;
  for (const RelayGroup& group : groups) {
    fuzz::Check(group.firstLine >= end, "groups come in order without overlap");
    fuzz::Check(group.count >= 2 && group.firstLine + group.count <= total, "a group stays inside the reply");
    fuzz::Check(static_cast<int64_t>(group.lines.size()) == group.count - 2, "a group holds count - 2 lines");
    for (size_t k = 0; k < group.lines.size(); ++k) {
      fuzz::Check(group.lines[k] == reply[static_cast<size_t>(group.firstLine) + 2 + k], "group lines are the reply's");
    }
    fuzz::Check(IsDigits(group.idq, 18) && (group.num.empty() || IsPlainNumber(group.num)),
                "a group's session id and request number are plain numbers");
    if (group.kind == RelayGroupKind::Fetch) fuzz::Check(group.count == 2, "a fetch group has count 2");
    if (group.kind == RelayGroupKind::Login) fuzz::Check(group.count == 5 && group.num == u"1", "a login group");
    end = group.firstLine + group.count;
  }
  // Skipped lines are logged by runs: never more log lines than the reply has lines.
  fuzz::Check(LogCount() <= total, "skipped lines do not flood the log");
}

void ScanLines(const StringList& lines) {
  bool scrambled = false;
  AStr q;
  AStr login;
  ScanQuestionLines(lines, scrambled, q, login);
  if (!q.empty()) {
    bool follows = false;
    for (size_t k = 0; k + 1 < lines.size() && !follows; ++k) follows = lines[k] == u"q" && lines[k + 1] == q;
    fuzz::Check(follows, "q is the line after a line \"q\"", q);
  }
}

void ReadSessionStates(const StringList& reply) {
  std::vector<RelaySessionState> pairs;
  int active = -1;
  int deleted = -1;
  ParseSessionStates(reply, pairs, active, deleted);
  fuzz::Check(pairs.size() == reply.size() / 2, "one pair per two lines");
  fuzz::Check(active >= 0 && deleted >= 0 && static_cast<size_t>(active + deleted) <= pairs.size(),
              "state counts stay inside the pairs");
}

void ReadCrReply(AStrView reply, AStrView name, AStrView extension) {
  StringList result{u"stale"};
  const CrReplyKind kind = InterpretCrReply(reply, name, extension, result);
  switch (kind) {
    case CrReplyKind::AnswerFile:
      fuzz::Check(reply == name && extension == u".q" && result.empty(), "an answer file is the echo of a question");
      break;
    case CrReplyKind::Done: fuzz::Check(!result.empty(), "a done reply has result lines"); break;
    case CrReplyKind::Nothing: fuzz::Check(result.size() == 1, "an empty reply has one result line"); break;
  }
}

void ReadBounded(std::string_view bytes, const StringList& reply) {
  StringList lines{u"stale"};
  const bool whole = ReplyLines(bytes, 64, lines);
  fuzz::Check(lines.size() <= 64, "the line budget holds");
  if (whole) fuzz::Check(lines == reply, "lines cut from the bytes are the reply's lines");
  std::vector<RelayGroup> groups;
  AStr first;
  ParseRelayGroups(lines, groups, 3, false, &first);
  fuzz::Check(groups.size() <= 3, "the group bound holds");
  for (size_t i = 0; i < groups.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      fuzz::Check(groups[i].idq != groups[j].idq || groups[i].num != groups[j].num, "a question is taken once");
    }
  }
}

// Every other group of a first reading left out: the others are read as before, in order, and
// the groups left out are counted, not taken.
void ReadWithLeft(const StringList& reply) {
  std::vector<RelayGroup> all;
  ParseRelayGroups(reply, all, 0, false, nullptr);
  RelayGroupsLeft left;
  for (size_t i = 0; i < all.size(); i += 2) left.keys.insert(RelayGroupKey(all[i]));
  std::vector<RelayGroup> kept;
  ParseRelayGroups(reply, kept, 0, false, nullptr, &left);
  fuzz::Check(kept.size() + left.met == all.size(), "a group is either taken or left out");
  for (const RelayGroup& group : kept) {
    fuzz::Check(left.keys.count(RelayGroupKey(group)) == 0, "a group left out is not taken");
  }
  std::vector<RelayGroup> bounded;
  left.met = 0;
  ParseRelayGroups(reply, bounded, 1, false, nullptr, &left);
  fuzz::Check(bounded.size() <= 1, "the bound counts the groups taken");
  if (!kept.empty()) fuzz::Check(bounded.size() == 1 && bounded[0].firstLine == kept[0].firstLine, "the first taken");
}

void Judge(std::string_view bytes) {
  const AStr refusal = RelayRefusalText(bytes);
  fuzz::Check(refusal.find(u'\n') == AStr::npos && refusal.find(u'\r') == AStr::npos && refusal.find(u':') == AStr::npos,
              "a refusal is one line without what follows its \":\"", refusal);
  fuzz::Check(refusal.empty() || StrStartsWith(refusal, u"error"), "a refusal begins with \"error\"", refusal);
  HttpResult done;
  done.code = kTransportDone;
  done.status = 200;
  const RelayVerdict verdict = JudgeRelayReply(done, bytes);
  fuzz::Check((verdict.outcome == RelayOutcome::Taken) == refusal.empty(), "a reply is taken unless it is a refusal");
  fuzz::Check(verdict.reason.size() <= 4 * 60 + 64, "a reason is short", verdict.reason);
  HttpResult failed;
  failed.code = kTransportUrlNotOpened;
  failed.status = 400 + static_cast<long>(bytes.size() % 200);
  failed.error = static_cast<int>(failed.status);
  const RelayOutcome outcome = JudgeRelayReply(failed, bytes).outcome;
  fuzz::Check(outcome == (failed.status < 500 ? RelayOutcome::Refused : RelayOutcome::LinkFailed),
              "a status is the request's below 500, the link's from 500");
}

void CheckAddress(AStrView text) {
  if (IsAcceptedRelayAddress(text, {u"localhost", u"127.0.0.1", u"[::1]"})) {
    fuzz::Check(text.size() >= 8, "an accepted address names a scheme and a host");
  }
  // A refusal is one line; the log's form of an address hides at most its user info, keeping
  // what stands before and after it as written, and hides all the HTTP library reads as such.
  const AStr refusal = RelayAddressRefusal(text, {u"localhost", u"127.0.0.1"});
  fuzz::Check(refusal.find(u'\n') == AStr::npos && refusal.find(u'\r') == AStr::npos, "a refusal is one line");
  const AStr shown = MaskAddressUserInfo(text);
  if (shown != text) {
    const size_t mark = shown.find(u"***@");
    fuzz::Check(mark != AStr::npos, "hidden user info is written ***", shown);
    if (mark != AStr::npos) {
      const AStrView rest = AStrView(shown).substr(mark + 3);
      fuzz::Check(text.size() >= rest.size() && text.substr(text.size() - rest.size()) == rest,
                  "what follows the user info stays as written", shown);
      fuzz::Check(text.substr(0, mark) == AStrView(shown).substr(0, mark), "what precedes it too", shown);
    }
  }
  if (ParseHttpUrl(AStrToUtf8(TrimAll(text))).userInfo) fuzz::Check(shown != text, "user info that is read is hidden");
  const AStr quoted = QuoteOutsideText(text);
  fuzz::Check(quoted.find(u'\n') == AStr::npos && quoted.find(u'\r') == AStr::npos, "a quote is one line");
  fuzz::Check(quoted.size() <= 4 * kLogQuoteLimit + 32, "a quote is short");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  const StringList reply = fuzz::Utf8Lines(bytes);

  ReadGroups(reply);
  ScanLines(reply);
  ReadSessionStates(reply);
  ReadBounded(bytes, reply);
  ReadWithLeft(reply);
  Judge(bytes);
  CheckAddress(reply.empty() ? AStr() : reply[0]);

  const AStr name = reply.empty() ? AStr() : reply[0];
  const AStr extension = reply.size() < 2 ? AStr(u".q") : reply[1];
  ReadCrReply(DecodeCodePage(bytes, CodePage::Cp1251), name, extension);
  ReadCrReply(name, name, extension);

  // Read by a client as an answer: the server's word that it knows no login for the session is
  // found only in an answer that is not scrambled.
  if (SessionLoginUnknown(reply)) {
    fuzz::Check(reply.size() >= 2 && reply[0] != u"cryptcrc", "a scrambled answer is never taken for that word");
  }

  StringList answer{u"rest"};
  InsertAnswerHeader(answer, fuzz::Utf8Text(bytes));
  fuzz::Check(answer.size() == 3 && answer[0] == u"answer" && answer[1].find(u'\n') == AStr::npos,
              "the answer header is two lines without line feeds");
  fuzz::EndRun();
  return 0;
}
