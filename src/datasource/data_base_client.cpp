// The client side of a question: the road chosen by the address, the in-process and relay roads,
// scrambling of questions and unscrambling of answers, the files an answer names, the status
// line, passwords, and the merging of posted values into a tab's question.
//
// Roads by address (tested in this order; each derivation restarts the request numbering):
//   ""  or "q=Menu"                                  0  session "1"  the served base in process
//   a folder path                                    1  Unix time mod 1000000, a free one
//   "http..." with "/rdbs/" from character 16, scrambled   2  relay session (below)
//   the same, not scrambled                          3  ""   answered with an error line
//   any other "http..." longer than 4 characters     4  "1"  answered with an error line
//   a full file path                                 5  "1"  nothing sent
//   anything else                                    6  "1"  nothing sent
#include "datasource/data_base_client.h"

#include <sys/random.h>
#include <time.h>

#include <chrono>
#include <deque>
#include <exception>
#include <thread>
#include <unordered_map>

#include "datasource/login_question.h"
#include "datasource/php_exchange.h"
#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/password_digest.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "server/form_kovra.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kInProcessAddress[] = u"q=Menu";
constexpr char16_t kHiddenPassword[] = u"***";
constexpr char16_t kRelayFolderMark[] = u"/rdbs/";
// "/rdbs/" must begin at this 0-based position or later for a relay address.
constexpr size_t kRelayFolderLeast = 15;
// Random digits behind the relay session's seconds: two clients starting in the same second
// still get different sessions (the server keys a session's login by its id).
constexpr int kRelaySessionRandomDigits = 6;

int64_t SystemUnixTime() {
  return static_cast<int64_t>(::time(nullptr));
}

uint32_t RandomNumber32() {
  uint32_t value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return value;
}

AStr RandomDigits(int count) {
  AStr digits;
  for (int i = 0; i < count; ++i) digits.push_back(static_cast<char16_t>(u'0' + RandomNumber32() % 10));
  return digits;
}

// The lines of a list as one text, CR LF between them.
AStr LinesText(const StringList& lines) {
  return JoinStrings(lines, u"\r\n");
}

}  // namespace

TDataBaseClient::TDataBaseClient() {
  for (EncodedStringList* list :
       {&LoginQuestionLines, &ScrambledLines, &ProofLines, &AnswerLines, &PendingRequests, &FileItems}) {
    list->defaultEncoding = TextEncoding::Utf8;
  }
  Sleep = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
  UnixTime = SystemUnixTime;
}

TDataBaseServer* TDataBaseClient::Served() const {
  return ServedBase;
}

// ---- Address, road and session ----

void TDataBaseClient::SetAddress(AStrView address) {
  if (address == Address) return;
  Address = AStr(address);
  DetectModeConnection();
}

void TDataBaseClient::DetectModeConnection() {
  if (Address.empty()) Address = kInProcessAddress;
  RequestCounter = 0;
  loginFileOwned_ = false;
  session_ = SessionState::None;
  reopening_ = false;
  loginTab_ = TClientTab();
  PendingRequests.lines.clear();
  const AStr path = NormalizeSeparators(Address);
  const bool web = Address.size() > 4 && StrStartsWith(Address, u"http");
  const size_t relayMark = Address.find(kRelayFolderMark);
  if (Address == kInProcessAddress) {
    ModeConnection = kRoadInProcess;
    SessionId = u"1";
  } else if (IsFolderPath(path)) {
    ModeConnection = kRoadSharedFolder;
    SessionId = NewSessionId();
  } else if (web && relayMark != AStr::npos && relayMark >= kRelayFolderLeast) {
    if (Scrambled != 0) {
      ModeConnection = kRoadRelay;
      SessionId = NewSessionId();
    } else {
      ModeConnection = kRoadRelayPlain;
      SessionId.clear();
    }
  } else if (web) {
    ModeConnection = kRoadOtherWeb;
    SessionId = u"1";
  } else if (IsFullFilePath(path)) {
    ModeConnection = kRoadFilePath;
    SessionId = u"1";
  } else {
    ModeConnection = kRoadNone;
    SessionId = u"1";
  }
}

