// Shared fixture of the data pages' tests (list, object, constants, infobase users, console): a
// fake data side in place of the interpreter's service tables that records every request it is
// given and answers from what the test set, and a way to build one page directly in a prepared
// request context, the way the dispatcher leaves it for a builder.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pages_test_support.h"
#include "runtime/unique_strings.h"
#include "web/answer_driver.h"
#include "web/dispatcher.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"

namespace kovra::testing {

// One request the fake data side received, as texts.
struct DataCall {
  std::string kind;     // kind + "." + name
  std::string request;  // "key=value;" per key in order (values as texts)
  std::string columns;  // the column list joined by ","; "<none>" when no Array came
  std::string filters;  // "Property Sign Value Type Name UI|" per filter row
  bool tab = false;     // a tab table came with it
};

// What the fake data side answers.
struct FakeDataSide {
  // Settings rows per "kind.name" appended by a TableSettingForm request when the table lacks
  // their Name: Visible, Name, Type, Presentation, VariantSelection.
  std::map<std::u16string, std::vector<std::vector<std::u16string>>> settings;
  // A list or object request: the result gets the marks column when asked, then the listed
  // columns (the requested ones when empty), then these rows (cells in column order).
  std::u16string columns;
  std::vector<std::vector<std::u16string>> rows;
  std::u16string presentation, comment, error, resultExecution;
  std::u16string settingsError;  // the "Error" of a TableSettingForm request
  int64_t total = 0;
  int64_t piece = 0;
  std::vector<DataCall> calls;
};
inline FakeDataSide fakeData;

inline std::string ToUtf8(AStrView text) { return AStrToUtf8(AStr(text)); }

inline void AnswerFromFake(ValueTable* result, ValueTable* tab, AStrView kind, AStrView name,
                           Array* columns, Structure* request, ValueTable* filters) {
  DataCall call;
  call.kind = ToUtf8(kind) + "." + ToUtf8(name);
  for (int64_t i = 0; i < request->Count(); ++i) {
    call.request += ToUtf8(request->keys->values.GetS(i)) + "=" +
                    ToUtf8(request->values->values.GetS(i)) + ";";
  }
  if (columns == nullptr) {
    call.columns = "<none>";
  } else {
    for (int64_t i = 0; i < columns->values.count; ++i) {
      call.columns += (i > 0 ? "," : "") + ToUtf8(columns->values.GetS(i));
    }
  }
  for (int64_t i = 0; filters != nullptr && i < filters->RowCount(); ++i) {
    const ValueTreeRow* row = (*filters->rows)[static_cast<size_t>(i)];
    for (const char16_t* column : {u"Property", u"Sign", u"Value", u"Type", u"Name"}) {
      call.filters += ToUtf8(row->GetSByName(column)) + " ";
    }
    call.filters += ToUtf8(row->GetSByName(u"UI")) + "|";
  }
  call.tab = tab != nullptr;
  fakeData.calls.push_back(call);

  if (request->GetS(u"ServiceTable") == u"TableSettingForm" && columns == nullptr) {
    for (const auto& cells : fakeData.settings[AStr(kind) + u"." + AStr(name)]) {
      if (FindRowByText(result, u"Name", cells[1]) != nullptr) continue;
      ValueTreeRow* row = AppendTableRow(result);
      const char16_t* names[] = {u"Visible", u"Name", u"Type", u"Presentation",
                                 u"VariantSelection"};
      for (size_t i = 0; i < 5 && i < cells.size(); ++i) row->SetSByName(names[i], cells[i]);
    }
    if (!fakeData.settingsError.empty()) request->SetS(u"Error", fakeData.settingsError);
    return;
  }
  if (!request->GetS(u"TextScript").empty() || kind.empty()) {
    request->SetS(u"ResultExecution", fakeData.resultExecution);
  }
  const AStr marks = request->GetS(u"ColumnNameForMarked");
  if (!marks.empty()) result->AddMissingColumns(marks);
  std::vector<AStr> filled;  // the columns the rows' cells go to, in order
  if (!fakeData.columns.empty()) {
    size_t from = 0;
    while (from <= fakeData.columns.size()) {
      const size_t comma = std::min(fakeData.columns.find(u',', from), fakeData.columns.size());
      filled.push_back(fakeData.columns.substr(from, comma - from));
      from = comma + 1;
    }
  } else if (columns != nullptr) {
    for (int64_t i = 0; i < columns->values.count; ++i) filled.push_back(columns->values.GetS(i));
  }
  for (const AStr& column : filled) result->AddMissingColumns(column);
  for (const auto& cells : fakeData.rows) {
    ValueTreeRow* row = AppendTableRow(result);
    for (size_t i = 0; i < cells.size() && i < filled.size(); ++i) {
      row->SetSByName(filled[i], cells[i]);
    }
  }
  if (!fakeData.presentation.empty()) request->SetS(u"Presentation", fakeData.presentation);
  if (!fakeData.comment.empty()) request->SetS(u"Comment", fakeData.comment);
  if (!fakeData.error.empty()) request->SetS(u"Error", fakeData.error);
  request->SetL(u"TotalRowsInData", fakeData.total);
  request->SetL(u"CountRowsPerOnePieceData", fakeData.piece);
}

class DataPagesTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    fakeData = FakeDataSide();
    ServiceTableHook = AnswerFromFake;
    // Wes may change the catalog of goods and the documents of sales; Rita may only read them.
    WriteProfile(u"Writers", {{u"Catalog", u"Goods"}, {u"Document", u"Sale"},
                              {u"InformationRegister", u"Prices"},
                              {u"AccumulationRegister", u"Stock"},
                              {u"Constant", u"Rate"}});
    AddLogin(u"Wes", u"", u"1", u"Writers", u"");
    WriteProfile(u"Readers", {{u"Catalog", u"Goods"}, {u"Enum", u"Colours"}}, u"1");
    AddLogin(u"Rita", u"", u"1", u"Readers", u"");
  }
  void TearDown() override {
    fakeData = FakeDataSide();
    PagesTest::TearDown();
  }

  // The request context as the dispatcher leaves it for a page builder of (kind, name) asked by
  // the login in the tab; setup may change it before the page begins.
  void Prepare(const std::u16string& login, AStrView kind, AStrView name, AStrView tab,
               const std::function<void(TWebContext&)>& setup = nullptr) {
    TWebContext& c = context();
    ClearAnswer(c);
    c.QuestionParameters->Clear();
    c.CurrrentLogin = login;
    FindCurrentLogin(c);
    SetUpLogin(c);
    c.ThisAdministrator = login.find(u"Administrator") != std::u16string::npos ? 1 : 0;
    c.CurrentSession = kSession;
    c.CurrentTab = tab;
    c.CurrentTabProperties = c.GetTabPropertiesTable(kSession, tab);
    c.QuestionKind = kind;
    c.QuestionName = name;
    c.CurrentUniqueIdentifier.clear();
    c.CurrrentView.clear();
    c.CurrentActions.clear();
    c.SortText.clear();
    c.TabDataChanged = 0;
    c.FormListAsChoice = 0;
    c.NamePropertiesLikeSelection.clear();
    c.TestAllLinksMode = 0;
    c.ObjectFormMode = 0;
    if (setup) setup(c);
    BeginFormPage(c, u"");
  }

  // The elements under the page's root, depth first: "Type Name [Properties]" a line.
  std::string Elements() {
    std::string out;
    std::function<void(const ValueTreeRow*)> walk = [&](const ValueTreeRow* row) {
      for (int64_t i = 0; i < row->RowCount(); ++i) {
        const ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
        if (child->GetSByName(u"Type") == u"Field" && row->GetSByName(u"Type") == u"Table") {
          continue;  // the columns of a table
        }
        out += ToUtf8(child->GetSByName(u"Type")) + " " + ToUtf8(child->GetSByName(u"Name")) +
               " [" + ToUtf8(child->GetSByName(u"Properties")) + "]\n";
        walk(child);
      }
    };
    if (context().FormTree->RowCount() > 0) walk((*context().FormTree->rows)[0]);
    return out;
  }
  // The names of the commands of the page, joined by ",".
  std::string CommandNames() {
    std::string out;
    const ValueTable* commands = context().CommandsTable;
    for (int64_t i = 0; i < commands->RowCount(); ++i) {
      out += (out.empty() ? "" : ",") +
             ToUtf8((*commands->rows)[static_cast<size_t>(i)]->GetSByName(u"Name"));
    }
    return out;
  }
  // The page's links as "ref|caption" lines.
  std::string LinkRows() {
    std::string out;
    const ValueTable* links = context().LinksTable;
    for (int64_t i = 0; i < links->RowCount(); ++i) {
      const ValueTreeRow* row = (*links->rows)[static_cast<size_t>(i)];
      out += ToUtf8(row->GetSByName(u"Ref")) + "|" + ToUtf8(row->GetSByName(u"Capt")) + "\n";
    }
    return out;
  }
  // The page's errors, one a line.
  std::string ErrorRows() {
    std::string out;
    const ValueTable* errors = context().ErrorsTable;
    for (int64_t i = 0; i < errors->RowCount(); ++i) {
      out += ToUtf8((*errors->rows)[static_cast<size_t>(i)]->GetSByName(u"Error")) + "\n";
    }
    return out;
  }
  // The data table bound to a Table element of the page; null when none.
  const ValueTable* PageTable(AStrView name) {
    const ValueTreeRow* row = FindRowByText(context().FormDataTable, u"Property", name);
    return row == nullptr ? nullptr
                          : static_cast<const ValueTable*>(row->GetVByName(u"Value"));
  }
  // One column of a data table of the page, one cell a line.
  std::string PageColumn(AStrView table, AStrView column) {
    std::string out;
    const ValueTable* data = PageTable(table);
    for (int64_t i = 0; data != nullptr && i < data->RowCount(); ++i) {
      out += ToUtf8((*data->rows)[static_cast<size_t>(i)]->GetSByName(column)) + "\n";
    }
    return out;
  }
  std::string ColumnNames(const ValueTable* table) {
    std::string out;
    for (int64_t i = 0; table != nullptr && i < table->ColumnCount(); ++i) {
      out += (i > 0 ? "," : "") + ToUtf8(Type64ToStr((*table->Cols)[static_cast<size_t>(i)]->nameKey));
    }
    return out;
  }
  // The property's row cells "Value|UI|Type|TypesForChoose" in the tab; "<absent>" when none.
  std::string TabRow(AStrView tab, AStrView property) {
    const ValueTreeRow* row =
        FindPropertyRow(context().GetTabPropertiesTable(kSession, tab), property);
    if (row == nullptr) return "<absent>";
    return ToUtf8(CellText(row, names::Value)) + "|" + ToUtf8(CellText(row, names::UI)) + "|" +
           ToUtf8(CellText(row, names::Type)) + "|" + ToUtf8(CellText(row, names::TypesForChoose));
  }
  // The last request of the fake whose kind is the text.
  const DataCall* LastCall(const std::string& kind) {
    for (auto it = fakeData.calls.rbegin(); it != fakeData.calls.rend(); ++it) {
      if (it->kind == kind && it->request.find("ServiceTable=TableSettingForm") == std::string::npos) {
        return &*it;
      }
    }
    return nullptr;
  }
};

}  // namespace kovra::testing
