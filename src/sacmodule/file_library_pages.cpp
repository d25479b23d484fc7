// The pages of a file-library directory: the folder page (the folders and files of a folder, or
// every file of the directory, with renaming and making folders and text files), the file page
// (its text, editor, player, picture, download and properties, and the moves to its neighbours),
// the path decoration both show, and the property table of a row that the object pages share.
//
// Names, extensions and paths come from the disk and show as written: every one is escaped
// before it goes into markup. A login that may not change data writes nothing to the disk. A
// file whose name leads out of the directory through a link is refused as a whole page, with a
// log line naming the login, the page and the name.
#include <algorithm>

#include "analyser/class_rmt.h"
#include "client/form_client.h"
#include "pages/command_catalogue.h"
#include "pages/file_links.h"
#include "runtime/array_strings.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_library.h"
#include "sacmodule/file_library_links.h"
#include "sacmodule/sac_module.h"
#include "users/settings_store.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/row_cells.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// The size limit of a file offered to a local or shared-folder session.
constexpr int64_t kLocalSizeLimit = kSharedFolderFileLimit;

constexpr char16_t kAllFilesView[] = u"ShowAllFiles";

// The value of a general parameter of the settings store; "" when it is not set.
AStr GeneralParameter(const TWebContext& c, AStrView property) {
  const ValueTreeRow* row = FindRowByText(c.TableGeneralParameters, u"Property", property);
  return row == nullptr ? AStr() : TrimAll(row->GetSByName(u"Value"));
}

// The outside sites of the video and audio links, as the administrator set them; an address
// left empty makes no link.
OutsideSites OutsideSiteSettings(const TWebContext& c) {
  return OutsideSites{GeneralParameter(c, u"FilmDescriptionAddress"), GeneralParameter(c, u"FilmDescriptionName"),
                      GeneralParameter(c, u"WebSearchAddress"), GeneralParameter(c, u"WebSearchName")};
}

// A "file:" address of a local path: "file://" + the absolute path with "/" between its
// elements, each element percent-encoded, so that no name can end the address early or turn
// part of it into a query or a fragment.
AStr LocalFileAddress(AStrView path) {
  const AStr slashed = StrReplace(path, u"\\", u"/");
  AStr address = u"file://";
  if (!StrStartsWith(slashed, u"/")) address += u"/";
  size_t start = 0;
  for (;;) {
    const size_t slash = slashed.find(u'/', start);
    address += UrlEncodeValue(AStrView(slashed).substr(start, slash == AStr::npos ? AStr::npos : slash - start));
    if (slash == AStr::npos) break;
    address += u"/";
    start = slash + 1;
  }
  return address;
}

// An anchor opening a local file or folder in a new window, showing the path as written.
AStr LocalFileAnchor(AStrView path) {
  return u"<a href=\"" + EscapeAttributeText(LocalFileAddress(path)) + u"\" target=\"_blank\">" +
         EscapeMarkupText(StrReplace(path, u"\\", u"/")) + u"</a>";
}

// True for a path a user of the server's own machine or of the shared folder can open himself:
// an absolute path, or a drive path.
bool IsLocallyOpenablePath(AStrView path) {
  return StrStartsWith(path, u"/") || StrStartsWith(path, u"\\\\") ||
         (path.size() > 2 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/'));
}

// The value the question posted under the name; false when it posted none.
bool PostedValue(const TWebContext& c, AStrView name, AStr& value) {
  const ValueList* posted = c.QuestionParameters;
  for (size_t i = 0; posted != nullptr && i < posted->presentations.size(); ++i) {
    if (posted->presentations[i] == name) {
      value = posted->values[i];
      return true;
    }
  }
  return false;
}

// The text with every CR LF and CR read as LF: a browser posts a text area with CR LF.
AStr WithLineFeeds(AStrView text) { return StrReplace(StrReplace(text, u"\r\n", u"\n"), u"\r", u"\n"); }

// The pieces of a file's text as its pages show them: one per Content row of a plain text; the
// sections of a sectioned ".ini" file are no pieces of a size but parts of one text, shown whole
// with their headers and edited whole, so such a file counts as one piece.
int64_t ContentPieces(ClassRMT& analyser, const ValueTreeRow* row, AStrView extension) {
  int64_t pieces = 0;
  bool sections = false;
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    const ValueTreeRow* piece = (*row->rows)[static_cast<size_t>(i)];
    if (piece->GetS(names::Type) != u"Content") continue;
    ++pieces;
    if (piece->GetS(names::Name) != u"Content" || analyser.GetFromPropertyStructureString(piece, u"Section") == u"1") {
      sections = true;
    }
  }
  return sections && extension == u"ini" && pieces > 1 ? 1 : pieces;
}

