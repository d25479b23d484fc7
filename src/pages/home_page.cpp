// The home page: the login's groups gathered from its accessible objects and the configuration,
// written as a page selector with the lines of the selected group.
#include "pages/home_page.h"

#include <vector>

#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "pages/all_functions_page.h"
#include "pages/main_menu.h"
#include "pages/object_lines.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/answer_driver.h"
#include "web/answer_keys.h"
#include "web/form_writer.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kContentColumns[] = u"Type,Name,Presentation";
constexpr char16_t kInCommandInterface[] = u"IncludeInCommandInterface";
constexpr char16_t kNestedSubsystems[] = u"Subsystems";

// The content of one subsystem (without its nested subsystems) in the emptied work table.
void ListContent(ValueTable* work, const ValueTreeRow* subsystem) {
  work->DeleteAllRows();
  CallFormContent(work, subsystem, 0);
}

// The work table's objects as object rows under parent; with byKind, under a row per kind.
void AddContentRows(const TWebContext& context, ValueTreeRow* parent, const ValueTable* work,
                    bool byKind) {
  for (int64_t i = 0; i < work->RowCount(); ++i) {
    const ValueTreeRow* object = (*work->rows)[static_cast<size_t>(i)];
    const AStr kind = object->GetSByName(u"Type");
    const AStr path = kind + u"." + object->GetSByName(u"Name");
    ValueTreeRow* holder = byKind ? FindOrAddPathRow(parent, kind, PresentationFromName(kind))
                                  : parent;
    AddObjectRowOnce(holder, path,
                     ObjectCaption(context, path, object->GetSByName(u"Presentation")));
  }
}

// A granted subsystem: its group, and for the wanted group its kinds with their objects, or its
// nested subsystems shown in the command interface with theirs.
void AddSubsystemGroup(const TWebContext& context, ValueTree* tree, ValueTable* work,
                       AStrView name, AStrView filter) {
  const ValueTreeRow* subsystem = FindObjectRow(u"Subsystems", name);
  if (subsystem == nullptr || GetObjectPropertyValue(subsystem, kInCommandInterface) == 0) return;
  ValueTreeRow* group =
      FindOrAddPathRow(tree, name, GetObjectPropertyText(subsystem, u"Presentation"));
  if (!filter.empty() && filter != name) return;
  if (CountRowsWithName(subsystem, kNestedSubsystems) == 0) {
    ListContent(work, subsystem);
    AddContentRows(context, group, work, true);
    return;
  }
  Array* nestedRows = ChildRowsOfName(subsystem, kNestedSubsystems);
  for (int64_t i = 0; i < nestedRows->values.count; ++i) {
    const auto* nested =
        static_cast<const ValueTreeRow*>(Type64ToObject(nestedRows->values.items[i]));
    if (GetObjectPropertyValue(nested, kInCommandInterface) == 0) continue;
    ValueTreeRow* nestedRow = FindOrAddPathRow(group, nested->GetSByName(u"Name"),
                                               GetObjectPropertyText(nested, u"Presentation"));
    ListContent(work, nested);
    AddContentRows(context, nestedRow, work, false);
  }
  FreeArray(nestedRows);
}

// A granted built-in module or file-library directory: the group of its collection, and for the
// wanted group the object under its kind. Names never show in these groups.
void AddCollectionGroup(ValueTree* tree, AStrView kind, AStrView name, AStrView filter) {
  const AStr collection = KindToCollectionName(kind);
  const AStr presentation = ObjectPresentation(collection, name);
  if (presentation.empty()) return;
  ValueTreeRow* group = FindOrAddPathRow(tree, collection, collection);
  if (!filter.empty() && filter != collection) return;
  ValueTreeRow* kindRow = FindOrAddPathRow(group, kind, kind);
  AddObjectRowOnce(kindRow, AStr(kind) + u"." + AStr(name), presentation);
}

// The lines of the selected group: per level-2 row its header and its objects.
std::vector<AStr> GroupLines(TWebContext& context, const ValueTreeRow* group) {
  std::vector<AStr> lines;
  for (int64_t i = 0; i < group->RowCount(); ++i) {
    const ValueTreeRow* kindRow = (*group->rows)[static_cast<size_t>(i)];
    AppendKindLines(context, kindRow, KindListPresentation(CellText(kindRow, names::Presentation)),
                    lines);
  }
  return lines;
}

