// The object page of the search-and-check module: the routing of object paths to the function,
// template and call-scheme pages and to the module views, and the object's own page of module,
// property, attribute, group and check pages with one table on the current page.
//
// Every text taken from the analysed configuration (attribute, property and item texts) is shown
// as written: it is escaped before it becomes a cell, and only link markup the page makes itself
// stays markup.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/module_checks.h"
#include "pages/command_catalogue.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "sacmodule/sac_module.h"
#include "sacmodule/sac_module_views.h"
#include "sacmodule/sac_reference_patterns.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/word_properties.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

using Module = TSearchByFilesConfigurationsModule;

// A cell holding the text as it stands: a text shaped like a moment or a UUID stays a text.
void PutCellText(ValueTreeRow* row, Type64 key, AStrView text) { row->SetL(key, StoredTextValue(text)); }

// The table of the row's property "TablePropertiesAttributes"; null when absent or no table.
ValueTable* AttributesOf(const ValueTreeRow* row) {
  void* object = row == nullptr ? nullptr : GetPropertyObject(row, u"TablePropertiesAttributes");
  return object != nullptr && KindOfObject(object) == KindValueTable ? static_cast<ValueTable*>(object)
                                                                     : nullptr;
}

int64_t ChildCount(const ValueTreeRow* row) { return row == nullptr ? 0 : row->RowCount(); }


// The text of a cell value the readers store: a word id, a negated number, a word text or a text.
AStr CellValueText(const ClassRMT& analyser, Type64 value) {
  if (!ValueIsFilled(value)) return AStr();
  if (IsObjectValue(value)) {
    const void* object = Type64ToObject(value);
    if (object != nullptr && KindOfObject(object) == KindArray) {
      return WordsToText(analyser, static_cast<const Array*>(object), 0, 0, false);
    }
  }
  if (IsInteger(value)) return analyser.GetWordText(value);
  return Type64ToStr(value);
}

enum class LineLinks { None, All, Metadata };

// The lines of a word text for a table cell. Each line shows as written, or as a page link:
// every line (All: to LinkPrefix + the line) or the lines naming a configuration object
// (Metadata). With a limit above 0 a longer text keeps the first lines and ends with the
// "...amount" line linked to overflowTarget. A new ArrayStrings, or null for no text.
ArrayStrings* CellLines(Module& m, const Array* words, int64_t limit, LineLinks links,
                        AStrView overflowTarget) {
  ArrayStrings* all = WordsToLinkedLines(*m.Analyser, words, 0, u"", u"");
  if (all == nullptr) return nullptr;
  ArrayStrings* shown = NewArrayStrings();
  shown->lines = all->lines;
  if (links == LineLinks::Metadata) m.LinkMetadataLines(shown);
  for (int64_t i = 0; i < all->Count(); ++i) {
    const AStr& line = all->Get(i);
    if (links == LineLinks::All) {
      shown->Set(i, DataLink(m.LinkPrefix + line, line));
    } else if (shown->Get(i) == line) {
      shown->Set(i, EscapeMarkupText(line));
    }
  }
  if (limit > 0) {
    ArrayStrings* cut = WordsToLinkedLines(*m.Analyser, words, limit, u"", EscapeLinkTargetText(overflowTarget));
    if (cut != nullptr && cut->Count() > 0 && cut->Count() < all->Count()) {
      shown->lines.resize(static_cast<size_t>(cut->Count() - 1));
      shown->Add(cut->Get(cut->Count() - 1));
    }
    if (cut != nullptr) FreeArrayStrings(cut);
  }
  FreeArrayStrings(all);
  return shown;
}

// The attribute table of an object, a tabular section or the "Attributs" page.
ValueTable* AttributeTable(Module& m, const ValueTable* source, AStrView kind, bool attributesPage) {
  TWebContext& c = *m.Context;
  ValueTable* table = source->NewTableOfColumns(u"");
  if (attributesPage) {
    if (Module::InSet(m.KindsWithoutAttributeType, kind)) DeleteColumnsByNames(table, u"AttributeType");
    if (Module::InSet(m.KindsWithoutTypeColumn, kind)) DeleteColumnsByNames(table, u"Type");
  }
  const bool sourceHasName = source->ColumnByKey(names::Name) != nullptr;
  for (int64_t i = 0; i < source->RowCount(); ++i) {
    const ValueTreeRow* from = ChildAt(source, i);
    ValueTreeRow* row = AppendTableRow(table);
    const AStr rowName = sourceHasName ? CellValueText(*m.Analyser, from->GetL(names::Name)) : AStr();
    for (int64_t k = 0; k < table->ColumnCount(); ++k) {
      const Type64 key = (*table->Cols)[static_cast<size_t>(k)]->nameKey;
      const Type64 value = from->GetL(key);
      if (!ValueIsFilled(value)) continue;
      const void* object = IsObjectValue(value) ? Type64ToObject(value) : nullptr;
      if (object != nullptr && KindOfObject(object) == KindArray) {
        const bool typeColumn = Type64ToStr(key) == u"Type";
        ArrayStrings* lines =
            CellLines(m, static_cast<const Array*>(object), c.CountRowsPerOneCell,
                      typeColumn ? LineLinks::Metadata : LineLinks::None,
                      c.Question + u"." + c.CurrentPage + u"." + rowName);
        if (lines != nullptr) row->SetO(key, lines);
      } else {
        PutCellText(row, key, EscapeMarkupText(CellValueText(*m.Analyser, value)));
      }
    }
  }
  return table;
}