AStr TDataBaseClient::NewSessionId() const {
  if (ModeConnection == kRoadRelay) {
    return IntToAStr(UnixTime() - kRelaySessionEpoch) + RandomDigits(kRelaySessionRandomDigits);
  }
  AStr id = FreeSharedSessionId(UnixTime() % kSharedSessionModulus);
  // The session left may have left no file behind: its id is not taken again.
  if (id == SessionId) id = FreeSharedSessionId((StrToNumber(id) + 1) % kSharedSessionModulus);
  return id;
}

AStr TDataBaseClient::StatusLine(const TClientTab& tab) const {
  const AStr moment = tab.StartMoment == 0 ? AStr() : FormatMomentAs(tab.StartMoment, kFormYMDHMS);
  return Name + u", Login: " + Login + u", session: " + SessionId + u", waiting: " + IntToAStr(tab.Elapsed) +
         u", byte: " + IntToAStr(tab.Bytes) + u", moment update: " + moment;
}

// ---- Passwords ----

AStr TDataBaseClient::GetPassword() const {
  if (Password.empty()) return AStr();
  if (Scrambled != 0) return kHiddenPassword;
  return Password;
}

void TDataBaseClient::SetPassword(AStrView password) {
  if (password.empty()) {
    Password.clear();
  } else if (password == kHiddenPassword) {
    return;
  } else {
    Password = Scrambled != 0 ? PasswordDigest(password) : AStr(password);
  }
}

// ---- The question of a tab ----

AStr TDataBaseClient::BuildLoginQuestion() {
  TDataBaseServer* base = Served();
  LoginQuestionLines.lines.clear();
  if (base == nullptr) {
    LoginQuestionLines.lines = {Login, AStr()};
    return kNoKeyDataError;
  }
  ProofLines.lines.clear();
  try {
    return kovra::BuildLoginQuestion(*base, LoginQuestionLines.lines, Login, Password, SessionId);
  } catch (const std::exception&) {
    return kNoKeyDataError;
  }
}

AStr TDataBaseClient::AskInProcess(const StringList& questionLines) {
  TDataBaseServer* base = Served();
  inProcessFiles_.clear();
  if (base == nullptr || base->Open != 1) {
    AnswerLines.lines = {kBaseNotOpen};
    return AStr();
  }
  AStr caption;
  if (FormKovra != nullptr && FormKovra->Base() == base) {
    // The server window's in-process entry: the question is the program's own for its duration
    // and travels with the base's scrambling setting; both are put back afterwards.
    const int savedMark = base->OwnQuestionMark;
    const int savedCompressed = base->QuestionCompressed;
    base->QuestionCompressed = Scrambled != 0 ? 1 : 0;
    base->OwnQuestionMark = 2;
    try {
      caption = FormKovra->LocalQuery(questionLines, AnswerLines.lines, SessionId);
    } catch (...) {
      base->OwnQuestionMark = savedMark;
      base->QuestionCompressed = savedCompressed;
      throw;
    }
    base->OwnQuestionMark = savedMark;
    base->QuestionCompressed = savedCompressed;
  } else {
    StringList question = questionLines;
    try {
      caption = base->RunInProcessQuestion(question, AnswerLines.lines, SessionId, Scrambled);
    } catch (const Exception& error) {
      caption = error.Message();
    } catch (const std::exception& error) {
      caption = Utf8ToAStr(error.what());
    }
  }
  // The files the answer names stay where the server keeps them: they are copied from there.
  if (CurrentWebContext != nullptr) {
    const ValueList* files = CurrentWebContext->AnswerFiles;
    for (int64_t i = 0; i < files->Count(); ++i) {
      const AStr& path = files->values[static_cast<size_t>(i)];
      if (!path.empty()) inProcessFiles_[files->presentations[static_cast<size_t>(i)]] = path;
    }
  }
  if (AnswerLines.lines.empty()) AnswerLines.lines = {caption};
  return caption;
}

