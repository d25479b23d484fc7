// The fields and controls of a client page: text fields, selects, check boxes, numbered
// choices, text areas, coloured module text, buttons, pictures, the audio player, and the
// buttons a field carries. Fields post under their names ("p:" + property, as the server names
// them); a check box in front of a field posts "ch:" + the field's name.
#include "client/html_form_renderer.h"
#include "client/page_markup.h"
#include "runtime/builtins_strings.h"
#include "web/answer_keys.h"
#include "web/markup_escape.h"

namespace kovra {

namespace keys = answer_keys;

namespace {

// The pieces every field shares.
struct FieldPieces {
  AStr name;      // escaped for its attribute
  AStr title;     // " title="..."" or ""
  AStr readonly;  // " readonly=1" or ""
  AStr caption;   // "=", "", or the filtered caption + ": "
  AStr box;       // the check box in front of the field, or ""
};

// name: K:n, or (withDefault) the caption v when that is empty.
FieldPieces ReadFieldPieces(const AnswerValues& values, AStrView key, AStrView text, bool withDefault) {
  // Gathers ready markup, leading spaces included, so that the writers can join the pieces without
  // separators. A writer takes only those that suit its control.
  FieldPieces pieces;
  AStr name = ParamText(values, keys::Sub(key, keys::kName));
  // Must come before the two uses of the name below. The field and its box then agree: a field
  // "p:Sum" gets a box named with the mark prefix and "p:Sum". The box name starts from the raw
  // text, so nothing is escaped twice.
  if (name.empty() && withDefault) name = AStr(text);
  pieces.name = EscapeAttributeText(name);
  pieces.title = ParamTitle(values, keys::Sub(key, keys::kHint));
  if (ParamText(values, keys::Sub(key, keys::kReadOnly)) == u"1") pieces.readonly = u" readonly=1";
  // Two texts are signals: "=" stands alone without a colon, and "_" leaves the caption empty. Any
  // other text is followed by ": ".
  if (text == u"=") {
    pieces.caption = u"=";
  } else if (text != u"_") {
    pieces.caption = FilterServerMarkup(text) + u": ";
  }
  // Any text makes the box appear, but only "1" ticks it: "0" gives an unticked box, an absent
  // parameter none.
  const AStr check = ParamText(values, keys::Sub(key, keys::kCheck));
  if (!check.empty()) {
    pieces.box = u"<input type=\"checkbox\" form=\"data\" name=\"" + EscapeAttributeText(keys::kMarkPrefix + name) +
                 u"\"" + AStr(check == u"1" ? u" checked" : u"") + u" value=\"1\"/>";
  }
  return pieces;
}

// " disabled" for a ":d" of "1", else nothing.
AStr Disabled(const AnswerValues& values, AStrView key) {
  return ParamText(values, keys::Sub(key, keys::kDisabled)) == u"1" ? AStr(u" disabled") : AStr();
}

// A source address from the answer, or "" when it is not one the page may load.
AStr SafeSource(const AnswerValues& values, AStrView key) {
  // A refused address leaves an empty src attribute; the picture or player itself is still
  // written.
  const AStr source = ParamText(values, key);
  return IsSafeAddress(source) ? EscapeAttributeText(source) : AStr();
}

}  // namespace

void THtmlFormRenderer::WriteFieldButtons(const AnswerValues& values, AStr& page, AStrView key) {
  // This key does two jobs: its text is the number of buttons, and the buttons are numbered below
  // it. The count is only tested here; WriteButtonList reads it again and takes the steps.
  const AStr buttons = keys::Sub(key, keys::kButtonCount);
  if (ParamNumber(values, buttons, 0) > 0) WriteButtonList(values, page, buttons);
}

void THtmlFormRenderer::WriteTextField(const AnswerValues& values, AStr& page, AStrView key, AStrView text) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, true);
  // A caption of "_" without a box drops the first cell, so the field then fills one cell instead
  // of two.
  if (!pieces.box.empty() || !pieces.caption.empty()) page += u"<td>" + pieces.box + pieces.caption + u"</td>";
  page += u"<td> <input type=\"text\" form=\"data\" name=\"" + pieces.name + u"\"" +
          ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" size=") + u" value=\"" +
          EscapeAttributeText(ParamText(values, keys::Sub(key, keys::kValue))) + u"\"" + pieces.readonly +
          pieces.title + u"/>";
  // Written before the cell is closed, so the buttons stand beside their input.
  WriteFieldButtons(values, page, key);
  page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WriteCellTextField(const AnswerValues& values, AStr& page, AStrView key) {
  // For use inside a cell that is already open, so no cell tags or caption are written. There is
  // no caption to stand in for a missing name, hence the false.
  const FieldPieces pieces = ReadFieldPieces(values, key, u"", false);
  page += u"<input type=\"text\" form=\"data\" name=\"" + pieces.name + u"\"" +
          ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" size=") + u" value=\"" +
          EscapeAttributeText(ParamText(values, keys::Sub(key, keys::kValue))) + u"\"" + pieces.title + u"/>";
  WriteFieldButtons(values, page, key);
}

