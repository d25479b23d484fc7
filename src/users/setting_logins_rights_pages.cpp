// The pages of one rights profile in the logins and rights module: the profile page (its flags
// and accessible groups), the editing page of its accessible groups, and the page of all its
// accessible objects, with the operations that write what they collect.
#include "users/setting_logins.h"

#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/table_operations.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "users/accessible_objects.h"
#include "users/admin_pages.h"
#include "users/logins_rights.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/answer_driver.h"
#include "web/form_tree.h"
#include "web/page_helpers.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The object groups of a profile, always in this order.
constexpr const char16_t* kGroups[] = {u"Subsystem", u"Type", u"Module", u"Dir"};
// Prefix of the tab properties that hold the editing page's marks. The group name is appended, so
// marks for modules lie under PossibleSubsystemsModule. The page that sets the marks and the
// method that reads them must build the name alike.
constexpr char16_t kEditMarks[] = u"PossibleSubsystems";

// A null table counts as empty, so loops bounded by this need no null check of their own.
int64_t Rows(const ValueTable* table) { return table == nullptr ? 0 : table->RowCount(); }

// Checks neither null nor range: i must be at least 0 and below Rows(table).
ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// The page of a row of the accessible list: "Type" for a whole kind, else its Type.
AStr PageKey(const ValueTreeRow* row) {
  // A row with an empty Name grants a whole kind and keeps the kind's name in Type, so its Type
  // cannot serve as the page key.
  return row->GetSByName(u"Name").empty() ? AStr(u"Type") : row->GetSByName(u"Type");
}

// The title of an editing page's table.
const char16_t* GroupTableTitle(AStrView group) {
  if (group == u"Type") return u";Title=All objects of marked types";
  if (group == u"Subsystem") return u";Title=All objects included in the marked subsystems";
  if (group == u"Module") return u";Title=Built-in modules";
  return u";Title=External directories";
}

}  // namespace

// parts[1] is the profile's Description and parts[2] the page, with AvailableSubsystems as the
// default. An unknown profile gives an error row and an empty answer. Pending actions are carried
// out before the view is chosen, so the page built already shows their result.
AStr TSettingLogins::RightsPages(const StringList& parts) {
  TWebContext& c = *context_;
  const AStr profile = parts.size() > 1 ? parts[1] : AStr();
  const AStr page = parts.size() > 2 ? parts[2] : AStr(u"AvailableSubsystems");
  c.PageTitle = u"Rights - " + profile;
  ValueTreeRow* row = FindRowByText(c.TableRights, u"Description", profile);
  if (row == nullptr) {
    c.AddErrorRow(u"There are no such rights - " + profile, u"");
    return AStr();
  }
  if (page == u"AvailableSubsystems") {
    const AStr& action = c.CurrentActions;
    // The action only switches the view. The test of CurrrentView below then picks the editing
    // page, which also lets that page be built for a request that carries no such action.
    if (action == u"ChangeCompositionSubsystems") {
      c.CurrrentView = u"PossibleSubsystems";
    } else if (action == u"RemoveAllAvailable" || action == u"WriteAndClose") {
      if (MayChangeStore(c)) {
        // The order of clearing matters. WriteAvailableObjects takes the tab's marks as its input,
        // so clearing them first stores an empty selection, while WriteAndClose needs them until
        // the write is done. Clearing them afterwards lets the next edit start from the stored
        // list.
        if (action == u"RemoveAllAvailable") c.ClearTabMarks();
        WriteAvailableObjects(row);
        if (action == u"WriteAndClose") c.ClearTabMarks();
        // Set only after a permitted write. A refused one leaves the view as it was, with the
        // error row added.
        c.CurrrentView = u"AvailableSubsystems";
      } else {
        c.AddErrorRow(u"The settings cannot be changed on a read-only page", u"");
      }
    }
    if (c.CurrrentView == u"PossibleSubsystems") return BuildEditAvailableObjectsPage(row);
    c.AddLinkRow(u"q=Right." + row->GetSByName(u"Description") + u".AllAccessObjects",
                 u"All available objects", u"");
    return BuildRightsPage(row);
  }
  if (page == u"AllAccessObjects") return BuildAllAccessObjectsPage(row);
  return u"Error in the question " + c.Question;
}

