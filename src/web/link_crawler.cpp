// The query parser and the link test: each followed link replaces the context's question and
// answer, is dispatched as a question of the program itself and recorded in a history file of
// its own under the settings directory's "TestAllLinks" folder.
#include "web/link_crawler.h"

#include <string_view>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/answer_driver.h"
#include "web/dispatcher.h"
#include "web/history_records.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kTestFolder[] = u"TestAllLinks";

// Query beginnings the test never follows.
constexpr const char16_t* kSkippedQueryStarts[] = {
    u"q=rt.",      u"q=Subsystem", u"q=Module.SearchByFilesConfigurations",
    u"q=Constant", u"q=Catalog",   u"q=SAC"};

// Compares the whole link text, so two links to the same page with their parameters in another
// order count as different.
bool HasRef(const ValueTable* refs, AStrView link) {
  for (int64_t i = 0; i < refs->RowCount(); ++i) {
    if (CellText((*refs->rows)[static_cast<size_t>(i)], names::Ref) == link) return true;
  }
  return false;
}

// Starts the link's own history file afresh: a UTF-8 byte order mark and nothing else.
void ResetLinkHistoryFile(const TWebContext& context, AStrView folder, AStrView query) {
  // Moment and length can be 0 because a query that is not empty names the file alone.
  // WriteHistoryRecord must get the same query to append to this file.
  const AStr path = JoinPath(folder, HistoryFileName(context, 0, 0, query));
  try {
    EnsureDirectory(folder);
    WriteFileAtomically(path, std::string_view("\xEF\xBB\xBF", 3));
  } catch (const Exception& error) {
    LogMessage(error.Message());
  }
}

}  // namespace

void ParseQueryIntoQuestion(TWebContext& context, AStrView query) {
  std::vector<AStr> parts;
  // The parts are copied out first, so the question and the answer can be emptied before the new
  // parameters are added.
  SplitToListKeepEmpty(query, u"&", parts);
  context.QuestionParameters->Clear();
  ClearAnswer(context);
  for (const AStr& part : parts) {
    AStr value;
    const AStr name = SplitKeyValue(part, value);
    // The value goes first and the name second: the name is stored as the presentation, where the
    // record writer and the crawler look for it.
    context.QuestionParameters->Add(value, name);
  }
}

AStr LinkTextOfValue(AStrView value) {
  constexpr AStrView opening = u"href=\"";
  const size_t start = value.find(opening);
  if (start == AStrView::npos) return AStr();
  const size_t from = start + opening.size();
  // The end marker is a quote directly followed by the end of the tag, so href has to be the last
  // attribute; with another one after it the text would run on into that one. Only the first link
  // of a value is found.
  const size_t end = value.find(u"\">", from);
  if (end == AStrView::npos) return AStr();
  return AStr(value.substr(from, end - from));
}

bool IsSkippedTestQuery(AStrView query) {
  if (query == u"q=TestAllLinks") return true;
  // The leading "&" means that sort counts only as a later parameter, not as the first one.
  if (query.find(u"&sort=") != AStrView::npos) return true;
  for (const char16_t* start : kSkippedQueryStarts) {
    if (query.starts_with(start)) return true;
  }
  return false;
}

// Works in two passes: the links are copied out of the answer first and followed afterwards,
// because following one replaces the question and the answer in the context.
int CrawlAnswerLinks(TWebContext& context, ValueTable* refs, int depth) {
  refs->AddMissingColumns(u"Ref");
  std::vector<AStr> links;
  const ValueList* answer = context.AnswerParameters;
  for (int64_t i = 0; i < answer->Count(); ++i) {
    const AStr& name = answer->presentations[static_cast<size_t>(i)];
    const AStr& value = answer->values[static_cast<size_t>(i)];
    if (name == u"e:0") {
      LogMessage(value);
      // Ends the test before a link of this answer is followed; the 0 travels up through the
      // callers, which stop as well.
      return 0;
    }
    if (value.find(u"<a target=") == AStr::npos) continue;
    AStr link = LinkTextOfValue(value);
    // A link already in refs was taken up earlier, so pages that link to each other do not lead
    // back to it.
    if (!HasRef(refs, link)) links.push_back(std::move(link));
  }
  // Stands after the loop above so that answers at depth 3 are still checked for "e:0", though
  // their links are not followed.
  if (depth > 2) return 1;

  const AStr folder = JoinPath(context.CatalogExternalSettings, kTestFolder);
  for (const AStr& link : links) {
    const AStr query = RightOfSeparator(link, u"?");
    if (IsSkippedTestQuery(query)) continue;
    // Entered before the link is answered, so that the deeper calls already find it in refs.
    SetCellText(AppendTableRow(refs), names::Ref, link);
    ParseQueryIntoQuestion(context, query);
    ResetLinkHistoryFile(context, folder, query);
    context.ThisAdministrator = 2;
    DispatchQuestion(context);
    // Must come after the dispatch and before the descent, which overwrites the question and the
    // answer. The query given as file name also switches the history bound off.
    WriteHistoryRecord(context, CurrentMoment(), folder, 19, query);
    if (CrawlAnswerLinks(context, refs, depth + 1) == 0) {
      // Each level adds its own query while returning: if A links to B and B fails, the row for B
      // comes first, then the one for A.
      context.AddErrorRow(u"Error while testing question", query);
      return 0;
    }
  }
  return 1;
}

}  // namespace kovra
