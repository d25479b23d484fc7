// Readers of the relay site's replies: the groups of waiting questions of "?action=queries",
// the session states of "rb-cc.php", the reply to a post to "rb-cr.php", and the judgement of
// any reply (taken, refused for that one request, or a failure of the link). A reply is outside
// input: every reader stays inside the lines it is given and never raises. Plain functions of
// their arguments, so a fuzz target can call them directly.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"
#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

enum class RelayGroupKind {
  Login,  // count 5 and request number "1": login, key checksum and proof of a new session
  Fetch,  // count 2: the question is to be fetched with "?action=query"
  Lines,  // any other count of 3 or more: the question's lines are in the group
};

// One group of a "?action=queries" reply: a count line C (counting itself), an idq line
// ("S" or "S-N") and C - 2 lines.
struct RelayGroup {
  RelayGroupKind kind = RelayGroupKind::Lines;
  int64_t firstLine = 0;  // index of the group's count line in the reply
  int64_t count = 0;      // C
  AStr idq;               // the session id S
  AStr num;               // the request number N; empty for a question without one
  StringList lines;       // the C - 2 lines after the idq line
  // What the server notes of a Lines group while taking its lines (empty for other kinds):
  bool scrambled = false;  // a line "cryptcrc" came before the scan ended
  AStr q;                  // the line after the first line "q"; empty when none
  AStr login;              // the line after a line "login"; "0" when none came first
};

// The name a question of the relay is known by between passes: its "S-N" (or "S") line, and for
// a group that carries its lines a digest of them, so that a browser session's next question
// (the same "S" line) is another question. A fetch group is known by its "S-N" line alone.
std::string RelayGroupKey(AStrView header, const AStr* lines, size_t count);
inline std::string RelayGroupKey(const RelayGroup& group) {
  return RelayGroupKey(group.num.empty() ? group.idq : group.idq + u"-" + group.num, group.lines.data(),
                       group.kind == RelayGroupKind::Fetch ? 0 : group.lines.size());
}

// Questions a reader of the list leaves out without counting them against its bound: those the
// link ran already and holds the answer of, asks again only after a pause, or gave up.
struct RelayGroupsLeft {
  std::set<std::string> keys;  // RelayGroupKey of each
  size_t met = 0;              // set by the reader: the groups of the reply it left out
};

// Reads the groups of a reply, in order, into groups (emptied first) and returns their number.
// A count line that is not a plain decimal number or is below 2, or a group that would run past
// the end of the reply, skips one line; a group whose session id or request number is not a
// plain decimal number is skipped whole. Each run of skipped lines gives one log line naming the
// lines and the reason (never their content, which may hold passwords).
// A group whose "S-N" (or "S") line came in an earlier group of the reply is skipped whole: a
// question offered twice is answered once.
// maxGroups (0: no limit) ends the reading after that many groups: the rest stay on the relay
// for a later pass. Without logSkips nothing is logged (a reader off the window thread). When
// firstSkip is given nothing is logged either: it receives the text of the first run of skipped
// lines (empty when none was skipped), for a caller that logs once per change. A group whose key
// is one of left's is passed over: not taken, not counted against maxGroups, counted in left->met.
int ParseRelayGroups(const StringList& reply, std::vector<RelayGroup>& groups, size_t maxGroups = 0,
                     bool logSkips = true, AStr* firstSkip = nullptr, RelayGroupsLeft* left = nullptr);

// The most lines of one relay reply that are read; later lines wait for a later pass.
inline constexpr size_t kRelayReplyMaxLines = 200000;

// The lines of a reply's UTF-8 bytes as SetStringListText cuts them (CR LF, LF or CR), at most
// maxLines of them: a reply of millions of short lines never becomes millions of texts. Gives
// false when lines were left over.
bool ReplyLines(std::string_view bytes, size_t maxLines, StringList& lines);

// The server's scan of a question's lines: stops at "cryptcrc" (scrambled); while q is empty a
// line "q" takes the next line as q, and the scan stops when the login is then not empty; a line
// "login" takes the next line as the login, and the scan stops when q is then not empty. The
// login starts as "0". A name on the last line takes the empty text.
void ScanQuestionLines(const StringList& lines, bool& scrambled, AStr& q, AStr& login);

// A session listed by "rb-cc.php".
struct RelaySessionState {
  AStr idq;
  AStr state;  // "active", "delete", or whatever the site wrote
};

// The pairs of a "rb-cc.php" reply (a session id line, then its state line; an odd last line is
// ignored) into pairs (emptied first), with the numbers of "active" and "delete" states.
void ParseSessionStates(const StringList& reply, std::vector<RelaySessionState>& pairs, int& active, int& deleted);

// What a post to "rb-cr.php" replied.
enum class CrReplyKind {
  AnswerFile,  // the echo of the name for a question: the answer waits in a file on the site
  Done,        // result 1: the result list holds the reply
  Nothing,     // result 0: a one-line or empty reply
};

// Reads the reply of a post named name + extension into result (emptied first): the echo of the
// name (for ".q" the answer file, otherwise the reply), "WaitingAnswer", or lines (two or more:
// done; one: nothing; none: nothing, with the line "Error! SendDataToCR, SsResult->Count==0,
// getting size byte=0").
CrReplyKind InterpretCrReply(AStrView reply, AStrView name, AStrView extension, StringList& result);

// Whose failure the reply to one request is.
enum class RelayOutcome {
  Taken,       // a reply of status 200 that is no refusal
  Refused,     // this request alone was refused: a status from 400 to 499, a reply over the size
               // limit, or a refusal text other than the access key's
  LinkFailed,  // the link failed: no connection, a time-out, a stop, a status of 500 or more, a
               // redirect, or the relay's refusal of the access key
};
struct RelayVerdict {
  RelayOutcome outcome = RelayOutcome::Taken;
  AStr reason;  // why it failed, in words for the log; empty when taken
};
// The refusal text the relay writes instead of a reply ("error key access", "error request"):
// a reply whose first line (after a byte order mark and blanks) begins with "error". Gives that
// line up to its first ":" (what a site writes after it, such as the key it refused, is no part
// of it), at most 60 characters, with its control characters escaped; empty for any other reply.
AStr RelayRefusalText(std::string_view bytes);
// The refusal of the access key, on any request.
inline constexpr char16_t kRelayKeyRefusal[] = u"error key access";
// Judges what came back of one request: the transport's result and the reply's bytes.
RelayVerdict JudgeRelayReply(const HttpResult& result, std::string_view bytes);

// The first two answer lines of a plain question answered through the relay: "answer", then the
// result text with every CR LF and then every lone LF written "<br>".
void InsertAnswerHeader(StringList& answerLines, AStrView resultText);

}  // namespace kovra
