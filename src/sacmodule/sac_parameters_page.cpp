// The parameter editor of a settings variant: the editing and reading views of its parameter
// table, and the administrator's commands that make, duplicate, rename and save variants.
//
// Variant names become file names, so every name is checked (IsSafeVariantName) before a file
// is read or written; no existing settings text is ever overwritten by another variant's.
#include "analyser/class_rmt.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "sacmodule/sac_module.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Joined with a parameter's name to form the tab key of its value, e.g.
// "TableParameters:Value:Depth". Display writes these keys and saving reads them, so both must use
// the same prefix.
constexpr char16_t kValuePrefix[] = u"TableParameters:Value:";

}  // namespace

// Keeps a value on one line by turning each line-break character into a space. The length does not
// change, so a CR LF pair becomes two spaces.
AStr SettingsLineValue(AStrView value) {
  AStr text(value);
  for (char16_t& unit : text) {
    if (unit == u'\r' || unit == u'\n') unit = u' ';
  }
  return text;
}

// Not a pure test: a refusal also adds an error row, so call it once for an action. Being
// administrator is not enough, since read-only mode refuses as well.
bool TSearchByFilesConfigurationsModule::EditorCommandAllowed(AStrView action) {
  TWebContext& c = *Context;
  if (c.ThisAdministrator == 1 && c.ReadOnly == 0) return true;
  c.AddErrorRow(u"The command is allowed only under the Administrator", action);
  return false;
}