void THtmlFormRenderer::WriteSelectField(const AnswerValues& values, AStr& page, AStrView key, AStrView text,
                                         bool withCaption) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, true);
  const AStr value = ParamText(values, keys::Sub(key, keys::kValue));
  // False for a select inside a table cell, where WriteRow has already opened the cell. The
  // closing tag at the end depends on the same flag.
  if (withCaption) {
    page += u"<td" + ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" width=") + u">" + pieces.box +
            pieces.caption + u"</td><td> ";
  }
  page += u"<select form=\"data\" name=\"" + pieces.name + u"\" width=1" + pieces.title + u"/>";
  // Options count as page steps too; once the budget is used up the select is written without any.
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  for (int64_t i = 0; i < count; ++i) {
    const AStr option = keys::Child(key, i);
    const AStr caption = ParamText(values, option);
    AStr optionValue = ParamText(values, keys::Sub(option, keys::kValue));
    // The replacement comes before the comparison, so a field value "Red" selects an option
    // captioned "Red" that has no value of its own. Options with equal values are all marked.
    if (optionValue.empty()) optionValue = caption;
    page += u"<option" + AStr(optionValue == value ? u" selected" : u"") + u" value=\"" +
            EscapeAttributeText(optionValue) + u"\">" + FilterServerMarkup(caption) + u"</option>" + LineEnd;
  }
  page += u"</select>" + LineEnd;
  WriteFieldButtons(values, page, key);
  if (withCaption) page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WriteCheckBoxField(const AnswerValues& values, AStr& page, AStrView key,
                                           AStrView text) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, false);
  const AStr ticked = ParamText(values, keys::Sub(key, keys::kValue)) == u"1" ? AStr(u" checked") : AStr();
  // Built anew because the caption follows the box here and takes no colon; the shared caption
  // piece is meant to stand in front of a field.
  const AStr caption = text == u"_" ? AStr() : FilterServerMarkup(text);
  // The empty second cell makes the element two columns wide, like a text field with its caption.
  page += u"<td><input type=\"checkbox\" form=\"data\" name=\"" + pieces.name + u"\"" + ticked + pieces.readonly +
          u" value=1 " + pieces.title + u"/>" + caption + u"</td><td></td>";
}

void THtmlFormRenderer::WriteNumberedChoice(const AnswerValues& values, AStr& page, AStrView key,
                                            AStrView text) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, true);
  page += u"<td>" + pieces.box + pieces.caption + u"</td>";
  const int64_t count = TakeSteps(ParamCount(values, keys::Sub(key, keys::kCount)));
  // With no options the field turns into a plain text input that shows the stored value as it is.
  // The same happens when the page has no steps left.
  if (count != 0) {
    // The option is chosen by its position, counted from 0, not by its value.
    const int64_t selected = ParamNumber(values, keys::Sub(key, keys::kValue), 0);
    // A stored 1 marks the second option, yet what the form posts is that option's own value, not
    // its position. A number outside 0 to count - 1 marks none.
    page += u"<td> <select form=\"data\" name=\"" + pieces.name + u"\" width=1" + pieces.title + u"/>";
    for (int64_t i = 0; i < count; ++i) {
      const AStr option = keys::Child(key, i);
      const AStr optionValue = ParamText(values, keys::Sub(option, keys::kValue));
      // The reverse of WriteSelectField: here the value stands in for a missing caption, while a
      // missing value stays empty.
      const AStr caption = ParamTextOr(values, option, optionValue);
      page += u"<option value=\"" + EscapeAttributeText(optionValue) + u"\"" +
              AStr(i == selected ? u" selected" : u"") + u">" + FilterServerMarkup(caption) + u"</option>" +
              LineEnd;
    }
    page += u"</select>" + LineEnd;
  } else {
    page += u"<td> <input type=\"text\" form=\"data\" name=\"" + pieces.name + u"\"" +
            ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" size=") + u" value=\"" +
            EscapeAttributeText(ParamText(values, keys::Sub(key, keys::kValue))) + u"\"" + pieces.title + u"/>";
  }
  // Shared by both forms of the field, whose cell is still open at this point.
  WriteFieldButtons(values, page, key);
  page += u"</td>" + LineEnd;
}

void THtmlFormRenderer::WriteTextArea(const AnswerValues& values, AStr& page, AStrView key, AStrView text) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, true);
  // "<CRLF>" stands for a line break; then the whole text is escaped, so no markup ends the area.
  const AStr value =
      EscapeContentText(StrReplace(ParamText(values, keys::Sub(key, keys::kValue)), u"<CRLF>", LineEnd));
  // The width parameter counts text columns here, while the height is fixed at 20 rows.
  page += u"<td><textarea rows=20 form=\"data\" name=\"" + pieces.name + u"\"" +
          ParamUnquoted(values, keys::Sub(key, keys::kWidth), u" cols=") + pieces.readonly + pieces.title +
          u"/>" + value + u"</textarea></td>" + LineEnd;
}