// An error text of a file service as the page's error; a refused link also gets its log line.
void AddServiceError(TWebContext& c, AStrView error) {
  if (IsLeavingLinkRefusal(error)) LogRefusedName(c.CurrrentLogin, c.Question, error);
  c.AddErrorRow(error, u"");
}

}  // namespace

void TSearchByFilesConfigurationsModule::AddPathDecoration(ValueTreeRow* parent, const ValueTreeRow* tree,
                                                           const ValueTreeRow* row) {
  const AStr title = PathDecorationTitle(*Analyser, tree, row, VariantName);
  AddFormElement(*Context, parent, u"Decoration", u"Decoration", u"Title=" + EscapeTitleValue(title));
}

AStr TSearchByFilesConfigurationsModule::FolderPage(const QuestionParts& parts) {
  TWebContext& c = *Context;
  ClassRMT& a = *Analyser;
  ValueTreeRow* root = c.RootFormRow;
  c.PageTitle = VariantName;
  c.SetAnswerParameter(u"img", u"Group");  // a file's page names its own kind
  ValueTreeRow* tree = FileTreeOf(DirectoryRow);
  ValueTreeRow* folder = nullptr;
  AStr folderName;

  // A third part naming a row: a file gives the file page, a folder that folder's page; anything
  // else the top level of the directory.
  if (parts.size() == 3 && IsNumberString(parts[2]) && tree != nullptr) {
    ValueTreeRow* row = FindRowById(tree, StrToNumber(parts[2]));
    if (row != nullptr && row->GetL(names::IsDirectory) != 1) {
      AStr answerText;
      return FilePage(answerText, tree, row, parts);
    }
    if (row != nullptr) {
      folder = row;
      folderName = a.GetFromPropertyStructureString(row, u"Description");
      c.PageTitle = folderName;
    }
  }
  const bool allFiles = c.CurrrentView == kAllFilesView;
  const AStr& action = c.CurrentActions;

  if (c.ReadOnly == 0 && !allFiles) {
    const bool renaming = action == u"RecordNameFolder" && folder != nullptr;
    const AStr newName = c.DefineTabProperty(u"DescriptionFolder", u"String", folderName, false, false);
    if (renaming) {
      if (newName != folderName) {
        const AStr error = RenameFilesFolder(a, DirectoryRow, folder, folderName, newName);
        if (!error.empty()) {
          AddServiceError(c, error);
        } else {
          folderName = newName;
          c.PageTitle = folderName;
        }
      }
    } else if (StrStartsWith(action, u"CreateNewFile_")) {
      const AStr error = CreateNewFolderOrFile(a, DirectoryRow, folder, StrAfter(action, u"_"), false);
      if (!error.empty()) AddServiceError(c, error);
    } else if (action == u"CreateFolder") {
      const AStr error = CreateNewFolderOrFile(a, DirectoryRow, folder, u"", true);
      if (!error.empty()) AddServiceError(c, error);
    }
    if (FindString.empty()) {
      AddCommand(c, u"CreateFolder", u"New folder", u"Create a new folder");
      AddCommand(c, u"CreateNewFile_txt", u"New text", u"Create a new text file");
    }
  }
  const bool topLevel = folder == nullptr;
  if (topLevel) {
    if (allFiles) {
      AddCommand(c, u"ShowTree", u"View as tree", u"");
    } else {
      AddCommand(c, kAllFilesView, u"All files", u"");
    }
  }
  if (c.ThisAdministrator == 1) {
    if (topLevel) {
      AddCommand(c, u"Reread\u0421hanges", u"", u"");
      AddCommand(c, u"RereadAgain", u"", u"");
    }
    AddCommand(c, u"Marked", u"", u"");
  }

  AStr answerText;
  if (!allFiles && topLevel) {
    c.AddLinkRow(u"q=SAC&view=HistorySearchs", u"Search history", u"");
    answerText = u"Directory - " + VariantName;
  }
  if (topLevel) {
    // The reader walked the tree to its depth bound only.
    const int64_t leftOut = a.FoldersLeftOut;
    if (leftOut > 0) {
      AddFormElement(c, root, u"Decoration", u"FoldersLeftOut",
                     u"Title=" + EscapeTitleValue(u"Folders deeper than " + IntToAStr(a.MaxFolderDepth) +
                                                  u" levels are left out - " + IntToAStr(leftOut)));
    }
  }
  if (!allFiles && !topLevel) {
    AddPathDecoration(root, tree, folder);
    if (c.ReadOnly == 0) {
      ValueTreeRow* group = AddFormElement(c, root, u"Group", u"Group1", u"Grouping=Horizontal");
      AddFormElement(c, group, u"Field", u"DescriptionFolder", u"WidthColumn=50;Title=Description");
      AddFormElement(c, group, u"Button", u"RecordNameFolder", u"Picture=change;ToolTip=Change folder name");
    }
  }
  ValueTreeRow* search = AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
  if (!FindString.empty()) return SearchPage(root, 0, false, false, u"");
  if (tree == nullptr) return answerText;

  // The table: the folders and files of the folder, or every file of the directory.
  const AStr tableName = u"TableFiles" + c.CurrrentView;
  Map filter;
  if (allFiles) {
    InitStructure1(&filter, u"IsDirectory", 0);
  } else {
    InitStructure1(&filter, u"IdParent", topLevel ? 0 : folder->GetL(names::Id));
  }
  // Only the rows of the piece shown are made into page rows.
  const std::vector<size_t> selection = SelectSortedRowPositions(a, tree, &filter, c.SortText);
  if (!selection.empty()) {
    int64_t first = 0;
    const int64_t last = c.DefineDataTablePiece(tableName, static_cast<int64_t>(selection.size()), first);
    ValueTable* table =
        FolderTableRows(a, tree, selection, first, last, LinkPrefix, allFiles, OutsideSiteSettings(c));
    AddOwnedTable(c, root, tableName, u"ColumnUI=Name;OnePart=1", table, u"", u"Name,LineNumber,Pictogram");
  }
  return answerText;
}

