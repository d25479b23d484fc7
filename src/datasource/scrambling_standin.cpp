// Stand-in for the key file, the scrambling, the file transfers of answers and the login
// question, until they are built; the key file and scrambling replace this file. No key data
// exists here, so nothing is ever scrambled or unscrambled and no scrambled session can open:
// every operation gives the outcome the system gives when no key data can be loaded. Files go
// out only in the clear, and only for plain questions.
#include "datasource/data_base_server.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"

namespace kovra {

namespace {
constexpr char16_t kNoKeyData[] = u"Error! DefineDataForCrypt";
}  // namespace

bool TDataBaseServer::DecryptStrings(const StringList& /*scrambled*/, StringList& output,
                                     AStrView /*sessionId*/, AStrView /*checksumLine*/) {
  output.push_back(u"error DefineDataForCrypt");
  return false;
}

AStr TDataBaseServer::EncryptStrings(const StringList& /*source*/, StringList& /*destination*/,
                                     AStrView /*sessionId*/) {
  return kNoKeyData;
}

int TDataBaseServer::SendFileToSite(AStrView localPath, AStrView fileName, AStrView folder) {
  if (!FileExists(localPath)) return 0;
  TPhpExchange& relay = *PhpExchange;
  relay.DownloadStream.clear();
  const AStr form = folder.empty() ? AStr() : u"folder=" + AStr(folder);
  int code = 0;
  AStr error;
  // A file of a scrambled question is never sent in the clear.
  if (QuestionCompressed != 1 && ReadFileBytes(localPath, relay.DownloadStream, error)) {
    code = relay.AnswerSendData(u"", form, fileName, kPostDownloadStream);
  }
  LogMessage((code == 1 ? u"File sent to the site - " : u"Error sending file to site - ") +
             AStr(localPath) + u" -> " + form + u", fne=" + AStr(fileName));
  return code;
}

bool TDataBaseServer::CopyFileToPublicDir(AStrView localPath, AStrView fileName,
                                          AStrView folder) {
  if (!FileExists(localPath) || QuestionCompressed == 1 || SharedFolder.empty()) return false;
  // Both names come from answer parameters: they must stay inside the shared folder.
  const AStr target = SafeJoin(SharedFolder, folder);
  const AStr file = target.empty() ? AStr() : SafeJoin(target, fileName);
  if (file.empty()) return false;
  try {
    return EnsureDirectory(ExtractFolder(file)) && CopyFileTo(localPath, file);
  } catch (const Exception& error) {
    LogMessage(error.Message());
    return false;
  }
}

bool TDataBaseServer::CheckFirstSessionQuery(const StringList& /*lines*/, int64_t /*b*/,
                                             AStrView sessionId) {
  AnswerErrorText = kNoKeyData;
  LogErrorText = AStr(kNoKeyData) + u", Session: " + AStr(sessionId);
  return false;
}

AStr TDataBaseServer::CheckLogin(AStrView /*login*/, AStrView /*sessionId*/, AStrView /*proof*/) {
  return kNoKeyData;
}

}  // namespace kovra
