// The page of one subsystem's content, or of the list of subsystems.
#include "pages/subsystem_page.h"

#include <vector>

#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "pages/object_lines.h"
#include "pages/rights_access.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/answer_keys.h"
#include "web/form_writer.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The subsystems shown in the command interface, as work rows of the question's kind.
void ListSubsystems(TWebContext& context, ValueTable* work) {
  // This table belongs to the function and is deleted at its end, which is possible because the
  // wanted texts have been put into work rows by then.
  ValueTable* subsystems = TableObjectsOfKind(context, u"Subsystems");
  for (int64_t i = 0; i < subsystems->RowCount(); ++i) {
    const ValueTreeRow* subsystem = (*subsystems->rows)[static_cast<size_t>(i)];
    // Only the exact text "1" admits a subsystem; an empty or different value leaves it out.
    if (subsystem->GetSByName(u"IncludeInCommandInterface") != u"1") continue;
    ValueTreeRow* row = AppendTableRow(work);
    // The type is the kind as the question wrote it, not "Subsystems". PlaceWorkRows uses it for
    // the access check, the grouping row and the first part of each path.
    row->SetSByName(u"Type", context.QuestionKind);
    row->SetSByName(u"Name", subsystem->GetSByName(u"Name"));
    row->SetSByName(u"Presentation", subsystem->GetSByName(u"Presentation"));
  }
  DeleteObject1C(subsystems);
}

// The work rows under the top row: a row per kind, under it the objects the login may open.
void PlaceWorkRows(TWebContext& context, ValueTreeRow* top, const ValueTable* work) {
  for (int64_t i = 0; i < work->RowCount(); ++i) {
    const ValueTreeRow* object = (*work->rows)[static_cast<size_t>(i)];
    const AStr kind = object->GetSByName(u"Type");
    const AStr name = object->GetSByName(u"Name");
    // The access check must come before the kind row is added. A kind with nothing the login may
    // open then leaves no row, and BuildSubsystemPage can take an empty top row to mean that there
    // is nothing to show.
    if (!LoginMayOpen(context, kind, name)) continue;
    const AStr path = kind + u"." + name;
    ValueTreeRow* kindRow = FindOrAddPathRow(top, kind, kind);
    AddObjectRowOnce(kindRow, path,
                     ObjectCaption(context, path, object->GetSByName(u"Presentation")));
  }
}

// Collects the lines of all kinds first and then writes them as one group under the root, which is
// why the root's count is the fixed "1" whatever the number of kinds.
void WriteSubsystemPage(TWebContext& context, const ValueTreeRow* top) {
  using namespace answer_keys;
  std::vector<AStr> lines;
  for (int64_t i = 0; i < top->RowCount(); ++i) {
    const ValueTreeRow* kindRow = (*top->rows)[static_cast<size_t>(i)];
    AppendKindLines(context, kindRow, CellText(kindRow, names::Presentation), lines);
  }
  context.AddAnswerParameter(Sub(kRoot, kCode), codes::kGroup);
  context.AddAnswerParameter(Sub(kRoot, kCount), u"1");
  WriteLineGroup(context, Shown(kRoot), lines);
  context.AddAnswerParameter(kPagePicture, GetKindCatalogue(context.QuestionKind));
  WriteCommandsToAnswer(context);
  WriteLinksToAnswer(context);
}

}  // namespace

// Both variants of the page fill the same work table, from the list of subsystems or from the
// content of one. From there they share one path: work rows, access filter, tree, answer.
AStr BuildSubsystemPage(TWebContext& context) {
  const AStr name = context.QuestionName;
  AStr text;
  if (!name.empty()) {
    context.PageTitle = name;
    // Leaves before the tree and the work table are made, so there is nothing to delete on this
    // path; the page title is already set.
    if (name.find(u'.') != AStr::npos) return u"Under development, show subsystem subsystem " + name;
  }

  ValueTree* tree = NewValueTree(kPathTreeColumns);
  ValueTable* work = NewValueTable(u"Type,Name,Presentation");
  ValueTreeRow* top = tree->AddRow(-1);
  top->SetS(names::Path, name);
  if (name.empty()) {
    text = u"Subsystems";
    ListSubsystems(context, work);
    top->SetS(names::Presentation, context.QuestionKind);
  } else {
    const ValueTreeRow* subsystem = FindObjectRow(u"Subsystems", name);
    // An unknown subsystem leaves the work table empty, so the page ends with the "empty or
    // unavailable" text, the same as for a subsystem whose objects the login may not open.
    if (subsystem != nullptr) CallFormContent(work, subsystem, 1);
    top->SetS(names::Presentation, GetObjectPropertyText(subsystem, u"Presentation"));
    text = u"Composition subsystem '" + name + u"' with all nested subsystems";
  }
  PlaceWorkRows(context, top, work);

  if (top->RowCount() == 0) {
    // Replaces the text chosen above, and no answer parameters are written in this case.
    text = u"Composition subsystem '" + name + u"' empty or unavailable for this login";
  } else {
    WriteSubsystemPage(context, top);
  }
  // The top row and its kind rows live in the tree, so the tree may go only after the page has
  // been written.
  DeleteObject1C(work);
  DeleteObject1C(tree);
  return text;
}

}  // namespace kovra