// The table of a group of the object (forms, commands, templates, ...): each item's name as a
// link to the item and its properties as columns.
ValueTable* GroupTable(Module& m, const ValueTreeRow* group, AStrView page) {
  TWebContext& c = *m.Context;
  ClassRMT& analyser = *m.Analyser;
  Array* propertyNames = CollectPropertyNames(group, u"TablePropertiesAttributes,UniqueWords,ТаблицаФормы");
  // An item's own "Name" property would be a second Name column, whose text would replace the
  // link of the first one: the first column already shows it.
  if (propertyNames != nullptr) {
    const int64_t own = propertyNames->Find(names::Name);
    if (own >= 0) propertyNames->values.Del(own);
  }
  AStr columns = u"Name";
  for (int64_t i = 0; propertyNames != nullptr && i < propertyNames->values.count; ++i) {
    columns += u"," + Type64ToStr(propertyNames->values.items[i]);
  }
  ValueTable* table = NewValueTable(columns);
  for (int64_t i = 0; i < ChildCount(group); ++i) {
    const ValueTreeRow* item = ChildAt(group, i);
    ValueTreeRow* row = AppendTableRow(table);
    const AStr name = item->GetS(names::Name);
    const AStr target = c.Question + u"." + AStr(page) + u"." + name;
    const bool plainName = page == u"Templates" && !IsObjectValue(item->GetL(names::TextWords));
    PutCellText(row, names::Name, plainName ? EscapeMarkupText(name) : DataLink(target, name));
    for (int64_t p = 0; propertyNames != nullptr && p < propertyNames->values.count; ++p) {
      const Type64 key = propertyNames->values.items[p];
      const AStr property = Type64ToStr(key);
      if (property.find(u"Count") != AStr::npos) {
        row->SetL(key, GetPropertyValueAbs(item, key));
        continue;
      }
      if (property == u"PathToFile") {
        PutCellText(row, key, m.ShownPathToFile(item));
        continue;
      }
      AStr text;
      bool hasDot = false;
      bool hasLineBreak = false;
      if (GetPropertyCellText(analyser, item, property, text, hasDot, hasLineBreak) == 1) {
        ArrayStrings* lines =
            CellLines(m, GetPropertyWordArray(item, property), c.CountRowsPerOneCell,
                      hasDot ? LineLinks::All : LineLinks::None, target + u"&page=Properties");
        if (lines != nullptr) row->SetO(key, lines);
      } else if (!text.empty()) {
        PutCellText(row, key, EscapeMarkupText(text));
      }
    }
  }
  if (propertyNames != nullptr) FreeArray(propertyNames);
  return table;
}

// The title of the object module's page by the kind and the object row's type.
AStr ModulePageTitle(const Module& m, AStrView kind, AStrView objectType) {
  if (kind == u"CommonForm") return u"Module object";
  if (kind == u"Constant") return u"Module manager value";
  if (Module::InSet(m.RecordSetKinds, kind)) return u"Module set record";
  if (objectType == u"Form") return u"Module form";
  if (objectType == u"Command") return u"Module command";
  return u"Module object";
}

AStr AttributesPageTitle(const Module& m, AStrView kind) {
  if (kind == u"DocumentJournal") return u"Columns";
  if (kind == u"Enum") return u"Values";
  if (Module::InSet(m.RegisterKinds, kind)) return u"Attributs";
  return u"Attributes";
}

// A decoration whose title is a link of the module page to one of its views.
void AddViewLink(TWebContext& c, ValueTreeRow* group, AStrView page, AStrView view, AStrView caption) {
  const AStr link = DataLink(c.Question + u"&page=" + AStr(page) + u"&view=" + AStr(view), caption);
  AddFormElement(c, group, u"Decoration", u"", u"Title=" + EscapeTitleValue(link));
}

AStr TitleProperty(AStrView title) { return u"Title=" + EscapeTitleValue(title); }

}  // namespace

