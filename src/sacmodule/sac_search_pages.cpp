// The search pages of the module: the string search run for the tab's search string with its
// result table (each hit a link to where it was found, the found words marked), and the page
// of similar words of the variant's dictionary, each word a link that searches for it.
#include <cstdint>
#include <limits>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/similar_words.h"
#include "checks/string_search.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "sacmodule/file_library.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kShownResultColumns[] = u"Type,Name,Id,Location,String,Occurrence,LineNumber,Page";
constexpr char16_t kOccurrenceOpen[] = u"<span class=\"findstr\">";
constexpr char16_t kSpanClose[] = u"</span>";

// Stores a text as a text, so a found line or a name shaped like a moment or a UUID stays as
// written.
void SetTextCell(ValueTreeRow* row, AStrView column, AStrView text) {
  row->SetL(StrToType64(column), text.empty() ? EmptyString : StringValue(InternString(text)));
}

// The text escaped for markup, each occurrence of the (unescaped) word sequence wrapped in the
// marking span.
AStr MarkOccurrences(AStrView text, AStrView occurrence) {
  return EscapeMarkingOccurrences(text, occurrence, kOccurrenceOpen, kSpanClose, EscapeMarkupText);
}

// Five times the rows of one piece, kept inside the integer range.
int64_t SearchLimitFor(int64_t rowsPerPiece) {
  int64_t limit = 0;
  if (__builtin_mul_overflow(rowsPerPiece, int64_t{5}, &limit)) {
    limit = rowsPerPiece > 0 ? std::numeric_limits<int64_t>::max() : 0;
  }
  return limit;
}

