// The function page of the search-and-check module: one function of a module shown as coloured
// text with links to the functions it calls, its variables, its check errors and an editor of
// its text; and the text fields and the function table that the object page and the module views
// share with it.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/coloured_text.h"
#include "checks/module_checks.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/row_cells.h"
#include "words/word_properties.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// A row that a module group holds (a function, a procedure, the module's begin): null for any
// other row, such as a form, a template or the object itself.
ValueTreeRow* AsModuleRow(ValueTreeRow* row) {
  if (row == nullptr || row->owner == nullptr) return nullptr;
  return row->owner->GetSByName(u"Type") == u"Functions" ? row : nullptr;
}

// The edited text posted in the tab. The editor stores its text as a long text, whose tab row
// holds a position in the long-text store; a text posted into a tab that never showed the editor
// lands in the tab row as it is, and must not be read as a position of another text.
AStr PostedEditText(TWebContext& c) {
  const ValueTreeRow* row = FindPropertyRow(c.CurrentTabProperties, u"ContentFileToEdit");
  if (row != nullptr && !IsLongTextType(CellText(row, names::Type))) {
    return CellText(row, names::Value);
  }
  return c.DefineTabProperty(u"ContentFileToEdit", u"Text", u"", false, false);
}

// The variables table of the function. Listing the variables runs the variable check, which
// reports into the error table under the object checked last (and zeroes the run's error count):
// a listing must not add rows naming another object, so the rows it added in front of the table
// are dropped and the counts put back.
ValueTable* VariablesTableOf(ClassRMT& a, ValueTreeRow* function) {
  const int64_t rows = a.TableCheckModules == nullptr ? 0 : a.TableCheckModules->RowCount();
  const int64_t errorCount = a.ErrorCount;
  const int64_t newErrorCount = a.NewErrorCount;
  ValueTable* table = BuildVariablesTable(a, function);
  if (a.TableCheckModules != nullptr) {
    for (int64_t added = a.TableCheckModules->RowCount() - rows; added > 0; --added) {
      a.TableCheckModules->DeleteRow(0);
    }
  }
  a.ErrorCount = errorCount;
  a.NewErrorCount = newErrorCount;
  return table;
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::FunctionPage(AStr& answerText, const QuestionParts& parts) {
  TWebContext& c = *Context;
  // 1.
  answerText = JoinStrings(parts, u" - ");
  if (parts.size() < 6 || Analyser == nullptr) return answerText;
  ClassRMT& a = *Analyser;
  const bool eight = parts.size() >= 8;
  const AStr& kind = parts[2];
  const AStr& object = parts[3];
  AStr functionPath = object + u"." + parts[4] + u"." + parts[5];
  AStr modulePath = kind + u"." + object + u"." + parts[4];
  if (eight) {
    functionPath += u"." + parts[6] + u"." + parts[7];
    modulePath += u"." + parts[5] + u"." + parts[6];
  }
  const AStr location = parts[4] + u"." + parts[5];

  // 2.
  ValueTreeRow* function = AsModuleRow(GetModule(a, kind, functionPath));
  if (function == nullptr) return answerText;

  // 3.
  if (c.CurrrentView == u"CallScheme" || c.CurrrentView == u"SchemeCallsWithCommonFunctions") {
    return CallSchemePage(answerText, parts, function);
  }
  if (c.CurrrentView == u"CompareWithOthersOfSameType") {
    return CompareWithSameTypePage(answerText, function);
  }

  // 4.
  c.AddLinkRow(u"q=" + c.Question + u"&view=CallScheme", u"Call scheme", u"");
  c.AddLinkRow(u"q=" + c.Question + u"&view=CompareWithOthersOfSameType", u"Compare with others",
               u"Compare an event handler with other objects of the same type");
  c.AddLinkRow(u"q=" + JoinStrings(parts, u".", 4), kind + u"." + object, u"");

  // 5. An edit changes the text in memory only; the dump file stays as it was read.
  if (c.CurrentActions == u"SaveContent") {
    if (c.ReadOnly == 0) ReplaceTextWords(a, function, PostedEditText(c));
  } else if (c.CurrentActions == u"CancelContent") {
    c.CurrentPage = u"Content";
  }

  // 6.
  const Array* words = ArrayInCell(function, names::TextWords);
  c.PageTitle = function->GetS(names::Name);

  // 7.
  if (!FindString.empty()) {
    c.PageTitle += u" (search " + FindString + u")";
    AStr module = parts[0] + u"." + parts[1] + u"." + kind + u"." + object;
    if (eight) module += u"." + parts[4] + u"." + parts[5];
    c.AddLinkRow(u"q=" + module + u"&page=" + (eight ? parts[6] : parts[4]) + u"&findstr=" + FindString,
                 u"Module", u"");
  }

  // 8.
  if (kind == u"CommonModule") {
    const ValueTreeRow* group = function->owner;
    const ValueTreeRow* objectRow = group == nullptr ? nullptr : group->owner;
    const bool exported = GetPropertyValueAbs(function, StrToType64(u"Export")) != 0;
    const bool global =
        objectRow != nullptr && GetPropertyValueAbs(objectRow, StrToType64(u"Global")) == 1;
    const AStr name = function->GetS(names::Name);
    const AStr calls = !exported || global ? name : object + u"." + name;
    c.AddLinkRow(u"q=" + parts[0] + u"." + parts[1] + u"&findstr=" + calls, u"Search for calls", u"");
  }

  // 9.
  ValueTreeRow* search =
      AddFormElement(c, c.RootFormRow, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");

  // 10.
  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  AddFormElement(c, pages, u"Page", u"Content", u"");
  AddFormElement(c, pages, u"Page", u"VarsFunction", u"");

  // 11.
  ValueTable* errors = nullptr;
  if (a.AnyCheckEnabled()) {
    if (c.ThisAdministrator == 1) {
      AddCommand(c, u"CheckFunction", u"", u"");
      if (c.CurrentActions == u"CheckFunction" || c.CurrentActions == u"SaveContent") {
        // The reread replaces the object's rows: the function is looked up again afterwards.
        if (ValueTreeRow* objectRow = GetModule(a, kind, object)) RereadAndCheckObject(a, objectRow);
        function = AsModuleRow(GetModule(a, kind, functionPath));
        if (function == nullptr) {
          answerText = JoinStrings(parts, u" - ");
          return answerText;
        }
        words = ArrayInCell(function, names::TextWords);
      }
    }
    errors = CheckErrorRows(kind, object, location, u"");
    ValueTreeRow* validation = AddFormElement(c, pages, u"Page", u"Validation", u"");
    if (errors != nullptr && errors->RowCount() > 0) {
      if (c.CurrentActions == u"SaveContent") c.CurrentPage = u"Design";
      validation->SetSByName(u"Properties",
                             u"Title=Check (errors " + IntToAStr(errors->RowCount()) + u")");
    }
  }
  const bool hasErrors = errors != nullptr && errors->RowCount() > 0;

  // 12.
  if (c.ReadOnly == 0) AddFormElement(c, pages, u"Page", u"Design", u"");

  // 13.
  ValueTreeRow* current = FindFormByName(c, pages, u"Content");
  const AStr& page = c.CurrentPage;

  // 14.
  if (page == u"Content" || page == u"VarsFunction" || page == u"Validation") {
    if (page == u"VarsFunction") {
      ValueTable* variables = VariablesTableOf(a, function);
      DeleteColumnsByNames(variables, u"IdName");
      for (int64_t i = 0; i < variables->RowCount(); ++i) {
        ValueTreeRow* row = (*variables->rows)[static_cast<size_t>(i)];
        const AStr name = row->GetSByName(u"Name");
        row->SetSByName(u"Name", DataLink(c.Question + u"&findstr=" + name, name));
      }
      AddOwnedTable(c, current, u"VarsFunction", u"WithoutMarked=1", variables, u"", u"");
    } else if (page == u"Validation" && errors != nullptr) {
      ValueTable* linked = LinkCheckErrorRows(errors);
      DeleteColumnsByNames(linked, u"Type,Name,CountErrors");
      AddOwnedTable(c, current, u"TableCheckModules", u"WithoutMarked=1", linked, u"", u"");
    }
    // The other rows of the module link to their pages; rows of the function's own name do not.
    Array* names = NewArray();
    const ValueTreeRow* group = function->owner;
    const Type64 ownId = function->GetL(names::IdName);
    for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
      const Type64 id = (*group->rows)[static_cast<size_t>(i)]->GetL(names::IdName);
      if (id != ownId && id != 0) names->FindOrAdd(id);
    }
    AddColouredTextField(current, words, names, modulePath, kind + u"." + functionPath);
    FreeArray(names);
  } else if (page == u"Design") {
    // 15.
    AddTextEditField(current, words);
    if (hasErrors) {
      ValueTable* linked = LinkCheckErrorRows(errors);
      DeleteColumnsByNames(linked, u"Type,Name,CountErrors");
      AddOwnedTable(c, current, u"TableCheckModules", u"WithoutMarked=1", linked, u"", u"");
    }
  }
  if (errors != nullptr) DeleteObject1C(errors);

  // 16.
  answerText = JoinStrings(parts, u" - ");
  return answerText;
}

void TSearchByFilesConfigurationsModule::AddTextEditField(ValueTreeRow* parent, const Array* words) {
  if (Context == nullptr || Analyser == nullptr || parent == nullptr) return;
  TWebContext& c = *Context;
  c.SetTabPropertyValue(u"ContentFileToEdit", u"Text", WordsToString(*Analyser, words));
  AddFormElement(c, parent, u"Field", u"ContentFileToEdit", u"Kind=Text;WidthColumn=100;Title=_");
}

void TSearchByFilesConfigurationsModule::AddColouredTextField(ValueTreeRow* parent,
                                                              const Array* words,
                                                              const Array* names,
                                                              AStrView modulePath,
                                                              AStrView beginningTarget) {
  if (Context == nullptr || Analyser == nullptr || parent == nullptr) return;
  TWebContext& c = *Context;
  const AStr text = u"<br>" + ColourModuleText(*Analyser, words, names, u"SAC." + VariantName + u".",
                                               modulePath, FindString, FindLine, beginningTarget);
  c.SetTabPropertyValue(u"TextFunction", u"HTML", text);
  AddFormElement(c, parent, u"Field", u"TextFunction", u"Kind=Text1C;WidthColumn=100;Title=_");
}

ValueTable* TSearchByFilesConfigurationsModule::FunctionListTable(ValueTreeRow* objectRow,
                                                                  AStrView linkBase,
                                                                  bool functionsOnly) {
  ValueTable* table = NewValueTable(u"Name,ParametersFunction,Export,LineNumber");
  if (objectRow == nullptr || Analyser == nullptr || Context == nullptr) return table;
  const AStr& page = Context->CurrentPage;
  const Type64 exportKey = StrToType64(u"Export");
  const Type64 lineKey = StrToType64(u"LineNumber");
  for (int64_t g = 0; g < objectRow->RowCount(); ++g) {
    const ValueTreeRow* group = (*objectRow->rows)[static_cast<size_t>(g)];
    const AStr groupName = group->GetS(names::Name);
    if (groupName != page) continue;
    for (int64_t i = 0; i < group->RowCount(); ++i) {
      ValueTreeRow* source = (*group->rows)[static_cast<size_t>(i)];
      const AStr type = source->GetS(names::Type);
      const AStr name = source->GetS(names::Name);
      if (type == u"Function" || type == u"Procedure") {
        ValueTreeRow* row = AppendTableRow(table);
        row->SetSByName(u"Name", DataLink(AStr(linkBase) + u"." + groupName + u"." + name,
                                          source->GetS(names::Presentation)));
        row->SetSByName(u"ParametersFunction", GetParametersText(*Analyser, source, false));
        row->SetLByName(u"Export", GetPropertyValueAbs(source, exportKey));
        row->SetLByName(u"LineNumber", GetPropertyValueAbs(source, lineKey));
      } else if (!functionsOnly) {
        ValueTreeRow* row = AppendTableRow(table);
        row->SetSByName(u"Name", u"#" + type + (name.empty() ? AStr() : u" " + name));
      }
    }
  }
  return table;
}

}  // namespace kovra
