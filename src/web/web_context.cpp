// The web-interface context: its name sets, construction and destruction, the freeing of the
// settings store's objects, and the opening and destruction of the process-wide context.
#include "web/web_context.h"

#include <initializer_list>

#include "runtime/passing_strings.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"

namespace kovra {

TWebContext* CurrentWebContext = nullptr;

namespace {

// A name set: an unsorted Array of interned names, in the given order.
Array* NameSet(std::initializer_list<const char16_t*> members) {
  Array* set = NewArray();
  for (const char16_t* member : members) set->AddS(member);
  return set;
}

ValueList* NewList() {
  auto* list = new ValueList;
  InitValueList(list);
  return list;
}

void FreeList(ValueList*& list) {
  if (list == nullptr) return;
  DestroyValueList(list);
  delete list;
  list = nullptr;
}

void FreeArrayField(Array*& array) {
  if (array != nullptr) FreeArray(array);
  array = nullptr;
}

// Tables, trees and structures: freed by their kind.
template <typename T>
void FreeObjectField(T*& object) {
  DeleteObject1C(object);
  object = nullptr;
}

void FreeMapField(Map*& map) {
  if (map == nullptr) return;
  DestroyMap(map);
  delete map;
  map = nullptr;
}

// Frees every table a cache holds and empties the cache.
void FreeCacheTables(Map* cache) {
  if (cache == nullptr) return;
  for (int64_t i = 0; i < cache->Count(); ++i) {
    DeleteObject1C(Type64ToObject(cache->values->values.GetL(i)));
  }
  cache->keys->values.Clear();
  cache->values->values.Clear();
}

}  // namespace

TWebContext::TWebContext() {
  ValueTypeNames = NameSet({u"String", u"Number", u"Moment", u"Date", u"DateTime"});
  ReferenceKinds = NameSet({u"Constant", u"Catalog", u"Document", u"ChartOfAccounts",
                            u"ChartOfCharacteristicTypes", u"ChartOfCalculationTypes",
                            u"ExchangePlan", u"BusinessProcess", u"Task", u"Enum",
                            u"BusinessProcessRoutePointRef", u"DefinedType"});
  NonDataKinds = NameSet({u"Subsystem", u"EventSubscription", u"ScheduledJob",
                          u"FunctionalOption", u"DefinedType", u"CommonTemplate",
                          u"CommonPicture", u"Role"});
  ServiceQuestionKeys = NameSet({u"login", u"pwd", u"idq", u"idps", u"update"});
  ViewActions = NameSet({u"Subordination", u"Motions", u"Links"});
  QuestionActions = NameSet({u"AllFunctions"});
  ListViewActions = NameSet({u"Forms", u"Checked", u"List"});
  FreeKinds = NameSet({u"Menu", u"AllFunctions", u"History"});
  KindsInDevelopment = NameSet({u"Report", u"DataProcessor", u"BusinessProcess", u"Task",
                                u"Role", u"EventSubscription", u"ScheduledJob",
                                u"FunctionalOption", u"ParameterFunctionOption", u"DefinedType",
                                u"SettingsStorage", u"CommonForm", u"CommonCommand",
                                u"CommonTemplate", u"CommonPicture", u"XDTOPackage",
                                u"WebService", u"HTTPService", u"Numerator"});
  // A password typed on a login's properties page is posted as a field value.
  UnrecordedQuestionKeys = NameSet({u"login", u"pwd", u"p:Password"});
  RightsFilteredViews = NameSet({u"ChildItems", u"ChildInformations", u"Motions"});
  RelatedListViews = NameSet({u"ChildItems", u"ChildInformations", u"Motions",
                              u"Subordination", u"Print"});
  DeletionMarkKinds = NameSet({u"Document", u"Catalog"});

  QuestionParameters = NewList();
  AnswerParameters = NewList();
  AnswerFiles = NewList();
  TableLogins = NewValueTable(u"");
  TableRights = NewValueTable(u"");
  TableGeneralParameters = NewValueTable(u"");
  TableServiceParameters = NewValueTable(u"");
  CommandsTable = NewValueTable(u"");
  LinksTable = NewValueTable(u"");
  MessagesTable = NewValueTable(u"");
  ErrorsTable = NewValueTable(u"");
  FormTree = NewValueTree(u"");
  FormDataTable = NewValueTable(u"");
  LongTextStore = NewList();
  TableTypesFiles = NewValueTable(u"");
  FileLibraryDirectories = NewValueTable(u"");
  FilterConditions = NewValueTable(u"");
  // The tables of one question take what it posts as passing texts, like the session store.
  for (ValueTable* table : {MessagesTable, ErrorsTable, FormDataTable}) HoldPassingTexts(table);
}

TWebContext::~TWebContext() {
  // A store never closed still holds its cached tables: free them here so nothing leaks.
  FreeCachedTables();
  FreeSettingsObjects();

  for (Array** set : {&ValueTypeNames, &ReferenceKinds, &NonDataKinds, &ServiceQuestionKeys,
                      &ViewActions, &QuestionActions, &ListViewActions, &FreeKinds,
                      &KindsInDevelopment, &UnrecordedQuestionKeys, &RightsFilteredViews,
                      &RelatedListViews, &DeletionMarkKinds}) {
    FreeArrayField(*set);
  }
  FreeList(QuestionParameters);
  FreeList(AnswerParameters);
  FreeList(AnswerFiles);
  FreeList(LongTextStore);
  for (ValueTable** table : {&TableLogins, &TableRights, &TableGeneralParameters,
                             &TableServiceParameters, &CommandsTable, &LinksTable,
                             &MessagesTable, &ErrorsTable, &FormTree, &FormDataTable,
                             &TableTypesFiles, &FileLibraryDirectories, &FilterConditions,
                             &SiteFileCache}) {
    FreeObjectField(*table);
  }

  // Borrowed references are dropped, never freed.
  LoginRow = nullptr;
  RootFormRow = nullptr;
  LoginSessionsTable = nullptr;
  CurrentTabProperties = nullptr;
  MainModule = nullptr;
  ScriptInterpreter = nullptr;

  for (AStr* text : {&NamePropertiesLikeSelection, &QuestionPassword, &Question, &AnswerText,
                     &CatalogExternalModules, &CatalogExternalSettings,
                     &CatalgModulesConfiguration, &CurrrentLogin, &CurrentSession, &CurrentTab,
                     &go, &CurrentActions, &CurrrentView, &CurrentPage, &PreviousPage,
                     &ConfigurationCode, &CurrentUniqueIdentifier, &CurrentFilterByString,
                     &PageTitle, &HeaderProg, &HeaderConf, &HeaderOrg, &HeaderPath, &SortText,
                     &QuestionKind, &QuestionName}) {
    text->clear();
  }
}

void TWebContext::FreeCachedTables() {
  // The references into the cached tables go first: none may outlive them.
  LoginSessionsTable = nullptr;
  CurrentTabProperties = nullptr;
  // What was counted of the sessions goes with their tables, and so do the tallies of their tabs.
  LoginHoldings.clear();
  ServerHolding = {};
  PendingBoundLines = 0;
  ForgetAllTabTallies();
  SessionExpiry = {};
  FreeCacheTables(LoginSessionsCache);
  FreeCacheTables(LoginVariantSettingsCache);
  FreeCacheTables(LoginFormSettingsCache);
  FreeCacheTables(RightsObjectsCache);
  if (RetiredLoginTables != nullptr) {
    for (int64_t i = 0; i < RetiredLoginTables->values.count; ++i) {
      DeleteObject1C(Type64ToObject(RetiredLoginTables->values.GetL(i)));
    }
    RetiredLoginTables->values.Clear();
  }
}

void TWebContext::FreeSettingsObjects() {
  FreeMapField(LoginSessionsCache);
  FreeMapField(LoginVariantSettingsCache);
  FreeMapField(LoginFormSettingsCache);
  FreeMapField(RightsObjectsCache);
  FreeMapField(SpareMap);
  FreeArrayField(RetiredLoginTables);
  FreeObjectField(FormPropertiesScratch);
  FreeObjectField(FieldPropertiesScratch);
  FreeObjectField(ElementPropertiesScratch);
  FreeArrayField(DistinctValues);
  FreeArrayField(MonthNames);
}

Type64 TWebContext::SessionMoment() const { return SessionClock ? SessionClock() : CurrentMoment(); }

TWebContext* OpenWebContext(AStrView modulesFolder, AStrView settingsFolder, int cacheModules) {
  // A context still open is closed properly first, so its sessions are saved.
  if (CurrentWebContext != nullptr) CloseSettingsStore(*CurrentWebContext);
  DestroyWebContext();
  CurrentWebContext = new TWebContext;
  CurrentWebContext->CatalogExternalModules = AStr(modulesFolder);
  CurrentWebContext->CatalogExternalSettings = AStr(settingsFolder);
  CurrentWebContext->CacheModules = cacheModules;
  LoadSettingsStore(*CurrentWebContext);
  return CurrentWebContext;
}

void DestroyWebContext() {
  delete CurrentWebContext;
  CurrentWebContext = nullptr;
}

}  // namespace kovra
