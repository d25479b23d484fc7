// Page helpers: the name-set tests and type texts of the context, link markup, Properties
// texts, small text operations, kind names, search matching, the message, link and error rows
// of the answer, the marks of the current tab, the objects of a kind and a few table operations.
#include "web/page_helpers.h"

#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "runtime/table_operations.h"
#include "runtime/unique_strings.h"
#include "datasource/module_registry.h"
#include "pages/home_page.h"
#include "web/session_tab_store.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Builds and reads the small texts a web answer is made of, and fills tables for a TWebContext.
// Links travel in two steps: MakeLinkMarkup, and TextToLinks for addresses that are not web ones,
// write bracket markup, which LinkMarkupToAnchors later makes into HTML. The pair "#&" stands for
// ";" on the way, and both LinkMarkupToAnchors and ParseProperties turn it back. The row methods
// append to the context's own tables, while FillObjectsOfKind empties and refills the table it is
// given. Find counts positions from 1 and gives 0 for no match, whereas substr counts from 0, so
// the cuts here shift by one.
bool InNameSet(const Array* set, AStrView text) { return NameSetHolds(set, text); }

// An empty part counts as not contained; ContainsAnyOfList and MatchesSearchString rely on this to
// ignore empty items and an empty search.
bool Contains(AStrView text, AStrView part) { return Find(text, part) > 0; }

}  // namespace

// ---- Name sets and type texts ----

bool TWebContext::IsValueTypeName(AStrView text) const { return InNameSet(ValueTypeNames, text); }

bool TWebContext::IsReferenceKind(AStrView text) const { return InNameSet(ReferenceKinds, text); }

bool TWebContext::IsNonDataKind(AStrView text) const { return InNameSet(NonDataKinds, text); }

// True also for texts that leave the type open: an empty one, a list held together by commas or
// line breaks, "Any" and "AnyRef". Only a single definite type reaches the lookup in
// ReferenceKinds.
bool TWebContext::IsReferenceOrCompositeType(AStrView typeText) const {
  if (typeText.empty()) return true;
  if (typeText.find(u',') != AStrView::npos || typeText.find(u'\n') != AStrView::npos) return true;
  if (typeText == u"Any" || typeText == u"AnyRef") return true;
  return IsReferenceKind(typeText);
}

// Cuts a type text into the type, which is returned, and the rest, which goes to qualifier. When
// nothing is cut off, qualifier keeps its old content, so a caller that reads it must clear it
// first.
AStr TWebContext::SplitTypeQualifier(AStrView typeText, AStr& qualifier) const {
  if (typeText.empty()) return AStr();
  const int p = Find(typeText, u".");
  // Covers both a text without a dot (0) and a head shorter than three characters, since the head
  // is p - 1 long. Such a text is returned whole.
  if (p < 4) return AStr(typeText);
  const AStr head(typeText.substr(0, static_cast<size_t>(p - 1)));
  const AStr tail(typeText.substr(static_cast<size_t>(p)));
  // A value type has a one-word name, so everything after the first dot is its qualifier:
  // "Number.10.2" gives "Number" and "10.2".
  if (IsValueTypeName(head)) {
    qualifier = tail;
    return head;
  }
  // Other types have a two-part name, so the cut is at the second dot: "Catalog.Goods.X1" gives
  // "Catalog.Goods" and "X1". With one dot only, the text is already a bare type.
  const size_t dot = tail.find(u'.');
  if (dot == AStr::npos) return AStr(typeText);
  qualifier = tail.substr(dot + 1);
  return head + u"." + tail.substr(0, dot);
}

AStr TWebContext::TypeWithoutQualifier(AStrView typeText) const {
  AStr discarded;
  return SplitTypeQualifier(typeText, discarded);
}

// ---- Links ----