AStr TSearchByFilesConfigurationsModule::ObjectPage(const QuestionParts& parts) {
  TWebContext& c = *Context;
  const size_t n = parts.size();
  if (n < 4 || Analyser == nullptr) return JoinStrings(parts, u" - ");

  // Routing.
  const AStr kind = FullKindName(parts[2]);
  AStr objectName = parts[3];
  c.PageTitle = parts[3];
  AStr answerText;
  if (n == 5 && kind == u"CommonModule") {
    QuestionParts functionParts = parts;
    functionParts.insert(functionParts.begin() + 4, AStr(u"Functions"));
    return FunctionPage(answerText, functionParts);
  }
  if (n == 8 && (parts[4] == u"Forms" || parts[4] == u"Commands")) return FunctionPage(answerText, parts);
  if (n == 6 && (parts[4] == u"Functions" || parts[4] == u"Manager")) return FunctionPage(answerText, parts);
  if (n == 6 && parts[4] == u"Templates") return TemplatePage(answerText, parts);
  if (n == 6 && (parts[4] == u"Commands" || parts[4] == u"Forms" || parts[4] == u"Subsystems" ||
                 parts[4] == u"Files")) {
    objectName = parts[3] + u"." + parts[4] + u"." + parts[5];
  }
  answerText = JoinStrings(parts, u" - ");
  ValueTreeRow* objectRow = GetModule(*Analyser, kind, objectName);
  if (objectRow == nullptr) return answerText;

  if (InSet(CallSchemeViews, c.CurrrentView)) {
    if (c.CurrentPage.empty()) c.CurrentPage = u"Functions";
    if (ValueTreeRow* group = ChildRowNamed(objectRow, c.CurrentPage)) {
      QuestionParts schemeParts = parts;
      schemeParts.push_back(c.CurrentPage);
      return CallSchemePage(answerText, schemeParts, group);
    }
    c.CurrrentView.clear();
  } else if (AnswerModuleView(*this, objectRow, kind, objectName, answerText)) {
    return answerText;
  }

  // Main page.
  AStr& action = c.CurrentActions;
  const bool mayChange = c.ThisAdministrator == 1 && c.ReadOnly == 0;
  if (action == u"CheckModule" && mayChange) {
    c.CurrentPage = u"Validation";
    RereadAndCheckObject(*Analyser, objectRow);
    if (Analyser->TableMessages != nullptr && Analyser->TableMessages->RowCount() > 0) {
      c.AppendMessages(Analyser->TableMessages);
    }
    // The reread may have made the object's rows anew.
    objectRow = GetModule(*Analyser, kind, objectName);
    if (objectRow == nullptr) return answerText;
  }
  if (action == u"CompareContent") return u"In development";
  if (objectRow->GetS(names::Name) == u"OrdinaryApplicationModule") {
    AddCommand(c, u"UsingGlobalModules", u"Use", u"Show the use of export functions of the marked global modules");
  }
  const ReferencePatternSets patternSets{PatternTrimKinds, ModuleKinds, ServiceKinds};
  c.AddLinkRow(u"q=" + parts[0] + u"." + parts[1] + u"&findstr=" +
                   ReferenceSearchPattern(kind, objectName, patternSets),
               u"Search for object references", u"");
  if (MainConfiguration != 0) c.AddLinkRow(u"q=" + kind + u"." + objectName, u"Data", u"");
  const ValueTable* attributes = AttributesOf(objectRow);
  const int64_t attributeCount = attributes == nullptr ? 0 : attributes->RowCount();
  if (action == u"SaveContent") {
    SaveRowContent(objectRow, c.DefineTabProperty(u"ContentFileToEdit", u"Text", u"", false, false));
    c.CurrentPage = u"Content";
  } else if (action == u"CancelContent") {
    c.CurrentPage = u"Content";
  }

  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  const AStr objectType = objectRow->GetS(names::Type);
  for (int64_t i = 0; i < ChildCount(objectRow); ++i) {
    const ValueTreeRow* group = ChildAt(objectRow, i);
    if (group->GetS(names::Type) != u"Functions") continue;
    const AStr groupName = group->GetS(names::Name);
    const AStr count = NumberInParentheses(ChildCount(group));
    if (groupName == u"Functions") {
      AddFormElement(c, pages, u"Page", u"Functions", TitleProperty(ModulePageTitle(*this, kind, objectType) + count));
    } else if (groupName == u"Manager") {
      AddFormElement(c, pages, u"Page", u"Manager", TitleProperty(u"Module manager" + count));
    }
  }
  AddFormElement(c, pages, u"Page", u"Properties", u"Title=Properties");
  ValueTreeRow* attributesPage = nullptr;
  if (attributeCount > 0 && kind != u"CommonModule") {
    attributesPage = AddFormElement(c, pages, u"Page", u"Attributs", u"");
  }
  ValueTable* table = nullptr;
  for (int64_t i = 0; i < ChildCount(objectRow); ++i) {
    const ValueTreeRow* group = ChildAt(objectRow, i);
    if (group->GetS(names::Type) == u"Functions") continue;
    const AStr groupName = group->GetS(names::Name);
    if (groupName == u"TabularSections") {
      for (int64_t k = 0; k < ChildCount(group); ++k) {
        const ValueTreeRow* section = ChildAt(group, k);
        const AStr sectionName = section->GetS(names::Name);
        const ValueTable* sectionAttributes = AttributesOf(section);
        const int64_t rows = sectionAttributes == nullptr ? 0 : sectionAttributes->RowCount();
        AddFormElement(c, pages, u"Page", sectionName, TitleProperty(EscapeMarkupText(sectionName) + NumberInParentheses(rows)));
        if (sectionName == c.CurrentPage && table == nullptr && sectionAttributes != nullptr) {
          table = AttributeTable(*this, sectionAttributes, kind, false);
        }
      }
    } else {
      AddFormElement(c, pages, u"Page", groupName,
                     TitleProperty(EscapeMarkupText(groupName) + NumberInParentheses(ChildCount(group))));
      if (groupName == c.CurrentPage && table == nullptr) table = GroupTable(*this, group, groupName);
    }
  }
  ValueTable* errors = nullptr;
  if (Analyser->AnyCheckEnabled()) {
    if (c.CurrentPage == u"Validation" && c.ThisAdministrator == 1) {
      AddCommand(c, u"CheckModule", u"Check module", u"Reread changes and check module");
    }
    errors = CheckErrorRows(kind, objectName, u"", u"");
    ValueTreeRow* validation = AddFormElement(c, pages, u"Page", u"Validation", u"");
    if (errors != nullptr && errors->RowCount() > 0) {
      validation->SetSByName(u"Properties", u"Title=Check (errors " + IntToAStr(errors->RowCount()) + u")");
    }
  }

  ValueTreeRow* current = FindFormByName(c, pages, MainConfiguration != 0 ? u"Attributes" : u"Functions");
  const AStr page = c.CurrentPage;
  if (current != nullptr) {
    ValueTable* shown = nullptr;
    if (page == u"Properties") {
      shown = PropertyTable(objectRow, u"", u"");
    } else if (page == u"Functions" || page == u"Manager") {
      ValueTreeRow* links = AddFormElement(c, current, u"Group", u"Group8", u"Grouping=Horizontal");
      AddViewLink(c, links, page, u"CallScheme", u"Call scheme");
      AddViewLink(c, links, page, u"ModuleDirectives", u"Directives");
      AddViewLink(c, links, page, u"ModuleCompletely", u"Module completely");
      if (c.ReadOnly == 0) AddViewLink(c, links, page, u"ModuleEditor", u"Design");
      if (Analyser->GetFromPropertyStructureString(objectRow, u"Extension") == u"cpp") {
        shown = IncludeSchemeTable(objectRow, c.Question);
      } else {
        shown = FunctionListTable(objectRow, c.Question, true);
        c.AddLinkRow(u"q=" + c.Question + u"&view=LoadModule", u"Download module", u"");
      }
    } else if (page == u"Attributs") {
      if (kind != u"CommonModule" && attributes != nullptr) shown = AttributeTable(*this, attributes, kind, true);
    } else if (page == u"Validation") {
      if (errors != nullptr) {
        shown = LinkCheckErrorRows(errors);
        DeleteColumnsByNames(shown, u"Type,Name,CountErrors");
      }
    } else {
      shown = table;
      table = nullptr;
    }
    if (attributesPage != nullptr) {
      attributesPage->SetSByName(u"Properties", u"Title=" + AttributesPageTitle(*this, kind) +
                                                    NumberInParentheses(attributeCount));
    }
    if (shown != nullptr && shown->RowCount() > 0) {
      // The cells hold escaped texts, so the search text is marked in its escaped form.
      if (!FindString.empty()) HighlightInTable(shown, EscapeMarkupText(FindString));
      ValueTreeRow* element = AddOwnedTable(c, current, page, u"WithoutMarked=1", shown, u"", u"");
      AppendElementProperties(FindFormChild(element, u"CountFunctions"), u";ShowTotals=Header;Title=Functions");
      AppendElementProperties(FindFormChild(element, u"LineCount"), u";ShowTotals=Header;Title=Rows");
    } else if (shown != nullptr) {
      DeleteObject1C(shown);
    }
  }
  if (table != nullptr) DeleteObject1C(table);
  if (errors != nullptr) DeleteObject1C(errors);
  return answerText;
}

}  // namespace kovra
