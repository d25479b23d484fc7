// Files offered by a shown page: a "q=loadfile" link fetched into the client's "Downloads" folder
// by the base's road, a link to a local file opened in the shell, and the "Downloads" page that
// lists that folder.
//
// A file is fetched to a temporary file of an unguessable name made beneath the downloads
// folder's descriptor and renamed over the target only when the fetch succeeded, so a failed
// transfer never leaves half a file or replaces a good one, and nothing planted in the folder (a
// link at any name) redirects the write or stops it. Names from the
// page (the file name, the server's file reference) are joined only when they stay inside their
// folder. Files are fetched, and the shell opens anything, only after the user's own act in the
// page; a page's script or redirect gets nothing.
#include "client/form_client.h"

#include "datasource/data_base_server.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/values.h"

namespace kovra {

void TFormClient::DownloadFileFromLink() {
  if (TreeViewTabs.Selected() == nullptr || CurrentBase == nullptr) return;
  AStr reference, fileName;
  for (size_t i = 0; i + 1 < LinkParameters.size(); i += 2) {
    if (LinkParameters[i] == u"pfne") reference = LinkParameters[i + 1];
    if (LinkParameters[i] == u"fne") fileName = LinkParameters[i + 1];
  }
  if (reference.empty() || fileName.empty()) return;
  if (!userAct_) {
    AddMessage(u"A download not started by the user is refused", fileName);
    return;
  }
  const AStr target = SafeJoin(DownloadsFolder(), fileName);
  if (target.empty()) {
    AddMessage(u"A file name that leaves the downloads folder is refused", fileName);
    return;
  }
  try {
    EnsureDirectory(ExtractFolder(target));
  } catch (const Exception& error) {
    AddMessage(u"Can not create a folder - " + DownloadsFolder(), error.Message());
    return;
  }
  bool fetched = false;
  switch (CurrentBase->ModeConnection) {
    case kRoadRelay: {
      if (ServedBase == nullptr) break;
      fetched = ServedBase->DownloadFileFromSite(target, CurrentBase->Address + u"/cr" + reference) > 0;
      if (!fetched) AddMessage(kDownloadFailed, fileName);
      break;
    }
    case kRoadSharedFolder: {
      // The server puts the files of a scrambled session there as "cr" + reference, as on the relay.
      const AStr name = (CurrentBase->Scrambled != 0 ? u"cr" : u"") + reference;
      const AStr source = SafeJoin(CurrentBase->Address, name);
      if (source.empty()) {
        AddMessage(u"A file reference that leaves the shared folder is refused", reference);
        break;
      }
      // Copied in pieces beneath the shared folder, unscrambled by the base's own setting.
      AStr error;
      fetched = ServedBase != nullptr
                    ? ServedBase->CopySharedFile(CurrentBase->Address, name, target, CurrentBase->Scrambled != 0, error)
                    : CopySharedFileInPieces(CurrentBase->Address, name, target, KeyUnits(), error);
      if (!fetched) {
        AddMessage(u"Error copy file", name + u" - " + error);
        LogMessageDetail(u"Error copy file - " + source + u"->" + target, error);
      }
      break;
    }
    case kRoadInProcess:
      OpenLocalFile(u"file://" + (IsAbsolutePath(reference) ? reference : u"/" + reference));
      break;
    default:
      AddMessage(u"DownloadFileFromLink in work...");
  }
  PageControlBottom.SetActivePage(&TabSheetDownloads);
  if (PageControlBottom.ActivePage() == &TabSheetDownloads) FillDownloadsList();
}

void TFormClient::OpenLocalFile(AStrView address) {
  const AStr path = FileAddressToPath(address);
  if (!userAct_) {
    AddMessage(u"Opening a file not asked for by the user is refused", path);
    return;
  }
  if (!path.empty() && (FileExists(path) || DirectoryExists(path))) {
    OpenInShell(path);
  } else {
    AddMessage(u"File not found", path.empty() ? AStr(address) : path);
  }
}

void TFormClient::FillDownloadsList() {
  ListViewDownloads.ClearRows();
  std::vector<FolderEntry> entries;
  if (!DirectoryExists(DownloadsFolder()) || !ReadFolderEntries(DownloadsFolder(), entries)) return;
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory) continue;
    ListViewDownloads.AddRow({FormatYMDHMS2(GetFileMoment(JoinPath(DownloadsFolder(), entry.name))), entry.name,
                              FormatIntGrouped(entry.size)});
  }
}

void TFormClient::PageControlBottomChange() {
  if (PageControlBottom.ActivePage() == &TabSheetDownloads) FillDownloadsList();
}

void TFormClient::ListViewDownloadsDblClick() {
  const int index = ListViewDownloads.ItemIndex();
  if (index < 0) return;
  const AStr path = SafeJoin(DownloadsFolder(), ListViewDownloads.Row(index).Cell(1));
  if (!path.empty()) OpenInShell(path);
}

}  // namespace kovra
