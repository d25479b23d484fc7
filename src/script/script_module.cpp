// The "Script" web module: the script and query consoles and the code conversion page.
#include "script/script_module.h"

#include <algorithm>

#include "checks/code_conversion.h"
#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "pages/command_catalogue.h"
#include "pages/file_links.h"
#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "script/forbidden_words.h"
#include "script/script_interpreter.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/tokenizer.h"

namespace kovra {

// Answer is the entry point: it stores the context and the tab's text, then builds either a
// console or the code conversion page out of form elements and tab properties. Only the content of
// the current page is built. A console's result page checks the text and the parameter values for
// forbidden words before the text goes to the data side. Conversion treats its source as code or,
// when the first line mentions ".bsl", as a list of files in the dump folder. The builders share
// context_, scriptText_ and analyser_, so these are set before the steps that read them.
const AStrView kConsoleRequestKeys[20] = {
    // What the console puts into the request.
    u"CountRowsPerOnePieceData", u"CurrentTab", u"TextScript", u"ColumnNameForMarked",
    // What the data side reads from a request or writes into it.
    u"ServiceTable", u"FormType", u"Names", u"UI", u"CurrentFilterByString", u"CurrrentView",
    u"CurrentPartData", u"Presentation", u"Comment", u"ResultExecution", u"Error",
    u"ColumnNameForReferences", u"TotalRowsInData", u"StrError",
    // The marks the dispatcher sets for the login.
    u"ShowNames", u"ThisAdministrator"};

namespace {

constexpr AStrView kDateParameterNames[] = {u"НД", u"DE", u"НачДата", u"КонДата", u"ДатаНач",
                                            u"ДатаКон"};
constexpr AStrView kLookupParameterNames[] = {u"Code", u"Description", u"ИНН"};

constexpr char16_t kScriptDefaultText[] = u"Возврат СокрЛП(\"  Привет  \");";
constexpr char16_t kQueryDefaultText[] = u"SELECT * FROM Catalog.Individuals=&Code";
constexpr char16_t kForbiddenMessage[] =
    u"The script contains forbidden words or constructions to be executed on the server side";

// Each name doubles as the ending of a tab property: the text of page "Source" is kept in
// "TextSource". BuildCodeConversionPage also compares the current page with some of these names as
// literals, so a renamed entry must change there too.
constexpr AStrView kConversionPages[] = {u"Source", u"ErroneousWords", u"ЗаменаСловосочетаний",
                                         u"Result", u"Validation"};

// The names are interned as strings because ScriptParametersTable builds its search key the same
// way. The caller owns the array; here that is the module object, whose destructor frees both
// lists.
Array* NameArray(std::span<const AStrView> names) {
  Array* array = NewArray();
  for (AStrView name : names) array->values.Add(StringValue(InternString(name)));
  return array;
}

// Both sides are lowered before the comparison, so a parameter written "&textscript" is caught
// just like "&TextScript".
bool IsRequestKey(AStrView name) {
  const AStr lowered = Lower(name);
  return std::any_of(std::begin(kConsoleRequestKeys), std::end(kConsoleRequestKeys),
                     [&](AStrView key) { return Lower(key) == lowered; });
}

// The folder of the served configuration's dump; "" when none is served.
AStr DumpFolder() {
  if (ModuleRegistry == nullptr || ModuleRegistry->ConfigurationPath.empty()) return AStr();
  return ExpandProgramPath(ModuleRegistry->ConfigurationPath);
}

// The most text units a source may have: the cap of script texts.
int64_t MaxSourceUnits() {
  // Without an interpreter the default limits apply, so ConvertSource has a cap in either case.
  const TScriptInterpreter* interpreter = GetScriptInterpreter();
  return interpreter != nullptr ? interpreter->Limits.maxScriptUnits : TScriptLimits().maxScriptUnits;
}

// The text without the line break that ends it.
AStr WithoutFinalLineBreak(AStr text) {
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  // More than one break can go: "a\r\n\n" comes back as "a", and a text made of breaks alone comes
  // back empty.
  return text;
}

}  // namespace

// An empty result comes with a reason in why, and a path comes with why empty. Because why is
// cleared first, ConvertFilesInDump can reuse one string for all its lines without logging an
// earlier line's reason.
AStr ResolveInsideDumpFolder(AStrView dumpFolder, AStrView typed, AStr& why) {
  why.clear();
  if (dumpFolder.empty()) {
    why = u"no configuration dump folder is served";
    return AStr();
  }
  const AStr path = NormalizeSeparators(typed);
  if (path.empty()) {
    why = u"empty path";
    return AStr();
  }
  if (!IsAbsolutePath(path)) {
    AStr joined = SafeJoin(dumpFolder, path);
    if (joined.empty()) why = u"the path leaves the configuration dump folder";
    return joined;
  }
  // An absolute path: below the folder, and no ".." element that could climb out again.
  AStr folder = NormalizeSeparators(dumpFolder);
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  // With folder "/d/cfg", the path "/d/cfg/a.bsl" gives "a.bsl", while "/d/cfgold/a.bsl" has "o"
  // where the separator must stand and gives "". The length test comes first and keeps the index
  // into path within range; it also rejects the folder itself.
  const AStr relative = path.size() > folder.size() + 1 && path.starts_with(folder) &&
                                path[folder.size()] == u'/'
                            ? path.substr(folder.size() + 1)
                            : AStr();
  if (relative.empty() || !IsSafeRelativePath(relative)) {
    why = u"the path lies outside the configuration dump folder";
    return AStr();
  }
  return path;
}

TScriptModule::TScriptModule()
    : dateParameterNames_(NameArray(kDateParameterNames)),
      lookupParameterNames_(NameArray(kLookupParameterNames)) {}

TScriptModule::~TScriptModule() {
  FreeArray(dateParameterNames_);
  FreeArray(lookupParameterNames_);
}

// The question name selects the page: "Script" and "CodeConversion" are matched by name, and any
// other name falls through to the query console with its caption and default text.
AStr TScriptModule::Answer(TWebContext& context) {
  context_ = &context;
  scriptText_.clear();
  const AStr& name = context.QuestionName;
  const AStr caption = name == u"Script"           ? AStr(u"Script")
                       : name == u"CodeConversion" ? AStr(u"Code conversion")
                                                   : AStr(u"Query");
  // The default is counted before the property is declared for this tab.
  const AStr defaultDescription =
      caption + u" " + context.NextTabNumberForProperty(u"DescriptionScript");
  const AStr description =
      context.DefineTabProperty(u"DescriptionScript", u"String", defaultDescription, false, false);
  scriptText_ = context.DefineTabProperty(
      u"TextScript", u"String", name == u"Script" ? kScriptDefaultText : kQueryDefaultText, false,
      false);
  context.PageTitle = description;
  // Set before the branch below because BuildCodeConversionPage returns AnswerText as its result,
  // whereas the consoles return an empty string.
  context.AnswerText = caption + u" - " + description;
  if (name == u"CodeConversion") return BuildCodeConversionPage();
  BuildConsole(caption);
  return AStr();
}

// All three page tabs are created on each call, but a field, table or result is added only for the
// current one.
void TScriptModule::BuildConsole(AStrView caption) {
  TWebContext& c = *context_;
  AddCommand(c, u"Execute", c.QuestionName == u"Script" ? u"Execute script" : u"Execute request",
             u"");
  AddCommand(c, u"Patterns", u"Patterns", u"Choose template");

  ValueTreeRow* group = AddFormElement(c, c.RootFormRow, u"Group", u"Group1", u"");
  AddVariantSettingButtons(c, group, u"Field", u"DescriptionScript", u"WidthColumn=100;Title=_",
                           u"", u"", u"Module", u"Script");

  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  AddFormElement(c, pages, u"Page", u"Script", u"Title=" + EscapeTitleValue(caption));
  AddFormElement(c, pages, u"Page", u"Parameters", u"");
  AddFormElement(c, pages, u"Page", u"Result", u"");
  // This has to precede the choice of content below: pressing Execute on any page then shows the
  // result page, and so runs the text, within the same request.
  if (c.CurrentActions == u"Execute") c.CurrentPage = u"Result";
  ValueTreeRow* page = FindFormByName(c, pages, u"Script");

  if (c.CurrentPage == u"Script") {
    AddFormElement(c, page, u"Field", u"TextScript", u"Kind=Text;WidthColumn=100;Title=_");
  } else if (c.CurrentPage == u"Parameters") {
    ValueTable* parameters = ScriptParametersTable();
    AddPropertiesTable(c, page, u"Table", u"TableParameters",
                       u"ColumnUI=Name;WithoutMarked=1;WithoutButtons=1;ColumnValue=Value;"
                       u"ColumnType=Type",
                       parameters, u"", u"");
    DeleteObject1C(parameters);  // the page shows a copy
  } else if (c.CurrentPage == u"Result") {
    BuildResultPage(page);
  }
}

// The coloured text is added first, so it is shown even when the run is refused. The checks
// follow, and the run comes last; a forbidden word leaves the method before RunConsoleQuery is
// reached.
void TScriptModule::BuildResultPage(ValueTreeRow* page) {
  TWebContext& c = *context_;
  c.SetTabPropertyValue(u"TextFunction", u"HTML", ModuleTextToHtml(scriptText_));
  AddFormElement(c, page, u"Field", u"TextFunction", u"Kind=Text1C;WidthColumn=100;Title=_");

  AStr forbidden = FindForbiddenWord();
  ValueTable* parameters = nullptr;
  // A text without "&" leaves parameters null, and RunConsoleQuery is then called with that null.
  // A text already refused skips the parameter work.
  if (forbidden.empty() && scriptText_.find(u'&') != AStr::npos) {
    parameters = ScriptParametersTable();
    // A hit does not end the loop. The remaining rows are still filled, but the first forbidden
    // word found stays the one reported.
    for (int64_t i = 0; i < parameters->RowCount(); ++i) {
      ValueTreeRow* row = (*parameters->rows)[static_cast<size_t>(i)];
      // The key joins the table element of the Parameters page, its value column and the parameter
      // name: for "&Code" it is "TableParameters:Value:Code".
      const AStr value = GetTabProperty(
          c.CurrentTabProperties, u"TableParameters:Value:" + row->GetSByName(u"Name"), u"");
      row->SetSByName(u"Value", value);
      // A parameter value reaches the data side as the text does.
      if (forbidden.empty()) forbidden = FindForbiddenWordIn(value);
    }
  }
  if (!forbidden.empty()) {
    c.AddErrorRow(kForbiddenMessage, forbidden);
    // The table belongs to this method, so it is freed on this early exit as well as after the
    // run.
    if (parameters != nullptr) DeleteObject1C(parameters);
    return;
  }

  ValueTable* result = NewValueTable(u"");
  const AStr resultText = RunConsoleQuery(c, scriptText_, result, parameters);
  if (parameters != nullptr) DeleteObject1C(parameters);

  ValueTreeRow* group = AddFormElement(c, page, u"Group", u"Group2", u"");
  AddFormElement(c, group, u"Decoration", u"Decoration", u"Title=" + EscapeTitleValue(resultText));
  // A result without rows is never attached to the page, so it must be freed here. Beyond this
  // point ownership passes to the form data row.
  if (result->RowCount() == 0) {
    DeleteObject1C(result);
    return;
  }
  // A "UIForMarked" column in the result supplies the identifiers for marking rows; without it,
  // marking is switched off.
  const bool marks = result->ColumnByNameText(u"UIForMarked") != nullptr;
  // The lines below take the last FormDataTable row as the one belonging to this list. A field
  // added between them could receive the table instead.
  AddPropertyField(c, group, u"Table", u"List", marks ? u"" : u"WithoutMarked=1", result, u"",
                   marks ? u"UIForMarked" : u"");
  // The page keeps the table until it is written: its FormDataTable row frees it.
  ValueTable* data = c.FormDataTable;
  (*data->rows)[static_cast<size_t>(data->RowCount() - 1)]->SetOByName(u"Value", result);
}

// In "x=&DE, &ИНН" the first name ends at the comma and gives "DE" with type "Moment"; the second
// runs to the end of the text and gives "ИНН" with type "String". Rows are not merged: a parameter
// used twice gets two rows.
ValueTable* TScriptModule::ScriptParametersTable() const {
  ValueTable* table = NewValueTable(u"Name,Value,Type");
  const AStr& text = scriptText_;
  if (text.size() < 2) return table;
  size_t position = 0;
  while (position + 1 < text.size()) {
    const size_t amp = text.find(u'&', position);
    if (amp == AStr::npos) break;
    size_t end = text.find_first_of(u" ),", amp + 1);
    // A name that reaches the end of the text makes position size + 1 below, which ends the loop.
    if (end == AStr::npos) end = text.size();
    const AStr name = text.substr(amp + 1, end - amp - 1);
    // Advanced before the request key test, so that a name left out by continue cannot be found
    // again.
    position = end + 1;
    if (IsRequestKey(name)) continue;
    // Interned as a string whatever it looks like: a name shaped like a UUID or a moment is
    // still a name.
    const Type64 key = StringValue(InternString(name));
    const AStrView type = ArrayHasValueLinear(key, dateParameterNames_)     ? u"Moment"
                          : ArrayHasValueLinear(key, lookupParameterNames_) ? u"String"
                                                                            : u"Any";
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetL(StringValue(InternString(u"Name")), key);
    row->SetSByName(u"Type", type);
  }
  return table;
}

AStr TScriptModule::FindForbiddenWord() const { return FindForbiddenWordIn(scriptText_); }

AStr TScriptModule::BuildCodeConversionPage() {
  TWebContext& c = *context_;
  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  for (AStrView name : kConversionPages) AddFormElement(c, pages, u"Page", name, u"");
  ValueTreeRow* page = FindFormByName(c, pages, u"Source");

  const AStr source = c.DefineTabProperty(u"TextSource", u"String", u"", false, false);
  if (c.CurrentPage == u"Source" && source.empty()) {
    c.AddMessageRow(u"В источнике может быть код 1С или пути к файлам bsl", u"");
  }
  // Defines the property that the field at the bottom shows for the current page; its emptiness
  // also decides whether the example is offered.
  const AStr own = c.DefineTabProperty(u"Text" + c.CurrentPage, u"String", u"", false, false);
  if (c.CurrentPage == u"ЗаменаСловосочетаний" && own.empty()) {
    c.AddMessageRow(u"Example: True->1", u"");
  }
  // The analyser is fetched only for the pages that convert. ConvertSource answers with an empty
  // text when there is none.
  if (c.CurrentPage == u"Result" || c.CurrentPage == u"Validation") {
    analyser_ = GetMainAnalyser();
    const AStr replacement =
        c.DefineTabProperty(u"TextЗаменаСловосочетаний", u"String", u"", false, false);
    const AStr result = ConvertSource(source, replacement);
    if (c.CurrentPage == u"Result") c.SetTabPropertyValue(u"TextResult", u"String", result);
  }
  if (c.CurrentPage == u"Validation") {
    AddFormElement(c, page, u"Decoration", u"Decoration", u"Title=In development");
  } else {
    AddFormElement(c, page, u"Field", u"Text" + c.CurrentPage,
                   u"Kind=Text;WidthColumn=200;Title=_");
  }
  return c.AnswerText;
}

// The size limits are tested before the mode is chosen, so they also bound the number of files:
// 300 lines are accepted and 301 are refused.
AStr TScriptModule::ConvertSource(AStrView source, AStrView replacement) {
  if (analyser_ == nullptr) return AStr();
  StringList lines;
  SetStringListText(lines, source);
  // Every word of a converted text stays in the analyser's dictionary: a source longer than a
  // script may be is refused like one of too many lines.
  if (lines.size() > kConversionMaxLines ||
      static_cast<int64_t>(source.size()) > MaxSourceUnits()) {
    return kConversionTooLong;
  }
  if (lines.empty()) return AStr();
  // Only the first line decides the mode, and ".bsl" may stand anywhere in it. The empty check
  // above must stay ahead of this, since front() needs a line.
  if (lines.front().find(u".bsl") != AStr::npos) return ConvertFilesInDump(source, replacement);
  Array* words = TextToWords(*analyser_, &lines);
  AStr result = ConvertCodeText(*analyser_, words, replacement);
  FreeArray(words);
  return result;
}

AStr TScriptModule::ConvertFilesInDump(AStrView source, AStrView replacement) {
  // File mode writes converted files into the served dump: never for a read-only login.
  if (context_ != nullptr && context_->ReadOnly != 0) {
    context_->AddErrorRow(kConversionReadOnlyMessage, u"");
    LogRefusedName(context_->CurrrentLogin, context_->Question, kConversionReadOnlyMessage);
    return AStr();
  }
  // When no dump is served the folder is empty, and ResolveInsideDumpFolder then refuses each path
  // with that reason.
  const AStr folder = DumpFolder();
  const AStr replacementTyped = TrimAll(replacement);
  // With no replacement typed, the answer to this one call is the whole result and no source line
  // is looked at.
  if (replacementTyped.empty()) return ConvertCodeFile(*analyser_, u"", u"");
  AStr why;
  // In file mode the replacement text is itself a path, whereas in text mode it holds the
  // replacements.
  const AStr replacementPath = ResolveInsideDumpFolder(folder, replacementTyped, why);
  if (replacementPath.empty()) {
    LogMessageDetail(u"Code conversion: the replacement file is refused, " + why,
                     replacementTyped);
    // The page shows only the typed path; the reason goes to the log.
    return u"File not found - " + replacementTyped;
  }
  StringList lines;
  SetStringListText(lines, source);
  StringList outcome;
  // Each source line adds one outcome entry, which keeps the answer in step with the list. A blank
  // line also gets its "File not found" entry but is not logged.
  for (const AStr& line : lines) {
    const AStr typed = TrimAll(line);
    const AStr path = ResolveInsideDumpFolder(folder, typed, why);
    if (path.empty()) {
      if (!typed.empty()) {
        LogMessageDetail(u"Code conversion: the module file is refused, " + why, typed);
      }
      outcome.push_back(u"File not found - " + typed);
      continue;
    }
    outcome.push_back(WithoutFinalLineBreak(ConvertCodeFile(*analyser_, path, replacementPath, folder)));
  }
  return StringListText(outcome);
}

}  // namespace kovra
