// Settings variants of the module: the variant list, the opening (and making) of a variant's
// analyser with its settings text, and the administrator's reread of every variant.
#include <memory>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/table_files.h"
#include "sacmodule/file_types.h"
#include "sacmodule/sac_module.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Lets unique_ptr release a file listing in the two steps it needs: DestroyTableFiles first, then
// delete of the object itself.
struct TableFilesDeleter {
  void operator()(TableFiles* files) const {
    DestroyTableFiles(files);
    delete files;
  }
};
using TableFilesPtr = std::unique_ptr<TableFiles, TableFilesDeleter>;

// The "*.ini" files directly in the folder, in the listing's order.
TableFilesPtr ListSettingsTexts(AStrView folder) {
  return TableFilesPtr(NewTableFiles(folder, u"*.ini", false));
}

}  // namespace

// Builds the path of the variant's settings file, or returns an empty text when there is no
// context, no external settings folder or the name fails the check. The name is checked before it
// is joined because it becomes part of a path. VS1 with the folder SearchAndCheck gives
// SearchAndCheck/VS1.ini below the external settings.
AStr TSearchByFilesConfigurationsModule::VariantSettingsPath(AStrView name) const {
  if (Context == nullptr || Context->CatalogExternalSettings.empty()) return AStr();
  if (!IsSafeVariantName(name)) return AStr();
  return JoinPath(JoinPath(Context->CatalogExternalSettings, SettingsFolder),
                  AStr(name) + u".ini");
}

void TSearchByFilesConfigurationsModule::AddMissingSettingsError(AStrView path) {
  // The log keeps the full path, while the page gets it as seen from the external settings folder.
  LogMessageDetail(u"File not found", path);
  Context->AddErrorRow(u"File not found", ShownPathBelow(path, {Context->CatalogExternalSettings}));
}

// Lists the variants of SearchAndCheck, whatever SettingsFolder is at the moment. With exactly one
// variant no list is made: its name goes into VariantName and the answer is empty.
AStr TSearchByFilesConfigurationsModule::VariantListPage() {
  TWebContext& c = *Context;
  ValueTable* table = NewValueTable(u"Name,VariantParameters,Length,Changed");
  const AStr folder = JoinPath(c.CatalogExternalSettings, u"SearchAndCheck");
  TableFilesPtr files = ListSettingsTexts(folder);
  for (int64_t i = 0; i < files->RowCount(); ++i) {
    const ValueTreeRow* file = (*files->rows)[static_cast<size_t>(i)];
    const AStr name = file->FileBaseName();
    const AStr path = JoinPath(folder, file->FileName());
    ValueTreeRow* row = AppendTableRow(table);
    row->SetSByName(u"Name", name);
    row->SetSByName(u"VariantParameters", DataLink(u"SAC." + name, name));
    // Length is the size of the .rdt state file beside the settings text, whereas Changed below is
    // the time of the .ini file.
    row->SetLByName(u"Length", FileSizeOf(StrReplace(path, u".ini", u".rdt")));
    row->SetLByName(u"Changed", file->FileModificationTime());
  }
  ValueTable* empty = NewValueTable(u"");
  EmptyTableStub(empty, u"SAC.");
  DeleteObject1C(empty);
  if (table->RowCount() == 1) {
    VariantName = (*table->rows)[0]->GetSByName(u"Name");
    // The table has not been handed to the form on this path, so it is deleted here.
    DeleteObject1C(table);
    return AStr();
  }
  c.PageTitle = u"SAC - Variants Parameters";
  AddOwnedTable(c, c.RootFormRow, u"AllVariantsParameters", u"WithoutMarked=1", table,
                u"VariantParameters,Length,Changed", u"");
  AddFormElement(c, c.RootFormRow, u"Decoration", u"",
                 u"Title=" + MakeLinkMarkup(u"Module.SearchByFilesConfigurations&view=ExampleSettingsFile",
                                            u"Example of a settings file"));
  return u"SAC - Variants Parameters";
}

