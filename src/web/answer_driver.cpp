// The answer driver: special questions, the dispatch and the redirect, the message, error and
// header parameters, the limit of answer parameters, the answer files against the relay site's
// file cache, the reset of shown marks, the history record, and the session cleaner.
#include "web/answer_driver.h"

#include <unordered_map>
#include <vector>

#include "datasource/data_base_server.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/paths.h"
#include "runtime/row_key_index.h"
#include "runtime/table_file.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/dispatcher.h"
#include "web/history_records.h"
#include "web/link_crawler.h"
#include "web/page_helpers.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kTestAllLinks[] = u"TestAllLinks";
// The answer to "ClearSessions" asked by anyone but the program itself.
constexpr char16_t kClearSessionsRefused[] =
    u"Error! ClearSessions is answered only for the server's own questions";

// The last entry of the name in a parameter list, trimmed; "" when none.
AStr LastParameter(const ValueList* list, AStrView name) {
  for (int64_t i = list->Count() - 1; i >= 0; --i) {
    if (list->presentations[static_cast<size_t>(i)] == name) {
      return TrimAll(list->values[static_cast<size_t>(i)]);
    }
  }
  return AStr();
}

// Keeps only the question parameters login, pwd, idq and idps.
void KeepLoginParameters(ValueList* list) {
  for (int64_t i = list->Count() - 1; i >= 0; --i) {
    const AStr& name = list->presentations[static_cast<size_t>(i)];
    if (name != u"login" && name != u"pwd" && name != u"idq" && name != u"idps") {
      DeleteParameterEntry(list, i);
    }
  }
}

// "m:" + i lines of the messages, each with the seconds since the previous one; "m:c".
void WriteMessages(TWebContext& context) {
  const ValueTable* messages = context.MessagesTable;
  if (messages->RowCount() == 0) return;
  Type64 previous = context.QuestionMoment;
  for (int64_t i = 0; i < messages->RowCount(); ++i) {
    const ValueTreeRow* row = (*messages->rows)[static_cast<size_t>(i)];
    const Type64 moment = CellValue(row, names::Moment);
    const auto seconds = static_cast<int32_t>(MomentSeconds(moment) - MomentSeconds(previous));
    context.AddAnswerParameter(u"m:" + IntToAStr(i), FormatMomentAs(moment, kFormYMDHMS) +
                                                         NumberInParentheses2(seconds) + u" - " +
                                                         TrimAll(CellText(row, names::Message)));
    previous = moment;
  }
  context.QuestionMoment = previous;
  context.AddAnswerParameter(u"m:c", IntToAStr(messages->RowCount()));
}

// "e:" + i lines of the errors (an empty error is counted but not written); "e:c".
void WriteErrors(TWebContext& context) {
  const ValueTable* errors = context.ErrorsTable;
  if (errors->RowCount() == 0) return;
  for (int64_t i = 0; i < errors->RowCount(); ++i) {
    context.AddAnswerParameter(u"e:" + IntToAStr(i),
                               CellText((*errors->rows)[static_cast<size_t>(i)], names::Error));
  }
  context.AddAnswerParameter(u"e:c", IntToAStr(errors->RowCount()));
}

// The link test of "TestAllLinks" for an administrator: its own folder emptied, every link of
// the all-functions page answered, the tested links saved as "TestAllLinks.sft".
void RunLinkTest(TWebContext& context) {
  const AStr folder = StoreFilePath(context, kTestAllLinks);
  DeletePathQuietly(folder);
  try {
    EnsureDirectory(folder);
  } catch (const Exception& error) {
    LogMessage(error.Message());
  }
  context.ThisAdministrator = 2;
  ValueTable* refs = NewValueTable(u"Ref");
  const int passed = CrawlAnswerLinks(context, refs, 0);
  const AStr path = folder + u".sft";
  if (SaveTableToFile(refs, path) != 1) LogMessage(kCannotWriteMessage + path);
  context.PageTitle = kTestAllLinks;
  context.AnswerText = u"TestAllLinks, checked links = " + IntToAStr(refs->RowCount()) +
                       u", see dir and file " + path;
  DeleteObject1C(refs);
  if (passed == 1) {
    context.AnswerParameters->Clear();
    context.AnswerText = u"OK, " + context.AnswerText;
  } else {
    context.AnswerText = u"Error, " + context.AnswerText;
  }
}

