// The analyser run: reading, checks, summary and the file-producing steps in their fixed order.
#include "checks/analyser_run.h"

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/external_modules.h"
#include "analyser/module_access.h"
#include "checks/check_state.h"
#include "checks/common_function_checks.h"
#include "checks/function_deviations.h"
#include "checks/module_checks.h"
#include "checks/merging.h"
#include "checks/unloading.h"
#include "runtime/builtins_dates.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"

namespace kovra {

namespace {

// Counts the whole TableCheckModules, so rows kept from earlier runs are counted too; a table that
// was not made reads as 0. With 3 rows the text starts "Errors found 3 - ".
void WriteSummary(ClassRMT& a) {
  const int64_t n = a.TableCheckModules == nullptr ? 0 : a.TableCheckModules->RowCount();
  a.CheckResult = n == 0 ? AStr(u"Verified") : u"Errors found " + IntToAStr(n);
  a.CheckResult += u" - " + FormatYMDHMS(CurrentDate());
}

void EmptyRows(ValueTreeRow* table) {
  if (table != nullptr) table->DeleteAllRows();
}

void EmptyArray(Array* array) {
  if (array != nullptr) array->values.Clear();
}

}  // namespace

void CollectModuleRows(ClassRMT& a, bool all) {
  // The array is made once and then reused, so a caller must not keep its contents across two
  // calls.
  if (a.ModuleRows == nullptr) a.ModuleRows = NewArray();
  a.ModuleRows->values.Clear();
  const ValueTreeRow* table = a.TableConfiguration;
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* kind = (*table->rows)[static_cast<size_t>(i)];
    // With all false, kinds other than ExternalModule are passed over, which leaves the
    // configuration's modules out of the checks.
    if (!all && kind->GetS(names::Name) != u"ExternalModule") continue;
    const auto* tree = static_cast<const ValueTreeRow*>(kind->GetV(names::VT));
    if (tree == nullptr || tree->RowCount() == 0) continue;
    CollectSubtreeModuleRows(tree, a.ModuleRows);
  }
}

// An empty moment reads as 0 seconds, the same test that RunAnalyser's comparison of moments rests
// on.
bool HasLastChangeMoment(const ClassRMT& a) { return MomentSeconds(a.LastChangedModules) != 0; }

void FixModulesByProcessing(ClassRMT& /*analyser*/) {}