AStr MakeLinkMarkup(AStrView target, AStrView caption) {
  AStr shown(caption);
  // LinkMarkupToAnchors replaces every bracket it finds, so brackets in the caption must be coded
  // or they would turn into pieces of an href. The caption "a[1]" becomes "a&#91#&1&#93#&", and
  // the later change of "#&" to ";" completes the character references.
  if (shown.find(u'[') != AStr::npos || shown.find(u']') != AStr::npos) {
    shown = ReplaceAll(ReplaceAll(shown, u"[", u"&#91#&"), u"]", u"&#93#&");
  }
  if (shown.empty()) shown = AStr(target);
  return u"<a[" + AStr(target) + u"]>" + shown + u"</a>";
}

AStr LinkMarkupToAnchors(AStrView markup, AStrView linkTarget, bool dashed) {
  // The leading blank parts the tag name from its first attribute: "<a[X]>" becomes "<a
  // href="rb-form.php?q=X">".
  AStr opening = u" ";
  if (linkTarget == u"0") opening += u"target=\"_blank\" ";
  opening += u"href=\"rb-form.php?q=";
  const AStr closing = u"\"";
  // The replacement covers the whole markup, not just link targets. With dashed set, plain
  // brackets stay as ordinary text.
  AStr html = dashed ? ReplaceAll(ReplaceAll(markup, u"[--", opening), u"--]", closing)
                     : ReplaceAll(ReplaceAll(markup, u"[", opening), u"]", closing);
  if (Contains(html, u"#&")) html = ReplaceAll(html, u"#&", u";");
  return html;
}

AStr TextToLinks(AStrView address, AStrView caption) {
  AStr link;
  if (StrStartsWith(address, u"http")) {
    link = u"<a target=\"_blank\" href=\"" + AStr(address) + u"\">";
  } else if (StrStartsWith(address, u"www.")) {
    link = u"<a target=\"_blank\" href=\"http://" + AStr(address) + u"\">";
  } else {
    // This form is still markup and becomes a working link only after LinkMarkupToAnchors, unlike
    // the two finished anchors above.
    link = u"<a[" + AStr(address) + u"]>";
  }
  return link + AStr(caption) + u"</a>";
}

// ---- Texts ----

int64_t ParseProperties(AStrView text, Structure* structure, AStrView itemSeparator,
                        AStrView keySeparator) {
  // Keys, values and cursor are reset together before the text is looked at, so even a blank text
  // leaves the structure empty and not with its former content.
  structure->keys->values.Clear();
  structure->values->values.Clear();
  structure->cursor->index = -1;
  const AStr trimmed = TrimAll(text);
  if (trimmed.empty()) return 0;
  StringList items;
  SplitToListKeepEmpty(trimmed, itemSeparator, items);
  for (const AStr& item : items) {
    // Only the first key separator splits an item, so "Title=a=b" gives the value "a=b". An empty
    // key separator makes each item count as having none, and nothing is stored.
    const size_t at = keySeparator.empty() ? AStr::npos : item.find(keySeparator);
    if (at == AStr::npos || at == 0) continue;
    const AStr key = item.substr(0, at);
    AStr value = item.substr(at + keySeparator.size());
    // The change back to ";" has to wait until the items are split. With ";" between items,
    // "Title=A#&B;Width=5" then yields the title "A;B"; done earlier, the title would be cut after
    // "A".
    if ((key == u"Title" || key == u"Source") && Contains(value, u"#&")) {
      value = ReplaceAll(value, u"#&", u";");
    }
    structure->SetLByKey(StoredTextValue(key), StoredTextValue(value));
  }
  return structure->Count();
}

AStr TodayText() { return FormatMomentAs(CurrentMoment(), kFormYMD); }

AStr TextInParentheses(AStrView text) {
  const AStr trimmed = TrimAll(text);
  return trimmed.empty() ? AStr() : u" (" + trimmed + u")";
}

bool ContainsAnyOfList(const TWebContext*, AStrView text, AStrView commaList) {
  StringList items;
  SplitToListKeepEmpty(commaList, u",", items);
  for (const AStr& item : items) {
    if (Contains(text, item)) return true;
  }
  return false;
}

