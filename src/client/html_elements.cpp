// The element tree of a client page: dispatch on the element code, groups, pages, page
// switches, tables with their header row and rows, tables taken from HTML files, and the picture
// and alignment helpers the field writers share.
#include <algorithm>

#include "client/html_form_renderer.h"
#include "client/page_markup.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/markup_escape.h"

namespace kovra {

namespace keys = answer_keys;
namespace codes = answer_keys::codes;

namespace {

// A check box before a cell or in a header: its mark, and " checked" for a marked row's mark.
struct RowMark {
  // Empty when the cell has no box at all; both row writers test this before calling RowBox.
  AStr mark;
  // Also " checked" when neither parameter gave a text, so it means something only together with a
  // mark that is not empty.
  AStr ticked;
};

// kCheck is asked first and gives an unticked box; kMarked is read only when kCheck has no text,
// and its box is ticked. A cell that carries both therefore shows the kCheck mark, unticked.
RowMark ReadRowMark(const AnswerValues& values, AStrView cellKey) {
  RowMark result;
  result.mark = ParamText(values, keys::Sub(cellKey, keys::kCheck));
  if (result.mark.empty()) {
    result.mark = ParamText(values, keys::Sub(cellKey, keys::kMarked));
    result.ticked = u" checked";
  }
  return result;
}

// The prefix and the mark are joined before they are escaped, so the posted name is escaped
// exactly once. The form attribute ties the box to the form "data" wherever the table stands in
// the page. A browser posts a check box only while it is ticked, so an unticked row sends nothing.
AStr RowBox(const AnswerValues& values, AStrView cellKey, const RowMark& mark) {
  return u"<input type=\"checkbox\" form=\"data\" name=\"" + EscapeAttributeText(keys::kMarkPrefix + mark.mark) +
         u"\"" + mark.ticked + u" value=\"1\"" + ParamTitle(values, keys::Sub(cellKey, keys::kHint)) + u">";
}

// A text shorter than the prefix compares unequal, so empty lines match no tag. Case counts:
// "<table" does not match "<TABLE".
bool StartsWith(AStrView text, AStrView prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

THtmlFormRenderer::THtmlFormRenderer() : LineEnd(u"\r\n"), TempFolder(TempDir) {}

// The depth and the steps left live in the renderer, so without this call a second page would
// start with whatever the first one left over. A changed StepsPerPage takes effect here and not
// before.
void THtmlFormRenderer::BeginPage() {
  depth_ = 0;
  stepsLeft_ = StepsPerPage;
}

// Grants what is left instead of refusing: with 30 steps left, a wish for 50 returns 30, and every
// later wish returns 0 until BeginPage. A negative wish counts as 0, so the budget cannot grow.
// Callers must loop to the returned number, not to the count they read. StepsPerPage must not be
// negative, because clamp needs its lower bound at or below the upper one.
int64_t THtmlFormRenderer::TakeSteps(int64_t wanted) {
  const int64_t granted = std::clamp<int64_t>(wanted, 0, stepsLeft_);
  stepsLeft_ -= granted;
  return granted;
}

// The centre of the recursion: it reads the element's text and code and hands them to one writer,
// and the writers of groups, tables, rows and page switches call back here for their children.
// Everything is appended to the same page text, so the order of the calls is the order of the
// markup.
bool THtmlFormRenderer::RenderElement(const AnswerValues& values, AStr& page, AStrView key) {
  const AStr text = ParamText(values, key);
  // Compared before it is raised: 64 nested elements are written at depths 0 to 63, and the next
  // one inside them ends here. The return comes before the increment, so the count stays balanced.
  if (depth_ >= kMaxDepth) {
    // Too deep to be a real form: the element shows as a text cell and its subtree is dropped.
    page += u"<td>" + FilterServerMarkup(text) + u"</td>";
    return true;
  }
  ++depth_;
  const AStr code = ParamText(values, keys::Sub(key, keys::kCode));
  if (code == codes::kGroup || code == codes::kFieldsOnly || code == codes::kPage) {
    WriteContainer(values, page, key, code, text);
  } else if (code == codes::kHorizontal) {
    WriteHorizontalGroup(values, page, key, text);
  } else if (code == codes::kLinewise) {
    WriteLinewiseGroup(values, page, key, text);
  } else if (code == codes::kTable) {
    WriteTable(values, page, key, text);
  } else if (code == codes::kHeaderRow) {
    WriteHeaderRow(values, page, key);
  } else if (code == codes::kDataRow) {
    WriteRow(values, page, key);
  } else if (code == codes::kPageSelector) {
    WritePageSwitch(values, page, key);
  } else if (code == codes::kPlainValue || code == codes::kDate || code == codes::kDateTime ||
             code == codes::kTime) {
    // Nothing, not even a cell.
  } else if (code == codes::kTextField) {
    WriteTextField(values, page, key, text);
  } else if (code == codes::kCellText) {
    WriteCellTextField(values, page, key);
  } else if (code == codes::kChoice) {
    WriteSelectField(values, page, key, text, true);
  } else if (code == codes::kCellChoice) {
    WriteSelectField(values, page, key, text, false);
  } else if (code == codes::kCheckBox) {
    WriteCheckBoxField(values, page, key, text);
  } else if (code == codes::kReference) {
    WriteNumberedChoice(values, page, key, text);
  } else if (code == codes::kTextArea) {
    WriteTextArea(values, page, key, text);
  } else if (code == codes::kColouredText) {
    WriteColouredText(values, page, key);
  } else if (code == codes::kButton) {
    WriteButton(values, page, key, text);
  } else if (code == codes::kPictureName) {
    WritePictureByName(page, text);
  } else if (code == codes::kImage) {
    WritePictureByAddress(values, page, key);
  } else if (code == codes::kAudio) {
    WriteAudio(values, page, key);
  } else if (code == codes::kFileField) {
    // The result is not used: an element without a usable file name writes nothing and still
    // counts as handled.
    WriteTableFile(values, page, key);
  } else {
    // An element with no code, or with one not listed above, shows its text in a plain cell.
    page += u"<td>" + FilterServerMarkup(text) + u"</td>";
  }
  // Pairs with the increment above. The branches all run through to this line; one that returned
  // by itself would make the following siblings count as deeper than they are.
  --depth_;
  return true;
}

void THtmlFormRenderer::WriteFiltersBeside(const AnswerValues& values, AStr& page, AStrView childKey,
                                           AStrView opening, AStrView closing) {
  const AStr filtersKey = keys::FiltersKey(childKey);
  // The count is only tested here and takes no steps. With no filters even the opening piece is
  // left out, so no empty row or cell appears.
  if (ParamNumber(values, keys::Sub(filtersKey, keys::kCount), 0) <= 0) return;
  page += opening;
  RenderElement(values, page, filtersKey);
  page += closing;
}

void THtmlFormRenderer::WriteChildrenWrapped(const AnswerValues& values, AStr& page, AStrView key,
                                             AStrView opening, AStrView closing) {
  // The steps for all direct children are taken before the first is drawn; nested elements then
  // share what remains.
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  for (int64_t i = 0; i < count; ++i) {
    const AStr child = keys::Child(key, i);
    WriteFiltersBeside(values, page, child, opening, closing);
    page += opening;
    RenderElement(values, page, child);
    page += closing;
  }
  // There is one filter place more than there are children: with 3 children the places are 0 to 3,
  // the last one after the final child. A container without children still has place 0.
  WriteFiltersBeside(values, page, keys::Child(key, count), opening, closing);
}

void THtmlFormRenderer::WriteContainer(const AnswerValues& values, AStr& page, AStrView key, AStrView code,
                                       AStrView text) {
  // Three codes share this writer. kGroup writes a bare table, while the other two put theirs in a
  // cell of the surrounding row; the same flag must govern the opening and the closing tag.
  const bool plainGroup = code == codes::kGroup;
  if (!plainGroup) page += u"<td valign=top>" + LineEnd;
  // The text becomes a heading for kGroup and kFieldsOnly only; that of a kPage element is not
  // written.
  if (!text.empty() && code != codes::kPage) page += FilterServerMarkup(text) + u":";
  if (code == codes::kFieldsOnly) {
    page += u"<table class=\"table_object\"" + ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" width=") +
            u"><tbody>" + LineEnd;
  } else {
    page += u"<table><tbody>" + LineEnd;
  }
  // Each child gets a row, and the child writes the cells itself: a text field with a caption
  // fills two cells, so captions and inputs line up in columns.
  const AStr opening = u"<tr>" + LineEnd;
  const AStr closing = u"</tr>" + LineEnd;
  WriteChildrenWrapped(values, page, key, opening, closing);
  page += u"</tbody></table>" + LineEnd;
  if (!plainGroup) page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WriteHorizontalGroup(const AnswerValues& values, AStr& page, AStrView key,
                                             AStrView text) {
  // The root element has no surrounding row, so it gets no cell of its own. The test at the end
  // must match this one.
  const bool root = key == keys::kRoot;
  if (!root) page += u"<td valign=top>" + LineEnd;
  if (!text.empty()) page += FilterServerMarkup(text) + u":";
  page += u"<table><tbody>" + LineEnd + u"<tr>" + LineEnd;
  // The reverse of WriteContainer: one row for the whole group and one cell for each child, so the
  // children stand side by side.
  const AStr opening = u"<td>" + LineEnd;
  const AStr closing = u"</td>" + LineEnd;
  WriteChildrenWrapped(values, page, key, opening, closing);
  page += u"</tr>" + LineEnd + u"</tbody></table>" + LineEnd;
  if (!root) page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WriteLinewiseGroup(const AnswerValues& values, AStr& page, AStrView key,
                                           AStrView text) {
  const bool root = key == keys::kRoot;
  if (!root) page += u"<td valign=top>" + LineEnd;
  if (!text.empty()) page += FilterServerMarkup(text) + u":";
  page += u"<tr>" + LineEnd;
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  for (int64_t i = 0; i < count; ++i) {
    const AStr child = keys::Child(key, i);
    // Empty framing pieces, because the children of this group share one row and bring their own
    // cells.
    WriteFiltersBeside(values, page, child, u"", u"");
    RenderElement(values, page, child);
  }
  WriteFiltersBeside(values, page, keys::Child(key, count), u"", u"");
  page += u"</tr>" + LineEnd;
  if (!root) page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WritePageSwitch(const AnswerValues& values, AStr& page, AStrView key) {
  page += u"<td>" + LineEnd;
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kButtonCount)));
  const AStr active = ParamText(values, keys::Sub(key, keys::kActive));
  // All buttons of the switch post under this one name, so only the value tells which page was
  // asked for.
  const AStr name = EscapeAttributeText(ParamTextOr(values, keys::Sub(key, keys::kPieceProperty), keys::kPage));
  for (int64_t i = 0; i < count; ++i) {
    const AStr button = keys::ButtonKey(key, i);
    const AStr value = ParamTextOr(values, keys::Sub(button, keys::kValue), IntToAStr(i));
    const AStr caption = ParamTextOr(values, button, value);
    // The fallbacks chain: the button's number replaces a missing value, and the value a missing
    // caption, so a third button with neither shows and posts "2". The active page is compared
    // with this final value, so an active text of "2" highlights that button.
    page += u"<button class=\"button_page" + AStr(value == active ? u"_act" : u"") + u"\" form=\"data\" name=\"" +
            name + u"\" value=\"" + EscapeAttributeText(value) + u"\">" + FilterServerMarkup(caption) +
            u"</button>" + LineEnd;
  }
  page += u"</td>" + LineEnd + u"<tr>" + LineEnd;
  // Just one page is drawn, the one under Shown(key); choosing another posts the form.
  RenderElement(values, page, keys::Shown(key));
  page += u"</tr>" + LineEnd;
}

void THtmlFormRenderer::WriteTable(const AnswerValues& values, AStr& page, AStrView key, AStrView text) {
  const AStr width = ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" width=");
  AStr buttons;
  // The count is only a switch: any number above 0 writes the same six buttons.
  if (ParamNumber(values, keys::Sub(key, keys::kButtonCount), 0) > 0) {
    // The name goes straight after the command, so a table named "Goods" posts action
    // "StrAdd:Goods". It falls back on the table's caption.
    const AStr name = EscapeAttributeText(ParamTextOr(values, keys::Sub(key, keys::kName), text));
    static constexpr struct {
      const char16_t* command;
      const char16_t* title;
      const char16_t* picture;
    } kRowButtons[] = {
        {u"StrAdd:", u"Add", u"add"},         {u"StrAddAs:", u"Add as", u"addas"},
        {u"StrChange:", u"Change", u"change"}, {u"StrDel:", u"Delete", u"delete"},
        {u"StrUp:", u"Up", u"move_up"},        {u"StrDown:", u"Down", u"move_down"},
    };
    for (const auto& button : kRowButtons) {
      buttons += u"<button class=\"bft\" form=\"data\" name=\"action\" value=\"" + AStr(button.command) + name +
                 u"\" title=\"" + button.title + u"\">" + ImageTag(button.picture) + u"</button>" + LineEnd;
    }
  }
  const AStr caption = text.empty() ? AStr() : FilterServerMarkup(text) + u":<br>" + LineEnd;
  page += u"<td>" + caption + buttons + u"<table class=\"table_list\"" + width + u"><tbody>" + LineEnd;
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  // Header and data rows are ordinary child elements that write their own row tags, so nothing is
  // wrapped around them here.
  for (int64_t i = 0; i < count; ++i) RenderElement(values, page, keys::Child(key, i));
  page += u"</tbody></table></td>" + LineEnd;
}

void THtmlFormRenderer::WriteHeaderRow(const AnswerValues& values, AStr& page, AStrView key) {
  // Read without the element's key: the view is one setting for the whole answer, not for this
  // table.
  const AStr view = ParamText(values, keys::kView);
  page += u"<tr>" + LineEnd;
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  for (int64_t i = 0; i < count; ++i) {
    const AStr cell = keys::Child(key, i);
    const RowMark mark = ReadRowMark(values, cell);
    // Under the view "Checked" the header gets no box, while WriteRow still writes the row boxes.
    const AStr box = !mark.mark.empty() && view != u"Checked" ? RowBox(values, cell, mark) : AStr();
    page += u"<th " + ParamUnquoted(values, keys::Sub(cell, keys::kWidth), u" width=") +
            ParamAlign(values, keys::Sub(cell, keys::kAlign)) + u">" + FilterServerMarkup(ParamText(values, cell)) +
            box + u"</th>" + LineEnd;
  }
  page += u"</tr>" + LineEnd;
}

void THtmlFormRenderer::WriteRow(const AnswerValues& values, AStr& page, AStrView key) {
  const AStr view = ParamText(values, keys::kView);
  page += u"<tr>" + LineEnd;
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  for (int64_t i = 0; i < count; ++i) {
    const AStr cell = keys::Child(key, i);
    AStr text = ParamText(values, cell);
    RowMark mark = ReadRowMark(values, cell);
    AStr box;
    if (!mark.mark.empty()) {
      // Under the view "Checked" every row box is written ticked.
      if (mark.ticked.empty() && view == u"Checked") mark.ticked = u" checked";
      box = RowBox(values, cell, mark);
    }
    const AStr picture = ParamImageTag(values, keys::Sub(cell, keys::kPicture));
    const AStr align = ParamAlign(values, keys::Sub(cell, keys::kAlign));
    // Indent units come out of the same budget as children, so one huge level in an answer cannot
    // fill the page.
    const int64_t level = TakeSteps(ParamCount(values, keys::Sub(cell, keys::kIndent)));
    AStr indent;
    for (int64_t n = 0; n < level; ++n) indent += u"&nbsp";
    // Pictures of the site are taken from the program's images folder.
    static constexpr AStrView kSitePicture = u"<img src=\"/../../images";
    // Done before the text is filtered, so the filter sees the final address. Only the start of
    // the tag is exchanged; the rest of the path and the other attributes stay.
    if (text.find(kSitePicture) != AStr::npos) {
      text = StrReplace(text, kSitePicture, u"<img src=\"" + FolderToUrlPath(FolderPrefix) + u"images");
    }
    // The order inside a cell is indent, text, check box, picture, then nested elements.
    page += u"<td " + align + u">" + indent + FilterServerMarkup(text) + box + picture;
    // A cell may hold elements of its own, such as the text field or select made for cells, which
    // write no cell tags and so fit into the open one.
    const int64_t nested = TakeSteps(ParamCount(values, keys::Sub(cell, keys::kCount)));
    for (int64_t j = 0; j < nested; ++j) RenderElement(values, page, keys::Child(cell, j));
    page += u"</td>" + LineEnd;
  }
  page += u"</tr>" + LineEnd;
}

// Splits the file in two: its table goes into the page at once, its style rules into TableStyles,
// which WriteHead puts into the head. The elements must therefore be rendered before the head is
// written. Tags are recognised only in capitals at the start of a line.
bool THtmlFormRenderer::WriteTableFile(const AnswerValues& values, AStr& page, AStrView key) {
  const AStr file = ParamText(values, keys::Sub(key, keys::kValue));
  if (file.empty()) return false;
  // The name comes from the answer: one that leaves the temporary folder counts as absent.
  const AStr path = SafeJoin(TempFolder, file);
  if (path.empty()) return false;
  TextDocument document;
  document.Read(path);
  const StringList& lines = document.lines;

  page += u"<td>";
  // Style pass: the file's style block, every rule scoped to the class "table_tf".
  StringList styles;
  size_t line = 0;
  while (line < lines.size() && !StartsWith(lines[line], u"<STYLE")) ++line;
  // Decides two things: whether the rules are kept, and whether a table is looked for at all. A
  // file without a closed style block leaves an empty cell.
  bool styleEnded = false;
  if (line < lines.size()) {
    styles.push_back(lines[line]);
    for (++line; line < lines.size(); ++line) {
      if (StartsWith(lines[line], u"</STYLE")) {
        styles.push_back(lines[line]);
        styleEnded = true;
        break;
      }
      // A line ".r1 {color:red}" becomes ".table_tf .r1 {color:red}". The prefix goes to the start
      // of the line, so this counts on one whole rule to a line.
      styles.push_back(u".table_tf " + lines[line]);
    }
  }
  // Table pass, from the line that ended the style block.
  if (styleEnded) {
    while (line < lines.size() && !StartsWith(lines[line], u"<TABLE")) ++line;
    if (line < lines.size()) {
      // Gives the table the class that the prefixed rules select; without it none of them would
      // apply.
      page += StrReplace(lines[line], u"TABLE", u"TABLE class=\"table_tf\"");
      for (++line; line < lines.size(); ++line) {
        page += lines[line];
        if (StartsWith(lines[line], u"</TABLE>")) break;
      }
    }
  }
  page += u"</td>" + LineEnd;
  // An unended style block would swallow the rest of the page as style text: it is not kept.
  TableStyles += LineEnd;
  if (styleEnded) {
    for (const AStr& style : styles) TableStyles += style + u"\r\n";
  }
  return true;
}

AStr THtmlFormRenderer::ImageTag(AStrView name) const {
  const AStr trimmed = TrimAll(name);
  if (trimmed.empty()) return AStr();
  // The dot decides how the name is read: "add" becomes an image tag for images/add.jpg, while a
  // text with a dot passes through the filter as markup. A bare "add.png" therefore gets no image
  // tag.
  if (trimmed.find(u'.') != AStr::npos) {
    return FilterServerMarkup(StrReplace(trimmed, u"/../../", FolderToUrlPath(FolderPrefix)));
  }
  return u"<img src=\"" + FolderToUrlPath(FolderPrefix) + u"images/" + EscapeAttributeText(trimmed) + u".jpg\">";
}

AStr THtmlFormRenderer::ParamImageTag(const AnswerValues& values, AStrView key) const {
  const AStr name = ParamText(values, key);
  return name.empty() ? AStr() : ImageTag(name);
}

AStr ParamUnquoted(const AnswerValues& values, AStrView key, AStrView prefix) {
  // Asks for the index rather than the text, so a parameter that exists but is empty counts as
  // present; ParamAlign treats that case as absent.
  const int64_t index = values.Find(key);
  if (index < 0) return AStr();
  return AStr(prefix) + UnquotedAttributeValue(values.TextAt(index));
}

AStr ParamTitle(const AnswerValues& values, AStrView key) {
  const int64_t index = values.Find(key);
  if (index < 0) return AStr();
  return u" title=\"" + EscapeAttributeText(values.TextAt(index)) + u"\"";
}

AStr ParamAlign(const AnswerValues& values, AStrView key) {
  const AStr align = ParamText(values, key);
  if (align.empty()) return AStr();
  if (align == u"l") return u" align=left";
  if (align == u"r") return u" align=right";
  if (align == u"t") return u" align=top";
  if (align == u"b") return u" align=bottom";
  return u" align=" + UnquotedAttributeValue(align);
}

}  // namespace kovra