void RunAnalyser(ClassRMT& a, bool clear) {
  for (AStrView table : {u"TableConfiguration", u"TableMessages", u"TableCheckModules"}) {
    a.PrepareAnalyserTable(table, clear);
  }
  const Type64 start = CurrentDate();
  // Must be 0 before the dump is read: a count above 0 afterwards is taken as proof that a module
  // file was read again.
  a.LinesRead = 0;
  a.NewErrorCount = 0;
  StartRunProgress(a);
  if (clear) {
    NoteModulesReread();
    EmptyRows(a.TableMessages);
    a.ClearWordDictionary();
    EmptyRows(a.CoincidencesTree);
    EmptyRows(a.SearchTree);
    EmptyRows(a.TableCheckModules);
    EmptyArray(a.ParserModuleVariables);
    EmptyArray(a.ParserExportVariables);
    if (a.ModulesNotRead != nullptr) a.ModulesNotRead->lines.clear();
    if (a.TypeDescriptionParts != nullptr) a.TypeDescriptionParts->lines.clear();
  }
  a.InitPredefinedWords();
  // Taken before any reader runs, since the readers may raise LastChangedModules and the pass
  // compares the two values.
  const Type64 before = a.LastChangedModules;

  ReportRunProgress(a, u"Reading", 0, 0);
  if (!a.CatalgModulesConfiguration.empty()) ReadConfigurationDump(a);
  // A load cut short by a stop of the program: nothing is checked or saved of a partial tree.
  if (DumpLoadStopRequested()) return;
  // The dump reader raises LastChangedModules by the objects' description files only; a module
  // file read again (its lines counted) is a newer file too.
  const bool configurationReadAgain = a.LinesRead > 0;
  // The external readers come after configurationReadAgain is fixed, so lines they count cannot
  // pass for a change of the configuration.
  if (!a.CatalogExternalModules.empty()) ListExternalModuleFiles(a);
  if (!a.CatalogExternalFiles.empty()) LoadExternalFiles(a);

  const bool haveRows = a.TableConfiguration != nullptr && a.TableConfiguration->RowCount() > 0;
  // One of these five switches has to be set to open the pass. CheckCallsCommonFunctions is not
  // among them and is looked at only once the pass is open.
  const bool anyCheck = a.CheckConfigurationModules != 0 || a.CheckExternalModules != 0 ||
                        a.CheckUseCommonFunctions != 0 || a.CheckMissingConfigurationMetadata != 0 ||
                        a.CheckDeviationsInSameFunctions != 0;
  if (anyCheck && haveRows) {
    {
      // Lives just for this block, so it is closed before WriteSummary counts the rows, and also
      // when a check throws.
      ReportPass pass(a);
      const bool configurationChecks =
          a.CheckConfigurationModules != 0 || a.CheckDeviationsInSameFunctions != 0 || a.CheckUseCommonFunctions != 0;
      // Either sign of change is enough. If LastChangedModules stays at its old value but 250
      // lines were read from the dump, all is true; with no newer moment and 0 lines, only
      // external modules are collected.
      const bool all = configurationChecks &&
                       (MomentSeconds(a.LastChangedModules) > MomentSeconds(before) || configurationReadAgain);
      CollectModuleRows(a, all);
      CheckAllModules(a);
      if (a.CheckDeviationsInSameFunctions != 0) CheckFunctionDeviations(a);
      if (a.CheckCallsCommonFunctions != 0 || a.CheckUseCommonFunctions != 0) {
        // The flag asks for the check of calls, the counting mode for the check of use; either may
        // be on without the other.
        CheckCommonFunctions(a, a.CheckCallsCommonFunctions != 0, a.CheckUseCommonFunctions != 0 ? kCountCalls : kNoCounting,
                             nullptr);
      }
    }
    WriteSummary(a);
  }
  // Stands outside the pass and needs only its own switch and some rows. The summary is written
  // again because the earlier one, if there was one, was counted before this step.
  if (a.CheckMatchFirstLinesFunctions != 0 && haveRows) {
    CheckFirstLinesOfFunctions(a);
    WriteSummary(a);
  }
  if (!a.FilterByNameToUnloadPartConfiguration.empty() && !a.CatalogForUploadingPartConfiguration.empty()) {
    UnloadConfigurationPart(a, a.CatalogForUploadingPartConfiguration, a.FilterByNameToUnloadPartConfiguration,
                            a.GetParameter(u"LeaveSharedModulesWhenUnloadingPartsConfiguration", 0),
                            a.GetParameter(u"CommentCommonModulesWhenUnloadingPartConfiguration", 0),
                            a.GetParameter(u"ReplaceCommonModulesWhenUnloadingPartsConfiguration", 0));
  }
  if (!a.PathProcessingFixModules.empty() && !a.CatalogForFixedModules.empty()) FixModulesByProcessing(a);
  if (!a.CatalogModulesConfigurationTypicalForMerging.empty() && !a.CatalogForFixedModules.empty()) {
    MergeCommonModules(a);
  }
  // Covers reading, checks and the file-producing steps. A run ended early by a stopped load or an
  // exception leaves the earlier value.
  a.IntervalExecution = MomentSeconds(CurrentDate()) - MomentSeconds(start);
}

int64_t CheckVariantOnce(ClassRMT& a, ValueTreeRow*& out) {
  a.LoadParametersFile(false);
  InitAnalyser(a, true);
  // Set after the settings are loaded and the analyser initialised, so that neither step can undo
  // it.
  a.CheckExternalModules = 1;
  RunAnalyser(a, false);
  if (a.CheckConfigurationModules != 0) SaveAnalyserState(a);
  // The run did not clear TableCheckModules, so the copy and the result may include rows from
  // before this call.
  out = a.TableCheckModules->Copy(u"");
  const int64_t rows = out->RowCount();
  // Never 0: an empty table gives 1, and 3 rows give -3.
  return rows == 0 ? 1 : -rows;
}

}  // namespace kovra