// ---- Sessions ----

bool SessionLoginUnknown(const StringList& answer) {
  if (answer.size() < 2 || answer[0] == kScrambledMarker) return false;
  for (size_t i = 1; i < answer.size(); i += 2) {
    if (answer[i] == kLoginEmpty) return true;
  }
  return false;
}

bool TDataBaseClient::SessionRoad() const {
  return Scrambled != 0 && (ModeConnection == kRoadSharedFolder || ModeConnection == kRoadRelay);
}

bool TDataBaseClient::InSession(const TClientTab& tab) const { return SessionRoad() && tab.RequestNumber >= 2; }

bool TDataBaseClient::NeedsNewSession(const TClientTab& tab) const {
  if (!InSession(tab)) return false;
  if (reopening_) return true;
  switch (session_) {
    case SessionState::Refused:
    case SessionState::Gone: return true;
    case SessionState::Open: return ModeConnection == kRoadSharedFolder && SharedSessionGone();
    case SessionState::None:
    case SessionState::Pending: return false;
  }
  return false;
}

void TDataBaseClient::StartNewSession() {
  // The files of answers read stay in the folder left only while the server still keeps it.
  if (ModeConnection == kRoadSharedFolder) DeleteOldRequestFiles();
  PendingRequests.lines.clear();
  SessionId = NewSessionId();
  loginFileOwned_ = false;
  session_ = SessionState::None;
  loginTab_ = TClientTab();
  loginTab_.RequestNumber = 1;
  reopening_ = true;
}

AStr TDataBaseClient::AskInNewSession(TClientTab& tab) {
  if (tab.StartMoment == 0) tab.StartMoment = CurrentMoment();
  if (!reopening_) StartNewSession();
  if (loginTab_.StartMoment == 0) loginTab_.StartMoment = tab.StartMoment;
  AskByRoad(loginTab_);
  if (loginTab_.Waiting == 0) reopening_ = false;
  if (session_ == SessionState::Open) {
    // The question goes in the new session, scrambled for it.
    tab.Waiting = 0;
    return AskByRoad(tab);
  }
  // The login waits for its answer, or was refused: the tab shows which.
  tab.Waiting = loginTab_.Waiting;
  tab.AnswerLines = loginTab_.AnswerLines;
  tab.Elapsed = CurrentMoment() - tab.StartMoment;
  return Name;
}

AStr TDataBaseClient::ClientQuery(TClientTab& tab) {
  if (NeedsNewSession(tab)) return AskInNewSession(tab);
  const AStr caption = AskByRoad(tab);
  if (!InSession(tab) || !SessionLoginUnknown(AnswerLines.lines)) return caption;
  // The server knows no login for the session the question went in: it ended that session.
  if (tab.Session == SessionId) {
    // A session whose login is not answered yet is not left: its login is on its way.
    if (session_ == SessionState::Pending) return caption;
    session_ = SessionState::Gone;
  }
  if (NeedsNewSession(tab)) return AskInNewSession(tab);
  // Another question opened a new session meanwhile: this one is asked again there.
  return AskByRoad(tab);
}

AStr TDataBaseClient::ScrambleQuestion(const TClientTab& tab) {
  TDataBaseServer* base = Served();
  ScrambledLines.lines = {kScrambledMarker, AStr()};
  try {
    ScrambledLines.lines[1] = base->EncryptStrings(tab.QuestionLines, ScrambledLines.lines, SessionId);
  } catch (const std::exception&) {
    ScrambledLines.lines[1] = kNoKeyDataError;
  }
  return ScrambledLines.lines[1].size() != 8 ? ScrambledLines.lines[1] : AStr();
}

