// History records: the file name of a record, the escaping of line breaks, and the writing of
// one record at the end of its file.
#include "web/history_records.h"

#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "web/history_bound.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// One line "name=value" of a record, both escaped.
AStr RecordLine(AStrView name, AStrView value) {
  // Only the two sides are escaped; the "=" and the line end come from the code, so a break inside
  // a name or a value cannot split the item over two lines.
  return EscapeHistoryText(name) + u"=" + EscapeHistoryText(value);
}

// Question parameters that never go into a record (the password above all).
bool IsUnrecordedQuestionKey(const TWebContext& context, AStrView name) {
  // These two names are refused before the context's own set is looked at, so they stay out
  // whatever that set holds.
  if (name == u"login" || name == u"pwd") return true;
  const Array* keys = context.UnrecordedQuestionKeys;
  return NameSetHolds(keys, name);
}

}  // namespace

// Works in one pass over the UTF-16 units; text without a break leaves at once as a plain copy.
AStr EscapeHistoryText(AStrView text) {
  if (text.find_first_of(u"\r\n") == AStrView::npos) return AStr(text);
  AStr out;
  // The spare 16 units cover four CR LF pairs, each growing from 2 units to 6; more breaks only
  // make the string grow again.
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // The pair is tested before the lone CR, otherwise one CR LF would come out as two markers. A
    // CR at the very end has no next unit to look at and falls to the lone case.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"<CRLF>";
      ++i;
    } else if (c == u'\r') {
      out += u"<CR>";
    } else if (c == u'\n') {
      out += u"<LF>";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reads the text once from left to right and never looks again at what it has put out, so a break
// it has restored takes no part in a later match.
AStr UnescapeHistoryText(AStrView text) {
  if (text.find(u'<') == AStrView::npos) return AStr(text);
  AStr out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const AStrView rest = text.substr(i);
    if (rest.starts_with(u"<CRLF>")) {
      out += u"\r\n";
      // The marker is 6 units long: 5 are skipped here and the loop's own step takes the sixth.
      // The two shorter markers, of 4 units, skip 3 in the same way.
      i += 5;
    } else if (rest.starts_with(u"<CR>")) {
      out += u"\r";
      i += 3;
    } else if (rest.starts_with(u"<LF>")) {
      out += u"\n";
      i += 3;
    } else {
      // A "<" that begins none of the three markers is ordinary text and is kept.
      out.push_back(text[i]);
    }
  }
  return out;
}

AStr HistoryFileName(const TWebContext& context, Type64 startMoment, int dateLength,
                     AStrView fileName) {
  AStr name;
  if (!fileName.empty()) {
    name = AStr(fileName);
    for (char16_t& c : name) {
      if (c == u'/' || c == u'\\' || c == u'\0') c = u'_';
    }
  } else {
    // The errors table is read at the moment of the call, so the question must be answered before
    // its file is named. Failed and good questions of one day therefore go to two different files.
    const bool failed = context.ErrorsTable != nullptr && context.ErrorsTable->RowCount() > 0;
    name = failed ? u"er-" : u"qa-";
    // With dateLength 10 the name is "qa-yyyy-mm-dd"; with 19 it holds the whole moment down to
    // the second.
    name += Left(FormatMomentAs(startMoment, kFormYMDHMSDashed), dateLength);
  }
  return name + u".ini";
}

void AppendHistoryRecord(AStrView folder, AStrView name, const std::function<void(Utf8TextWriter&)>& write,
                         int64_t bound) {
  try {
    if (!EnsureDirectory(folder)) {
      LogMessage(u"Unable to create directory " + AStr(folder));
      return;
    }
  } catch (const Exception& error) {
    LogMessage(error.Message());
    return;
  }
  const AStr path = JoinPath(folder, name);
  // The size has to be taken before the file is opened and written: its difference to the size
  // afterwards is the growth reported to the bound.
  const int64_t before = FileSizeOf(path);
  try {
    Utf8TextWriter writer;
    writer.Open(path, true);
    // When the callback throws, Close is skipped and the error ends in the log, so a failed record
    // does not reach the caller as an exception.
    write(writer);
    writer.Close();
  } catch (const Exception& error) {
    LogMessage(error.Message());
  } catch (const std::exception& error) {
    LogMessage(Utf8ToAStr(error.what()));
  }
  // Stands after the try block so that it also runs when writing failed halfway: the growth is
  // measured on the file, not taken from what the callback meant to write.
  if (bound > 0) KeepHistoryWithinBound(folder, name, FileSizeOf(path) - before, bound);
}

void WriteHistoryRecord(TWebContext& context, Type64 startMoment, AStrView folder, int dateLength,
                        AStrView fileName) {
  // Taken before any writing, so the recorded seconds leave out the time spent on the history
  // file.
  const Type64 endMoment = CurrentMoment();
  const auto write = [&](Utf8TextWriter& writer) {
    writer.WriteLine(u"[" + FormatMomentAs(startMoment, kFormYMDHMSDashed) + u"]");
    writer.WriteLine(u"ie=" + IntToAStr(MomentSeconds(endMoment) - MomentSeconds(startMoment)));

    const ValueList* question = context.QuestionParameters;
    for (int64_t i = 0; i < question->Count(); ++i) {
      // Names lie in presentations and values in values, matched by index; the answer parameters
      // below are laid out alike.
      const AStr& name = question->presentations[static_cast<size_t>(i)];
      const AStr& value = question->values[static_cast<size_t>(i)];
      if (IsUnrecordedQuestionKey(context, name)) continue;
      // The three context fields must already hold the object the link was resolved to. Kind
      // Catalog, name Goods and identifier X are recorded as q=Catalog.Goods.X.
      if (name == u"q" && StrStartsWith(value, u"rt")) {
        // A row link is recorded as the object it led to.
        writer.WriteLine(RecordLine(name, context.QuestionKind + u"." + context.QuestionName +
                                              u"." + context.CurrentUniqueIdentifier));
      } else {
        writer.WriteLine(RecordLine(name, value));
      }
    }
    // Question and answer parameters have the same name=value form; this line is what separates
    // them.
    writer.WriteLine(u"-");
    writer.WriteLine(u"a=" + EscapeHistoryText(context.AnswerText));

    const ValueList* answer = context.AnswerParameters;
    for (int64_t i = 0; i < answer->Count(); ++i) {
      const AStr& name = answer->presentations[static_cast<size_t>(i)];
      if (name == u"idps") continue;
      writer.WriteLine(RecordLine(name, answer->values[static_cast<size_t>(i)]));
    }
  };
  // The link test's own files are no login's history: its folder is emptied before every test.
  AppendHistoryRecord(folder, HistoryFileName(context, startMoment, dateLength, fileName), write,
                      fileName.empty() ? MaxHistoryBytesPerLogin(context) : 0);
}

}  // namespace kovra