// The link of a hit in module text outside a routine (named after the region it stands in, or
// the module alone): the whole text of the module, where the hit stands in its place.
// Empty for a hit in a routine (a function, a procedure, the module's begin or end), whose own
// page shows it, and for a hit outside a module.
AStr WholeModuleTarget(ClassRMT& a, AStrView type, AStrView name, AStrView location) {
  QuestionParts parts;
  for (size_t from = 0;;) {
    const size_t dot = location.find(u'.', from);
    parts.emplace_back(location.substr(from, dot == AStrView::npos ? AStrView::npos : dot - from));
    if (dot == AStrView::npos) break;
    from = dot + 1;
  }
  auto join = [&](size_t from, size_t to) {
    AStr text;
    for (size_t k = from; k < to; ++k) text += (k == from ? AStr() : AStr(u".")) + parts[k];
    return text;
  };
  const bool inPart = parts.size() >= 3 && (parts[0] == u"Forms" || parts[0] == u"Commands");
  const size_t group = inPart ? 2 : 0;
  if (parts.size() < group + 1) return AStr();
  ValueTreeRow* kindRow = FindKindRow(a.TableConfiguration, type);
  auto* objects = kindRow == nullptr ? nullptr : static_cast<ValueTreeRow*>(kindRow->GetVByName(u"VT"));
  if (objects == nullptr) return AStr();
  ValueTreeRow* object = FindRowByDottedPath(a, objects, name);
  if (object == nullptr) return AStr();
  ValueTreeRow* module = FindRowByDottedPath(a, object, join(0, group + 1));
  if (module == nullptr || module->GetS(names::Type) != u"Functions") return AStr();
  // A location naming the module alone: a hit outside every routine and region.
  const ValueTreeRow* row =
      parts.size() > group + 1 ? FindRowByDottedPath(a, module, join(group + 1, parts.size())) : nullptr;
  if (row != nullptr) {
    const AStr rowType = row->GetS(names::Type);
    if (rowType == u"Function" || rowType == u"Procedure") return AStr();
  }
  AStr target = AStr(type) + u"." + AStr(name);
  if (inPart) target += u"." + parts[0] + u"." + parts[1];
  return target + u"&page=" + parts[group] + u"&view=ModuleCompletely";
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::QuestionValueText(AStrView text) {
  // The characters that would end the value or the link early, or that the parameter reading
  // of a link turns into something else.
  static constexpr char16_t kCoded[] = u"%&#+=?<>\"'[]";
  static constexpr char kHex[] = "0123456789ABCDEF";
  AStr result;
  result.reserve(text.size());
  for (const char16_t unit : text) {
    if (AStrView(kCoded).find(unit) == AStrView::npos) {
      result += unit;
      continue;
    }
    result += u'%';
    result += static_cast<char16_t>(kHex[unit >> 4]);
    result += static_cast<char16_t>(kHex[unit & 15]);
  }
  return result;
}

ValueTable* TSearchByFilesConfigurationsModule::FoundRowsPiece(const ValueTable* found,
                                                              AStrView tableName) {
  TWebContext& c = *Context;
  ValueTable* piece = found->NewTableOfColumns(u"");
  int64_t first = 0;
  const int64_t last = c.DefineDataTablePiece(tableName, found->RowCount(), first);
  const ValueTreeRow* files = DirectoryRow != nullptr ? FileTreeOf(DirectoryRow) : nullptr;
  for (int64_t i = first; i <= last && i < found->RowCount(); ++i) {
    const ValueTreeRow* hit = (*found->rows)[static_cast<size_t>(i)];
    ValueTreeRow* row = AppendTableRow(piece);
    row->CopyCellsFrom(hit);
    const AStr type = hit->GetSByName(u"Type");
    AStr name = hit->GetSByName(u"Name");
    AStr location = hit->GetSByName(u"Location");
    AStr line = hit->GetSByName(u"String");
    const AStr occurrence = hit->GetSByName(u"Occurrence");
    const AStr page = hit->GetSByName(u"Page");
    const int64_t id = hit->GetLByName(u"Id");
    if (!location.empty()) {
      AStr target;
      if (name.empty() && id > 0) {
        // A file of the file library, linked by its id. A file row that is gone keeps the
        // texts the search recorded.
        target = LinkPrefix + IntToString(id);
        const ValueTreeRow* file = files != nullptr ? FindRowById(files, id) : nullptr;
        if (file != nullptr && Analyser != nullptr) {
          name = Analyser->GetFromPropertyStructureString(file, u"Description");
          if (page == u"Properties") {
            const AStr extension = Analyser->GetFromPropertyStructureString(file, u"Extension");
            location = Analyser->ShownPath(GetExternalFilePath(*Analyser, DirectoryRow, file, name, extension));
            if (!extension.empty()) line += u"." + extension;
          }
        }
      } else {
        const AStr wholeModule = page.empty() && Analyser != nullptr
                                     ? WholeModuleTarget(*Analyser, type, name, location)
                                     : AStr();
        if (!wholeModule.empty()) {
          target = LinkPrefix + wholeModule;
        } else {
          target = LinkPrefix + type + u"." + name;
          target += page.empty() ? u"." + location : u"&page=" + page;
        }
      }
      if (!occurrence.empty() && page != u"Properties") {
        target += u"&findstr=" + QuestionValueText(occurrence);
        // A hit in module text opens its page at its own line, not at the first occurrence.
        const AStr lineNumber = hit->GetSByName(u"LineNumber");
        if (page.empty() && id <= 0 && IsNumberString(lineNumber) && StrToNumber(lineNumber) > 0) {
          target += u"&findline=" + lineNumber;
        }
      }
      SetTextCell(row, u"Location", DataLink(target, location));
    }
    SetTextCell(row, u"Name", EscapeMarkupText(name));
    SetTextCell(row, u"String", MarkOccurrences(line, occurrence));
    SetTextCell(row, u"Occurrence", EscapeMarkupText(occurrence));
  }
  return piece;
}

AStr TSearchByFilesConfigurationsModule::SearchPage(ValueTreeRow* group, int64_t number,
                                                    bool withoutComments, bool withoutMetadata,
                                                    AStrView kindFilter) {
  TWebContext& c = *Context;
  if (Analyser == nullptr || Analyser->TableConfiguration == nullptr ||
      Analyser->TableConfiguration->ColumnCount() == 0) {
    AddFormElement(c, c.RootFormRow, u"Decoration",
                   u"Indexes for searching and checking are not formed!", u"");
    return AStr();
  }
  ClassRMT& a = *Analyser;
  const AStr search = TrimAll(FindString);
  const AStr earlier = a.SearchString;
  const bool withinEarlier = number != 0;
  if (withinEarlier) {
    AddFormElement(c, group, u"Decoration", u"Decoration2",
                   u"Title=" + EscapeTitleValue(u"(search in found - " + EscapeMarkupText(earlier) + u")"));
  }

  a.SearchString = search;
  a.SearchHitLimit = SearchLimitFor(c.CountRowsPerOnePieceData);
  RunStringSearch(a, earlier, withinEarlier, withoutComments, withoutMetadata, false, kindFilter);

  const ValueTreeRow* searchRow = FindSearchRow(a, search, withinEarlier ? AStrView(earlier) : AStrView());
  if (searchRow == nullptr && withinEarlier) searchRow = FindSearchRow(a, search);
  const auto* results =
      searchRow != nullptr ? static_cast<const ValueTable*>(searchRow->GetVByName(u"TV")) : nullptr;
  int64_t count = 0;
  if (results != nullptr) {
    ValueTable* copy = results->Copy(kShownResultColumns);
    count = copy->RowCount();
    AddSearchToHistory(count);
    ValueTable* shown = FoundRowsPiece(copy, u"Found");
    DeleteObject1C(copy);
    AStr text = u"Occurrences found: " + IntToString(count);
    const Array* similar = a.SearchWordIds;
    if (similar != nullptr && similar->values.count > 0) {
      text += u", There are similar words:";
      for (int64_t i = 0; i < similar->values.count; ++i) {
        const AStr word = Type64ToStr(similar->values.items[i]);
        if (word == search) continue;
        text += u" " + DataLink(u"SAC." + VariantName + u"&findstr=" + QuestionValueText(word), word);
      }
    }
    AddFormElement(c, c.RootFormRow, u"Decoration", u"FoundOccurrences",
                   u"Title=" + EscapeTitleValue(text));
    AddOwnedTable(c, c.RootFormRow, u"Found", u"WithoutMarked=1;OnePart=1", shown, u"",
                  u"TextWords,Page,Id");
  }
  if (a.TableMessages != nullptr && a.TableMessages->RowCount() > 0) {
    c.AppendMessages(a.TableMessages);
  }
  const AStr title = (MainConfiguration != 0 ? AStr(u"Cf") : VariantName) + u" - Search - " +
                     search + NumberInParentheses(count);
  c.PageTitle = title;
  c.AnswerText = title;
  if (a.SearchHitLimitReached != 0) {
    c.AnswerText += u" - Not everything was found, the maximum number of search lines exceeded";
  }
  return c.AnswerText;
}

AStr TSearchByFilesConfigurationsModule::SimilarWordsPage() {
  TWebContext& c = *Context;
  c.PageTitle = u"Similar words";
  if (Analyser == nullptr) return u"No SAC settings found for " + VariantName;
  const AStr beginning = c.DefineTabProperty(u"BeginWord", u"String", u"B", false, false);
  const int64_t minLength = c.DefineTabPropertyNumber(u"MinLengthWord", u"Number", u"10", false);
  const int64_t differences =
      c.DefineTabPropertyNumber(u"CountDifferentSymbols", u"Number", u"1", false);
  ValueTreeRow* fields =
      AddFormElement(c, c.RootFormRow, u"Group", u"StringSearch", u"Grouping=Vertical");
  AddFormElement(c, fields, u"Field", u"BeginWord", u"Title=Beginning of a word");
  AddFormElement(c, fields, u"Field", u"MinLengthWord", u"Title=Minimum word length");
  AddFormElement(c, fields, u"Field", u"CountDifferentSymbols",
                 u"Title=Number of different symbols");

  ValueTable* words = FindSimilarWords(*Analyser, minLength > 4 ? minLength : 5,
                                       differences > 0 ? differences : 1, beginning);
  LinkPrefix = u"SAC." + VariantName + u"&findstr=";
  const AStr view = c.CurrrentView;
  int64_t first = 0;
  const int64_t last = c.DefineDataTablePiece(view, words->RowCount(), first);
  for (int64_t i = first; i <= last && i < words->RowCount(); ++i) {
    ValueTreeRow* row = (*words->rows)[static_cast<size_t>(i)];
    const AStr word = row->GetSByName(u"Word");
    const AStr same = row->GetSByName(u"SameWords");
    SetTextCell(row, u"Word", DataLink(LinkPrefix + QuestionValueText(word), word));
    SetTextCell(row, u"SameWords", same.find(u',') == AStr::npos
                                       ? DataLink(LinkPrefix + QuestionValueText(same), same)
                                       : EscapeMarkupText(same));
  }
  AddOwnedTable(c, c.RootFormRow, view, u"WithoutMarked=1", words, u"", u"");
  return u"Table of similar words that have the same beginning and ending";
}

}  // namespace kovra