// Goes through the accessible list twice: first to find which pages exist and settle the current
// one, then to count rows for each page and collect the lines of the current page. The form is
// built last, from those two tables.
AStr TSettingLogins::BuildRightsPage(ValueTreeRow* row) {
  TWebContext& c = *context_;
  const AStr answer = u"Rights - " + row->GetSByName(u"Description");
  c.AnswerText = answer;
  AddCommand(c, u"ChangeCompositionSubsystems", u"", u"Change composition available subsystems");

  ValueTable* accessible = GetRightsAccessibleObjects(c, row->GetSByName(u"Description"));
  if (Rows(accessible) == 0) {
    const bool administrator = StrStartsWith(row->GetSByName(u"Description"), u"Administrator");
    AddFormElement(c, c.RootFormRow, u"Decoration", u"",
                   administrator ? u"Title=All objects are available by default for Administrator rights"
                                 : u"Title=No objects available");
    return answer;
  }

  // Distinct page keys in order of first appearance. Rows of Module, Module and Dir give the keys
  // Module, Dir.
  std::vector<AStr> keys;
  for (int64_t i = 0; i < Rows(accessible); ++i) {
    const ValueTreeRow* item = RowAt(accessible, i);
    const AStr type = item->GetSByName(u"Type");
    // A named row of another type, such as a single object, gets no page and no count here; the
    // page of all accessible objects lists it. The second pass repeats this test and must stay in
    // step with it, or the titles would count rows that belong to no page.
    if (!item->GetSByName(u"Name").empty() && type != u"Subsystem" && type != u"Module" &&
        type != u"Dir") {
      continue;
    }
    const AStr key = PageKey(item);
    bool known = false;
    for (const AStr& k : keys) known = known || k == key;
    if (!known) keys.push_back(key);
  }
  bool currentKnown = false;
  for (const AStr& k : keys) currentKnown = currentKnown || k == c.CurrentPage;
  // Must be settled before the tables below are made: the columns of names and the choice of its
  // lines both depend on CurrentPage. A page that this profile lacks falls back to the first key
  // found.
  if (!currentKnown && !keys.empty()) c.CurrentPage = keys.front();

  ValueTable* counts = NewValueTable(u"Type,Count");
  ValueTable* names = NewValueTable(c.CurrentPage == u"Subsystem"
                                        ? u"Name,ReadOnly,IncludeInCommandInterface"
                                        : u"Name,ReadOnly");
  const ValueTable* subsystems =
      c.CurrentPage == u"Subsystem" ? RegistryGetKindTable(u"Subsystems") : nullptr;
  for (int64_t i = 0; i < Rows(accessible); ++i) {
    const ValueTreeRow* item = RowAt(accessible, i);
    const AStr type = item->GetSByName(u"Type");
    const AStr name = item->GetSByName(u"Name");
    if (!name.empty() && type != u"Subsystem" && type != u"Module" && type != u"Dir") continue;
    const AStr key = PageKey(item);
    ValueTreeRow* count = FindRowByText(counts, u"Type", key);
    if (count == nullptr) {
      count = AppendTableRow(counts);
      count->SetSByName(u"Type", key);
    }
    // The count is kept as text in the cell and relies on the empty cell of a new row reading as
    // 0, so three Module rows take it through 1, 2 and 3.
    count->SetSByName(u"Count", IntToAStr(StrToNumber(count->GetSByName(u"Count")) + 1));
    // Rows of the other pages are needed just for the number in their title, so they stop here.
    if (key != c.CurrentPage) continue;
    ValueTreeRow* line = AppendTableRow(names);
    // A whole-kind row has no Name, so its kind is shown instead.
    line->SetSByName(u"Name", name.empty() ? type : name);
    line->SetSByName(u"ReadOnly", item->GetSByName(u"ReadOnly"));
    if (key == u"Subsystem") {
      if (const ValueTreeRow* subsystem = FindRowByText(subsystems, u"Name", name)) {
        // The value as the subsystem stores it.
        line->SetSByName(u"IncludeInCommandInterface",
                         GetObjectPropertyText(subsystem, u"IncludeInCommandInterface"));
      }
    }
  }

  if (MayChangeStore(c)) {
    // Has to run before the tab properties are set below. WriteRightsProfile reads the posted
    // values from the tab, and those calls replace them with the row's cells; in the other order a
    // posted change would be lost.
    if (c.CurrentActions == u"Write") WriteRightsProfile(row);
    AddCommand(c, u"Write", u"", u"Write properties");
  }
  c.SetTabPropertyValue(u"Description", u"String", row->GetSByName(u"Description"));
  c.SetTabPropertyValue(kAccessForNewColumn, u"Number.1", row->GetSByName(kAccessForNewColumn));
  c.SetTabPropertyValue(u"ReadOnly", u"Number.1", row->GetSByName(u"ReadOnly"));

  ValueTreeRow* props = AddFormElement(c, c.RootFormRow, u"Group", u"GroupProps", u"");
  AddFormElement(c, props, u"Field", u"Description", u"");
  ValueTreeRow* flags = AddFormElement(c, c.RootFormRow, u"Group", u"", u"");
  ValueTreeRow* line = AddFormElement(c, flags, u"Group", u"", u"Grouping=Linewise");
  AddFormElement(c, line, u"Field", kAccessForNewColumn,
                 u"Kind=Check;Title=Establish access for new subsystems and objects");
  line = AddFormElement(c, flags, u"Group", u"", u"Grouping=Linewise");
  AddFormElement(c, line, u"Field", u"ReadOnly",
                 u"Kind=Check;Title=View only for new subsystems and objects");
  ValueTreeRow* holder = AddFormElement(c, c.RootFormRow, u"Group", u"", u"");
  ValueTreeRow* pages = AddFormElement(c, holder, u"Pages", u"Pages", u"");
  // Stays null when no row of the list produced a page; names then has no field to go to and is
  // deleted here.
  ValueTreeRow* current = nullptr;
  for (int64_t i = 0; i < Rows(counts); ++i) {
    const AStr key = RowAt(counts, i)->GetSByName(u"Type");
    ValueTreeRow* page = AddFormElement(
        c, pages, u"Page", key,
        u"Title=" + KindListPresentation(key) +
            NumberInParentheses(StrToNumber(RowAt(counts, i)->GetSByName(u"Count"))));
    if (key == c.CurrentPage) current = page;
  }
  DeleteObject1C(counts);
  if (current != nullptr) {
    AddOwnedTableField(c, current, u"AvailableSubsystems", u"WithoutMarked=1", names, u"", u"");
  } else {
    DeleteObject1C(names);
  }
  return answer;
}

