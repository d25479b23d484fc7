// The call-scheme views of a module or function (the scheme within the module, the scheme with
// the common-module functions called, and the administrator's copy of the dependent common
// functions into a folder), the module table of an object read from C++ sources, the comparison
// of a handler with the handlers of the same name in the other objects of its kind, and the
// marking of the search text in the cells of a table.
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/call_schemes.h"
#include "checks/include_table.h"
#include "checks/same_named_handlers.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

constexpr char16_t kUnloadingView[] = u"UnloadingDependentCommonModules";
constexpr char16_t kUnloadAction[] = u"UnloadDependentCommonModules";
constexpr char16_t kFolderProperty[] = u"PathForUnloadingDependentSharedModules";
constexpr char16_t kWholeObjectProperty[] = u"UnloadingDependentCommonModulesForAllObject";


// The text cells of the named columns shown as written.
void EscapeColumns(ValueTable* table, std::initializer_list<const char16_t*> columns) {
  for (const char16_t* column : columns) {
    if (table->ColumnByNameText(column) == nullptr) continue;
    const Type64 key = StrToType64(column);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = ChildAt(table, i);
      row->SetS(key, EscapeMarkupText(row->GetS(key)));
    }
  }
}

AStr SchemeDescription(const ValueTreeRow* schemeRow) {
  const bool recursion = schemeRow->GetLByName(u"Recursion") == 1;
  const bool hidden = schemeRow->GetLByName(u"RecursionHidden") == 1;
  if (recursion && hidden) return u"Recursion and recursion is hidden";
  if (recursion) return u"Recursion";
  if (hidden) return u"Recursion is hidden";
  return AStr();
}

// The scheme table shown: one row per scheme row, each followed by its subtree, with its depth in
// LevelString. A scheme is as deep as the longest call chain of its module, so the walk keeps a
// stack of its own instead of recursing, and keeps no dotted full names, which would grow with
// the square of the depth.
ValueTable* SchemeTable(const ValueTreeRow* scheme, bool withModules, AStrView modulePath,
                        AStrView commonModulePrefix) {
  ValueTable* table = NewValueTable(withModules ? u"Module,Name,NumberCalls,Export,Description,LevelString"
                                                : u"Name,NumberCalls,Export,Description,LevelString");
  struct Frame {
    const ValueTreeRow* node;
    int64_t next;
  };
  std::vector<Frame> stack{{scheme, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.node == nullptr || top.next >= top.node->RowCount()) {
      stack.pop_back();
      continue;
    }
    const ValueTreeRow* schemeRow = ChildAt(top.node, top.next++);
    const int64_t depth = static_cast<int64_t>(stack.size()) - 1;
    const AStr name = schemeRow->GetSByName(u"Name");
    const AStr module = withModules ? schemeRow->GetSByName(u"Module") : AStr();
    ValueTreeRow* row = AppendTableRow(table);
    if (withModules) row->SetSByName(u"Module", EscapeMarkupText(module));
    row->SetSByName(u"Name", module.empty()
                                 ? DataLink(AStr(modulePath) + name, name)
                                 : DataLink(AStr(commonModulePrefix) + module + u".Functions." + name, name));
    row->SetLByName(u"NumberCalls", schemeRow->GetLByName(u"NumberCalls"));
    row->SetLByName(u"Export", schemeRow->GetLByName(u"Export"));
    row->SetSByName(u"Description", SchemeDescription(schemeRow));
    row->SetLByName(u"LevelString", depth);
    stack.push_back({schemeRow, 0});
  }
  return table;
}