// Sets Analyser for VariantName, or leaves it null when the name or the file will not do. With
// create the settings are made anew from the defaults; with noRun the parameters are loaded but
// the analyser is not run.
void TSearchByFilesConfigurationsModule::OpenAnalyser(bool create, bool noRun) {
  TWebContext& c = *Context;
  Analyser = nullptr;
  const AStr path = VariantSettingsPath(VariantName);
  // A name that cannot name a settings file is a missing variant: nothing is read or written.
  if (path.empty()) {
    c.AddErrorRow(u"File not found", UnsafeNameMessage(VariantName));
    return;
  }
  if (!c.FileExists(path)) {
    if (!create) {
      AddMissingSettingsError(path);
      return;
    }
    EnsureDirectory(JoinPath(c.CatalogExternalSettings, SettingsFolder));
  }
  Analyser = GetVariantAnalyser(VariantName, path);
  if (Analyser == nullptr) return;
  ClassRMT& a = *Analyser;
  const bool reread = c.CurrentActions == u"RereadAgain";
  const bool read = a.TableConfiguration != nullptr && a.TableConfiguration->RowCount() > 0;
  // An analyser that already holds a configuration table keeps its loaded parameters unless the
  // caller or a full reread asks for them again.
  bool load = noRun || reread || !read;
  if (create) {
    DeletePath(path, u"", false);
    // The state files of the variant: its name followed by anything and ".rdt".
    const AStr folder = JoinPath(c.CatalogExternalSettings, SettingsFolder);
    DeleteFolderContents(folder, VariantName + u"*.rdt", false);
    FillDefaultParameters(a);
    a.SaveParametersFile();
    // The defaults have just been saved to the file, and the load below reads them back through
    // the usual path.
    load = true;
  }
  if (load) {
    a.LoadParametersFile(false);
    InitAnalyser(a, !reread);
    FillFileTypeSets(a, c.TableTypesFiles);
  }
  // Tested again because the value taken above dates from before the load, which may have filled
  // the table.
  const bool empty = a.TableConfiguration == nullptr || a.TableConfiguration->RowCount() == 0;
  if (!noRun && (InSet(RereadActions, c.CurrentActions) || empty)) {
    if (reread && a.TableCheckModules != nullptr) {
      // The error rows and their counter are reset together, so that a full reread starts counting
      // from zero.
      a.TableCheckModules->DeleteAllRows();
      a.ErrorCount = 0;
    }
    // A reader or a check that fails ends the run; the page says why and shows what was read.
    try {
      RunAnalyser(a, false);
    } catch (const Exception& error) {
      LogMessageDetail(u"Error of the analyser run", error.Message());
      c.AddErrorRow(u"Error of the analyser run", a.ShownText(error.Message()));
    }
    // Runs after a caught failure too, so what was read up to then is saved.
    SaveAnalyserState(a);
  }
}

// Opens each variant of both settings folders under the given action and returns how many settings
// files were visited, including those whose analyser did not open. It borrows VariantName,
// SettingsFolder and CurrentActions for this; the first is put back, the second ends as
// SearchAndCheck and the third keeps the action.
int64_t TSearchByFilesConfigurationsModule::RereadAllVariants(AStrView action) {
  TWebContext& c = *Context;
  if (action == u"Reread\u0421hanges") RerunMainAnalyser();
  const AStr kept = VariantName;
  int64_t visited = 0;
  for (const char16_t* folder : {u"SearchOnFiles", u"SearchAndCheck"}) {
    // Must be set before OpenAnalyser, which finds the settings file through this member.
    SettingsFolder = folder;
    const AStr path = JoinPath(c.CatalogExternalSettings, folder);
    TableFilesPtr files = ListSettingsTexts(path);
    for (int64_t i = 0; i < files->RowCount(); ++i) {
      const ValueTreeRow* file = (*files->rows)[static_cast<size_t>(i)];
      const AStr name = file->FileBaseName();
      c.AddMessageRow(AStr(action) + u" - " + JoinPath(folder, file->FileName()), u"");
      VariantName = name;
      // OpenAnalyser takes no action as an argument; it reads this one to decide between a full
      // reread, a run and neither.
      c.CurrentActions = AStr(action);
      ++visited;
      OpenAnalyser(false, false);
      const int64_t errors = Analyser == nullptr || Analyser->TableCheckModules == nullptr
                                 ? 0
                                 : Analyser->TableCheckModules->RowCount();
      if (errors > 0) {
        c.AddErrorRow(u"Checking modules " + name + u" (errors " + IntToAStr(errors) + u")", u"");
      }
    }
  }
  VariantName = kept;
  SettingsFolder = u"SearchAndCheck";
  return visited;
}

}  // namespace kovra
