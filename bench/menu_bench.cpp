// The home page question "q=Menu" of a login whose password is checked, answered end to end in
// process (login and password check, tab, rights, the page and the answer parameters), over a
// small configuration: 6 subsystems shown in the command interface (one with 3 nested ones) of
// 8 catalogs and documents each, 20 record counts. Arg 0: the login Seller, whose profile grants
// 3 subsystems and a directory; arg 1: the Administrator, who may see everything.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "datasource/module_registry_standin.h"
#include "pages/configuration_standin.h"
#include "runtime/collections.h"
#include "runtime/password_digest.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

std::filesystem::path NewSettingsFolder() {
  std::random_device random;
  for (;;) {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-menu-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

ValueTreeRow* AddObject(ValueTreeRow* parent, const AStr& name, const AStr& content) {
  ValueTreeRow* row = parent->AddRow();
  row->SetSByName(u"Name", name);
  row->SetSByName(u"Presentation", u"The " + name);
  row->SetSByName(u"Synonym", u"The " + name);
  row->SetSByName(u"Content", content);
  row->SetSByName(u"IncludeInCommandInterface", u"1");
  return row;
}

// The configuration: subsystems S0..S5, S5 holding N0..N2; each subsystem with catalogs
// C<s>x0..3 and documents D<s>x0..3.
void FillRegistry(TWebContext& context, TModuleRegistry& registry) {
  registry.SetCollectionKind(u"Subsystems", u"Subsystem");
  registry.SetCollectionKind(u"Catalogs", u"Catalog");
  registry.SetCollectionKind(u"Documents", u"Document");
  ValueTree* subsystems = registry.GetKindTable(u"Subsystems");
  ValueTree* catalogs = registry.GetKindTable(u"Catalogs");
  ValueTree* documents = registry.GetKindTable(u"Documents");
  int counts = 0;
  for (int s = 0; s < 6; ++s) {
    AStr content;
    for (int i = 0; i < 4; ++i) {
      const AStr catalog = u"C" + IntToAStr(s) + u"x" + IntToAStr(i);
      const AStr document = u"D" + IntToAStr(s) + u"x" + IntToAStr(i);
      AddObject(catalogs, catalog, u"");
      AddObject(documents, document, u"");
      content += (content.empty() ? u"" : u",") + (u"Catalog." + catalog) + u",Document." + document;
      if (counts++ < 20) {
        SetServiceParameter(context, u"ObjectCount.Catalog." + catalog, IntToAStr(1000 + s * 7 + i),
                            u"Number.10", u"1");
      }
    }
    ValueTreeRow* subsystem = AddObject(subsystems, u"S" + IntToAStr(s), content);
    if (s == 5) {
      ValueTreeRow* nested = subsystem->AddRow();
      nested->SetSByName(u"Name", u"Subsystems");
      for (int n = 0; n < 3; ++n) AddObject(nested, u"N" + IntToAStr(n), content);
    }
  }
  registry_standin::SetRootProperty(u"Synonym", u"Trade");
  registry_standin::SetRootProperty(u"Version", u"2.1");
}

// The profile Sellers (S0, S1, S5 and the directory) and its login Seller.
void AddSeller(TWebContext& context) {
  ValueTreeRow* rights = AppendTableRow(context.TableRights);
  SetCellByName(rights, u"Description", u"Sellers");
  ValueTable* objects = NewValueTable(kAccessibleColumns);
  for (const char16_t* subsystem : {u"S0", u"S1", u"S5"}) {
    ValueTreeRow* row = AppendTableRow(objects);
    SetCellByName(row, u"Type", u"Subsystem");
    SetCellByName(row, u"Name", subsystem);
  }
  ValueTreeRow* directory = AppendTableRow(objects);
  SetCellByName(directory, u"Type", u"Dir");
  SetCellByName(directory, u"Name", u"DirectoryForTest");
  SaveAccessibleObjects(context, objects, u"Sellers");
  DeleteObject1C(objects);
  ValueTreeRow* login = AppendTableRow(context.TableLogins);
  SetCellByName(login, u"Description", u"Seller");
  SetCellByName(login, u"Password", PasswordDigest(u"seller-password"));
  SetCellByName(login, u"Includ", u"1");
  SetCellByName(login, u"Rights", u"Sellers");
}

void BM_MenuQuestion(benchmark::State& state) {
  const std::filesystem::path folder = NewSettingsFolder();
  TModuleRegistry registry;
  ModuleRegistry = &registry;
  auto* context = new TWebContext;
  context->CatalogExternalSettings = Utf8ToAStr(folder.string());
  LoadSettingsStore(*context);
  FillRegistry(*context, registry);
  AddSeller(*context);
  const bool administrator = state.range(0) == 1;
  const AStr login = administrator ? u"Administrator" : u"Seller";
  const AStr password = administrator ? u"admin-password" : u"seller-password";
  if (administrator) {
    SetCellByName(FindRowByText(context->TableLogins, u"Description", u"Administrator"),
                  u"Password", PasswordDigest(password));
  }

  int64_t lines = 0;
  for (auto _ : state) {
    ValueList* question = context->QuestionParameters;
    question->Clear();
    question->Add(login, u"login");
    question->Add(password, u"pwd");
    question->Add(u"session-1", u"idq");
    question->Add(u"Menu", u"q");
    context->Question = u"Menu";
    context->ThisAdministrator = 0;
    AnswerQuestion(*context);
    lines = context->AnswerParameters->Count();
  }
  state.counters["answer_parameters"] = static_cast<double>(lines);
  if (context->AnswerText.find(u"Trade") == AStr::npos) {
    state.SkipWithError("the home page was not answered");
  }

  CloseSettingsStore(*context);
  delete context;
  ModuleRegistry = nullptr;
  registry_standin::ClearRootProperties();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MenuQuestion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  InitGlobalNames();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