AStr TSearchByFilesConfigurationsModule::FilePage(AStr& answerText, ValueTreeRow* tree, ValueTreeRow* row,
                                                  const QuestionParts& parts) {
  // Every read and write of the file resolves its name beneath the directory's root; a name
  // whose link leaves the root (even one swapped in since the folder page was answered) gets
  // the refusal as the page's error and a log line, and nothing of the target.
  try {
    return FilePageBeneath(answerText, tree, row, parts);
  } catch (const Exception& error) {
    if (!IsLeavingLinkRefusal(error.Message())) throw;
    TWebContext& c = *Context;
    LogRefusedName(c.CurrrentLogin, c.Question, error.Message());
    c.AddErrorRow(error.Message(), u"");
    c.PageTitle = error.Message();
    answerText = c.PageTitle;
    return answerText;
  }
}

AStr TSearchByFilesConfigurationsModule::FilePageBeneath(AStr& answerText, ValueTreeRow* tree, ValueTreeRow* row,
                                                         const QuestionParts& parts) {
  TWebContext& c = *Context;
  ClassRMT& a = *Analyser;
  ValueTreeRow* root = c.RootFormRow;
  const AStr id = parts.size() > 2 ? parts[2] : AStr();
  c.PageTitle = id;
  const AStr extension = a.GetFromPropertyStructureString(row, u"Extension");
  const AStr action = c.CurrentActions;

  // A move to another file answers that file's question at once.
  if (action == u"ShowPrevFile" || action == u"ShowNextFile" || action == u"ShowNextRandom") {
    AStr nextRandom = c.GetSessionWideProperty(u"NextRandom");
    const AStr before = nextRandom;
    c.go = NeighbourFileLink(a, tree, parts, extension, action, c.MaxSizeDownloadFile, nextRandom, RandomNumber);
    if (nextRandom != before) c.SetSessionWideProperty(u"NextRandom", nextRandom, u"String");
    c.CurrentActions.clear();
    answerText = u"go";
    return answerText;
  }

  const int64_t limit = c.CurrentSession.size() > 6 ? c.MaxSizeDownloadFile : kLocalSizeLimit;
  AStr name = a.GetFromPropertyStructureString(row, u"Description");
  const bool writing = c.ReadOnly == 0 && (action == u"RecordContentsFile" || action == u"RecordNameFile");
  const AStr newName = c.DefineTabProperty(u"DescriptionFile", u"String", name, false, false);
  const int64_t size = GetPropertyValueAbs(row, names::Length);
  BeneathPath file = ExternalFileBeneathPath(a, DirectoryRow, row, name, extension);
  // Refused here, before anything is offered or read, when the name's link leaves the root.
  BeneathRoot(file.root).Stat(file.relative);
  AStr path = file.Full();
  const OutsideSites sites = OutsideSiteSettings(c);
  const FileKindAndLink kind = FileKindAndSearchLink(a, sites, newName, extension);
  c.SetAnswerParameter(u"img", kind.kind);
  const bool text = kind.kind == u"Text";
  AStr fileLink;
  const AStr& view = c.CurrrentView;

  // Downloads, of a file the download can serve.
  const AStr notServed = a.GetFromPropertyStructureString(row, u"NotServed");
  if (!notServed.empty()) {
    AddFormElement(c, root, u"Decoration", u"NotServed", u"Title=" + EscapeTitleValue(notServed));
    if (view == u"LoadFile" || view == u"LoadFileParts") {
      c.PageTitle = notServed;
      answerText = notServed;
      return answerText;
    }
  } else if (size < limit) {
    if (InSet(MediaFileKinds, kind.kind) || view == u"LoadFile") {
      // The file's own name on disk: a name without an extension gets no final dot, and a name
      // that ends in one keeps it.
      const AStr fileName = FileNameOfPath(file.relative);
      fileLink = MakeFileLink(c, row->GetL(names::Id), DirectoryNumber, name, extension, path);
      // The link is offered only for a file that reached the user's road; else the page says why.
      const AStr notSent = SendLinkedFileAtOnce(c, path, fileLink);
      if (!notSent.empty()) {
        fileLink.clear();
        const AStr why = u"The file is not offered for download - " + notSent;
        c.AddErrorRow(why, u"");
        if (view == u"LoadFile") {
          c.PageTitle = u"Download file";
          AddFormElement(c, root, u"Decoration", u"Decoration1", u"Title=" + EscapeTitleValue(why));
          answerText = fileName;
          return answerText;
        }
      } else {
        c.AddLinkRow(u"q=loadfile&pfne=" + UrlEncodeValue(fileLink) + u"&fne=" + UrlEncodeValue(fileName),
                     u"Download", u"");
      }
      if (view == u"LoadFile") {
        c.PageTitle = u"Download file";
        AddFormElement(c, root, u"Decoration", u"Decoration1", u"Title=Click on the link to download the file");
        answerText = fileName;
        return answerText;
      }
    } else {
      c.AddLinkRow(u"q=" + c.Question + u"&view=LoadFile", u"Download file", u"");
    }
  } else {
    if (view == u"LoadFileParts") {
      c.PageTitle = u"Download the file in parts";
      AddFormElement(c, root, u"Decoration", u"Decoration1", u"Title=In development");
      answerText.clear();
      return answerText;
    }
    c.AddLinkRow(u"q=" + c.Question + u"&view=LoadFileParts", u"Download the file in parts", u"");
  }

  // Changes: the edited text first, then the name.
  AStr designText;
  bool designTextMade = false;
  if (writing) {
    bool saved = true;
    if (action == u"RecordContentsFile" && c.CurrentPage == u"Design" && text) {
      designText = GetFileText(a, row, file, false, 0);
      AStr edited;
      // Only a text this question posts is saved: a tab that no longer holds the editor would
      // read its long text as empty, and the save would empty the file.
      if (PostedValue(c, u"p:ContentFileToEdit", edited) && WithLineFeeds(edited) != WithLineFeeds(designText)) {
        const AStr error = SaveFileText(a, row, file, edited);
        if (IsLeavingLinkRefusal(error)) throw Exception(error);
        if (error.empty()) {
          designText = edited;
        } else {
          AddServiceError(c, error);
          saved = false;
        }
      }
      designTextMade = true;
    }
    if (saved && newName != name) {
      const AStr error = RenameLibraryFile(a, DirectoryRow, row, newName);
      if (error.empty()) {
        name = newName;
        file = ExternalFileBeneathPath(a, DirectoryRow, row, name, extension);
        path = file.Full();
      } else {
        AddServiceError(c, error);
      }
    }
  }
  c.PageTitle = newName;

  // Head: the path and the name field.
  ValueTreeRow* head = AddFormElement(c, root, u"Group", u"Group0", u"Grouping=Vertical");
  AddPathDecoration(head, tree, row);
  if (c.ReadOnly == 0) {
    ValueTreeRow* group = AddFormElement(c, head, u"Group", u"Group1", u"Grouping=Horizontal");
    AddFormElement(c, group, u"Field", u"DescriptionFile", u"WidthColumn=50;Title=Description");
    AddFormElement(c, group, u"Button", u"RecordNameFile", u"Picture=change;ToolTip=Change file name");
  }
  if (text && c.CurrentPage != u"Design") {
    ValueTreeRow* search = AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
    AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
    AddFormElement(c, search, u"Button", u"Find", u"Action=FindLineInFile");
  } else if (kind.kind == u"Audio" && size < limit && !fileLink.empty()) {
    AStr nextRandom = c.GetSessionWideProperty(u"NextRandom");
    const AStr next = NeighbourFileLink(a, tree, parts, extension, u"", c.MaxSizeDownloadFile, nextRandom, RandomNumber);
    AddFormElement(c, root, u"Audio", u"Audio",
                   u"Source=" + EscapeTitleValue(fileLink) + u";Length=" + IntToAStr(size) + u";Next=" +
                       EscapeTitleValue(next));
  } else if (kind.kind == u"Picture" && size < limit && !fileLink.empty()) {
    AddFormElement(c, root, u"Image", u"Image",
                   u"Source=" + EscapeTitleValue(fileLink) + u";Length=" + IntToAStr(size));
  }

  // Pages.
  const AStr defaultPage = text ? u"Content" : u"Properties";
  const int64_t pieces = ContentPieces(a, row, extension);
  ValueTreeRow* pagesGroup = AddFormElement(c, root, u"Group", u"GroupForPages", u"");
  ValueTreeRow* pages = AddFormElement(c, pagesGroup, u"Pages", u"Pages", u"");
  if (pieces == 1 && text) AddFormElement(c, pages, u"Page", u"Content", u"");
  if (pieces > 1) {
    for (int64_t k = 1; k <= pieces; ++k) {
      AddFormElement(c, pages, u"Page", u"Content_" + IntToAStr(k), u"Title=Term " + IntToAStr(k));
    }
  }
  AddFormElement(c, pages, u"Page", u"Properties", u"");
  if (size >= limit) AddFormElement(c, pages, u"Page", u"DownloadParts", u"");
  if (c.ReadOnly == 0 && text && pieces == 1) {
    AddFormElement(c, pages, u"Page", u"Design", u"");
    if (c.CurrentPage == u"Design") AddCommand(c, u"RecordContentsFile", u"Write", u"Write");
  }
  if (c.CurrentPage != u"Design") {
    AddCommand(c, u"ShowPrevFile", u"Previous", u"Previous file");
    AddCommand(c, u"ShowNextFile", u"Next", u"Next file (disables shuffle mode)");
    AddCommand(c, u"ShowNextRandom", u"Random", u"Random file (enables random play mode)");
  }
  ValueTreeRow* page = FindFormByName(c, pages, defaultPage);
  const AStr pageName = page == nullptr ? AStr() : page->GetSByName(u"Name");

  // The current page.
  if (pageName == u"Content" || StrStartsWith(pageName, u"Content_")) {
    int64_t piece = 0;
    if (pageName != u"Content") {
      piece = StrToNumber(StrAfter(pageName, u"_"));
      c.PageTitle += u" - Term " + IntToAStr(piece);
    }
    AStr shown = GetFileText(a, row, file, true, piece);
    if (!FindString.empty()) {
      const AStr wanted = EscapeContentText(FindString);
      shown = StrReplace(shown, wanted, u"<cd1cy>" + wanted + u"</span>");
    }
    c.SetTabPropertyValue(u"FileContents", u"HTML", u"<br><cd1cb><pre>" + shown + u"</pre></span>");
    AddFormElement(c, page, u"Field", u"FileContents", u"Kind=ТекстPre;WidthColumn=100;Title=_");
  } else if (pageName == u"Properties") {
    ValueTable* properties = PropertyTable(row, u"", u"Description,UniqueWords");
    AddOwnedTable(c, page, u"Properties", u"WithoutMarked=1", properties, u"", u"");
    const bool localLinks = StrStartsWith(fileLink, u"file:") ||
                            (c.CurrentSession.size() <= 6 && IsLocallyOpenablePath(path));
    if (c.LoginDeflate != 0 || c.ThisAdministrator == 1 || !kind.link.empty()) {
      ValueTreeRow* more = AddFormElement(c, root, u"Group", u"Group2", u"");
      AddFormElement(c, more, u"Decoration", u"Decoration1", u"Title=Additionally:");
      if (!kind.link.empty()) {
        AddFormElement(c, more, u"Decoration", u"Decoration2", u"Title=" + EscapeTitleValue(kind.link));
      }
      if (localLinks) {
        AddFormElement(c, more, u"Decoration", u"Decoration3",
                       u"Title=" + EscapeTitleValue(LocalFileAnchor(CutLastPathElement(path))));
        AddFormElement(c, more, u"Decoration", u"Decoration4", u"Title=" + EscapeTitleValue(LocalFileAnchor(path)));
      }
    }
  } else if (pageName == u"Design") {
    if (!designTextMade) designText = GetFileText(a, row, file, false, 0);
    c.SetTabPropertyValue(u"ContentFileToEdit", u"Text", designText);
    AddFormElement(c, page, u"Field", u"ContentFileToEdit",
                   c.ReadOnly == 1 ? u"Kind=Text;WidthColumn=100;Title=_;ReadOnly=1" : u"Kind=Text;WidthColumn=100;Title=_");
  } else if (pageName == u"DownloadParts") {
    AddFormElement(c, page, u"Decoration", u"Decoration", u"Title=In development");
  }
  answerText = c.PageTitle;
  return answerText;
}