AStr WithTrailingSeparator(AStrView path) {
  if (!path.empty() && path.back() == u'/') return AStr(path);
  return AStr(path) + u"/";
}

// Several kinds share a collection, for instance "Information" and "InformationRegister". The
// table is compared with the kind as given, and only a text not found there is trimmed. A
// collection name such as "Catalogs" therefore comes back unchanged.
AStr KindToCollectionName(AStrView kind) {
  static const struct {
    const char16_t* kind;
    const char16_t* collection;
  } kCollections[] = {
      {u"Constant", u"Constants"},
      {u"Catalog", u"Catalogs"},
      {u"Document", u"Documents"},
      {u"Enum", u"Enums"},
      {u"Report", u"Reports"},
      {u"DataProcessor", u"DataProcessors"},
      {u"ChartOfCharacteristicTypes", u"ChartsOfCharacteristicTypes"},
      {u"ChartOfAccounts", u"ChartsOfAccounts"},
      {u"Account", u"ChartsOfAccounts"},
      {u"ChartOfCalculationTypes", u"ChartsOfCalculationTypes"},
      {u"Information", u"InformationRegisters"},
      {u"Informations", u"InformationRegisters"},
      {u"InformationRegister", u"InformationRegisters"},
      {u"Accumulation", u"AccumulationRegisters"},
      {u"Accumulations", u"AccumulationRegisters"},
      {u"AccumulationRegister", u"AccumulationRegisters"},
      {u"Accounting", u"AccountingRegisters"},
      {u"AccountingRegister", u"AccountingRegisters"},
      {u"DocumentJournal", u"DocumentJournals"},
      {u"ExchangePlan", u"ExchangePlans"},
      {u"Module", u"Modules"},
      {u"CommonModule", u"CommonModules"},
      {u"ExternalModule", u"ExternalModules"},
      {u"WebService", u"WebServices"},
      {u"Role", u"Roles"},
      {u"Subsystem", u"Subsystems"},
      {u"Directory", u"Directories"},
      {u"Dir", u"Directories"},
      {u"Type", u"Types"},
      {u"SessionParameter", u"SessionParameters"},
      {u"EventSubscription", u"EventSubscriptions"},
      {u"ScheduledJob", u"ScheduledJobs"},
      {u"FunctionalOption", u"FunctionalOptions"},
      {u"DefinedType", u"DefinedTypes"},
      {u"CommonAttribute", u"CommonAttributes"},
      {u"CommonForm", u"CommonForms"},
      {u"CommonTemplate", u"CommonTemplates"},
      {u"Journal", u"DocumentJournals"},
  };
  for (const auto& entry : kCollections) {
    if (kind == entry.kind) return entry.collection;
  }
  return TrimAll(kind);
}

// Without exact only the three texts are lowered, not the search text, so the caller must pass it
// in lower case already: "goo" finds "Goods", "Goo" does not. The order of the tests decides the
// result when several texts match.
int MatchesSearchString(AStrView search, bool exact, AStrView t1, AStrView t2, AStrView t3) {
  const AStr a = exact ? AStr(t1) : Lower(t1);
  const AStr b = exact ? AStr(t2) : Lower(t2);
  const AStr c = exact ? AStr(t3) : Lower(t3);
  if (Contains(a, search)) return 1;
  if (!b.empty() && Contains(b, search)) return 2;
  if (!c.empty() && Contains(c, search)) return 3;
  return 0;
}

int64_t ParseNumberText(AStrView text) {
  if (text.empty()) return 0;
  // The text is brought into the form StrToNumber reads: "1 234,50" becomes "1234.50".
  AStr number = RemoveChars(TrimAll(text), u" ");
  number = ReplaceAll(number, u",", u".");
  number = RemoveChars(number, u"\u00A0");
  return StrToNumber(number);
}