// Follows a redirect to "rb-form.php" by answering its query as the question, for the same
// login, password and session; "go" keeps the redirect text in every case.
void FollowRedirect(TWebContext& context, int savedAdministrator) {
  const AStr redirect = context.go;
  if (TextBefore(redirect, u"?") == u"rb-form.php") {
    const AStr login = context.CurrrentLogin;
    const AStr password = context.QuestionPassword;
    const AStr session = context.CurrentSession;
    ParseQueryIntoQuestion(context, RightOfSeparator(redirect, u"?"));
    context.QuestionParameters->Add(login, u"login");
    context.QuestionParameters->Add(password, u"pwd");
    context.QuestionParameters->Add(session, u"idq");
    context.ThisAdministrator = savedAdministrator;
    DispatchQuestion(context);
  }
  context.SetAnswerParameter(u"go", redirect);
}

// Cuts an answer over the limit to kMaxAnswerParameters entries and says why.
void ApplyParameterLimit(TWebContext& context) {
  ValueList* answer = context.AnswerParameters;
  const int64_t count = answer->Count();
  if (count <= kMaxAnswerParameters) return;
  while (answer->Count() > kMaxAnswerParameters) DeleteParameterEntry(answer, answer->Count() - 1);
  answer->Add(u"Number of elements on the form (" + IntToAStr(count) +
                  u") more than the maximum possible (10000)!",
              u"e:0");
  answer->Add(u"Change the form or contact the developer", u"e:1");
  answer->Add(u"2", u"e:c");
}

// The row of the site file cache for a name on the site; null when none.
ValueTreeRow* FindSiteCacheRow(ValueTable* cache, AStrView siteName) {
  for (int64_t i = 0; cache != nullptr && i < cache->RowCount(); ++i) {
    ValueTreeRow* row = (*cache->rows)[static_cast<size_t>(i)];
    if (CellText(row, names::FileNameOnSite) == siteName) return row;
  }
  return nullptr;
}

// The row of the site file cache for a name on the site, appended when missing.
ValueTreeRow* SiteCacheRow(ValueTable* cache, AStrView siteName, AStrView localPath) {
  if (ValueTreeRow* row = FindSiteCacheRow(cache, siteName)) return row;
  ValueTreeRow* row = AppendTableRow(cache);
  SetCellText(row, names::FileNameOnSite, siteName);
  SetCellText(row, names::PathToFile, localPath);
  return row;
}

// Records in a row of the site file cache the copy of the file just sent: its time, the stamp
// its copy was made by (CopyStampText), its length and when it was sent.
void RecordSentCopy(ValueTreeRow* row, AStrView localPath, Type64 moment, AStrView stamp) {
  row->SetL(names::MomentChange, moment);
  row->SetSByName(kCopyStampColumn, stamp);
  row->SetL(names::Length, Int64ToType64(FileSizeOf(localPath)));
  row->SetL(names::MomentUnloading, CurrentMoment());
}

}  // namespace

AStr AnswerFileStamp(TWebContext& context, AStrView localPath, int road) {
  if (context.SiteFileCache != nullptr) context.SiteFileCache->AddMissingColumns(kCopyStampColumn);
  return CopyStampText(localPath, IntToAStr(road));
}

bool AnswerFileOnSite(TWebContext& context, AStrView siteName, AStrView stamp) {
  const ValueTreeRow* row = FindSiteCacheRow(context.SiteFileCache, siteName);
  return row != nullptr && !stamp.empty() && row->GetSByName(kCopyStampColumn) == stamp;
}

AStr SendRecordedAnswerFile(TDataBaseServer& base, TWebContext& context, AStrView localPath, AStrView siteName,
                            int road, bool addRow) {
  // The file as it is before it is read: a change while it is read fails the copy, a change after
  // it makes another stamp, so the file goes again.
  const Type64 moment = GetFileMoment(localPath);
  const AStr stamp = AnswerFileStamp(context, localPath, road);
  const AStr reason = base.SendAnswerFile(localPath, siteName, road);
  ValueTable* cache = context.SiteFileCache;
  if (cache == nullptr) return reason;
  ValueTreeRow* row = FindSiteCacheRow(cache, siteName);
  if (!reason.empty()) {
    // Not on the site: the next question naming it tries again.
    ForgetSentCopy(context, siteName);
    return reason;
  }
  // A row the cache let go meanwhile (its file is on the site's delete list) is not made again.
  if (row == nullptr && addRow) row = SiteCacheRow(cache, siteName, localPath);
  if (row != nullptr) RecordSentCopy(row, localPath, moment, stamp);
  return AStr();
}