void THtmlFormRenderer::WriteColouredText(const AnswerValues& values, AStr& page, AStrView key) {
  static constexpr AStrView kColours[] = {u"cd1cr", u"cd1cb", u"cd1cg", u"cd1cd", u"cd1cy", u"cd1ci"};
  // All replacements run on the raw text and the filter comes last. The filter passes only the
  // server's own markup, so marks such as "<CRLF>" have to be turned into real tags before it sees
  // them.
  AStr text = ParamText(values, keys::Sub(key, keys::kValue));
  text = StrReplace(text, LineEnd, u"<br>");
  text = StrReplace(text, u"<CRLF>", u"<br>");
  // HTML folds a tab into a single space, so module text would lose its indentation; each tab
  // becomes four hard spaces.
  text = StrReplace(text, u"\t", u"&nbsp&nbsp&nbsp&nbsp");
  for (const AStrView colour : kColours) {
    // For example, "<cd1cb>If" becomes a span of the class "cd1cb" followed by "If". Only these
    // six opening marks are translated.
    text = StrReplace(text, u"<" + AStr(colour) + u">", u"<span class=\"" + AStr(colour) + u"\">");
  }
  page += u"<td><span class=\"cd1c\">" + FilterServerMarkup(text) + u"</span></td>" + LineEnd;
}

void THtmlFormRenderer::WriteButton(const AnswerValues& values, AStr& page, AStrView key, AStrView text) {
  const FieldPieces pieces = ReadFieldPieces(values, key, text, false);
  // What the button posts as "action"; without a value of its own it posts its caption, unfiltered
  // but escaped for the attribute.
  const AStr value = ParamTextOr(values, keys::Sub(key, keys::kValue), text);
  page += u"<td><button class=\"button1c\" form=\"data\" name=\"action\"" + Disabled(values, key) + u" value=\"" +
          EscapeAttributeText(value) + u"\"" + pieces.title + u">" +
          ParamImageTag(values, keys::Sub(key, keys::kPicture)) + FilterServerMarkup(text) + u"</button></td>" +
          LineEnd;
}

// Writes a bare image with no cell around it, unlike WritePictureByAddress. The text is a file
// name without its extension.
void THtmlFormRenderer::WritePictureByName(AStr& page, AStrView text) {
  // The program's images folder, as ImageTag points there: a site path would resolve from the
  // page file's own folder.
  page += u"<img src=\"" + FolderToUrlPath(FolderPrefix) + u"images/" + EscapeAttributeText(text) + u".jpg\"/>";
}

void THtmlFormRenderer::WritePictureByAddress(const AnswerValues& values, AStr& page, AStrView key) {
  page += u"<td><img width=\"100%\" src=\"" + SafeSource(values, keys::Sub(key, keys::kSource)) + u"\"/></td>";
}

void THtmlFormRenderer::WriteAudio(const AnswerValues& values, AStr& page, AStrView key) {
  page += u"<td><br><audio id=\"CurrentAudio\" autoplay controls><source src=\"" +
          SafeSource(values, keys::Sub(key, keys::kSource)) + u"\" type=\"audio/ogg\"></audio><br></td>";
  const AStr next = ParamText(values, keys::Sub(key, keys::kNext));
  // When the track ends, the page moves on to the next address, and location.replace keeps the
  // finished page out of the browser's history. The address stands inside a script, where
  // attribute escaping has no effect, so it is written as a JavaScript literal instead.
  if (!next.empty() && IsSafeAddress(next)) {
    page += u"<script>var curaudio = document.getElementById(\"CurrentAudio\");"
            u"curaudio.onended = function() {document.location.replace(" +
            JavaScriptStringLiteral(next) + u")};</script>";
  }
}

void THtmlFormRenderer::WriteButtonList(const AnswerValues& values, AStr& page, AStrView buttonsKey) {
  // The count is the text of buttonsKey itself, and its children 0 to count - 1 are the buttons.
  const int64_t count = TakeSteps(ParamCount(values, buttonsKey));
  for (int64_t i = 0; i < count; ++i) {
    const AStr button = keys::Child(buttonsKey, i);
    const AStr caption = FilterServerMarkup(ParamText(values, button));
    const AStr picture = ParamImageTag(values, keys::Sub(button, keys::kPicture));
    const AStr link = ParamText(values, keys::Sub(button, keys::kLinkRef));
    // A button without a link posts the form; one with a link becomes an anchor that opens a new
    // tab and posts nothing.
    if (link.empty()) {
      // Without a value the button posts its number, so the second one in the list sends "1".
      const AStr value = ParamTextOr(values, keys::Sub(button, keys::kValue), IntToAStr(i));
      const AStr title = ParamTitle(values, keys::Sub(button, keys::kHint));
      page += u"<button class=\"button_select\" form=\"data\" name=\"action\"" + Disabled(values, button) +
              u" value=\"" + EscapeAttributeText(value) + u"\"" + title + u">" + caption + picture + u"</button>";
    } else if (IsSafeAddress(link)) {
      page += u"<a target=\"_blank\" href=\"" + EscapeAttributeText(link) + u"\">" + caption + picture + u"</a>";
    } else {
      // An address the page may not open: the caption stays, the link goes.
      page += u"<a target=\"_blank\">" + caption + picture + u"</a>";
    }
  }
}

}  // namespace kovra