// True when the occurrence of a markup text found at position at starts and ends in plain text:
// not inside a tag ("<" ... ">") nor inside a character reference ("&" ... ";").
bool AtTextPosition(AStrView cell, size_t at, size_t length) {
  auto inside = [cell](size_t position) {
    // Inside a tag or reference when its opening stands before the position, unclosed.
    for (size_t k = position; k > 0; --k) {
      const char16_t unit = cell[k - 1];
      if (unit == u'>' || unit == u';') return false;
      if (unit == u'<') return true;
      if (unit == u'&') {
        const size_t close = cell.find(u';', k);
        return close != AStrView::npos && close >= position;
      }
    }
    return false;
  };
  return !inside(at) && !inside(at + length);
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::CallSchemePage(AStr& answerText, const QuestionParts& parts,
                                                        ValueTreeRow* row) {
  TWebContext& c = *Context;
  // The copy writes into a folder the user types and replaces the modules there: only an
  // administrator of a page that is not read-only may ask for it; anyone else gets the scheme.
  const bool mayUnload = c.ThisAdministrator == 1 && c.ReadOnly == 0;
  if (!mayUnload) {
    if (c.CurrrentView == kUnloadingView) c.CurrrentView = u"CallScheme";
    if (c.CurrentActions == kUnloadAction) c.CurrentActions.clear();
  }
  const AStr view = c.CurrrentView;
  if (view == u"CallScheme") {
    c.AddLinkRow(u"q=" + c.Question + u"&view=SchemeCallsWithCommonFunctions",
                 u"Calling scheme with common functions", u"");
    if (mayUnload) {
      c.AddLinkRow(u"q=" + c.Question + u"&view=" + kUnloadingView, u"Unloading Dependent Shared Modules", u"");
    }
  }
  const bool withCommonFunctions = view == u"SchemeCallsWithCommonFunctions";
  const AStr presentation = PresentationFromName(view);
  c.PageTitle = c.CurrentPage + u" - " + presentation;
  answerText = JoinStrings(parts, u" - ") + u" - " + presentation;
  ValueTreeRow* root = c.RootFormRow;

  if (view == kUnloadingView) {
    const AStr folder = c.DefineTabProperty(kFolderProperty, u"String", u"C:\\Cms\\DependentCommonModules1", false, false);
    const int64_t wholeObject = c.DefineTabPropertyNumber(kWholeObjectProperty, u"Number.1", u"1", false);
    const bool ownModule = parts.size() > 4 && parts[4] == u"Functions";
    AddFormElement(c, root, u"Decoration", u"", u"Title=Path for unloading dependent shared modules:");
    AddFormElement(c, root, u"Field", kFolderProperty, u"WidthColumn=60;Title=_");
    AddFormElement(c, root, u"Decoration", u"",
                   u"Title=If there are already modules in the directory, then they will be replaced "
                   u"with unloaded common functions and new ones will be added");
    if (ownModule) AddFormElement(c, root, u"Field", kWholeObjectProperty, u"Kind=Check");
    AddFormElement(c, root, u"Button", kUnloadAction, u"");
    if (c.CurrentActions == kUnloadAction && Analyser != nullptr && row != nullptr) {
      ValueTable* result =
          CollectDependentCommonFunctions(*Analyser, row, ownModule && wholeObject != 0, folder);
      EscapeColumns(result, {u"Module", u"Function", u"Description"});
      AddFormElement(c, root, u"Decoration", u"",
                     u"Title=Unloaded common functions " + IntToAStr(result->RowCount()) + u":");
      AddOwnedTable(c, root, view, u"WithoutMarked=1", result, u"", u"");
    }
    return answerText;
  }

  if (Analyser == nullptr || row == nullptr) return answerText;
  // The module path: the question up to the module group, so that every name links to its own
  // function page whether the scheme is of a module or of one of its functions.
  const bool ofFunction = row->GetSByName(u"Type") != u"Functions";
  const size_t moduleParts = ofFunction && !parts.empty() ? parts.size() - 1 : parts.size();
  const AStr modulePath = JoinStrings(parts, u".", moduleParts) + u".";
  const AStr commonModulePrefix = JoinStrings(parts, u".", 2) + u".CommonModule.";
  ValueTreeRow* scheme = BuildCallScheme(*Analyser, row, withCommonFunctions);
  if (c.CurrentActions == kUnloadAction) {
    FreeCallSchemeTree(scheme);
    return answerText;
  }
  ValueTable* table = SchemeTable(scheme, withCommonFunctions, modulePath, commonModulePrefix);
  FreeCallSchemeTree(scheme);
  AddOwnedTable(c, root, view, u"WithoutMarked=1", table, u"", u"LevelString");
  return answerText;
}

ValueTable* TSearchByFilesConfigurationsModule::IncludeSchemeTable(ValueTreeRow* objectRow,
                                                                   AStrView question) {
  TWebContext& c = *Context;
  if (Analyser == nullptr || objectRow == nullptr) return nullptr;
  if (c.CurrrentView == u"SchemeCallsInclude") {
    ValueTable* table = BuildIncludeTable(*Analyser, objectRow);
    EscapeColumns(table, {u"ModuleName", u"IncludeInCpp", u"IncludeInH", u"Classes"});
    c.PageTitle = u"SchemeCallsInclude";
    return table;
  }
  c.AddLinkRow(u"q=" + AStr(question) + u"&view=SchemeCallsInclude", u"Scheme calls include", u"");
  ValueTable* table = NewValueTable(u"Class,Name,ParametersFunction,LineNumber");
  for (int64_t g = 0; g < objectRow->RowCount(); ++g) {
    const ValueTreeRow* group = ChildAt(objectRow, g);
    const AStr groupName = group->GetSByName(u"Name");
    if (groupName != c.CurrentPage) continue;
    for (int64_t i = 0; i < group->RowCount(); ++i) {
      ValueTreeRow* function = ChildAt(group, i);
      const AStr type = function->GetSByName(u"Type");
      if (type != u"Function" && type != u"Procedure") continue;
      ValueTreeRow* row = AppendTableRow(table);
      row->SetSByName(u"Class", EscapeMarkupText(Analyser->GetFromPropertyStructureString(function, u"Class")));
      row->SetSByName(u"Name", DataLink(AStr(question) + u"." + groupName + u"." + function->GetSByName(u"Name"),
                                        function->GetSByName(u"Presentation")));
      row->SetSByName(u"ParametersFunction", EscapeMarkupText(GetParametersText(*Analyser, function, false)));
      row->SetLByName(u"LineNumber", GetPropertyValueAbs(function, StrToType64(u"LineNumber")));
    }
  }
  return table;
}

AStr TSearchByFilesConfigurationsModule::CompareWithSameTypePage(AStr& answerText,
                                                                 ValueTreeRow* functionRow) {
  TWebContext& c = *Context;
  const AStr function = functionRow == nullptr ? AStr() : functionRow->GetSByName(u"Name");
  ValueTable* variants =
      Analyser == nullptr || functionRow == nullptr ? nullptr : FindSameNamedHandlers(*Analyser, functionRow);
  AStr type;
  AStr location;
  std::unordered_map<AStr, const ValueTreeRow*> objects;  // the kind's objects by name
  std::vector<const ValueTreeRow*> unique;                 // the rows of one object each
  const ValueTreeRow* missing = nullptr;                   // the row of the objects without it
  int64_t shared = 0;

  // A table "Name,Synonym,Comment" of the objects of the rows, each name linking to target +
  // name + tail; names the kind does not hold give no row.
  auto objectTable = [&](const std::vector<const ValueTreeRow*>& rows, const AStr& tail) {
    ValueTable* table = NewValueTable(u"Name,Synonym,Comment");
    for (const ValueTreeRow* variant : rows) {
      const auto* names = static_cast<const Array*>(variant->GetVByName(u"ArrayNames"));
      for (int64_t i = 0; names != nullptr && i < names->values.count; ++i) {
        const AStr name = Type64ToStr(names->values.items[i]);
        const auto found = objects.find(name);
        if (found == objects.end()) continue;
        ValueTreeRow* row = AppendTableRow(table);
        row->SetSByName(u"Name", DataLink(LinkPrefix + type + u"." + name + tail, name));
        row->SetSByName(u"Synonym", EscapeMarkupText(Analyser->GetFromPropertyStructureString(found->second, u"Synonym")));
        row->SetSByName(u"Comment", EscapeMarkupText(Analyser->GetFromPropertyStructureString(found->second, u"Comment")));
      }
    }
    return table;
  };

  for (int64_t r = 0; variants != nullptr && r < variants->RowCount(); ++r) {
    const ValueTreeRow* variant = ChildAt(variants, r);
    if (type.empty()) {
      type = variant->GetSByName(u"Type");
      const ValueTreeRow* kind = FindKindRow(Analyser->TableConfiguration, type);
      const auto* table = kind == nullptr ? nullptr : static_cast<const ValueTable*>(kind->GetVByName(u"VT"));
      for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
        objects.try_emplace(ChildAt(table, i)->GetSByName(u"Name"), ChildAt(table, i));
      }
    }
    if (location.empty()) location = variant->GetSByName(u"Location");
    const int64_t count = variant->GetLByName(u"Count");
    if (count == 1) {
      unique.push_back(variant);
    } else if (count < 1) {
      missing = variant;
    } else {
      ++shared;
      AddOwnedTable(c, c.RootFormRow, u"ТЗВ" + IntToAStr(shared),
                    u"WithoutMarked=1;Title=Variant " + IntToAStr(shared),
                    objectTable({variant}, u"." + location + u"." + function), u"", u"");
    }
  }
  if (!unique.empty()) {
    AddOwnedTable(c, c.RootFormRow, u"ТЗУ", u"WithoutMarked=1;Title=Unique variants",
                  objectTable(unique, u"." + location + u"." + function), u"", u"");
  }
  if (missing != nullptr) {
    AddOwnedTable(c, c.RootFormRow, u"TV0", u"WithoutMarked=1;Title=No this function",
                  objectTable({missing}, u"." + location), u"", u"");
  }
  c.PageTitle = u"Variants of a function within a type";
  if (variants != nullptr) DeleteObject1C(variants);
  // The letter between the dashes is the Cyrillic capital Ha.
  answerText = u"Variants Function " + type + u" - \u0425 - " + location + u" - " + function;
  return answerText;
}

void TSearchByFilesConfigurationsModule::HighlightSearchTextInTable(ValueTable* table) {
  if (table == nullptr || FindString.empty()) return;
  // The cells hold texts as shown (escaped), so the search text is escaped alike before it is
  // looked for, and it is marked only where it stands in plain text, never inside a tag or a
  // character reference.
  const AStr search = EscapeMarkupText(FindString);
  const AStr marked = u"<cd1cy>" + search + u"</span>";
  for (int64_t k = 0; k < table->ColumnCount(); ++k) {
    const Type64 key = (*table->Cols)[static_cast<size_t>(k)]->nameKey;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = ChildAt(table, i);
      const AStr cell = row->GetS(key);
      size_t at = cell.find(search);
      if (at == AStr::npos) continue;
      AStr result;
      size_t copied = 0;
      for (; at != AStr::npos; at = cell.find(search, at)) {
        if (!AtTextPosition(cell, at, search.size())) {
          ++at;
          continue;
        }
        result.append(cell, copied, at - copied);
        result += marked;
        at += search.size();
        copied = at;
      }
      if (copied == 0) continue;
      result.append(cell, copied, AStr::npos);
      row->SetS(key, result);
    }
  }
}

}  // namespace kovra