void ForgetSentCopy(TWebContext& context, AStrView siteName) {
  ValueTreeRow* row = FindSiteCacheRow(context.SiteFileCache, siteName);
  if (row != nullptr) row->SetSByName(kCopyStampColumn, u"");
}

namespace {

int64_t CachedBytes(const ValueTable* cache) {
  int64_t total = 0;
  for (int64_t i = 0; i < cache->RowCount(); ++i) {
    const Type64 length = CellValue((*cache->rows)[static_cast<size_t>(i)], names::Length);
    if (IsInteger(length) && length > 0) total += length;
  }
  return total;
}

// Sends only files that changed since they were last sent, drops files that are gone, and keeps
// the site's files below MaxSizeAllDownloadFiles, dropping the oldest first. A copy counts as
// sent only once it went (SendRecordedAnswerFile); its length counts against the budget at once.
void ReconcileAnswerFiles(TWebContext& context) {
  ValueList* files = context.AnswerFiles;
  ValueTable* cache = context.SiteFileCache;
  if (files->Count() == 0 || cache == nullptr) return;
  int64_t i = 0;
  while (i < files->Count()) {
    const AStr path = files->values[static_cast<size_t>(i)];
    if (path.empty()) {
      ++i;
      continue;
    }
    const Type64 moment = GetFileMoment(path);
    if (moment == EmptyMoment || moment == 0) {
      StringListSet(files->values, i, u"");
      ++i;
      continue;
    }
    AStr siteName = files->presentations[static_cast<size_t>(i)];
    if (context.LoginDeflate != 0) {
      siteName = u"cr" + siteName;
      StringListSet(files->presentations, i, siteName);
    }
    // Unchanged by what a writer cannot put back (a file written over in place with its times
    // put back goes again), on the road of the session (1 the shared folder, 2 the relay site).
    const AStr stamp = AnswerFileStamp(context, path, TDataBaseServer::AnswerFileRoad(context.CurrentSession));
    if (AnswerFileOnSite(context, siteName, stamp)) {
      DeleteParameterEntry(files, i);
      continue;
    }
    ValueTreeRow* row = SiteCacheRow(cache, siteName, path);
    if (StrStartsWith(siteName, u"file:")) {
      // A link to the file itself: nothing is copied.
      RecordSentCopy(row, path, moment, stamp);
    } else {
      row->SetL(names::Length, Int64ToType64(FileSizeOf(path)));
    }
    ++i;
  }
  while (cache->RowCount() > 0 && CachedBytes(cache) >= context.MaxSizeAllDownloadFiles) {
    files->Add(u"", CellText((*cache->rows)[0], names::FileNameOnSite));
    cache->DeleteRow(0);
  }
}

// Unticks the "ch:" marks of the question's tab that the answer shows as checked.
void ResetShownMarks(TWebContext& context) {
  if (context.LoginSessionsTable == nullptr) return;
  Array* found =
      context.FindSessionTabRows(context.CurrrentLogin, context.CurrentSession, context.CurrentTab);
  const ValueTreeRow* sessionRow =
      found->values.count > 0
          ? static_cast<const ValueTreeRow*>(Type64ToObject(found->values.GetL(0)))
          : nullptr;
  FreeArray(found);
  ValueTable* table = RowPropertiesTable(sessionRow);
  // Most tabs hold no such row: the store knows, and the tab's rows are not walked.
  if (table == nullptr || !TabMayHoldChecks(table)) return;
  const ValueList* answer = context.AnswerParameters;
  // The first answer entry of each value, the value in lower case: made once, when the tab has
  // a mark to look up, so the cost is one pass over each list whatever their lengths.
  std::unordered_map<AStr, int64_t> firstByValue;
  bool made = false;
  // Rows are told apart by the words of their cells, without a text made for each row.
  Type64 one = 0;
  if (!LookupTextValue(u"1", one)) return;
  const ValueTableColumn* properties = table->ColumnByKey(names::Property);
  const ValueTableColumn* values = table->ColumnByKey(names::Value);
  if (properties == nullptr || values == nullptr) return;
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(r)];
    if (row->index >= values->values.count || row->index >= properties->values.count ||
        KeyWord(values->values.items[row->index]) != one) {
      continue;
    }
    const Type64 name = properties->values.items[row->index];
    const AStr* text = IsStringValue(name) ? InternedText(StringNumberOf(name)) : nullptr;
    if (text == nullptr || !text->starts_with(u"ch:")) continue;
    const AStr property = *text;
    if (!made) {
      made = true;
      firstByValue.reserve(static_cast<size_t>(answer->Count()));
      for (int64_t a = 0; a < answer->Count(); ++a) {
        firstByValue.try_emplace(Lower(answer->values[static_cast<size_t>(a)]), a);
      }
    }
    const auto first = firstByValue.find(Lower(ReplaceAll(property, u"ch:", u"")));
    if (first == firstByValue.end()) continue;
    if (answer->presentations[static_cast<size_t>(first->second)].find(u":co") != AStr::npos) {
      SetCellText(row, names::Value, u"");
    }
  }
}

}  // namespace