AStr TSearchByFilesConfigurationsModule::ShownPathToFile(const ValueTreeRow* row) const {
  if (Analyser == nullptr) return AStr();
  return EscapeMarkupText(Analyser->ShownPath(Analyser->GetFromPropertyStructureString(row, u"PathToFile")));
}

ValueTable* TSearchByFilesConfigurationsModule::PropertyTable(ValueTreeRow* row, AStrView includeList,
                                                              AStrView excludeList) {
  ValueTable* table = NewValueTable(u"Property,Value");
  if (row == nullptr || Analyser == nullptr || row->owner == nullptr ||
      row->owner->ColumnByKey(names::StructureProperties) == nullptr) {
    return table;
  }
  const auto* properties =
      static_cast<const Structure*>(ObjectOfKindIn(row->GetL(names::StructureProperties), KindStructure));
  if (properties == nullptr) return table;
  ClassRMT& a = *Analyser;
  for (int64_t k = 0; k < properties->Count(); ++k) {
    const AStr key = Type64ToStr(properties->keys->values.items[k]);
    if (!includeList.empty()) {
      if (!IsInCommaList(key, includeList)) continue;
    } else if (!excludeList.empty() && IsInCommaList(key, excludeList)) {
      continue;
    }
    const Type64 value = properties->values->values.items[k];
    const void* object = IsObjectValue(value) ? Type64ToObject(value) : nullptr;
    if (object != nullptr && (KindOfObject(object) == KindValueTable || KindOfObject(object) == KindValueTree)) {
      continue;
    }
    ValueTreeRow* line = AppendTableRow(table);
    line->SetS(names::Property, PresentationFromName(key));
    if (key == u"PathToFile") {
      line->SetS(names::Value, ShownPathToFile(row));
    } else if (IsInteger(value)) {
      // A negative value is a number stored negated, a positive one a word id.
      const AStr shown = value > a.WordCount() ? IntToAStr(value) : a.GetWordText(value);
      line->SetS(names::Value, EscapeMarkupText(shown));
    } else if (object != nullptr && KindOfObject(object) == KindArray) {
      ArrayStrings* lines = WordsToLinkedLines(a, static_cast<const Array*>(object), 0, u"", u"");
      if (lines == nullptr) continue;
      // Lines naming a configuration object become links; every other line shows as written.
      const StringList written = lines->lines;
      if (InSet(LinkedPropertyKeys, key)) LinkMetadataLines(lines);
      for (int64_t i = 0; i < lines->Count(); ++i) {
        if (lines->Get(i) == written[static_cast<size_t>(i)]) lines->Set(i, EscapeMarkupText(written[static_cast<size_t>(i)]));
      }
      line->SetO(names::Value, lines);
    } else if (IsStringValue(value)) {
      line->SetS(names::Value, EscapeMarkupText(Type64ToStr(value)));
    } else {
      line->SetL(names::Value, value);
    }
  }
  return table;
}

}  // namespace kovra