namespace {

// A moment text written by a form; the empty moment when the text does not read as a moment.
AStr MomentTextOr(AStrView text, AStrView form) {
  return FormatMomentAs(TextToMomentOrEmpty(text), form);
}

// Presentation of a value of one definite kind (or of none).
AStr PresentationOfKind(AStrView type, AStrView value) {
  AStr qualifier;
  // Only the part before the first dot selects the branch. The rest is used for "String" alone, so
  // "Number.10.2" is treated just like "Number".
  const AStr kind = type.find(u'.') == AStrView::npos ? AStr(type) : TextBefore(type, u".");
  if (type.find(u'.') != AStrView::npos) qualifier = TextAfter(type, u".");
  if (kind == u"Number") return IntToAStr(ParseNumberText(value));
  if (kind == u"Boolean") {
    return value == u"1" || value == u"Yes" || value == u"True" ? AStr(u"1") : AStr();
  }
  if (kind == u"String") {
    // The qualifier is the greatest length, and "0" or none means no limit: "String.5" shows
    // "Warehouse" as "Wareh".
    if (!qualifier.empty() && qualifier != u"0") {
      const int64_t length = StrToNumber(qualifier);
      if (length < static_cast<int64_t>(value.size())) return AStr(value.substr(0, static_cast<size_t>(length)));
    }
    return AStr(value);
  }
  if (kind == u"Period") return AStr(value);
  if (kind == u"Moment" || kind == u"DateTime") return MomentTextOr(value, kFormYMDHMS);
  if (kind == u"Date") return MomentTextOr(value, kFormYMD);
  if (kind == u"Time") {
    // The time is completed to six digits and put behind a fixed date so that it reads as a full
    // moment: "12:30" becomes "1230", then "123000", then "00010101123000".
    AStr digits = RemoveChars(value, u":");
    while (digits.size() < 6) digits += u"0";
    return MomentTextOr(u"00010101" + digits, kFormYMDHMS);
  }
  return AStr();
}

}  // namespace

// A definite type goes straight to PresentationOfKind. For "Any", "AnyRef" or a comma list the
// type must come from the value itself, so the method calls itself with an empty type, finds the
// type at the front of the value and calls itself again with the two separated.
AStr ValuePresentationByType(const TWebContext& context, AStrView type, AStrView value) {
  if (type == u"Any" || type == u"AnyRef" || type.find(u',') != AStrView::npos) {
    return ValuePresentationByType(context, u"", value);
  }
  if (type.empty() && !value.empty()) {
    const int p = Find(value, u".");
    // No type can be split off here. The value is shown as it is, unless it is just the name of a
    // value type, which stands for an empty value of that type.
    if (p < 4) {
      if (context.IsValueTypeName(value)) return ValuePresentationByType(context, value, u"");
      return AStr(value);
    }
    const AStr head(value.substr(0, static_cast<size_t>(p - 1)));
    const AStr tail(value.substr(static_cast<size_t>(p)));
    if (context.IsValueTypeName(head)) return ValuePresentationByType(context, head, tail);
    const size_t dot = tail.find(u'.');
    // The cut is the same as in SplitTypeQualifier: "Catalog.Goods.X1" goes on as type
    // "Catalog.Goods" with value "X1".
    if (dot != AStr::npos) {
      return ValuePresentationByType(context, head + u"." + tail.substr(0, dot), tail.substr(dot + 1));
    }
    return ValuePresentationByType(context, value, u"");
  }
  return PresentationOfKind(type, value);
}

// ---- Rows of the answer ----

void TWebContext::AddMessageRow(AStrView text, AStrView detail) {
  ValueTreeRow* row = AppendTableRow(MessagesTable);
  row->SetL(names::Moment, CurrentMoment());
  AStr message = TrimAll(text);
  const AStr trimmedDetail = TrimAll(detail);
  if (!trimmedDetail.empty()) message += u" - " + trimmedDetail;
  SetCellText(row, names::Message, message);
}

