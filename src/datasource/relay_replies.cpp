// Readers of the relay site's replies: question groups, session states, "rb-cr.php" replies.
#include "datasource/relay_replies.h"

#include <set>

#include "datasource/php_exchange.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

// The value of a text of 1 to 9 decimal digits and nothing else; -1 for any other text.
int64_t PlainNumber(AStrView text) {
  // Nine digits at most keep the value below 1000000000, so it cannot overflow. Leading zeros are
  // accepted: "007" gives 7.
  if (text.empty() || text.size() > 9) return -1;
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

bool IsPlainNumber(AStrView text) { return PlainNumber(text) >= 0; }

// A relay session id: 1 to 18 decimal digits. A client's id is the relay's seconds followed by
// random digits, so that clients starting in the same second keep apart.
bool IsRelaySessionId(AStrView text) {
  if (text.empty() || text.size() > 18) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Collects runs of adjacent skipped lines so that each run gives one log line, with the reason
// of its first line: a reply of garbage cannot flood the log.
class SkipLog {
 public:
  // A caller that passes a text to fill gets the first run there and nothing in the log, even with
  // logging enabled.
  SkipLog(bool enabled, AStr* first) : enabled_(enabled && first == nullptr), first_text_(first) {
    if (first_text_ != nullptr) first_text_->clear();
  }
  void Skip(int64_t first, int64_t last, const char16_t* reason) {
    if (reason_ != nullptr && first != last_ + 1) Flush();
    if (reason_ == nullptr) {
      first_ = first;
      reason_ = reason;
    }
    last_ = last;
  }
  void Flush() {
    if (reason_ == nullptr) return;
    // Without logging only the first run is kept; later ones are dropped, but the run must still
    // be ended here so that the next can start.
    if (!enabled_ && (first_text_ == nullptr || !first_text_->empty())) {
      reason_ = nullptr;
      return;
    }
    AStr text = u"Relay reply: line";
    if (first_ == last_) {
      text += u" " + IntToAStr(first_ + 1);
    } else {
      text += u"s " + IntToAStr(first_ + 1) + u" to " + IntToAStr(last_ + 1);
    }
    text += u" skipped, ";
    text += reason_;
    if (enabled_) {
      LogMessage(text);
    } else {
      *first_text_ = std::move(text);
    }
    reason_ = nullptr;
  }

 private:
  int64_t first_ = 0;
  int64_t last_ = -1;
  const char16_t* reason_ = nullptr;
  bool enabled_;
  AStr* first_text_;
};

}  // namespace

void ScanQuestionLines(const StringList& lines, bool& scrambled, AStr& q, AStr& login) {
  scrambled = false;
  q.clear();
  login = u"0";
  // The value is the line after the name, or an empty text when the name is the last line.
  auto next = [&lines](size_t i) { return i + 1 < lines.size() ? lines[i + 1] : AStr(); };
  for (size_t i = 0; i < lines.size(); ++i) {
    const AStr& line = lines[i];
    if (line == u"cryptcrc") {
      scrambled = true;
      return;
    }
    if (q.empty() && line == u"q") {
      q = next(i);
      if (!login.empty()) return;
    } else if (line == u"login") {
      login = next(i);
      if (!q.empty()) return;
    }
  }
}

std::string RelayGroupKey(AStrView header, const AStr* lines, size_t count) {
  std::string key = AStrToUtf8(header);
  // A group without lines is known by its header alone, such as "12-3". With lines, the digest
  // makes the same header with other content a different key.
  if (count == 0) return key;
  // FNV-1a over the units of the lines, each line ended by a unit no line holds.
  uint64_t digest = 14695981039346656037ull;
  auto add = [&digest](char16_t unit) {
    digest = (digest ^ static_cast<uint64_t>(unit)) * 1099511628211ull;
  };
  for (size_t i = 0; i < count; ++i) {
    for (const char16_t unit : lines[i]) add(unit);
    // Without an end for each line, "ab", "c" and "a", "bc" would give the same digest.
    add(u'\n');
  }
  static const char kHex[] = "0123456789abcdef";
  key += '#';
  // The highest four bits come first and zeros are kept, so the digest is always 16 digits.
  for (int shift = 60; shift >= 0; shift -= 4) key += kHex[(digest >> shift) & 15];
  return key;
}

int ParseRelayGroups(const StringList& reply, std::vector<RelayGroup>& groups, size_t maxGroups, bool logSkips,
                     AStr* firstSkip, RelayGroupsLeft* left) {
  groups.clear();
  if (left != nullptr) left->met = 0;
  SkipLog skipped(logSkips, firstSkip);
  std::set<AStrView> offered;  // the "S-N" lines of the groups taken
  const int64_t total = static_cast<int64_t>(reply.size());
  int64_t i = 0;
  // A maxGroups of 0 sets no limit. Groups left out do not count towards it, since they are not
  // added.
  while (i < total && (maxGroups == 0 || groups.size() < maxGroups)) {
    // The count includes its own line and the header: "4", "12-3", "x", "y" is one group with two
    // lines of content.
    const int64_t count = PlainNumber(reply[i]);
    if (count < 0) {
      skipped.Skip(i, i, u"not a group count");
      ++i;
      continue;
    }
    if (count < 2) {
      skipped.Skip(i, i, u"group count below 2");
      ++i;
      continue;
    }
    // A count that cannot be right says nothing about where the next group starts, so the search
    // goes on at the very next line. Past this test the whole group lies inside the reply, which
    // the indexing below relies on.
    if (count > total - i) {
      skipped.Skip(i, i, u"group longer than the reply");
      ++i;
      continue;
    }
    const AStr& header = reply[i + 1];
    RelayGroup group;
    const size_t dash = header.find(u'-');
    // "12-3" splits into "12" and "3". A dash with nothing after it stays in idq, so "12-" fails
    // the digit test below.
    if (dash != AStr::npos && dash + 1 < header.size()) {
      group.idq = header.substr(0, dash);
      group.num = header.substr(dash + 1);
    } else {
      group.idq = header;
    }
    if (!IsRelaySessionId(group.idq) || (!group.num.empty() && !IsPlainNumber(group.num))) {
      skipped.Skip(i, i + count - 1, u"session id or request number not a number");
      i += count;
      continue;
    }
    // The set holds views into reply, which stays unchanged during the call. A repeated header is
    // skipped even when its lines differ or its first group was left out.
    if (!offered.insert(AStrView(header)).second) {
      skipped.Skip(i, i + count - 1, u"the question was offered before");
      i += count;
      continue;
    }
    skipped.Flush();
    if (left != nullptr && !left->keys.empty() &&
        left->keys.count(RelayGroupKey(header, reply.data() + i + 2, count == 2 ? 0 : static_cast<size_t>(count - 2))) != 0) {
      ++left->met;
      i += count;
      continue;
    }
    group.firstLine = i;
    group.count = count;
    // The first two lines of the group, count and header, are not copied.
    group.lines.assign(reply.begin() + i + 2, reply.begin() + i + count);
    if (count == 2) {
      group.kind = RelayGroupKind::Fetch;
    } else if (count == 5 && group.num == u"1") {
      group.kind = RelayGroupKind::Login;
    } else {
      group.kind = RelayGroupKind::Lines;
      ScanQuestionLines(group.lines, group.scrambled, group.q, group.login);
    }
    groups.push_back(std::move(group));
    i += count;
  }
  skipped.Flush();
  return static_cast<int>(groups.size());
}

bool ReplyLines(std::string_view bytes, size_t maxLines, StringList& lines) {
  lines.clear();
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    // The limit is tested before each line is added, so on false the first maxLines lines are
    // still in the list.
    if (lines.size() >= maxLines) return false;
    lines.push_back(Utf8ToAStr(bytes.substr(start, i - start)));
    // CR LF is passed as one line end; taken as two it would add an empty line after each line.
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  // Only a last line without a line end is added here: "a\r\n" gives one line, while "a\n\nb"
  // gives three, the middle one empty.
  if (start < bytes.size()) {
    if (lines.size() >= maxLines) return false;
    lines.push_back(Utf8ToAStr(bytes.substr(start)));
  }
  return true;
}

void ParseSessionStates(const StringList& reply, std::vector<RelaySessionState>& pairs, int& active, int& deleted) {
  pairs.clear();
  active = 0;
  deleted = 0;
  // Lines are read in pairs; an odd line at the end has no partner and is ignored.
  for (size_t k = 0; k + 1 < reply.size(); k += 2) {
    pairs.push_back({reply[k], reply[k + 1]});
    if (reply[k + 1] == u"active") ++active;
    if (reply[k + 1] == u"delete") ++deleted;
  }
}

CrReplyKind InterpretCrReply(AStrView reply, AStrView name, AStrView extension, StringList& result) {
  result.clear();
  if (reply == name) {
    // For a ".q" name the result stays empty and the kind alone tells the caller about the answer
    // file.
    if (extension == u".q") return CrReplyKind::AnswerFile;
    result.emplace_back(reply);
    return CrReplyKind::Done;
  }
  if (reply == u"WaitingAnswer") {
    result.emplace_back(reply);
    return CrReplyKind::Done;
  }
  SetStringListText(result, reply);
  // A reply of a single line counts as Nothing, but the line stays in result; only an empty one is
  // replaced by the error text.
  if (result.size() >= 2) return CrReplyKind::Done;
  if (result.empty()) result.emplace_back(u"Error! SendDataToCR, SsResult->Count==0, getting size byte=0");
  return CrReplyKind::Nothing;
}

AStr RelayRefusalText(std::string_view bytes) {
  size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
  // The match is case-sensitive and needs "error" right after the mark and blanks. An empty text
  // means no refusal was found.
  if (bytes.compare(at, 5, "error") != 0) return AStr();
  // The text ends before the first colon or line end, so "error 5: no file" gives "error 5". The
  // limits keep a long reply from filling the log.
  size_t end = at;
  while (end < bytes.size() && end - at < 240 && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != ':') ++end;
  AStr text = TrimAll(Utf8ToAStr(bytes.substr(at, end - at)));
  if (text.size() > 60) text.resize(60);
  return QuoteOutsideText(text);
}

RelayVerdict JudgeRelayReply(const HttpResult& result, std::string_view bytes) {
  RelayVerdict verdict;
  if (result.code != kTransportDone) {
    // A status from 400 to 499 that is itself the error, such as 404 with error 404, is a refusal
    // unless the request was cancelled. A 503 is a link failure, unless the result was cut.
    const bool clientStatus = result.status >= 400 && result.status < 500 && result.error == static_cast<int>(result.status);
    verdict.outcome = (result.cut || (clientStatus && !result.cancelled)) ? RelayOutcome::Refused : RelayOutcome::LinkFailed;
    verdict.reason = Utf8ToAStr(HttpFailureText(result));
    return verdict;
  }
  const AStr refusal = RelayRefusalText(bytes);
  if (refusal.empty()) return verdict;
  // A completed transfer can still carry a refusal in its body. One about the access key is
  // reported as a link failure, not as a refusal of this one request.
  if (StrStartsWith(refusal, kRelayKeyRefusal)) {
    verdict.outcome = RelayOutcome::LinkFailed;
    verdict.reason = u"the relay refused the access key (\"" + refusal + u"\")";
  } else {
    verdict.outcome = RelayOutcome::Refused;
    verdict.reason = u"the relay refused it (\"" + refusal + u"\")";
  }
  return verdict;
}

void InsertAnswerHeader(StringList& answerLines, AStrView resultText) {
  // CR LF must be replaced first, or the second step would leave a stray CR before each "<br>".
  // "a\r\nb\nc" becomes "a<br>b<br>c", so the whole result is one line.
  const AStr text = ReplaceAll(ReplaceAll(resultText, u"\r\n", u"<br>"), u"\n", u"<br>");
  // Both lines go in front of whatever answerLines already holds, the word "answer" first.
  answerLines.insert(answerLines.begin(), {AStr(u"answer"), text});
}

}  // namespace kovra