void ClearAnswer(TWebContext& context) {
  context.AnswerParameters->Clear();
  context.CommandsTable->DeleteAllRows();
  context.LinksTable->DeleteAllRows();
  context.MessagesTable->DeleteAllRows();
  context.ErrorsTable->DeleteAllRows();
  context.AnswerFiles->Clear();
  context.AnswerText.clear();
  context.PageTitle.clear();
  context.CurrentTabProperties = nullptr;
}

AStr WriteInfobaseAnswer(TWebContext& context) {
  context.AddAnswerParameter(u"prog", context.HeaderProg);
  context.AddAnswerParameter(u"conf", context.HeaderConf);
  context.AddAnswerParameter(u"path", context.HeaderPath);
  context.AddAnswerParameter(u"org", context.HeaderOrg);
  return AStr();
}

int64_t WriteLoginList(TWebContext& context) {
  const ValueTable* logins = context.TableLogins;
  int64_t count = 0;
  for (int64_t i = 0; i < logins->RowCount(); ++i) {
    const ValueTreeRow* row = (*logins->rows)[static_cast<size_t>(i)];
    if (!IsLoginFlagSet(row, u"Includ") || IsLoginFlagSet(row, u"Deflate")) continue;
    context.AddAnswerParameter(u"login:" + IntToAStr(count),
                               TrimAll(row->GetSByName(u"Description")));
    ++count;
  }
  return count;
}

int DeleteSessionData(TWebContext& context) {
  std::vector<AStr> sessions;
  const ValueList* question = context.QuestionParameters;
  for (int64_t i = 0; i < question->Count(); ++i) {
    if (!StrStartsWith(question->values[static_cast<size_t>(i)], u"delete")) continue;
    AStr id = TrimAll(question->presentations[static_cast<size_t>(i)]);
    // An empty name names no session (the empty session holds the login-wide properties).
    if (!id.empty()) sessions.push_back(std::move(id));
  }

  // A web user's "quit" reaches only a session of its own login.
  const bool ownQuestion = context.ThisAdministrator == 2;
  ValueTable* loginSessions = nullptr;
  if (!ownQuestion) {
    const AStr login = LastParameter(question, u"login");
    if (!IsSafeStoreName(login) || !context.SettingsLoaded() ||
        FindRowByText(context.TableLogins, u"Description", login) == nullptr) {
      return 1;
    }
    loginSessions = GetLoginSessionsTable(context, login);
    if (loginSessions == nullptr) return 1;
  }

  if (!ownQuestion) {
    // A web user's "quit" ends its own session only: the one the question came in.
    const AStr own = LastParameter(question, u"idq");
    std::erase_if(sessions, [&](const AStr& id) { return id != own || !HasSessionRows(loginSessions, id); });
  }
  const std::vector<AStr> held = EndSessions(context, sessions, loginSessions);
  // The texts only those rows held, and the memory they took, go back.
  if (ownQuestion && !held.empty()) SweepPassingTexts();
  // The messages come after the sweep, so that the next question's sweep may free their texts
  // once the answer has dropped them.
  for (const AStr& id : held) context.AddMessageRow(u"Deleting session data " + id, u"");
  return 1;
}

AStr KindListPresentation(AStrView kind) {
  return PresentationFromName(KindToCollectionName(kind));
}

