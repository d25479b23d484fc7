// The answer files of the served base on their way out (to the relay site, into the shared
// folder) and in (the client's fetch from the relay or the shared folder), scrambled while the
// question travels scrambled. The relay client's two memory streams are the buffers.
#include "datasource/data_base_server.h"

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "datasource/scrambling.h"
#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// A folder and file name from an answer that the relay site may be given: both stay inside the
// site's folder (an empty folder is none), and the folder cannot add fields to the post's form.
bool IsSafeSiteName(AStrView folder, AStrView fileName) {
  if (!IsSafeRelativePath(fileName)) return false;
  if (folder.empty()) return true;
  return IsSafeRelativePath(folder) && folder.find(u'&') == AStrView::npos;
}

// A whole file written through a temporary name, its folder made first; false on any failure.
bool SaveWholeFile(AStrView path, const std::string& bytes) {
  try {
    const AStr folder = ExtractFolder(path);
    if (!folder.empty() && !EnsureDirectory(folder)) return false;
    WriteFileAtomically(path, bytes);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The size limit of one file posted to the relay site: the settings' limit of one offered file.
int64_t RelayFileLimit() {
  const TWebContext* context = CurrentWebContext;
  return context != nullptr && context->MaxSizeDownloadFile > 0 ? context->MaxSizeDownloadFile : kWholeReadLimit;
}

// Logs a refused link once, with the login and the page of the question.
void LogRefusedLink(AStrView error) {
  const TWebContext* context = CurrentWebContext;
  LogRefusedName(context == nullptr ? AStr() : context->CurrrentLogin, context == nullptr ? AStr() : context->Question,
                 error);
}

// The content of a local file for sending, in the relay client's download stream, read in pieces
// and counted against the limit as it is read, scrambled piece by piece when asked. "" when it
// came whole; else the reason, and the download stream is empty.
AStr LoadOutgoingFile(TDataBaseServer& base, AStrView localPath, bool scrambled, int64_t limit) {
  TPhpExchange& relay = *base.PhpExchange;
  relay.DownloadStream.clear();
  relay.RequestBody.clear();
  if (scrambled && base.KeyData.empty()) base.DefineDataForCrypt();
  if (scrambled && base.KeyData.size() < 2) return kNoKeyDataError;
  std::optional<StreamScrambler> scrambler;
  if (scrambled) scrambler.emplace(KeyUnits(base.KeyData), true);
  std::string out;
  AStr error;
  // A file of a served folder is read beneath that folder again: a link swapped in since the
  // page offered it is refused here.
  const int64_t read = ReadOfferedFilePieces(
      localPath,
      [&](std::string_view piece) {
        if (!scrambler) return relay.DownloadStream.append(piece), void();
        scrambler->Piece(piece, out);
        relay.DownloadStream.append(out);
      },
      error, limit);
  if (read < 0) {
    relay.DownloadStream.clear();
    relay.DownloadStream.shrink_to_fit();
    if (IsLeavingLinkRefusal(error)) LogRefusedLink(error);
    return error.empty() ? AStr(u"Cannot read file - ") + ShownFileName(localPath) : error;
  }
  if (scrambler) {
    scrambler->Finish(out);
    relay.DownloadStream.append(out);
  }
  return AStr();
}

// Saves the relay client's download stream at the local path, unscrambled (through the request
// body stream) when asked. False when no key data can be loaded or the file cannot be written;
// nothing is written then.
bool SaveIncomingFile(TDataBaseServer& base, AStrView localPath, bool scrambled) {
  TPhpExchange& relay = *base.PhpExchange;
  if (!scrambled) return SaveWholeFile(localPath, relay.DownloadStream);
  base.UnscrambleStream(relay.DownloadStream, relay.RequestBody);
  const bool saved = !base.KeyData.empty() && SaveWholeFile(localPath, relay.RequestBody);
  relay.RequestBody.clear();
  return saved;
}

}  // namespace

int TDataBaseServer::SendFileToSite(AStrView localPath, AStrView fileName, AStrView folder) {
  LastFileError.clear();
  if (!FileExists(localPath)) {
    // Named as a web user may see it: by its name inside its library.
    LastFileError = u"File not found - " + ShownFileName(localPath);
    return 0;
  }
  const bool scrambled = QuestionCompressed == 1;
  AStr form;
  if (!folder.empty()) form = AStr(scrambled ? u"folder=cr" : u"folder=") + AStr(folder);
  int code = 0;
  if (!IsSafeSiteName(folder, fileName)) {
    LastFileError = u"A file name that leaves the site's folder is refused - " + AStr(fileName);
  } else {
    LastFileError = LoadOutgoingFile(*this, localPath, scrambled, RelayFileLimit());
    if (LastFileError.empty()) {
      code = PhpExchange->AnswerSendData(u"", form, fileName, kPostDownloadStream);
      if (code != 1) LastFileError = u"Error sending file to site, code " + IntToAStr(code);
    }
    // The posted copy is not kept: the next post starts from an empty stream.
    PhpExchange->DownloadStream.clear();
    PhpExchange->DownloadStream.shrink_to_fit();
  }
  const AStr line = (code == 1 ? u"File sent to the site - " : u"Error sending file to site - ") + AStr(localPath) +
                    u" -> " + form + u", fne=" + AStr(fileName);
  if (code == 1 || LastFileError.empty()) {
    LogMessage(line);
  } else {
    LogMessageDetail(line, LastFileError);
  }
  return code;
}

bool TDataBaseServer::CopyFileToPublicDir(AStrView localPath, AStrView fileName,
                                          AStrView folder) {
  LastFileError.clear();
  if (SharedFolder.empty()) {
    LastFileError = u"The shared folder is not set";
    return false;
  }
  // Both names come from the answer: the file must land inside the shared folder.
  const AStr target = SafeJoin(SharedFolder, folder);
  if (target.empty() || SafeJoin(target, fileName).empty()) {
    LastFileError = u"A file name that leaves the shared folder is refused - " + AStr(fileName);
    return false;
  }
  const AStr relativeFolder = NormalizeSeparators(folder);
  const AStr relative = relativeFolder.empty() ? NormalizeSeparators(fileName)
                                               : JoinPath(relativeFolder, NormalizeSeparators(fileName));
  // A file of a scrambled question is always scrambled: the client unscrambles what it copies.
  const bool scrambled = QuestionCompressed == 1;
  if (scrambled && KeyData.empty()) DefineDataForCrypt();
  if (scrambled && KeyData.size() < 2) {
    LastFileError = kNoKeyDataError;
    return false;
  }
  AStr error;
  try {
    // Written beneath the shared folder in pieces, through a temporary file of an unguessable name
    // renamed over the target only when the whole file was read within the limit: a failed or
    // stopped read leaves no file, and nothing planted at the target or beside it takes the write.
    const BeneathRoot shared(SharedFolder);
    if (!shared.ok()) throw Exception(AStr(u"The shared folder cannot be opened"));
    AStr made;
    const StringList folders = SplitAtChars(relativeFolder, u"/", false);
    for (const AStr& element : folders) {
      if (element.empty()) continue;
      made = made.empty() ? element : made + u"/" + element;
      shared.CreateFolder(made);
    }
    shared.PutFrom(relative, [&](int fd) {
      std::optional<StreamScrambler> scrambler;
      if (scrambled) scrambler.emplace(KeyData, true);
      std::string out;
      const auto put = [&](std::string_view bytes) {
        // The reason goes with the name: a full folder says so.
        if (!WriteAllBytes(fd, bytes)) {
          throw Exception(u"Cannot write file - " + relative + u". " + Utf8ToAStr(std::strerror(errno)));
        }
      };
      const int64_t read = ReadOfferedFilePieces(
          localPath,
          [&](std::string_view piece) {
            if (!scrambler) return put(piece);
            scrambler->Piece(piece, out);
            put(out);
          },
          error, kSharedFolderFileLimit);
      if (read < 0) throw Exception(error);
      if (scrambler) {
        scrambler->Finish(out);
        put(out);
      }
    });
    return true;
  } catch (const Exception& failed) {
    if (error.empty()) error = failed.Message();
  }
  LastFileError = error;
  if (IsLeavingLinkRefusal(error)) {
    LogRefusedLink(error);
  } else {
    // The log names both whole paths; the reason the user gets names neither.
    LogMessageDetail(u"Error copy file to the shared folder - " + AStr(localPath) + u" -> " + JoinPath(SharedFolder, relative),
                     error);
  }
  return false;
}

bool CopySharedFileInPieces(AStrView sharedFolder, AStrView reference, AStrView localPath, KeyUnits unscrambleKey,
                            AStr& error) {
  if (!IsSafeRelativePath(reference)) {
    error = u"A file reference that leaves the shared folder is refused - " + AStr(reference);
    return false;
  }
  try {
    AtomicFileWriter writer(localPath);
    std::optional<StreamScrambler> scrambler;
    if (!unscrambleKey.empty()) scrambler.emplace(unscrambleKey, false);
    std::string out;
    BeneathRoot(sharedFolder)
        .ReadPieces(NormalizeSeparators(reference),
                    [&](std::string_view piece) {
                      if (!scrambler) return writer.Append(piece);
                      scrambler->Piece(piece, out);
                      writer.Append(out);
                    },
                    kSharedFolderFileLimit);
    if (scrambler) {
      scrambler->Finish(out);
      writer.Append(out);
    }
    writer.Commit();
    return true;
  } catch (const Exception& failed) {
    error = failed.Message();
    return false;
  }
}

bool TDataBaseServer::CopySharedFile(AStrView sharedFolder, AStrView reference, AStrView localPath, bool scrambled,
                                     AStr& error) {
  if (scrambled && KeyData.empty()) DefineDataForCrypt();
  if (scrambled && KeyData.size() < 2) {
    error = kNoKeyDataError;
    return false;
  }
  return CopySharedFileInPieces(sharedFolder, reference, localPath,
                                scrambled ? KeyUnits(KeyData) : KeyUnits(), error);
}

int TDataBaseServer::DownloadFileFromSite(AStrView localPath, AStrView url) {
  const int code = PhpExchange->LoadUrlToStream(url);
  if (code <= 0) return code;
  return SaveIncomingFile(*this, localPath, QuestionCompressed == 1) ? code : 0;
}

bool TDataBaseServer::CopyFileFromPublicDir(AStrView localPath, AStrView fileName) {
  if (SharedFolder.empty()) return false;
  // The name comes from an answer: only a file inside the shared folder is taken.
  const AStr source = SafeJoin(SharedFolder, fileName);
  if (source.empty() || !FileExists(source)) return false;
  AStr error;
  try {
    const AStr folder = ExtractFolder(localPath);
    if (!folder.empty() && !EnsureDirectory(folder)) return false;
    if (CopySharedFile(SharedFolder, fileName, localPath, QuestionCompressed == 1, error)) return true;
  } catch (const Exception& failed) {
    error = failed.Message();
  }
  LogMessageDetail(u"Error copy file - " + AStr(fileName), error);
  return false;
}

int TDataBaseServer::UnscrambleFile(AStrView path) {
  if (QuestionCompressed != 1) return 0;
  // Read in pieces and written through a temporary file renamed over the file itself.
  AStr error;
  return CopySharedFile(ExtractFolder(path), FileNameOfPath(path), path, true, error) ? 1 : 0;
}

}  // namespace kovra