AStr TDataBaseClient::AskByRoad(TClientTab& tab) {
  if (tab.StartMoment == 0) tab.StartMoment = CurrentMoment();
  tab.AnswerLines.clear();
  AnswerLines.lines.clear();
  AStr caption = Name;
  const StringList* send = &tab.QuestionLines;
  TDataBaseServer* base = Served();
  // A question that waits in a session the client has left (a new one was opened since) is sent
  // again in the current one.
  if (tab.Waiting != 0 && InSession(tab) && tab.Session != SessionId) tab.Waiting = 0;
  const bool opening = SessionRoad() && tab.RequestNumber <= 1;

  if (tab.Waiting == 0 && ModeConnection != kRoadInProcess && base != nullptr) {
    base->SetCompressionFile(KeyFilePath);
    if (Scrambled != 0) {
      AStr error;
      if (tab.RequestNumber >= 2) {
        error = ScrambleQuestion(tab);
        send = &ScrambledLines.lines;
      } else if (tab.RequestNumber == 1) {
        if (KeyFilePath.empty()) {
          error = kNoKeyFileSet;
        } else if (KeyFileFault(base->KeyFilePath, 0) == kKeyFileNotFound) {
          // Anything else at the path (a folder, a device) is named by the reason below.
          error = kKeyFileMissing + KeyFilePath;
        } else {
          error = BuildLoginQuestion();
        }
        send = &LoginQuestionLines.lines;
      }
      if (!error.empty()) {
        // Without key data the user learns which file failed and why.
        if (error == kNoKeyDataError) {
          const AStr fault = KeyFileFault(base->KeyFilePath, base->KeyLength);
          if (!fault.empty()) error += u" - the key file " + base->KeyFilePath + u" " + fault;
        }
        tab.AnswerLines = {StrStartsWith(error, u"Error!") ? error : u"Error! " + error};
        tab.Elapsed = CurrentMoment() - tab.StartMoment;
        if (opening) session_ = SessionState::Refused;
        return caption;
      }
    }
  }

  if (tab.Waiting == 0) tab.Session = SessionId;
  bool succeeded = false;
  const int road = ModeConnection;
  switch (road) {
    case kRoadInProcess:
      succeeded = base != nullptr && base->Open == 1;
      caption = AskInProcess(*send);
      if (!succeeded) caption = Name;
      break;
    case kRoadSharedFolder:
      DeleteOldRequestFiles();
      ProcessQueryPublicDir(tab, *send);
      if (AnswerLines.lines.empty()) AnswerLines.lines = {kSharedFolderRoadFailed};
      succeeded = AnswerLines.lines.size() > 2;
      break;
    case kRoadRelay:
      ProcessQueryPhp(tab, *send);
      if (AnswerLines.lines.empty()) AnswerLines.lines = {kRelayRoadFailed};
      succeeded = AnswerLines.lines.size() > 2;
      break;
    case kRoadRelayPlain: AnswerLines.lines = {kRoad3Refused}; break;
    case kRoadOtherWeb: AnswerLines.lines = {kRoad4Refused}; break;
    default: break;
  }

  // Only the shared folder and the relay carry scrambled answers: the server of this process
  // answers its own client in the clear.
  const bool scrambledRoad = road == kRoadSharedFolder || road == kRoadRelay;
  const StringList& answer = AnswerLines.lines;
  bool decoded = false;
  if (Scrambled != 0 && scrambledRoad && SessionLoginUnknown(answer)) {
    // Said in words, never shown as an unreadable answer.
    tab.Bytes = static_cast<int64_t>(LinesText(answer).size());
    tab.AnswerLines = {kSessionTerminated};
  } else if (Scrambled != 0 && scrambledRoad && succeeded && answer.size() > 2) {
    if (answer[0] == kScrambledMarker) {
      tab.Bytes = static_cast<int64_t>(answer.size()) * 112;
      try {
        decoded = base != nullptr && base->DecryptStrings(answer, tab.AnswerLines, SessionId, answer[1]);
      } catch (const std::exception&) {
        decoded = false;
      }
      if (!decoded) tab.AnswerLines = {kAnswerNotDecoded + LinesText(tab.AnswerLines)};
    } else {
      tab.AnswerLines = {kAnswerNotScrambled};
    }
  } else {
    tab.Bytes = static_cast<int64_t>(LinesText(answer).size());
    tab.AnswerLines = answer;
    // A server that asks for compression refuses a plain question with this line alone.
    if (Scrambled == 0 && scrambledRoad && answer.size() == 1 && answer[0] == kLoginQuestionMissing) {
      tab.AnswerLines[0] += kServerAsksForCompression;
    }
  }
  // The login question's answer opens the session (a scrambled main menu) or refuses it.
  if (opening) {
    if (tab.Waiting != 0) {
      session_ = SessionState::Pending;
    } else {
      session_ = decoded ? SessionState::Open : SessionState::Refused;
    }
  }
  tab.Elapsed = CurrentMoment() - tab.StartMoment;
  return caption;
}