// Compares the posted value of each property with the row's cell and writes the ones that differ,
// saving the rights table once at the end. Description is handled first, so a refused name returns
// before any flag is changed or anything is saved.
void TSettingLogins::WriteRightsProfile(ValueTreeRow* row) {
  TWebContext& c = *context_;
  ValueTable* tab = Tab();
  bool changed = false;
  for (const char16_t* column : {u"Description", kAccessForNewColumn, u"ReadOnly"}) {
    const AStrView name(column);
    const AStr cell = row->GetSByName(name);
    const AStr value = PostedCheckValue(GetTabProperty(tab, name, u""));
    if (value == cell) continue;
    if (name == u"Description") {
      AStr refusal;
      if (value.empty()) {
        // An unchanged name was skipped above, so a profile does not collide with itself when just
        // its flags are edited.
        refusal = u"Name of the rights cannot be empty";
      } else if (FindRowByText(c.TableRights, u"Description", value) != nullptr) {
        refusal = u"Such rights already exist - " + value;
      } else if (!IsSafeStoreName(value)) {
        refusal = UnsafeNameMessage(value);
      }
      if (!refusal.empty()) {
        c.AddErrorRow(refusal, u"");
        // Puts the stored name back into the tab, so that the field does not keep the refused
        // text.
        SetTabProperty(tab, u"Description", cell, u"", u"", u"");
        return;
      }
      // The profile's objects and its logins follow the new name.
      if (RenameRightsProfile(c, row, value) > 0) SaveLoginsTable(c);
    } else {
      SetCellByName(row, name, value);
    }
    changed = true;
  }
  if (changed) SaveRightsTable(c);
}

