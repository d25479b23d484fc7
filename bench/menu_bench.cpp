// The home page question "q=Menu" of a login whose password is checked, answered end to end
// through the served base: question lines in (login tests, password check, tab, rights, the page)
// and answer lines out, over a small configuration in the module registry: 6 subsystems shown in
// the command interface (one with 3 nested ones) of 8 catalogs and documents each, 20 record
// counts. Arg 0: the login Seller, whose profile grants 3 subsystems and a directory; arg 1: the
// Administrator, who may see everything.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "analyser/class_rmt.h"
#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/collections.h"
#include "runtime/password_digest.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

std::filesystem::path NewFolder() {
  std::random_device random;
  for (;;) {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-menu-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

// An object row as the reading of the configuration leaves it.
ValueTreeRow* AddObject(ClassRMT& analyser, ValueTreeRow* parent, AStrView type, const AStr& name,
                        const AStr& content) {
  ValueTreeRow* row = analyser.FindOrAddObjectRow(parent, type, name, false);
  analyser.SetPropertyText(row, u"Synonym", u"The " + name);
  row->SetSByName(u"Presentation", u"The " + name);
  analyser.SetPropertyText(row, u"Content", content);
  if (type == u"Subsystem") row->SetPropertyNumber(u"IncludeInCommandInterface", 1);
  return row;
}

ValueTable* AddKind(TModuleRegistry& registry, AStrView kind, AStrView collection) {
  registry.GetKindRow(StrToType64(kind), collection)->SetSByName(u"Catalogue", collection);
  return registry.GetKindTable(collection);
}

// The configuration: subsystems S0..S5, S5 holding N0..N2; each subsystem with catalogs
// C<s>x0..3 and documents D<s>x0..3.
void FillRegistry(TWebContext& context, TModuleRegistry& registry) {
  ClassRMT& analyser = *registry.GetMainAnalyser();
  ValueTable* subsystems = AddKind(registry, u"Subsystem", u"Subsystems");
  ValueTable* catalogs = AddKind(registry, u"Catalog", u"Catalogs");
  ValueTable* documents = AddKind(registry, u"Document", u"Documents");
  int counts = 0;
  for (int s = 0; s < 6; ++s) {
    AStr content;
    for (int i = 0; i < 4; ++i) {
      const AStr catalog = u"C" + IntToAStr(s) + u"x" + IntToAStr(i);
      const AStr document = u"D" + IntToAStr(s) + u"x" + IntToAStr(i);
      AddObject(analyser, catalogs, u"Catalog", catalog, u"");
      AddObject(analyser, documents, u"Document", document, u"");
      content += (content.empty() ? u"" : u"\r\n") + (u"Catalog." + catalog) + u"\r\nDocument." +
                 document;
      if (counts++ < 20) {
        SetServiceParameter(context, u"ObjectCount.Catalog." + catalog,
                            IntToAStr(1000 + s * 7 + i), u"Number.10", u"1");
      }
    }
    ValueTreeRow* subsystem =
        AddObject(analyser, subsystems, u"Subsystem", u"S" + IntToAStr(s), content);
    if (s == 5) {
      ValueTreeRow* nested =
          analyser.FindOrAddObjectRow(subsystem, u"Subsystems", u"Subsystems", false);
      for (int n = 0; n < 3; ++n) {
        AddObject(analyser, nested, u"Subsystem", u"N" + IntToAStr(n), content);
      }
    }
  }
  ValueTable* kinds = analyser.TableConfiguration;
  for (int64_t i = 0; i < kinds->RowCount(); ++i) {
    ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(i)];
    const auto* objects = static_cast<const ValueTable*>(kind->GetVByName(u"VT"));
    kind->SetLByName(u"Count", objects == nullptr ? 0 : objects->RowCount());
  }
  registry.SetRootProperty(u"Synonym", u"Trade");
  registry.SetRootProperty(u"Version", u"2.1");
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
  const std::filesystem::path folder = NewFolder();
  std::filesystem::create_directory(folder / "settings");
  std::filesystem::create_directory(folder / "dump");
  TModuleRegistry registry;
  ModuleRegistry = &registry;
  TDataBaseServer base;
  ServedBase = &base;
  base.SettingsFolder = Utf8ToAStr((folder / "settings").string()) + u"/";
  registry.ConfigurationPath = Utf8ToAStr((folder / "dump").string());
  base.Connect(1);
  if (base.Open != 1 || CurrentWebContext == nullptr) {
    state.SkipWithError("the served base did not open");
    return;
  }
  TWebContext& context = *CurrentWebContext;
  FillRegistry(context, registry);
  AddSeller(context);
  const bool administrator = state.range(0) == 1;
  const AStr login = administrator ? u"Administrator" : u"Seller";
  const AStr password = administrator ? u"admin-password" : u"seller-password";
  if (administrator) {
    ValueTreeRow* row = FindRowByText(context.TableLogins, u"Description", u"Administrator");
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", u"1");
    // The questions travel plain, as a browser's do: the login may not require them scrambled.
    SetCellByName(row, u"Deflate", u"");
  }

  const StringList question = {u"login", login, u"pwd", password, u"q", u"Menu"};
  StringList lines;
  StringList answer;
  AStr result;
  for (auto _ : state) {
    lines = question;
    result = base.ProcessQuestion(lines, answer, u"5550001");
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_lines"] = static_cast<double>(answer.size());
  if (result.find(u"Trade") == AStr::npos) {
    state.SkipWithError(("the home page was not answered: " + AStrToUtf8(result)).c_str());
  }

  base.Connect(0);
  ServedBase = nullptr;
  ModuleRegistry = nullptr;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MenuQuestion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