// A null table adds nothing. The table must not be MessagesTable itself: the row count is read
// anew on each round, and the loop would chase the rows it adds.
void TWebContext::AppendMessages(const ValueTable* table) {
  if (table == nullptr) return;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    AppendTableRow(MessagesTable)->CopyCellsFrom((*table->rows)[static_cast<size_t>(i)]);
  }
}

void TWebContext::AddLinkRow(AStrView target, AStrView caption, AStrView hint) {
  ValueTreeRow* row = AppendTableRow(LinksTable);
  SetCellText(row, names::Ref, target);
  // An empty caption would leave a link with nothing to click on, so a placeholder is stored.
  SetCellText(row, names::Capt, caption.empty() ? AStrView(u"<..>") : caption);
  SetCellText(row, names::Hint, hint);
}

void TWebContext::AddErrorRow(AStrView text, AStrView detail) {
  ValueTreeRow* row = AppendTableRow(ErrorsTable);
  AStr error = TrimAll(text);
  const AStr trimmedDetail = TrimAll(detail);
  if (!trimmedDetail.empty()) error += u" - " + trimmedDetail;
  SetCellText(row, names::Error, error);
}

void TWebContext::ClearTabMarks() {
  ValueTable* table = CurrentTabProperties;
  if (table == nullptr) return;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    // Only rows that are set to "1" and have both UI and Property filled count as marks; other
    // properties of the tab keep their values. The rows themselves stay.
    if (CellText(row, names::Value) == u"1" && !CellText(row, names::UI).empty() &&
        !CellText(row, names::Property).empty()) {
      SetCellText(row, names::Value, u"");
    }
  }
}

// ---- Sorting by the question ----

int TWebContext::SortTableByRequest(ValueTable* table) {
  // The last character of the request gives the direction: "Name-" sorts by "Name DESC", "Name+"
  // and "Name" sort ascending. The result is 1 only when a sort was run.
  if (SortText.empty()) return 0;
  AStr column = TrimAll(SortText);
  bool descending = false;
  if (!column.empty() && column.back() == u'-') {
    descending = true;
    column.pop_back();
  } else if (!column.empty() && column.back() == u'+') {
    column.pop_back();
  }
  // The column name comes from the question, so it is checked against the table before it reaches
  // SortRows; an unknown name leaves the order as it was.
  if (table == nullptr || column.empty() || table->ColumnByNameText(column) == nullptr) return 0;
  // "DESC" in capitals: the row sort takes that order word whatever its case rule.
  SortRows(table, descending ? column + u" DESC" : column);
  return 1;
}

// ---- Objects of a kind ----

int64_t TWebContext::FillObjectsOfKind(ValueTable* table, AStrView rightsProfile, AStrView kind,
                                       AStrView searchText, bool exact) {
  table->DeleteAllRows();
  // Columns are added only to a table that has none, so a caller may bring its own set.
  if (table->ColumnCount() == 0) table->AddMissingColumns(u"Name,Presentation,Comment");
  const ValueTable* accessible = GetRightsAccessibleObjects(*this, rightsProfile);
  const int64_t accessibleRows = accessible == nullptr ? 0 : accessible->RowCount();

  if (kind == u"Type") {
    for (int64_t i = 0; i < accessibleRows; ++i) {
      const ValueTreeRow* row = (*accessible->rows)[static_cast<size_t>(i)];
      // A row without a name stands for a whole kind, so each of these gives one type. The search
      // text is not applied in this branch.
      if (CellText(row, names::Name).empty()) {
        SetCellText(AppendTableRow(table), names::Name, CellText(row, names::Type));
      }
    }
    return table->RowCount();
  }

  const AStr collection = KindToCollectionName(kind);
  // Collects each name once, in order, before any row is written. If the rights list both "Goods"
  // and the whole kind, "Goods" still appears a single time. The array is freed at the end, so a
  // return added in between must free it too.
  Array* objectNames = NewArray();
  objectNames->sorted = 1;  // ascending order of the interned names
  for (int64_t i = 0; i < accessibleRows; ++i) {
    const ValueTreeRow* row = (*accessible->rows)[static_cast<size_t>(i)];
    if (!CellEquals(row, names::Type, kind)) continue;
    const AStr name = CellText(row, names::Name);
    if (!name.empty()) {
      objectNames->FindOrAddS(name);
      continue;
    }
    // The whole kind is accessible: every object of the collection.
    const ValueTable* objects = RegistryGetKindTable(collection);
    for (int64_t k = 0; objects != nullptr && k < objects->RowCount(); ++k) {
      const AStr objectName = CellText((*objects->rows)[static_cast<size_t>(k)], names::Name);
      if (!objectName.empty()) objectNames->FindOrAddS(objectName);
    }
  }

  for (int64_t i = 0; i < objectNames->values.count; ++i) {
    const AStr name = Type64ToStr(objectNames->values.items[i]);
    const ValueTreeRow* objectRow = FindObjectRow(collection, name);
    // A name listed in the rights but absent from the collection is left out.
    if (objectRow == nullptr) continue;
    const AStr presentation = ObjectPresentation(collection, name);
    if (!searchText.empty() &&
        MatchesSearchString(searchText, exact, name, presentation,
                            CellText(objectRow, names::Comment)) == 0) {
      continue;
    }
    ValueTreeRow* row = AppendTableRow(table);
    SetCellText(row, names::Name, name);
    SetCellText(row, names::Presentation, presentation);
    row->SetL(names::Comment, CellValue(objectRow, names::Comment));
  }
  FreeArray(objectNames);
  return table->RowCount();
}