// ---- The relay road ----

void TDataBaseClient::ProcessQueryPhp(TClientTab& tab, const StringList& questionLines) {
  TDataBaseServer* base = Served();
  StringList& answer = AnswerLines.lines;
  if (base == nullptr) {
    answer = {kBaseNotOpen};
    return;
  }
  TPhpExchange& relay = *base->PhpExchange;
  const AStr scriptUrl = Address + u"/rb-cr.php";
  const AStr number = IntToAStr(tab.RequestNumber);
  if (tab.Waiting != 0) {
    relay.GetTextFromUrl(scriptUrl + u"?action=ga&idq=" + SessionId + u"&num=" + number);
    SetStringListText(answer, relay.ResultText);
  } else {
    const int code = relay.SendDataToCR(SessionId + u"-" + number, u".q", scriptUrl, questionLines, answer);
    if (code < 0) answer = {kRelaySendFailed + IntToAStr(code)};
  }
  if (answer.size() > 2) {
    tab.Waiting = 0;
  } else if (!answer.empty()) {
    if (answer[0] == kRelayWaitingAnswer) {
      tab.Waiting = 1;
      ReportWaiting(tab);
    } else {
      tab.Waiting = 0;
    }
  }
}

void TDataBaseClient::ReportWaiting(TClientTab& tab) {
  AnswerLines.lines = {kWaitingForServer + DurationPresentation(tab.Elapsed + 3) + u")"};
}

// ---- Files named by an answer ----

void TDataBaseClient::AddFileItem(AStrView key, AStrView fileName) {
  StringList& items = FileItems.lines;
  items.push_back(AStr(key));
  items.push_back(AStr(fileName));
  items.push_back(AStr());
}

void TDataBaseClient::SetFileItemValue(AStrView key, AStrView size) {
  StringList& items = FileItems.lines;
  for (size_t i = 0; i + 2 < items.size(); i += 3) {
    if (items[i] == key) {
      items[i + 2] = AStr(size);
      return;
    }
  }
}

bool TDataBaseClient::CopyInProcessFile(AStrView name, AStrView localPath) {
  // The answer names the file as the site knows it; a scrambling login's names carry "cr".
  for (const AStr& candidate : {AStr(name), u"cr" + AStr(name)}) {
    const auto found = inProcessFiles_.find(candidate);
    if (found == inProcessFiles_.end()) continue;
    const AStr folder = ExtractFolder(localPath);
    if (!folder.empty() && !EnsureDirectory(folder)) return false;
    return CopyFileTo(found->second, localPath);
  }
  return false;
}