void WriteHomePage(TWebContext& context, const ValueTree* tree, const ValueTreeRow* selected) {
  using namespace answer_keys;
  const AStr selector = Shown(kRoot);
  context.AddAnswerParameter(kPage, context.CurrentPage);
  context.AddAnswerParameter(Sub(kRoot, kCode), codes::kGroup);
  context.AddAnswerParameter(Sub(kRoot, kCount), u"1");
  context.AddAnswerParameter(Sub(selector, kCode), codes::kPageSelector);
  context.AddAnswerParameter(Sub(selector, kButtonCount), IntToAStr(tree->RowCount()));
  context.AddAnswerParameter(Sub(selector, kActive), context.CurrentPage);
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    const ValueTreeRow* group = (*tree->rows)[static_cast<size_t>(i)];
    const AStr path = CellText(group, names::Path);
    const AStr presentation = CellText(group, names::Presentation);
    context.AddAnswerParameter(Sub(ButtonKey(selector, i), kValue), path);
    if (presentation != path) context.AddAnswerParameter(ButtonKey(selector, i), presentation);
  }
  WriteLineGroup(context, Shown(selector), GroupLines(context, selected));
  WriteCommandsToAnswer(context);
  WriteLinksToAnswer(context);
}

}  // namespace

AStr ObjectPresentation(AStrView collection, AStrView name) {
  if (collection == u"Modules" || collection == u"Directories" || collection == u"Types") {
    return PresentationFromName(name);
  }
  const ValueTreeRow* row = FindObjectRow(collection, name);
  return row == nullptr ? AStr() : row->GetSByName(u"Presentation");
}

AStr ConfigurationHeading() {
  if (ModuleRegistry == nullptr) return u" - ";
  return ModuleRegistry->GetConfigurationSynonym() + u" - " +
         ModuleRegistry->GetRootPropertyText(u"Version");
}

AStr BuildSubsystemTree(TWebContext& context, ValueTree* tree, AStrView filter, AStrView) {
  const AStr profile =
      context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
  const ValueTable* accessible = GetRightsAccessibleObjects(context, profile);
  if (accessible == nullptr) return IntToAStr(tree->RowCount());
  ValueTable* work = NewValueTable(kContentColumns);
  for (int64_t i = 0; i < accessible->RowCount(); ++i) {
    const ValueTreeRow* row = (*accessible->rows)[static_cast<size_t>(i)];
    const AStr kind = CellText(row, names::Type);
    const AStr name = CellText(row, names::Name);
    if (kind == u"Subsystem") {
      AddSubsystemGroup(context, tree, work, name, filter);
    } else if (kind == u"Module" || kind == u"Dir") {
      AddCollectionGroup(tree, kind, name, filter);
    }
  }
  DeleteObject1C(work);
  return IntToAStr(tree->RowCount());
}

AStr BuildHomePage(TWebContext& context) {
  ValueTree* tree = NewValueTree(kPathTreeColumns);
  BuildSubsystemTree(context, tree, context.CurrentPage, context.CurrrentLogin);
  BuildMainMenu(context);

  if (tree->RowCount() == 0) {
    DeleteObject1C(tree);
    if (context.ThisAdministrator != 0) return BuildAllFunctionsPage(context, u"");
    const ValueTreeRow* login = context.LoginRow;
    return u"For the user '" + (login == nullptr ? AStr() : login->GetSByName(u"Description")) +
           u"' with rights '" + (login == nullptr ? AStr() : login->GetSByName(u"Rights")) +
           u"' access is not configured.";
  }

  const ValueTreeRow* selected = FindPathRow(tree, context.CurrentPage);
  if (selected == nullptr) {
    // The first group is chosen. When the page asked for is no group of the login any more (its
    // rights changed), the tree was gathered for that page: gather the first group's content.
    const bool stale = !context.CurrentPage.empty();
    context.CurrentPage = CellText((*tree->rows)[0], names::Path);
    if (stale) {
      tree->DeleteAllRows();
      BuildSubsystemTree(context, tree, context.CurrentPage, context.CurrrentLogin);
    }
    selected = FindPathRow(tree, context.CurrentPage);
    if (selected == nullptr) selected = (*tree->rows)[0];
  }
  WriteHomePage(context, tree, selected);
  DeleteObject1C(tree);
  return ConfigurationHeading();
}

}  // namespace kovra
