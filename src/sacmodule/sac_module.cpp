// The module object of "SearchByFilesConfigurations": its name sets, the dispatcher Answer that
// settles variant and analyser and chooses one page builder, and the example settings page.
#include "sacmodule/sac_module.h"

#include <initializer_list>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The name sets, in one place: each is filled once, in this order.
Array* NameSet(std::initializer_list<const char16_t*> members) {
  // The array belongs to the member it is assigned to and is released in the destructor.
  Array* set = NewArray();
  for (const char16_t* member : members) set->AddS(member);
  return set;
}

// A directory path as the file-library pages compare it: "\" read as "/", no trailing "/" (the
// root "/" itself stays), so the same folder written either way names the same directory.
AStr ComparableDirectoryPath(AStrView path) {
  AStr normal(path);
  // Turns "D:\Lib\" into "D:/Lib". Letter case is left alone, so paths differing only in case stay
  // different.
  for (char16_t& unit : normal) {
    if (unit == u'\\') unit = u'/';
  }
  while (normal.size() > 1 && normal.back() == u'/') normal.pop_back();
  return normal;
}

// Empty parts are kept: "SAC..X" gives "SAC", "" and "X". An empty question gives one empty part,
// so parts[0] exists for every input, while higher indexes need a size check.
QuestionParts SplitQuestion(AStrView q) {
  QuestionParts parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = q.find(u'.', start);
    if (dot == AStrView::npos) {
      parts.emplace_back(q.substr(start));
      return parts;
    }
    parts.emplace_back(q.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

TSearchByFilesConfigurationsModule::TSearchByFilesConfigurationsModule() {
  // Answer turns an action from this set into the current view of the same name, so each member
  // must also be a view name that the page choice knows.
  ActionsShownAsViews = NameSet({u"UsingCommonModules", u"НастроитьФормуВыводаТаблицы",
                                 u"ShowAllFiles", u"UsingGlobalModules"});
  ParameterViews = NameSet({u"ParametersSetting", u"ShowParameters"});
  // The second action is spelled with a Cyrillic capital Es (U+0421) in place of the Latin C.
  RereadActions = NameSet({u"RereadAgain", u"Reread\u0421hanges"});
  FixModulePathKeys = NameSet({u"PathProcessingFixModules", u"CatalogForFixedModules"});
  CheckSwitchKeys = NameSet({u"CheckConfigurationModules", u"CheckExternalModules",
                             u"ReadFormModules", u"ReadTemplates", u"CheckEmptyConstructions",
                             u"CheckMissingConfigurationMetadata", u"CheckRequests",
                             u"CheckIncorrectColumnNames"});
  // MetadataKindPage moves an action from this set into the current view, then picks the property
  // to filter by from that view.
  ShowOnlyActions = NameSet({u"ShowOnlyGlobal", u"ShowOnlyServer", u"ShowOnlyClient"});
  // Columns whose lines MetadataKindPage links with the variant prefix alone, since each line
  // already names its object with its kind.
  RegisterLinkNames = NameSet({u"RegisteredDocuments", u"RegisterRecords", u"BasedOn"});
  CallSchemeViews = NameSet(
      {u"CallScheme", u"SchemeCallsWithCommonFunctions", u"UnloadingDependentCommonModules"});
  PatternTrimKinds = NameSet({u"Subsystem", u"Constant", u"Enum", u"DataProcessor", u"Tasks",
                              u"Role", u"Sequence"});
  ModuleKinds = NameSet({u"CommonModule", u"SettingsStorage"});
  ServiceKinds = NameSet(
      {u"BusinessProcess", u"XDTOPackage", u"WebService", u"HTTPService", u"WSReference"});
  RecordSetKinds = NameSet({u"InformationRegister", u"AccumulationRegister",
                            u"AccountingRegister", u"CalculationRegister", u"Sequence"});
  KindsWithoutAttributeType = NameSet({u"Enum", u"Catalog", u"Document", u"DocumentJournal",
                                       u"ExternalModule", u"HTTPService"});
  KindsWithoutTypeColumn = NameSet({u"Enum", u"DocumentJournal", u"HTTPService"});
  RegisterKinds = NameSet({u"InformationRegister", u"AccumulationRegister",
                           u"AccountingRegister", u"CalculationRegister"});
  // "Content" stands twice, as the property table expects.
  LinkedPropertyKeys = NameSet({u"Type", u"Placement", u"RegisterRecords", u"RegisteredDocuments",
                                u"BasedOn", u"ExtDimensionTypes", u"Content", u"Content",
                                u"Source", u"Handler", u"CommandParameterType"});
  MediaFileKinds = NameSet({u"Audio", u"Picture"});
}

TSearchByFilesConfigurationsModule::~TSearchByFilesConfigurationsModule() {
  // Every set filled in the constructor has to be listed here too; one left out would leak with
  // each module object.
  for (Array* set : {ActionsShownAsViews, ParameterViews, RereadActions, FixModulePathKeys,
                     CheckSwitchKeys, ShowOnlyActions, RegisterLinkNames, CallSchemeViews,
                     PatternTrimKinds, ModuleKinds, ServiceKinds, RecordSetKinds,
                     KindsWithoutAttributeType, KindsWithoutTypeColumn, RegisterKinds,
                     LinkedPropertyKeys, MediaFileKinds}) {
    FreeArray(set);
  }
}

bool TSearchByFilesConfigurationsModule::InSet(const Array* set, AStrView text) {
  return ArrayHasInternedText(text, set);
}

// A kind outside this list gives an empty name, which VariantPages passes on as the "img"
// parameter.
AStr TSearchByFilesConfigurationsModule::KindPictureName(AStrView kind) {
  if (kind == u"Constant") return u"Constants";
  if (kind == u"Catalog") return u"Catalogs";
  if (kind == u"Document") return u"Documents";
  if (kind == u"Enum") return u"Enums";
  if (kind == u"CommonModule") return u"CommonModules";
  return AStr();
}

// Works in numbered steps whose order matters: members are reset, the question is brought to its
// "SAC." form, rights are applied to the action, the action is turned into view, page and phrase,
// and only then is a page builder chosen. Builders take their input from Context and the members
// set here, so a value left from an earlier question would show up in the next answer.
AStr TSearchByFilesConfigurationsModule::Answer(TWebContext& c) {
  // 1. Reset.
  ModuleName = u"SearchByFilesConfigurations";
  // Set before any builder is called, because they all begin by dereferencing Context.
  Context = &c;
  LinkPrefix.clear();
  DirectoryNumber = 0;
  DirectoryRow = nullptr;
  SettingsFolder = u"SearchAndCheck";
  VariantName = u"Cf";
  Analyser = nullptr;
  MainConfiguration = 0;
  FindString.clear();
  FindLine = 0;

  // 2-3. Help and history answer any question.
  if (c.CurrentActions == u"Reference") return HelpPage();
  if (c.CurrrentView == u"HistorySearchs") return SearchHistoryPage();

  // 4. Question forms.
  AStr& q = c.Question;
  // q refers to c.Question itself, so the rewritten text is what VariantPages later splits.
  // "Cf.Catalog.Goods" becomes "SAC.Cf.Catalog.Goods".
  if (StrStartsWith(q, u"Cf")) {
    MainConfiguration = 1;
    c.QuestionKind = u"SAC";
    c.QuestionName = u"Cf";
    q = u"SAC." + q;
    c.ReadOnly = c.ThisAdministrator == 1 ? 0 : 1;
  } else if (StrStartsWith(q, u"SAC.Cf")) {
    MainConfiguration = 1;
    c.ReadOnly = c.ThisAdministrator == 1 ? 0 : 1;
  } else if (q == u"Module.SAC" || q.find(u".SearchByFilesConfigurations") == 6) {
    // Position 6 means that the dot follows a first part of six characters, as in
    // "Module.SearchByFilesConfigurations".
    c.QuestionKind = u"SAC";
    c.SetAnswerParameter(u"img", u"Search");
    if (c.CurrrentView == u"ExampleSettingsFile") return ExamplePage();
    // A non-empty result is the finished answer. An empty one means going on with the variant now
    // in VariantName, as if its own page had been asked for: "Cf" gives "SAC.Cf".
    const AStr list = VariantListPage();
    if (!list.empty()) return list;
    q = u"SAC." + VariantName;
    if (VariantName == u"Cf") MainConfiguration = 1;
  } else if (q == u"SAC") {
    // The bare question serves only the rereading of all variants, so the rights check stands
    // before both actions and nothing below is reached.
    if (c.ThisAdministrator == 0) return u"Service actions are allowed only under the Administrator!";
    if (c.CurrentActions == u"RereadAllChanges") {
      RereadAllVariants(u"Reread\u0421hanges");
    } else if (c.CurrentActions == u"RereadAllAgain") {
      RereadAllVariants(u"RereadAgain");
    }
    return u"Service action completed " + c.CurrentActions;
  }

  // 5. A read-only user neither rereads, writes nor changes parameters.
  if (c.ReadOnly != 0 && ContainsAnyOfList(&c, c.CurrentActions, u"Reread,Write,Change")) {
    c.CurrentActions.clear();
  }
  // 6.
  if (!c.QuestionName.empty() && c.QuestionName.find(u'.') == AStr::npos) {
    VariantName = c.QuestionName;
  }
  // 7.
  FindString = GetTabProperty(c.CurrentTabProperties, u"findstr", u"");
  // The line of the hit whose link opened the tab (a result row's "findline"): its occurrence
  // is marked and brought into view.
  FindLine = StrToNumber(GetTabProperty(c.CurrentTabProperties, u"findline", u""));
  // 8. Actions.
  AStr& action = c.CurrentActions;
  // action refers to c.CurrentActions. Only the last branch consumes it; the others leave it set
  // because later steps still test for values such as "Close" and "SaveParameterAndClose".
  if (!action.empty()) {
    if (action == u"Close") {
      // Cleared before step 9, which hands FindString to the tab property.
      FindString.clear();
    } else if (action == u"ChangeParameters") {
      c.CurrrentView = u"ParametersSetting";
    } else if (action == u"CloseParameters") {
      c.CurrrentView.clear();
      c.CurrentPage.clear();
    } else if (action == u"Cancellation" || action == u"RecordContentsFile" ||
               action == u"ShowTree") {
      c.CurrrentView.clear();
    } else if (action == u"Metadata" || action == u"Modules") {
      c.CurrrentView = u"Modules";
      c.CurrentPage = action;
      // With a phrase left over, the variant page would show search results instead of the
      // requested structure.
      FindString.clear();
    } else if (InSet(ActionsShownAsViews, action)) {
      // The view has to be copied before the action is cleared, since action is the same string as
      // c.CurrentActions.
      c.CurrrentView = action;
      action.clear();
      FindString.clear();
    }
  }
  // 9.
  c.DefineTabProperty(u"findstr", u"String", FindString, true, false);
  // 10.
  if (!c.CurrrentView.empty() || action == u"Close") {
    VariantName = c.DefineTabProperty(u"VariantParameters", u"String", VariantName, false, false);
  }
  // 11. Parameter views.
  if (InSet(ParameterViews, c.CurrrentView)) {
    // Any action other than saving, including none, just shows the parameter page and ends here.
    if (action != u"SaveParameterAndClose") {
      ParametersPage();
      return c.AnswerText;
    }
    // Reset before the call so that the test after it sees only the outcome of this save. A
    // refused save stays on the parameter page; an accepted one continues to the variant's own
    // page.
    saveRefused_ = false;
    ParametersPage();
    if (saveRefused_) return c.AnswerText;
    c.CurrrentView.clear();
    // After a rename the variant's page is the page of the new name.
    QuestionParts parts = SplitQuestion(q);
    // Without this the question would still name the old variant, and VariantPages takes
    // VariantName from the question. With the new name "New", "SAC.Old.Catalog" becomes
    // "SAC.New.Catalog". The main configuration is left out, and the size check guards parts[1].
    if (c.QuestionKind == u"SAC" && MainConfiguration == 0 && parts.size() >= 2 &&
        parts[1] != VariantName && IsSafeVariantName(VariantName)) {
      parts[1] = VariantName;
      q = parts[0];
      for (size_t i = 1; i < parts.size(); ++i) q += u"." + parts[i];
    }
  }
  // 12.
  AStr kindFilter;
  const AStr& kind = c.QuestionKind;
  // VariantPages fills kindFilter when the question has exactly three parts; on the direct path to
  // SearchForm it stays empty.
  if (kind == u"SAC") return VariantPages(kindFilter);
  if (kind == u"Dir" || kind == u"Directory") return DirectoryPages();
  return SearchForm(kindFilter);
}

// Narrows the answer by the number of parts: two name a variant, three a kind, more an object. The
// analyser is settled first because everything after it uses Analyser without a null check.
AStr TSearchByFilesConfigurationsModule::VariantPages(AStr& kindFilter) {
  TWebContext& c = *Context;
  const QuestionParts parts = SplitQuestion(c.Question);
  const size_t n = parts.size();
  if (n == 2) {
    c.SetAnswerParameter(u"img", parts[1] == u"Cf" ? u"Cf" : u"Search");
  } else if (n >= 3) {
    // The fifth part decides: "SAC.Cf.CommonModule.Tools.Functions" gets "Function", while
    // "SAC.Cf.Catalog" gets "Catalogs" from its kind.
    c.SetAnswerParameter(u"img", n >= 5 && parts[4] == u"Functions" ? AStr(u"Function")
                                                                    : KindPictureName(parts[2]));
  }
  // Guards the read of parts[1] below.
  if (n < 2) return SearchForm(kindFilter);

  VariantName = parts[1];
  LinkPrefix = u"SAC." + VariantName + u".";
  if (MainConfiguration == 0) {
    OpenAnalyser(false, false);
    if (Analyser == nullptr) return u"No SAC settings found for " + VariantName;
  } else {
    Analyser = GetMainAnalyser();
    // No main analyser (a base without a configuration): the failure answer.
    if (Analyser == nullptr) return u"No SAC settings found for " + VariantName;
    // The literal carries the same Cyrillic letter as the one in RereadActions; an all-Latin
    // spelling would not match and the rerun would be skipped silently.
    if (c.CurrentActions == u"Reread\u0421hanges") RerunMainAnalyser();
  }

  if (c.CurrrentView == u"ShowSimilarWords") return SimilarWordsPage();
  if (c.CurrrentView == u"CheckModules" || c.CurrrentView == u"CheckModulesGroup") {
    AStr answerText;
    return CheckModulesPage(answerText, Analyser->TableCheckModules);
  }
  // A missing table counts as zero errors, so the link appears whenever a check is enabled. The
  // grouping link needs more than ten: 11 errors show it, 10 do not.
  if (n == 2 && Analyser->AnyCheckEnabled()) {
    const int64_t errors =
        Analyser->TableCheckModules == nullptr ? 0 : Analyser->TableCheckModules->RowCount();
    c.AddLinkRow(u"q=SAC." + VariantName + u"&view=CheckModules",
                 u"Check modules (total errors " + IntToAStr(errors) + u")", u"");
    if (errors > 10) {
      c.AddLinkRow(u"q=SAC." + VariantName + u"&view=CheckModulesGroup", u"Group errors", u"");
    }
  }
  if (n >= 3) {
    if (c.CurrrentView == u"UsingCommonModules" || c.CurrrentView == u"UsingGlobalModules") {
      AStr answerText;
      return CommonFunctionsUsePage(answerText, parts);
    }
    if (c.CurrrentView == u"НастроитьФормуВыводаТаблицы") {
      AStr answerText;
      // Three ways out of the column form: "Apply" runs the builder but drops its answer and goes
      // on to the table below, "Cancel" clears view and action and goes on likewise, and any other
      // action shows the form itself.
      if (c.CurrentActions == u"Apply") {
        OutputFieldsPage(answerText, parts);
      } else if (c.CurrentActions == u"Cancel") {
        c.CurrrentView.clear();
        c.CurrentActions.clear();
      } else {
        return OutputFieldsPage(answerText, parts);
      }
    }
    if (n > 3) return ObjectPage(parts);
    kindFilter = parts[2];
    // A phrase turns the kind's page into a search that carries the kind as its filter.
    if (FindString.empty()) {
      // This action is in ActionsShownAsViews, so pressing it comes back through step 8 as the
      // view handled above.
      AddCommand(c, u"НастроитьФормуВыводаТаблицы", u"Form", u"");
      return MetadataKindPage(parts);
    }
    return SearchForm(kindFilter);
  }
  // SearchForm shows the structure for an empty phrase only if a page is set; without this
  // default, a plain variant question would get an almost empty form.
  if (c.CurrentPage.empty()) c.CurrentPage = u"Metadata";
  return SearchForm(kindFilter);
}

// Resolves the directory in two stages: its name is looked up in FileLibraryDirectories to get a
// path, then that path is looked up among the analyser's "ExternalFile" rows. FolderPage runs only
// when both succeed.
AStr TSearchByFilesConfigurationsModule::DirectoryPages() {
  TWebContext& c = *Context;
  // Replaces the folder that Answer sets for every question, and does so before the analyser is
  // opened.
  SettingsFolder = u"SearchOnFiles";
  const QuestionParts parts = SplitQuestion(c.Question);
  auto failure = [&c]() {
    c.PageTitle = c.Question;
    return AStr(u"The directory is not set or is set incorrectly!");
  };
  if (parts.size() < 2) return failure();
  VariantName = parts[1];
  LinkPrefix = u"Dir." + VariantName + u".";
  const ValueTable* directories = c.FileLibraryDirectories;
  // Counted from 1, so that 0 can mean "not found": a match in the first row gives 1. The first
  // row with the name wins, and DirectoryNumber keeps this one-based value.
  int64_t position = 0;
  AStr path;
  for (int64_t i = 0; directories != nullptr && i < directories->RowCount(); ++i) {
    const ValueTreeRow* row = (*directories->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Name") == VariantName) {
      position = i + 1;
      path = row->GetSByName(u"Path");
      break;
    }
  }
  if (position == 0) return failure();
  OpenAnalyser(false, false);
  if (Analyser == nullptr) {
    return u"Error, the testing module is not prepared or there is no settings file " + VariantName;
  }
  DirectoryNumber = position;
  const ValueTable* kinds = Analyser->TableConfiguration;
  const AStr wanted = ComparableDirectoryPath(path);
  for (int64_t i = 0; kinds != nullptr && i < kinds->RowCount(); ++i) {
    ValueTreeRow* row = (*kinds->rows)[static_cast<size_t>(i)];
    // Both sides go through the same normalisation, so "D:\Lib\" in one table matches "D:/Lib" in
    // the other.
    if (row->GetSByName(u"Name") == u"ExternalFile" &&
        ComparableDirectoryPath(row->GetSByName(u"Catalogue")) == wanted) {
      // The row still belongs to the analyser's table; the member only points to it.
      DirectoryRow = row;
      return FolderPage(parts);
    }
  }
  return failure();
}

// Ends in one of three ways: the structure page, a nearly empty form when neither phrase nor page
// is set, or the search form with its results.
AStr TSearchByFilesConfigurationsModule::SearchForm(AStrView kindFilter) {
  TWebContext& c = *Context;
  c.AddLinkRow(u"q=SAC&view=HistorySearchs", u"Search history", u"");
  if (c.ThisAdministrator == 1) {
    c.AddLinkRow(u"q=SAC." + VariantName + u"&view=ShowSimilarWords", u"Show related words", u"");
  }
  // An empty phrase with a page set means browsing. The "CheckingModules" page goes the same way
  // even with a phrase.
  if ((FindString.empty() && !c.CurrentPage.empty()) ||
      (!FindString.empty() && c.CurrentPage == u"CheckingModules")) {
    return StructurePage();
  }
  // These property names must match the two check fields added further down, spelling included, or
  // the marks would not be read back.
  const bool withoutComments =
      c.DefineTabPropertyNumber(u"WithoutCcomments", u"Number.1", u"0", false) != 0;
  const bool withoutMetadata =
      c.DefineTabPropertyNumber(u"WithoutMetadata", u"Number.1", u"0", false) != 0;
  ValueTreeRow* group =
      AddFormElement(c, c.RootFormRow, u"Group", u"VariantsParameters", u"Grouping=Horizontal");
  if (FindString.empty()) return AStr();
  if (VariantName.empty()) {
    // Reached only when earlier steps left no variant; "VS1" is offered as the default value.
    VariantName = c.DefineTabProperty(u"VariantParameters", u"String", u"VS1", false, false);
  }
  if (VariantName.empty()) {
    AddFormElement(c, group, u"Decoration", u"Decoration", u"Title=Variant parameters is not set");
    return u"Error! Variant parameters is not set";
  }
  // The name is escaped for markup first and then for its place inside the semicolon-separated
  // property text.
  AddFormElement(c, group, u"Decoration", u"VariantParameters",
                 u"Title=Variant parameters: " + EscapeTitleValue(EscapeMarkupText(VariantName)));
  AddCommand(c, u"Metadata", u"", u"");
  AddCommand(c, u"Modules", u"", u"");
  AddCommand(c, u"Reference", u"", u"");
  // VariantPages has already set the prefix for its questions. For other kinds it is still empty
  // from the reset in Answer, and result links need a variant in front.
  if (LinkPrefix.empty()) LinkPrefix = u"SAC." + VariantName + u".";
  ValueTreeRow* search =
      AddFormElement(c, c.RootFormRow, u"Group", u"StringSearch", u"Grouping=Horizontal");
  // The field carries the name of the tab property that step 7 reads, which is how a typed phrase
  // reaches FindString on the next request.
  AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
  AddFormElement(c, search, u"Field", u"WithoutCcomments", u"Kind=Check");
  AddFormElement(c, search, u"Field", u"WithoutMetadata", u"Kind=Check");
  c.SetAnswerParameter(u"img", u"Search");
  return SearchPage(group, 0, withoutComments, withoutMetadata, kindFilter);
}

AStr TSearchByFilesConfigurationsModule::ExamplePage() {
  TWebContext& c = *Context;
  // The example analyser is registered under a name no settings file can have, so resetting
  // its parameters never touches a real variant.
  Analyser = GetVariantAnalyser(kExampleAnalyserName, u"");
  if (Analyser == nullptr) return u"No SAC settings found for Example";
  // Fills in the defaults on each visit, before the parameters are turned into text.
  FillDefaultParameters(*Analyser);
  AStr text;
  for (const AStr& line : Analyser->ParametersToText()) text += line + u"\r\n";
  // The property and the field added next share one name, and it is also the view name that Answer
  // tests.
  c.SetTabPropertyValue(u"ExampleSettingsFile", u"Text", text);
  AddFormElement(c, c.RootFormRow, u"Field", u"ExampleSettingsFile",
                 u"Kind=Text;WidthColumn=150;Title=_");
  return u"Example of a settings file for checking modules";
}

// ---- Shared helpers of the module's pages. ----

bool IsSafeVariantName(AStrView name) {
  // Narrows the general store-name rule: "VS*" is refused here whatever that rule says, as is a
  // name with a line break.
  if (!IsSafeStoreName(name)) return false;
  for (const char16_t unit : name) {
    if (unit == u'*' || unit == u'?' || unit == u'\r' || unit == u'\n') return false;
  }
  return true;
}

// Callers pass plain text. Target and caption are escaped separately, each for its own place, so
// text escaped beforehand would be escaped twice. An empty caption shows the target itself.
AStr DataLink(AStrView target, AStrView caption) {
  return MakeLinkMarkup(EscapeLinkTargetText(target),
                        EscapeMarkupText(caption.empty() ? target : caption));
}

// Takes over the table in every case: it is either attached to the form's data or deleted here.
// The caller must not delete it or use it after the call.
ValueTreeRow* AddOwnedTable(TWebContext& context, ValueTreeRow* parent, AStrView name,
                            AStrView properties, ValueTable* table, AStrView columns,
                            AStrView excluded) {
  ValueTreeRow* element =
      AddPropertyField(context, parent, u"Table", name, properties, table, columns, excluded);
  ValueTable* data = context.FormDataTable;
  // The last data row is taken to be the one AddPropertyField has just made, so nothing that adds
  // form data may come between the two steps.
  if (element != nullptr && data != nullptr && data->RowCount() > 0) {
    (*data->rows)[static_cast<size_t>(data->RowCount() - 1)]->SetO(names::Value, table);
  } else {
    DeleteObject1C(table);
  }
  return element;
}

// Looks at direct children only and returns the first match. A null parent gives null, which
// AppendElementProperties accepts, so the two can be chained for columns that a table may not
// have.
ValueTreeRow* FindFormChild(const ValueTreeRow* parent, AStrView name) {
  for (int64_t i = 0; parent != nullptr && i < parent->RowCount(); ++i) {
    ValueTreeRow* child = (*parent->rows)[static_cast<size_t>(i)];
    if (child->GetSByName(u"Name") == name) return child;
  }
  return nullptr;
}

void AppendElementProperties(ValueTreeRow* element, AStrView text) {
  // The empty check also protects the call to text.front() below.
  if (element == nullptr || text.empty()) return;
  AStr properties = element->GetSByName(u"Properties");
  // Adds the separator only where one is missing: "A=1" with either "B=2" or ";B=2" becomes
  // "A=1;B=2".
  if (!properties.empty() && text.front() != u';') properties += u';';
  element->SetSByName(u"Properties", properties + AStr(text));
}

}  // namespace kovra