AStr TDataBaseClient::LoadAnswerFiles() {
  TDataBaseServer* base = Served();
  if (base == nullptr) return AStr();
  const StringList& items = FileItems.lines;
  const AStr tempFolder = JoinPath(base->SettingsFolder, u"Temp");
  for (size_t i = 0; i + 2 < items.size(); i += 3) {
    const int64_t size = StrToNumber(items[i + 2]);
    if (size <= 0) continue;
    const AStr name = NormalizeSeparators(items[i + 1]);
    // The name comes from the answer: it must stay inside the Temp folder and the shared folder.
    const AStr localPath = SafeJoin(tempFolder, name);
    if (localPath.empty()) return kFileLoadFailed + name + u", byte = 0";
    if (ModeConnection == kRoadRelay) {
      base->QuestionCompressed = 1;
      if (FileExists(localPath)) continue;
      Sleep(static_cast<int>(size / 1000));
      const int got = base->DownloadFileFromSite(localPath, Address + u"/cr" + name);
      if (got != size) return kFileLoadFailed + localPath + u", byte = " + IntToAStr(got);
    } else if (ModeConnection == kRoadSharedFolder) {
      // The server lays the files of a scrambling login under "cr" + the name, as on the relay
      // site; the files of a plain base lie under their own names and travel unscrambled.
      base->SharedFolder = NormalizeSeparators(Address);
      base->QuestionCompressed = Scrambled != 0 ? 1 : 0;
      if (FileExists(localPath)) continue;
      base->CopyFileFromPublicDir(localPath, Scrambled != 0 ? u"cr" + name : name);
    } else if (ModeConnection == kRoadInProcess) {
      if (FileExists(localPath)) continue;
      CopyInProcessFile(name, localPath);
    }
  }
  return AStr();
}

// ---- Posted values ----

AStr MergeTabParameters(TDataBaseClient& /*client*/, StringList& tabLines, const StringList& posted, int reset) {
  if (reset != 0) {
    for (size_t i = 0; i + 1 < tabLines.size(); i += 2) {
      AStr& name = tabLines[i];
      AStr& value = tabLines[i + 1];
      if (value == u"1" && (StrStartsWith(name, u"ch:") || StrStartsWith(name, u"p:"))) {
        value = u"0";
      } else if (name == u"action" && value != u"1") {
        name.clear();
        value.clear();
      }
    }
  }
  // The first pair of each name and the blanked pairs in order, found through an index: a tab
  // the client posts every earlier tick of again is merged in one pass, however many it holds.
  // Keys are copies: the lines may move as pairs are appended.
  std::unordered_map<AStr, size_t> firstOfName;
  std::deque<size_t> blanks;
  for (size_t i = 0; i + 1 < tabLines.size(); i += 2) {
    if (tabLines[i].empty()) {
      blanks.push_back(i);
    } else {
      firstOfName.try_emplace(tabLines[i], i);
    }
  }
  AStr query;
  for (size_t p = 0; p + 1 < posted.size(); p += 2) {
    const AStr& name = posted[p];
    const AStr& value = posted[p + 1];
    if (name == u"view" && value.empty()) continue;
    if (!query.empty()) query += u"&";
    query += name + u"=" + value;
    size_t target = tabLines.size();
    if (name.empty()) {
      // An empty name is the name of the first blanked pair.
      if (!blanks.empty()) target = blanks.front();
    } else if (const auto found = firstOfName.find(name); found != firstOfName.end()) {
      target = found->second;
    } else if (!blanks.empty()) {
      target = blanks.front();
      blanks.pop_front();
      tabLines[target] = name;
      firstOfName.emplace(name, target);
    }
    if (target == tabLines.size()) {
      tabLines.push_back(name);
      tabLines.push_back(value);
      if (name.empty()) {
        blanks.push_back(target);
      } else {
        firstOfName.emplace(name, target);
      }
    } else {
      tabLines[target + 1] = value;
    }
  }
  return query;
}

void SetParameterOn(StringList& pairs, AStrView name) {
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == name) {
      pairs[i + 1] = u"1";
      return;
    }
  }
  pairs.push_back(AStr(name));
  pairs.push_back(u"1");
}

}  // namespace kovra
