// The form-tree writer: containers, page selectors, tables with their piece selectors, buttons,
// fields with their extra buttons, pictures, sounds and decorations, the filter fields of a
// Form, and the page's commands and links.
#include "web/form_writer.h"

#include <algorithm>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/cell_format.h"
#include "web/element_properties.h"
#include "web/field_writer.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "web/table_writer.h"
#include "web/web_context.h"

namespace kovra {

namespace {

using namespace answer_keys;

// Turns a form tree into answer parameters by a recursive walk. WriteFormElement parses an
// element's properties and picks a writer by its Type; containers and page selectors call back
// into it for their children under a longer key. A Form also emits the commands, the links and its
// filter fields. Tables and fields get their surroundings prepared here, such as the columns table
// and the piece numbers, and are then handed to WriteTableElement and WriteFieldElement. What must
// outlast the walk sits in the context: CurrentPage, and the piece and sort entries of
// CurrentTabProperties.
constexpr char16_t kColumnsTableColumns[] =
    u"Name,Description,DataType,Format,WidthColumn,Align,ShowTotals,KindField,Values,"
    u"ColumnVariantsList,ColumnTypeFieldEnter";

// A stored piece number above this is taken as this, so that the piece arithmetic stays far from
// the ends of the integer range whatever a question posted.
constexpr int64_t kMaxPieceNumber = int64_t{1} << 40;

// The Title property, or the presentation of the element's Name when it has no Title.
AStr TitleOrNamePresentation(const Structure* properties, const ValueTreeRow* element) {
  if (HasProperty(properties, u"Title")) return PropertyText(properties, u"Title");
  return PresentationFromName(ElementName(element));
}

// Settles the layout code and child count first, then writes the children in tree order. Buttons
// and Filters get special handling only directly under a Form; in a Group or Page they go through
// WriteFormElement like other children.
void WriteContainer(TWebContext& context, const ValueTreeRow* element, const AStr& key,
                    const Structure* properties, const AStr& type) {
  const bool isForm = type == u"Form";
  const int64_t children = ChildCount(element);
  AStr code;
  bool fromWalk = false;
  int64_t passedOver = 0;  // Buttons and Filters children of a Form the walk passed over
  const AStr grouping = PropertyText(properties, u"Grouping");
  // The order of these tests is the precedence: a Page keeps its own code whatever its Grouping
  // says, and an explicit Grouping wins over the single-child rule. A Horizontal group with one
  // child is therefore still written as horizontal.
  if (type == u"Page") {
    code = codes::kPage;
  } else if (grouping == u"Horizontal") {
    code = codes::kHorizontal;
  } else if (grouping == u"Linewise") {
    code = codes::kLinewise;
  } else if (children == 1 || PropertyText(properties, u"GroupType") == u"g") {
    code = codes::kGroup;
  } else {
    // With no layout asked for, the container counts as fields-only until the walk meets a child
    // of another Type, which makes it a plain group and ends the walk. A container without
    // children stays fields-only with a count of 0.
    fromWalk = true;
    code = codes::kFieldsOnly;
    for (int64_t i = 0; i < children; ++i) {
      const AStr childType = ElementType(ChildAt(element, i));
      if (childType == u"Field") continue;
      if (isForm && (childType == u"Buttons" || childType == u"Filters")) {
        ++passedOver;
        continue;
      }
      code = codes::kGroup;
      break;
    }
  }
  // Only a walk that set the code itself takes the passed-over children off. A Form holding
  // Filters, Field, Field gives 3 - 1 = 2; the same Form with Grouping=Horizontal keeps 3.
  const int64_t count = children - (fromWalk ? passedOver : 0);

  context.AddAnswerParameter(Sub(key, kCode), code);
  context.AddAnswerParameter(Sub(key, kCount), IntToAStr(count));
  context.AddAnswerParameter(Sub(key, kWidth), PropertyText(properties, u"WidthColumn"));
  if (isForm) {
    WriteCommandsToAnswer(context);
    WriteLinksToAnswer(context);
  } else {
    // Only a Group or Page writes its Title under its key; the title of a Form is what
    // FinishFormPage returns.
    context.AddAnswerParameter(key, PropertyText(properties, u"Title"));
  }

  // Counts the keys given out, not the position in the tree, so the child keys have no gaps. For
  // Filters, Field, Field the fields get indexes 0 and 1, though they stand at positions 1 and 2.
  int64_t index = 0;
  for (int64_t i = 0; i < children; ++i) {
    const ValueTreeRow* child = ChildAt(element, i);
    const AStr childType = ElementType(child);
    if (isForm && childType == u"Buttons") {
      LogMessage(u"Old variant of adding buttons is to delete");
      continue;
    }
    if (isForm && childType == u"Filters") {
      // The filter keys share their index with the next child.
      WriteFiltersGroup(context, child, Child(key, index));
      continue;
    }
    WriteFormElement(context, child, Child(key, index));
    ++index;
  }
}

// Writes one selector button per page but descends only into the current page, so the contents of
// the other pages do not reach the answer.
void WritePages(TWebContext& context, const ValueTreeRow* element, const AStr& key) {
  const int64_t children = ChildCount(element);
  // Must come before the kActive parameter and the page loop below, since both read CurrentPage. A
  // value that is already set is kept even when no page matches it; then the buttons are written
  // without page contents.
  if (context.CurrentPage.empty() && children > 0) {
    context.CurrentPage = ElementName(ChildAt(element, 0));
  }
  context.AddAnswerParameter(Sub(key, kCode), codes::kPageSelector);
  context.AddAnswerParameter(Sub(key, kButtonCount), IntToAStr(children));
  context.AddAnswerParameter(Sub(key, kActive), context.CurrentPage);

  OwnedStructure scratch(context.ElementPropertiesScratch);
  for (int64_t i = 0; i < children; ++i) {
    const ValueTreeRow* page = ChildAt(element, i);
    ParseElementProperties(page, scratch.get());
    const AStr name = ElementName(page);
    const AStr title = TitleOrNamePresentation(scratch.get(), page);
    const AStr button = ButtonKey(key, i);
    context.AddAnswerParameter(Sub(button, kValue), name);
    // The title is left out when it equals the name, which the button's value already carries.
    if (title != name) context.AddAnswerParameter(button, title);
  }
  for (int64_t i = 0; i < children; ++i) {
    const ValueTreeRow* page = ChildAt(element, i);
    // CurrentPage may hold a page's Name or its zero-based position: "1" picks the second page as
    // well as a page named "1".
    if (ElementName(page) == context.CurrentPage || IntToAStr(i) == context.CurrentPage) {
      WriteFormElement(context, page, Shown(key));
    }
  }
  context.AddAnswerParameter(kPage, context.CurrentPage);
}

// The data table bound to a Table element's Name in FormDataTable; null when there is none.
ValueTable* BoundDataTable(const TWebContext& context, const AStr& name) {
  // Each step down to the table is checked, and a miss gives null: no FormDataTable, no Property
  // column, no row of that name, a value that is not an object, or an object of another kind.
  // WriteTable then writes nothing for the element.
  const ValueTable* formData = context.FormDataTable;
  if (formData == nullptr || formData->ColumnByKey(names::Property) == nullptr) return nullptr;
  const ValueTreeRow* row = FindPropertyRow(formData, name);
  if (row == nullptr) return nullptr;
  const Type64 value = CellValue(row, names::Value);
  if (!IsObjectValue(value)) return nullptr;
  void* object = Type64ToObject(value);
  if (object == nullptr || KindOfObject(object) != KindValueTable) return nullptr;
  return static_cast<ValueTable*>(object);
}

// The pieces a selector lists: the first, up to four neighbours on each side of the current
// one (the first ten while the current piece is below 6), and the last, each once.
std::vector<int64_t> ListedPieces(int64_t current, int64_t pieces) {
  // Needs at least two pieces, or piece 1 would be listed twice. With 20 pieces, current 3 gives 1
  // to 10 and 20, while current 7 gives 1, 3 to 11 and 20. With 2 pieces the middle range is empty
  // and the list is 1, 2.
  std::vector<int64_t> listed{1};
  const int64_t from = std::max<int64_t>(2, current - 4);
  const int64_t to = std::min<int64_t>(current < 6 ? 10 : current + 4, pieces - 1);
  for (int64_t j = from; j <= to; ++j) listed.push_back(j);
  listed.push_back(pieces);
  return listed;
}

}  // namespace

// Translates each child's properties into one row describing a column. Only the returned table
// passes to the caller; the parsed properties are overwritten at each child, so their texts must
// be stored in the row before the next turn.
ValueTable* NewColumnsTable(TWebContext& context, const ValueTreeRow* element,
                            AStrView marksColumn) {
  ValueTable* columns = NewValueTable(kColumnsTableColumns);
  OwnedStructure scratch(context.ElementPropertiesScratch);
  Structure* properties = scratch.get();
  for (int64_t i = 0; i < ChildCount(element); ++i) {
    const ValueTreeRow* child = ChildAt(element, i);
    const AStr name = ElementName(child);
    if (name == marksColumn) continue;
    ParseElementProperties(child, properties);
    AStr columnName = PropertyText(properties, u"DataPath");
    if (columnName.empty()) columnName = name;
    // Only the part up to the first dot is dropped: "Data.Price" becomes "Price" and
    // "Data.Owner.Name" becomes "Owner.Name". A child without DataPath has its own Name treated
    // the same way.
    const size_t dot = columnName.find(u'.');
    if (dot != AStr::npos) columnName = columnName.substr(dot + 1);
    const AStr dataType = PropertyText(properties, u"DataType");
    AStr width = PropertyText(properties, u"WidthColumn");
    AStr kindField = PropertyText(properties, u"Kind");
    // A default for date columns only; a width given by the page builder is kept.
    if (dataType == u"Date" && width.empty()) width = u"120";
    // "Field" is the ordinary kind and is stored as blank, the same as when no Kind is given.
    if (kindField == u"Field") kindField.clear();

    ValueTreeRow* row = AppendTableRow(columns);
    row->SetSByName(u"Name", columnName);
    row->SetSByName(u"Description", TitleOrNamePresentation(properties, child));
    row->SetSByName(u"DataType", dataType);
    if (StrStartsWith(dataType, u"Number.")) {
      row->SetSByName(u"Format", NumberTypeFormat(dataType));
    }
    row->SetSByName(u"WidthColumn", width);
    row->SetSByName(u"KindField", kindField);
    for (const char16_t* copied : {u"Align", u"ShowTotals", u"Values", u"ColumnVariantsList",
                                   u"ColumnTypeFieldEnter"}) {
      row->SetSByName(copied, PropertyText(properties, copied));
    }
  }
  return columns;
}

namespace {

// Works out which piece of the data is current, brings the stored piece and sort state up to date,
// writes a piece selector when there are at least two pieces, and then hands the table to
// WriteTableElement. Sorting has to come before that call because it reorders the data table in
// place.
void WriteTable(TWebContext& context, const ValueTreeRow* element, const AStr& elementKey,
                const Structure* properties) {
  const AStr name = ElementName(element);
  ValueTable* data = BoundDataTable(context, name);
  // An element without bound data, or with an empty table, leaves no parameters and no change in
  // the tab's piece state.
  if (data == nullptr || data->RowCount() == 0) return;

  const AStr marksColumn = PropertyText(properties, u"ColumnNameForMarked");
  const int64_t onePart = PropertyNumber(properties, u"OnePart");
  const int64_t withoutHeader = PropertyNumber(properties, u"WithoutHeader");

  // Piece state of the tab.
  ValueTable* tab = context.CurrentTabProperties;
  const AStr totalProperty = kPieceTotal + name;
  const AStr pieceProperty = kPieceNumber + name;
  const AStr sortProperty = kPieceSort + name;
  // The tab keeps the piece number counted from zero, while current counts from one. A missing
  // entry is taken as zero and so means the first piece.
  const int64_t storedTotal = StrToNumber(GetTabProperty(tab, totalProperty, u""));
  const int64_t storedPiece =
      std::min(StrToNumber(GetTabProperty(tab, pieceProperty, u"")), kMaxPieceNumber);
  int64_t pieceSize = StrToNumber(GetTabProperty(tab, kPieceSize + name, u""));
  if (pieceSize == 0) pieceSize = context.CountRowsPerOnePieceData;
  const int64_t rows = data->RowCount();
  int64_t current = storedPiece + 1;

  int64_t total = rows;
  bool openEnd = false;
  if (onePart != 0) {
    // The data table holds only the rows of the current piece.
    total = storedTotal != 0 ? storedTotal : rows;
    // With no stored total, more rows than a piece holds show that further data exists but not how
    // much. With a piece size of 100 and 101 rows, total is 101 and the selector gets a second
    // piece whose end is left open.
    openEnd = storedTotal == 0 && pieceSize < rows;
  } else {
    AStr storedSort = GetTabProperty(tab, sortProperty, u"");
    // A changed row count means that the stored piece and sort belong to other data. Clearing
    // storedSort also makes the comparison below treat any non-empty SortText as new, so the table
    // is sorted and the text stored again.
    if (storedTotal != rows) {
      storedSort.clear();
      SetTabProperty(tab, totalProperty, IntToAStr(rows), u"", u"", u"");
      SetTabProperty(tab, pieceProperty, u"", u"", u"", u"");
      current = 1;
    }
    // A new order puts other rows on every piece, so the piece number is cleared and the view
    // returns to the first one. The new sort text is stored so that the next question with the
    // same text keeps its piece.
    if (context.SortText != storedSort) {
      context.SortTableByRequest(data);
      SetTabProperty(tab, pieceProperty, u"", u"", u"", u"");
      SetTabProperty(tab, sortProperty, context.SortText, u"", u"", u"");
      current = 1;
    } else if (!context.SortText.empty()) {
      // The data table is rebuilt for every question: sort it all the same.
      context.SortTableByRequest(data);
    }
  }

  // A table smaller than a piece gets its own row count as the size, which makes one piece and no
  // selector: 30 rows with a piece size of 100 give size 30.
  const int64_t size = std::min(total, pieceSize);
  int64_t shown = rows;
  AStr key = elementKey;
  // Guards the division below against a size of zero.
  if (size > 0) {
    // Rounds up: 250 rows in pieces of 100 give 2 + 1 = 3 pieces.
    const int64_t pieces = total / size + (total % size != 0 ? 1 : 0);
    if (pieces >= 2) {
      const std::vector<int64_t> listed = ListedPieces(current, pieces);
      context.AddAnswerParameter(Sub(key, kCode), codes::kPageSelector);
      context.AddAnswerParameter(Sub(key, kButtonCount),
                                 IntToAStr(static_cast<int64_t>(listed.size())));
      context.AddAnswerParameter(Sub(key, kPieceProperty), pieceProperty);
      context.AddAnswerParameter(Sub(key, kActive), IntToAStr(current - 1));
      for (size_t i = 0; i < listed.size(); ++i) {
        const int64_t j = listed[i];
        // Full pieces end at j * size and the last one at the total. For 250 rows in pieces of 100
        // the labels are "1...100", "101...200" and "201...250".
        const int64_t last = j < pieces ? j * size : total;
        const AStr label = IntToAStr((j - 1) * size + 1) + u"..." +
                           (openEnd && j == 2 ? AStr(u"Х") : IntToAStr(last));
        const AStr button = ButtonKey(key, static_cast<int64_t>(i));
        context.AddAnswerParameter(button, label);
        // The button's value is the piece counted from zero, the same form in which the tab
        // property is read above.
        context.AddAnswerParameter(Sub(button, kValue), IntToAStr(j - 1));
      }
      // Once there is a selector it occupies the element's key, so the table moves to the key of
      // the shown content. Everything below must use the changed key.
      key = Shown(key);
      // The last piece may be short: piece 3 of 250 rows by 100 shows 250 - 200 = 50 rows.
      shown = current == pieces ? total - (current - 1) * size : size;
    }
  }

  ValueTable* columns = NewColumnsTable(context, element, marksColumn);
  context.AddAnswerParameter(key, PropertyText(properties, u"Title"));
  context.AddAnswerParameter(Sub(key, kCode), codes::kTable);
  context.AddAnswerParameter(Sub(key, kName), name);
  // The heading counts as a row: 50 shown rows give 51, or 50 with WithoutHeader=1.
  context.AddAnswerParameter(Sub(key, kCount), IntToAStr(shown + 1 - withoutHeader));
  context.AddAnswerParameter(Sub(key, kWidth), PropertyText(properties, u"WidthColumn"));
  WriteTableElement(context, key, data, properties, name, columns, total, IntToAStr(onePart),
                    withoutHeader != 0, current, size);
  // Only the columns table was made here. The data table belongs to its maker or to its
  // FormDataTable row and must not be freed.
  DeleteObject1C(columns);
}

void WriteButton(TWebContext& context, const ValueTreeRow* element, const AStr& key,
                 const Structure* properties) {
  // The action sent back is the Action property, else the element's Name; with neither, no button
  // is written.
  const AStr action = HasProperty(properties, u"Action") ? PropertyText(properties, u"Action")
                                                         : ElementName(element);
  if (action.empty()) return;
  AStr caption = PropertyText(properties, u"Title");
  const AStr picture = PropertyText(properties, u"Picture");
  if (!picture.empty()) {
    context.AddAnswerParameter(Sub(key, kPicture), picture);
  } else if (caption.empty()) {
    // Reached only without a picture and without a Title. A button with a picture and no Title
    // goes out with no caption, so the Name is not shown beside the picture.
    caption = PresentationFromName(ElementName(element));
  }
  WriteElementParameters(context, key, u"0", codes::kButton, u"", action, caption,
                         PropertyText(properties, u"ToolTip"));
}

// WriteFieldElement must run first, because the numbering of the extra buttons starts from the
// count it leaves under this key. If it wrote 2 buttons, two Button children get indexes 2 and 3
// and the count becomes 4.
void WriteField(TWebContext& context, const ValueTreeRow* element, const AStr& key,
                const Structure* properties) {
  WriteFieldElement(context, element, key, properties);
  // The element's own Button children follow the buttons the field writer wrote.
  int64_t count = context.GetAnswerParameterNumber(Sub(key, kButtonCount));
  OwnedStructure scratch(context.ElementPropertiesScratch);
  Structure* buttonProperties = scratch.get();
  for (int64_t i = 0; i < ChildCount(element); ++i) {
    const ValueTreeRow* child = ChildAt(element, i);
    // Other children of a field are passed over and take no button index.
    if (ElementType(child) != u"Button") continue;
    ParseElementProperties(child, buttonProperties);
    const AStr button = ButtonKey(key, count);
    context.AddAnswerParameter(button, PropertyText(buttonProperties, u"Title"));
    context.AddAnswerParameter(Sub(button, kValue),
                               HasProperty(buttonProperties, u"Action")
                                   ? PropertyText(buttonProperties, u"Action")
                                   : ElementName(child));
    context.AddAnswerParameter(Sub(button, kPicture), PropertyText(buttonProperties, u"Picture"));
    context.AddAnswerParameter(Sub(button, kHint), PropertyText(buttonProperties, u"ToolTip"));
    context.AddAnswerParameter(Sub(button, kLinkRef), PropertyText(buttonProperties, u"Ref"));
    ++count;
  }
  // The count may already stand under this key from the field writer, so it is set anew here
  // instead of being added a second time.
  if (count >= 1) context.SetAnswerParameter(Sub(key, kButtonCount), IntToAStr(count));
}

void WriteMedia(TWebContext& context, const AStr& key, const Structure* properties,
                bool audio) {
  const AStr source = PropertyText(properties, u"Source");
  // Without a Source nothing is written, not even the type code.
  if (source.empty()) return;
  context.AddAnswerParameter(Sub(key, kCode), audio ? codes::kAudio : codes::kImage);
  context.AddAnswerParameter(Sub(key, kSource), source);
  context.AddAnswerParameter(Sub(key, kSize), PropertyText(properties, u"Length"));
  if (audio) context.AddAnswerParameter(Sub(key, kNext), PropertyText(properties, u"Next"));
}

void WriteDecoration(TWebContext& context, const ValueTreeRow* element, const AStr& key,
                     const Structure* properties) {
  AStr text = TitleOrNamePresentation(properties, element);
  // The pair "\r\n" is replaced first; the other order would turn its "\n" into a break and leave
  // a stray "\r" in the text.
  text = ReplaceAll(ReplaceAll(text, u"\r\n", u"<br>"), u"\n", u"<br>");
  // Link markup is converted after the line breaks and before the font wrapper is put round the
  // text, so the wrapper's own tag does not pass through the conversion.
  if (TextContains(text, u"<a[")) text = SafeLinkMarkupToAnchors(text, u"0", false);
  const AStr altitude = PropertyText(properties, u"Altitude");
  if (!altitude.empty()) {
    // The size goes into an unquoted attribute: it must not be able to end the tag.
    text = u"<font size=" + EscapeUnquotedAttributeValue(altitude) + u">" + text + u"</font>";
  }
  context.AddAnswerParameter(key, text);
}

}  // namespace

// The entry point of the walk and the step it repeats for each nested element. A null element,
// like one of a Type not listed below, writes nothing and still gives 1.
int WriteFormElement(TWebContext& context, const ValueTreeRow* element, AStrView keyText) {
  if (element == nullptr) return 1;
  const AStr key = TrimAll(keyText);
  OwnedStructure own;  // each element's properties of its own: the walk recurses
  Structure* properties = own.get();
  ParseElementProperties(element, properties);
  const AStr type = ElementType(element);
  // Buttons and Filters have no branch here: a Form handles them itself, and under any other
  // parent they write nothing, although their parent still gives them an index.
  if (type == u"Form" || type == u"Group" || type == u"Page") {
    WriteContainer(context, element, key, properties, type);
  } else if (type == u"Pages") {
    WritePages(context, element, key);
  } else if (type == u"Table") {
    WriteTable(context, element, key, properties);
  } else if (type == u"Button") {
    WriteButton(context, element, key, properties);
  } else if (type == u"Field") {
    WriteField(context, element, key, properties);
  } else if (type == u"Image" || type == u"Audio") {
    WriteMedia(context, key, properties, type == u"Audio");
  } else if (type == u"Decoration") {
    WriteDecoration(context, element, key, properties);
  }
  return 1;
}

void WriteElementParameters(TWebContext& context, AStrView key, AStrView count, AStrView code,
                            AStrView name, AStrView value, AStrView text, AStrView hint) {
  context.AddAnswerParameter(key, text);
  // The count is compared as text, so a caller passes u"0" to leave it out, as WriteButton does.
  if (count != u"0") context.AddAnswerParameter(Sub(key, kCount), count);
  context.AddAnswerParameter(Sub(key, kCode), code);
  context.AddAnswerParameter(Sub(key, kName), name);
  context.AddAnswerParameter(Sub(key, kValue), value);
  context.AddAnswerParameter(Sub(key, kHint), hint);
}

void WriteCommandsToAnswer(TWebContext& context) {
  const ValueTable* commands = context.CommandsTable;
  // A missing table counts as an empty one, so the count parameter below is still written, as 0.
  const int64_t count = commands == nullptr ? 0 : commands->RowCount();
  for (int64_t i = 0; i < count; ++i) {
    const ValueTreeRow* row = (*commands->rows)[static_cast<size_t>(i)];
    const AStr key = CommandKey(i);
    context.AddAnswerParameter(key, CellText(row, names::Capt));
    context.AddAnswerParameter(Sub(key, kValue), CellText(row, names::Name));
    context.AddAnswerParameter(Sub(key, kHint), CellText(row, names::Hint));
  }
  context.AddAnswerParameter(kCommandCount, IntToAStr(count));
}

void WriteLinksToAnswer(TWebContext& context) {
  const ValueTable* links = context.LinksTable;
  // A missing table gives a count of 0, and then, unlike the commands, not even the count
  // parameter is written.
  const int64_t count = links == nullptr ? 0 : links->RowCount();
  for (int64_t i = 0; i < count; ++i) {
    const ValueTreeRow* row = (*links->rows)[static_cast<size_t>(i)];
    const AStr key = LinkKey(i);
    context.AddAnswerParameter(key, CellText(row, names::Capt));
    context.AddAnswerParameter(Sub(key, kLinkQuery), CellText(row, names::Ref));
    context.AddAnswerParameter(Sub(key, kHint), CellText(row, names::Hint));
  }
  if (count > 0) context.AddAnswerParameter(kLinkCount, IntToAStr(count));
}

int64_t WriteFiltersGroup(TWebContext& context, const ValueTreeRow* filters, AStrView key) {
  // The group's properties get a structure of their own, apart from the one that is refilled for
  // each field below.
  OwnedStructure groupProperties;
  ParseElementProperties(filters, groupProperties.get());
  const bool horizontal = PropertyText(groupProperties.get(), u"Grouping") == u"Horizontal";
  // Only Horizontal is told apart; any other Grouping, or none, gives the plain group code.
  context.AddAnswerParameter(FilterCodeKey(key),
                             horizontal ? codes::kHorizontal : codes::kGroup);
  OwnedStructure scratch(context.FieldPropertiesScratch);
  Structure* fieldProperties = scratch.get();
  const int64_t count = ChildCount(filters);
  for (int64_t i = 0; i < count; ++i) {
    // The Type of the child is not looked at: each child of Filters goes to the field writer, and
    // its position is its index. The count written at the end is therefore the number of children.
    const ValueTreeRow* field = ChildAt(filters, i);
    ParseElementProperties(field, fieldProperties);
    WriteFieldElement(context, field, FilterFieldKey(key, i), fieldProperties);
  }
  context.AddAnswerParameter(FilterCountKey(key), IntToAStr(count));
  return count;
}

}  // namespace kovra