// Reads a stored figure and does not count anything itself: for "Catalog.Goods" with folderFlag 1
// the parameter is "ObjectCount.Catalog.Goods.IsFolder". A parameter without a value gives 0.
int64_t TWebContext::GetObjectCount(AStrView tableName, int folderFlag) {
  AStr property = u"ObjectCount." + AStr(tableName);
  if (folderFlag == 1) property += u".IsFolder";
  const AStr value = GetServiceParameter(*this, property);
  return value.empty() ? 0 : StrToNumber(value);
}

bool TWebContext::FileExists(AStrView path) const { return kovra::FileExists(path); }

// ---- Tables ----

int64_t DeleteRowsByValue(ValueTable* table, AStrView columnName, AStrView text) {
  int64_t i = 0;
  while (i < table->RowCount()) {
    if ((*table->rows)[static_cast<size_t>(i)]->GetSByName(columnName) == text) {
      // The index stays put after a deletion because the next row moves into this place; advancing
      // would skip the second of two neighbouring matches.
      table->DeleteRow(i);
    } else {
      ++i;
    }
  }
  return table->RowCount();
}

int64_t NumberRows(ValueTable* table, AStrView columnName) {
  // Numbers follow the row order at the time of the call, so any sorting has to come first.
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    (*table->rows)[static_cast<size_t>(i)]->SetSByName(columnName, IntToAStr(i + 1));
  }
  return table->RowCount();
}

ValueTable* FindRowsByMask(const ValueTable* table, AStrView mask) {
  ValueTable* found = table->NewTableOfColumns(u"");
  AStr m = TrimAll(mask);
  if (!m.empty() && m.front() == u'*') m.erase(0, 1);
  // Only a star in last place is dropped, and only if no other star comes before it. "*oo*"
  // searches for "oo", while the inner star of "a*b" stays an ordinary character.
  const size_t star = m.find(u'*');
  if (star != AStr::npos && star + 1 == m.size()) m.pop_back();
  if (m.empty()) return found;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    for (int64_t c = 0; c < table->ColumnCount(); ++c) {
      const ValueTableColumn* column = (*table->Cols)[static_cast<size_t>(c)];
      // Cells are held by column, and row->index picks the cell of this row. The break below keeps
      // a row with several matching cells from being added twice.
      if (Contains(Type64ToStr(column->values.items[row->index]), m)) {
        AppendTableRow(found)->CopyCellsFrom(row);
        break;
      }
    }
  }
  return found;
}

}  // namespace kovra