// Builds a page for each group, but a table only for the current one. The marks are kept in the
// tab for all groups, so a later write also covers groups that were not opened.
AStr TSettingLogins::BuildEditAvailableObjectsPage(ValueTreeRow* row) {
  TWebContext& c = *context_;
  const AStr profile = row->GetSByName(u"Description");
  AddCommand(c, u"RemoveAllAvailable", u"", u"");
  AddCommand(c, u"WriteAndClose", u"", u"");
  if (c.CurrentPage.empty()) c.CurrentPage = u"Subsystem";
  // Taken once, before the loop, because the loop sets marks itself: tested inside, it would turn
  // false after the first group with a stored object, and later groups would start unmarked. Marks
  // already in the tab are the user's unsaved choice and are not overlaid with the stored list.
  const bool fresh = !HasMarkedRows(Tab());
  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  ValueTable* reachable = NewValueTable(u"");
  for (const char16_t* group : kGroups) {
    const AStr property = kEditMarks + AStr(group);
    ValueTable* objects = TableObjectsOfKind(c, KindToCollectionName(group));
    ValueTreeRow* page =
        AddFormElement(c, pages, u"Page", group,
                       u"Title=" + KindListPresentation(group) + NumberInParentheses(Rows(objects)));
    c.FillObjectsOfKind(reachable, profile, group, u"", false);
    if (fresh) {
      for (int64_t i = 0; i < Rows(objects); ++i) {
        const AStr name = RowAt(objects, i)->GetSByName(u"Name");
        if (FindRowByText(reachable, u"Name", name) != nullptr) {
          // The mark has the shape WriteAvailableObjects looks for: a stored module Prices gives
          // Property PossibleSubsystemsModule, Value 1 and UI Prices.
          SetTabProperty(Tab(), property, u"1", name, u"", u"");
        }
      }
    }
    if (c.CurrentPage == group) {
      AddOwnedTableField(c, page, property, u"ColumnUI=Name" + AStr(GroupTableTitle(group)),
                         objects, u"", u"");
    } else {
      // The field takes over the current group's table; the others served for the count and the
      // marks and are freed here.
      DeleteObject1C(objects);
    }
  }
  DeleteObject1C(reachable);
  return u"Editing available objects for rights - " + profile;
}

// Rebuilds the profile's list from the tab's marks instead of merging into it. Every row added
// here gets the profile's own ReadOnly flag, so access set for single objects on the page of all
// accessible objects does not survive this write.
void TSettingLogins::WriteAvailableObjects(ValueTreeRow* row) {
  TWebContext& c = *context_;
  const AStr profile = row->GetSByName(u"Description");
  const AStr readOnly = row->GetSByName(u"ReadOnly");
  ValueTable* accessible = GetRightsAccessibleObjects(c, profile);
  if (accessible == nullptr) return;
  accessible->DeleteAllRows();
  const ValueTable* tab = Tab();
  auto add = [&](AStrView group, AStrView name) {
    ValueTreeRow* item = AppendTableRow(accessible);
    // A marked kind is stored in Type with Name left empty, the form PageKey recognises. Group
    // Type with Catalog gives Type=Catalog and no Name; group Module with Prices gives
    // Type=Module, Name=Prices.
    if (group == u"Type") {
      item->SetSByName(u"Type", name);
    } else {
      item->SetSByName(u"Type", group);
      item->SetSByName(u"Name", name);
    }
    item->SetSByName(u"ReadOnly", readOnly);
  };
  for (const char16_t* group : kGroups) {
    const AStr property = kEditMarks + AStr(group);
    // The UI value chall marks the whole group. Its objects are then read afresh, and the single
    // marks are skipped, since they would add the same objects twice.
    if (GetTabProperty(tab, property, u"chall") == u"1") {
      ValueTable* objects = TableObjectsOfKind(c, KindToCollectionName(group));
      for (int64_t i = 0; i < Rows(objects); ++i) add(group, RowAt(objects, i)->GetSByName(u"Name"));
      DeleteObject1C(objects);
      continue;
    }
    for (int64_t i = 0; i < Rows(tab); ++i) {
      const ValueTreeRow* mark = RowAt(tab, i);
      const AStr ui = mark->GetSByName(u"UI");
      if (mark->GetSByName(u"Property") != property || mark->GetSByName(u"Value") != u"1" ||
          ui.empty()) {
        continue;
      }
      // Marks carry a bar where the object's name has a dot: Trade|Retail is stored as
      // Trade.Retail.
      add(group, ReplaceAll(ui, u"|", u"."));
    }
  }
  // Comes after the loop because it works on the list that the loop fills, with the marked
  // subsystems in it.
  AddSubsystemObjects(c, accessible, readOnly);
  SaveAccessibleObjects(c, accessible, profile);
}

