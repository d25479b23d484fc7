// The login question of a scrambled session: the server's checks of its three lines (the key
// checksum, the login, the password proof), with the refusal texts for the operator and for the
// client, and the client's builder of the lines.
#include "datasource/login_question.h"

#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "web/dispatcher.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The proof of a password digest for the session id: the checksum the scrambling gives for the
// digest as one line. The scrambled lines are scratch; the proof depends on the digest alone,
// but the scrambling has to be possible (key data held) for a proof to be given.
AStr PasswordProof(TDataBaseServer& base, StringList& digestLines, StringList& scratch,
                   AStrView digest, AStrView sessionId) {
  // The lists are the served base's scratch: the digest never stays in them, also when the
  // scrambling raises.
  const auto forget = [&] {
    digestLines.clear();
    scratch.clear();
  };
  forget();
  digestLines.push_back(AStr(digest));
  try {
    AStr proof = base.EncryptStrings(digestLines, scratch, sessionId);
    forget();
    return proof;
  } catch (...) {
    forget();
    throw;
  }
}

}  // namespace

const ValueTreeRow* FindLoginRow(const ValueTable* logins, AStrView login) {
  if (logins == nullptr || logins->rows == nullptr) return nullptr;
  for (const ValueTreeRow* row : *logins->rows) {
    if (row->GetSByName(u"Description") == login) return row;
  }
  return nullptr;
}

bool TDataBaseServer::CheckFirstSessionQuery(const StringList& lines, int64_t b,
                                             AStrView sessionId) {
  LogErrorText.clear();
  AnswerErrorText.clear();
  const AStr session = u", Session: " + AStr(sessionId);
  const auto count = static_cast<int64_t>(lines.size());
  if (b < 0 || count < 3 || b > count - 3) {
    LogErrorText = u"Error! CheckFirstSessionQuery - file no idq" + session;
    AnswerErrorText = kLoginQuestionMissing;
    return false;
  }
  const AStr& login = lines[static_cast<size_t>(b)];
  const AStr& clientChecksum = lines[static_cast<size_t>(b + 1)];
  // The checksum compared is that of the key held: a key file made or mended since it was last
  // loaded is loaded first.
  if (KeyData.empty()) DefineDataForCrypt();
  if (clientChecksum != KeyChecksum) {
    // The server's checksum is what a client shows to prove it holds the key file, so the log
    // names the key file but never that checksum.
    LogErrorText = u"Error! CheckFirstSessionQuery - file compression other, " + clientChecksum +
                   u"(client) <> ***(" + KeyFilePath + u")" + session;
    AnswerErrorText = kKeyFileDiffers;
    return false;
  }
  const AStr refusal = CheckLogin(login, sessionId, lines[static_cast<size_t>(b + 2)]);
  if (!refusal.empty()) {
    AnswerErrorText = refusal;
    LogErrorText = refusal + session;
    return false;
  }
  SessionLogins[AStr(sessionId)] = login;
  return true;
}

AStr TDataBaseServer::CheckLogin(AStrView login, AStrView sessionId, AStrView proof) {
  const TWebContext* context = CurrentWebContext;
  const ValueTreeRow* row = FindLoginRow(context == nullptr ? nullptr : context->TableLogins, login);
  if (row == nullptr) return kSessionLoginNotFound + AStr(login);
  if (!IsLoginFlagSet(row, u"Includ")) return kSessionLoginDisabled + AStr(login);
  if (!IsLoginFlagSet(row, u"Deflate")) return kSessionLoginNotScrambled + AStr(login);
  const AStr expected = PasswordProof(*this, InternalQuestionLines.lines, InternalAnswerLines.lines,
                                      row->GetSByName(u"Password"), sessionId);
  if (expected.size() != 8) return expected;
  if (expected != proof) return kSessionProofWrong + AStr(login);
  return AStr();
}

AStr BuildLoginQuestion(TDataBaseServer& base, StringList& lines, AStrView login,
                        AStrView storedPassword, AStrView sessionId) {
  StringList digestLines;
  StringList scratch;
  // The proof first: it loads the key data when none is held, so the checksum sent is the one
  // of the key that made the proof.
  const AStr proof = PasswordProof(base, digestLines, scratch, storedPassword, sessionId);
  lines.clear();
  lines.push_back(AStr(login));
  lines.push_back(base.KeyChecksum);
  if (proof.size() != 8) return proof;
  lines.push_back(proof);
  return AStr();
}

}  // namespace kovra