// Works in stages: the action settles VariantName and path, the analyser is opened if needed, and
// its parameters are copied into a table. That table is then either written back, shown as a plain
// list, or shown as an editor whose values live in the tab properties until the next save.
AStr TSearchByFilesConfigurationsModule::ParametersPage() {
  TWebContext& c = *Context;
  ValueTable* tab = c.CurrentTabProperties;
  const AStr action = c.CurrentActions;
  c.PageTitle = VariantName;
  AStr path = VariantSettingsPath(VariantName);
  if (path.empty()) {
    // A name that cannot name a settings file is a missing variant.
    c.AddErrorRow(u"File not found", UnsafeNameMessage(VariantName));
    // Merely opening a variant with such a name is not a refused save, so the flag follows the
    // requested action.
    saveRefused_ = action == u"SaveParameterAndClose";
    return AStr();
  }
  // Starts as the request and drops to false on refusal, while action stays unchanged; comparing
  // the two later tells a refused save from one never asked for.
  bool save = action == u"SaveParameterAndClose";

  if (action == u"Duplicate") {
    if (EditorCommandAllowed(action) && c.FileExists(path)) {
      // The first free name: " Copie", " Copie2", " Copie3", ...
      AStr name = VariantName + u" Copie";
      AStr target = VariantSettingsPath(name);
      // Candidates are built from the unchanged VariantName, so after "Main Copie" comes "Main
      // Copie2" and not "Main Copie Copie2". An empty target, meaning an unusable name, ends the
      // search.
      for (int64_t n = 2; !target.empty() && FileExists(target); ++n) {
        name = VariantName + u" Copie" + IntToAStr(n);
        target = VariantSettingsPath(name);
      }
      // The page moves to the duplicate only after the copy succeeds; otherwise it goes on with
      // the source variant.
      if (!target.empty() && CopyFileTo(path, target)) {
        VariantName = name;
        path = target;
        c.SetTabPropertyValue(u"VariantParameters", u"String", VariantName);
      }
    }
  } else if (save) {
    save = EditorCommandAllowed(action);
    // The name stored when the page was last built. If it differs from VariantName, the user has
    // renamed the variant; empty or equal means there is nothing to rename.
    const AStr old = GetTabProperty(tab, u"VariantsParametersBeforeChanges", u"");
    if (save && !old.empty() && old != VariantName) {
      const AStr oldPath = VariantSettingsPath(old);
      if (FileExists(path)) {
        // A rename onto an existing variant would replace its settings: refused.
        c.AddErrorRow(u"A variant of this name already exists, nothing is saved", VariantName);
        save = false;
      } else if (!oldPath.empty()) {
        RenameFileTo(oldPath, path);
      }
    }
  } else if (action == u"NewParameters" || !c.FileExists(path)) {
    // A refused user can still view an existing variant, so only a missing file ends the page
    // here.
    if (!EditorCommandAllowed(action)) {
      if (!c.FileExists(path)) {
        AddMissingSettingsError(path);
        return AStr();
      }
    } else {
      if (VariantName.empty()) VariantName = u"Parameters";
      path = VariantSettingsPath(VariantName);
      if (FileExists(path)) {
        // The first free name: the name followed by "2", "3", ...
        const AStr base = VariantName;
        // Numbers are added to base, not to the last attempt: "Main", "Main2", "Main3".
        for (int64_t n = 2; FileExists(path); ++n) {
          VariantName = base + IntToAStr(n);
          path = VariantSettingsPath(VariantName);
          if (path.empty()) return AStr();
        }
      }
      c.SetTabPropertyValue(u"VariantParameters", u"String", VariantName);
      OpenAnalyser(true, true);
    }
  }
  // Placed after the branches that may change VariantName, because the next save compares against
  // this value to detect a rename.
  SetTabProperty(tab, u"VariantsParametersBeforeChanges", VariantName, u"", u"", u"");
  // The administrator, who edits them, sees the paths whole; anyone else sees the settings text
  // by its place in the settings folder and the folders by their own names.
  const bool wholePaths = c.ThisAdministrator != 0;
  c.AnswerText += u" - " + (wholePaths ? path : ShownPathBelow(path, {c.CatalogExternalSettings}));
  // The new-variant branch may already have opened the analyser. The second check is for an
  // opening that leaves none.
  if (Analyser == nullptr) OpenAnalyser(false, true);
  if (Analyser == nullptr) return AStr();
  ClassRMT& a = *Analyser;
  // A save needs the administrator, for whom text passes through unchanged, so shortened paths are
  // not written back as values.
  const auto shown = [&a, wholePaths](AStrView name, AStrView text) {
    if (wholePaths) return AStr(text);
    return ClassRMT::IsFolderParameter(name) ? OwnNamesOfItems(text, u",", u",") : a.ShownText(text);
  };

  // The page's table, in the order of the analyser's parameters.
  const bool baseMode = c.ConfigurationCode == u"SAC" || c.ConfigurationCode == u"FLB";
  const bool reading = c.CurrrentView == u"ShowParameters";
  ValueTable* table = NewValueTable(u"Marked,Name,LineNumber,ValueType,Property,Value,Comment");
  int64_t line = 0;
  for (int64_t i = 0; a.TableParameters != nullptr && i < a.TableParameters->RowCount(); ++i) {
    const ValueTreeRow* parameter = (*a.TableParameters->rows)[static_cast<size_t>(i)];
    const AStr name = parameter->GetSByName(u"Name");
    const int64_t mark = parameter->GetLByName(u"Mark");
    // Rows skipped here are also absent from the save loop below, which therefore does not touch
    // those parameters.
    if (baseMode && InSet(FixModulePathKeys, name)) continue;
    if (reading && mark != 1) continue;
    ValueTreeRow* row = AppendTableRow(table);
    row->SetLByName(u"Marked", mark);
    row->SetSByName(u"Name", name);
    // Counted after both skips, so the numbers have no gaps: with the second of three parameters
    // unmarked, the reading view numbers the others 1 and 2.
    row->SetLByName(u"LineNumber", ++line);
    // The editor's Value column takes its entry type from this cell through ColumnTypeFieldEnter.
    row->SetSByName(u"ValueType", InSet(CheckSwitchKeys, name) ? u"_" : u"String");
    row->SetSByName(u"Property", parameter->GetSByName(u"Presentation"));
    row->SetSByName(u"Value", shown(name, parameter->GetSByName(u"Value")));
    row->SetSByName(u"Comment", parameter->GetSByName(u"Comment"));
  }

  if (save) {
    // The table was just filled from the analyser, so the user's marks are laid over it by name;
    // the edited values come from the tab keys in the loop.
    ApplyMarksToTable(tab, table, u"TableParameters", u"Name", u"Marked", 0, true, false);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const AStr name = row->GetSByName(u"Name");
      const AStr value = SettingsLineValue(GetTabProperty(tab, kValuePrefix + name, u""));
      a.SetParameterValueAndMark(name, value, row->GetLByName(u"Marked") == 1 ? 1 : 0);
    }
    // Written once, after all rows are set in the analyser.
    a.SaveParametersFile();
    DeleteObject1C(table);
    return AStr();
  }
  // A refused save: the page stays, showing what is stored.
  if (action == u"SaveParameterAndClose") saveRefused_ = true;

  // Old marks go first, so none left from an earlier display survives beside the stored ones.
  ClearMarkProperties(tab, u"TableParameters");
  c.MarkRowsFromColumn(table, u"TableParameters", u"Name", u"Marked");
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    // Overwrites whatever was typed in the tab with the table's values, which is how a refused
    // save returns to the stored text.
    SetTabProperty(tab, kValuePrefix + row->GetSByName(u"Name"), row->GetSByName(u"Value"), u"",
                   u"", u"");
  }
  if (c.ThisAdministrator != 0 && c.ReadOnly == 0 && !reading) {
    AddCommand(c, u"NewParameters", u"", u"");
    AddCommand(c, u"Duplicate", u"", u"");
    AddCommand(c, u"SaveParameterAndClose", u"", u"");
  }
  AddCommand(c, u"CloseParameters", u"", u"");

  if (reading) {
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const AStr value = row->GetSByName(u"Value");
      // Puts list items on separate lines, "a,b" becoming two lines. The tab values were filled
      // earlier and keep their commas, so this affects the displayed table alone.
      if (value.find(u',') != AStr::npos) row->SetSByName(u"Value", StrReplace(value, u",", u"\n"));
    }
    ValueTreeRow* group = AddFormElement(c, c.RootFormRow, u"Group", u"Group2", u"Grouping=Vertical");
    AddOwnedTable(c, group, u"TableParameters", u"WithoutMarked=1", table, u"Property,Value", u"");
    return AStr();
  }
  ValueTreeRow* nameGroup =
      AddFormElement(c, c.RootFormRow, u"Group", u"Group1", u"Grouping=Horizontal");
  // Bound to the VariantParameters property, which the branches above update when they pick a new
  // name, so the field shows the variant actually opened.
  AddFormElement(c, nameGroup, u"Field", u"VariantParameters",
                 u"DataType=String;DataPath=VariantParameters;Title=Name of parameters");
  ValueTreeRow* group = AddFormElement(c, c.RootFormRow, u"Group", u"Group2", u"Grouping=Vertical");
  ValueTreeRow* element = AddOwnedTable(c, group, u"TableParameters", u"ColumnUI=Name", table,
                                        u"LineNumber,Property,Value,Comment", u"");
  AppendElementProperties(FindFormChild(element, u"LineNumber"), u"WidthColumn=3;Title=N");
  AppendElementProperties(FindFormChild(element, u"Property"), u"WidthColumn=40");
  AppendElementProperties(FindFormChild(element, u"Value"),
                          u"WidthColumn=40;ColumnTypeFieldEnter=ValueType");
  AppendElementProperties(FindFormChild(element, u"Comment"), u"WidthColumn=40");
  return AStr();
}

}  // namespace kovra