namespace {

void AnswerOneQuestion(TWebContext& context) {
  const Type64 start = CurrentMoment();
  ClearAnswer(context);
  // Sessions idle past the idle time end before a question is answered, except the question's
  // own, which is being used.
  EndIdleSessions(context, false, LastParameter(context.QuestionParameters, u"idq"));

  const AStr& question = context.Question;
  if (question == u"infobase.ini") {
    context.AnswerText = WriteInfobaseAnswer(context);
    return;
  }
  if (question == u"logins.ini") {
    context.AnswerText = IntToAStr(WriteLoginList(context));
    return;
  }
  if (question == u"ClearSessions") {
    // Only the server builds this question, from the relay's session list.
    if (context.ThisAdministrator != 2) {
      context.AnswerText = kClearSessionsRefused;
      return;
    }
    DeleteSessionData(context);
    context.AnswerText = u"1";
    return;
  }
  if (question == u"quit") {
    DeleteSessionData(context);
    context.AnswerText = u"quit";
    return;
  }
  if (!context.SettingsLoaded()) {
    context.AnswerText = kNoSettingsDirectoryMessage;
    return;
  }

  context.TestAllLinksMode = 0;
  bool skipMarksAndHistory = false;
  if (question == u"RereadAllAgain" || question == u"RereadAllChanges") {
    const AStr action = question;
    // The asker's login stays: a web user is answered as itself, never as "Guest".
    KeepLoginParameters(context.QuestionParameters);
    context.QuestionParameters->Add(u"SAC", u"q");
    context.QuestionParameters->Add(action, u"action");
    context.QuestionParameters->Add(u"Modules", u"page");
    skipMarksAndHistory = action == u"RereadAllChanges";
  } else if (question == u"TestAllLinks") {
    context.Question = u"AllFunctions";
    KeepLoginParameters(context.QuestionParameters);
    context.QuestionParameters->Add(u"AllFunctions", u"q");
    context.TestAllLinksMode = 1;
    skipMarksAndHistory = true;
  }

  const int savedAdministrator = context.ThisAdministrator;
  DispatchQuestion(context);
  WriteMessages(context);
  WriteErrors(context);

  if (context.TestAllLinksMode == 1) {
    // Only an administrator whose login was accepted runs the test.
    if (context.ThisAdministrator == 0 || context.CurrrentLogin.empty()) {
      context.TestAllLinksMode = 0;
    } else {
      RunLinkTest(context);
    }
  }

  if (context.CurrrentLogin.empty()) return;

  if (!context.go.empty()) FollowRedirect(context, savedAdministrator);

  if (context.CurrentTabProperties != nullptr) {
    SetTabProperty(context.CurrentTabProperties, u"view", context.CurrrentView, u"", u"", u"");
    SetTabProperty(context.CurrentTabProperties, u"page", context.CurrentPage, u"", u"", u"");
  }

  if (!context.Question.empty()) context.SetAnswerParameter(u"q", context.Question);
  if (!context.AnswerText.empty()) context.SetAnswerParameter(u"a", context.AnswerText);
  if (!context.PageTitle.empty()) context.SetAnswerParameter(u"title", context.PageTitle);
  if (!context.CurrentTab.empty()) context.SetAnswerParameter(u"idps", context.CurrentTab);

  ApplyParameterLimit(context);
  ReconcileAnswerFiles(context);

  if (skipMarksAndHistory) return;
  ResetShownMarks(context);

  const bool recorded = !context.CurrrentLogin.empty() &&
                        context.Question.find(u'.') != AStr::npos && context.go.empty();
  if (recorded || context.ErrorsTable->RowCount() > 0) {
    const AStr loginFolder = LoginFolderPath(context, context.CurrrentLogin);
    if (!loginFolder.empty()) {
      WriteHistoryRecord(context, start, JoinPath(loginFolder, u"History"), kHistoryDayLength, u"");
    }
  }
}

}  // namespace

void AnswerQuestion(TWebContext& context) {
  // What the question holds is counted again after it, whatever way it ended.
  context.Admitted = {};
  try {
    AnswerOneQuestion(context);
  } catch (...) {
    SettleQuestion(context);
    throw;
  }
  SettleQuestion(context);
  // Tabs or sessions that went in this question (or a clearing asked by a user) leave texts no
  // row holds: they and their memory go once many did, not only at a later question.
  if (PassingSweepDue()) SweepPassingTexts();
}

}  // namespace kovra