AStr TSettingLogins::BuildAllAccessObjectsPage(ValueTreeRow* row) {
  TWebContext& c = *context_;
  const AStr profile = row->GetSByName(u"Description");
  const AStr answer = u"Rights - " + profile + u" - All available objects";
  c.AnswerText = answer;
  c.PageTitle = answer;
  c.AddLinkRow(u"q=Right." + profile, u"Change permissions", u"");
  ValueTable* accessible = GetRightsAccessibleObjects(c, profile);
  if (accessible == nullptr) return answer;
  // Sorts the profile's table itself, not a copy, so a save further down writes the rows in this
  // order.
  SortRows(accessible, u"Type,Name");
  if (Rows(accessible) == 0) {
    AddFormElement(c, c.RootFormRow, u"Decoration", u"",
                   profile == u"Administrator"
                       ? u"Title=For administrator available all objects by default"
                       : u"Title=No objects available");
    return answer;
  }
  if (c.CurrentPage.empty()) {
    // Without a chosen page, opens the one that matches the profile's own flag.
    c.CurrentPage = row->GetSByName(u"ReadOnly") == u"1" ? u"ReadOnly" : u"FullAccess";
  }
  if (MayChangeStore(c)) {
    AddCommand(c, u"ChangeObjectAccess",
               c.CurrentPage == u"ReadOnly" ? u"Change marked to full access"
                                            : u"Change marked to view only",
               u"");
    // Applied before the rows are counted and listed, so moved objects appear under their new page
    // in the same answer.
    if (c.CurrentActions == u"ChangeObjectAccess") {
      // The target is the opposite of the page shown: marks on FullAccess set the flag to 1, marks
      // on ReadOnly empty it.
      const AStr access = c.CurrentPage == u"FullAccess" ? u"1" : u"";
      for (const AStr& ui : c.ListMarkedRows(u"AvailableObjects")) {
        if (ui == u"chall") {
          for (int64_t i = 0; i < Rows(accessible); ++i) {
            // Covers the whole list, including the Subsystem rows that the page does not show.
            RowAt(accessible, i)->SetSByName(u"ReadOnly", access);
          }
          break;
        }
        // Splits at the first dot, so the name may contain dots itself. A whole-kind row is listed
        // as "Catalog." and splits at 7 into Catalog and an empty name, which matches its empty
        // Name cell.
        const size_t dot = ui.find(u'.');
        if (dot == AStr::npos) continue;
        const AStr type = ui.substr(0, dot);
        const AStr name = ui.substr(dot + 1);
        for (int64_t i = 0; i < Rows(accessible); ++i) {
          ValueTreeRow* item = RowAt(accessible, i);
          if (item->GetSByName(u"Type") == type && item->GetSByName(u"Name") == name) {
            item->SetSByName(u"ReadOnly", access);
            break;
          }
        }
      }
      // The marks are used up; left in place, they could be applied again by the next change of
      // access.
      c.ClearTabMarks();
      SaveAccessibleObjects(c, accessible, profile);
    }
  }

  ValueTable* listed = NewValueTable(u"TypNam,Type,Name");
  int64_t fullCount = 0;
  int64_t viewCount = 0;
  const bool fullPage = c.CurrentPage == u"FullAccess";
  for (int64_t i = 0; i < Rows(accessible); ++i) {
    const ValueTreeRow* item = RowAt(accessible, i);
    const AStr type = item->GetSByName(u"Type");
    // Subsystem rows are left out of both list and counts, so the two titles can add up to less
    // than the number of stored rows.
    if (type == u"Subsystem") continue;
    const AStr readOnly = item->GetSByName(u"ReadOnly");
    if (readOnly == u"1") {
      ++viewCount;
    } else {
      ++fullCount;
    }
    // Comes after the counting, because both titles need their number while the lines of just one
    // page are collected.
    if (fullPage ? readOnly == u"1" : readOnly.empty()) continue;
    const AStr name = item->GetSByName(u"Name");
    // This text identifies the line when it is marked, and the change of access above takes it
    // apart again, so both must keep the form type, dot, name.
    const AStr typeName = type + u"." + name;
    ValueTreeRow* line = AppendTableRow(listed);
    line->SetSByName(u"TypNam", typeName);
    line->SetSByName(u"Type", AdminLinkCell(type, type));
    line->SetSByName(u"Name", AdminLinkCell(typeName, name));
  }
  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  ValueTreeRow* full =
      AddFormElement(c, pages, u"Page", u"FullAccess", u"Title=Full access" + NumberInParentheses(fullCount));
  ValueTreeRow* view =
      AddFormElement(c, pages, u"Page", u"ReadOnly", u"Title=Only view" + NumberInParentheses(viewCount));
  AddOwnedTableField(c, c.CurrentPage == u"ReadOnly" ? view : full, u"AvailableObjects",
                     u"ColumnUI=TypNam", listed, u"Type,Name", u"");
  return answer;
}

}  // namespace kovra
