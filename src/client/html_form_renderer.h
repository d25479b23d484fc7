// THtmlFormRenderer: turns the answer parameters of one answer into the text of one HTML page.
// The page frame (head, the form "data" with its hidden fields and action buttons, links, answer
// text, errors) is in html_page_frame.cpp, the element tree (groups, pages, page switches,
// tables, rows, tables from HTML files, pictures) in html_elements.cpp, and the fields and
// controls in html_fields.cpp.
//
// The page is a protocol: the names and values of its inputs, buttons and links come back as
// the next question, so they are written exactly. Every answer text is made safe on its way in
// (page_markup.h): escaped in attributes, filtered to the server's own markup in content,
// escaped whole in a text area.
#pragma once
#include <cstdint>

#include "client/answer_values.h"
#include "runtime/astr.h"

namespace kovra {

class THtmlFormRenderer {
 public:
  // LineEnd CR LF; TempFolder the program's temporary folder (TempDir); the other texts empty.
  THtmlFormRenderer();

  AStr LineEnd;      // written after most pieces of markup
  AStr FolderPrefix; // the program's folder with a trailing "/": style sheets and pictures
  AStr TableStyles;  // style rules of the "tf" elements of the page being written
  AStr TempFolder;   // where the HTML files of "tf" elements are read

  // ---- The page frame ----
  // The whole page. Empties TableStyles first; may set the parameter "g" to the empty text.
  AStr RenderPage(AnswerValues& values);
  // From "<html><head>" to "</head><body>" and its line end: the two style sheets and the
  // collected table styles.
  AStr WriteHead();
  // Errors, the filters tree "f", the form tree "g".
  void WriteMessages(AnswerValues& values, AStr& page);
  void WriteActionButtons(const AnswerValues& values, AStr& page);
  void WriteLinks(const AnswerValues& values, AStr& page);
  void WriteHiddenInput(const AnswerValues& values, AStrView name, AStr& page);

  // ---- The element tree ----
  // Appends the element with that key and all of its descendants; returns true.
  bool RenderElement(const AnswerValues& values, AStr& page, AStrView key);
  // The "tf" element: the table of an HTML file in the temporary folder; false, writing
  // nothing, when K:v is absent or names no file inside that folder.
  bool WriteTableFile(const AnswerValues& values, AStr& page, AStrView key);
  // The buttons numbered under B (a field's K:b).
  void WriteButtonList(const AnswerValues& values, AStr& page, AStrView buttonsKey);
  // Picture markup of a name: a picture of the program's images folder, or, for a name holding
  // ".", ready markup whose "/../../" points at the program folder.
  AStr ImageTag(AStrView name) const;
  // ImageTag of the parameter's text; "" when it is absent or empty.
  AStr ParamImageTag(const AnswerValues& values, AStrView key) const;

  // Deepest nesting of elements written as elements; deeper ones are written as text cells.
  static constexpr int kMaxDepth = 64;
  // Loop steps (children, cells, options, buttons, indent units) one page may take, so that an
  // answer whose counts multiply cannot make a page far larger than itself. A real answer of
  // 10000 parameters takes a few tens of thousands.
  static constexpr int64_t kStepsPerPage = 1000000;
  int64_t StepsPerPage = kStepsPerPage;

  // Restarts the page limits (RenderPage does it; for callers that write elements directly).
  void BeginPage();

 private:
  void WriteContainer(const AnswerValues& values, AStr& page, AStrView key, AStrView code, AStrView text);
  void WriteHorizontalGroup(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteLinewiseGroup(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WritePageSwitch(const AnswerValues& values, AStr& page, AStrView key);
  void WriteTable(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteHeaderRow(const AnswerValues& values, AStr& page, AStrView key);
  void WriteRow(const AnswerValues& values, AStr& page, AStrView key);
  // Every child of the element, each between opening and closing, with the filter fields shown
  // beside children.
  void WriteChildrenWrapped(const AnswerValues& values, AStr& page, AStrView key, AStrView opening,
                            AStrView closing);
  // The filters that the form writer puts beside child i of K (K:i:f), when K:i:f:c is above 0,
  // framed by the opening and closing pieces of the container's children.
  void WriteFiltersBeside(const AnswerValues& values, AStr& page, AStrView childKey, AStrView opening,
                          AStrView closing);

  // Fields and controls.
  void WriteTextField(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteCellTextField(const AnswerValues& values, AStr& page, AStrView key);
  void WriteSelectField(const AnswerValues& values, AStr& page, AStrView key, AStrView text, bool withCaption);
  void WriteCheckBoxField(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteNumberedChoice(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteTextArea(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WriteColouredText(const AnswerValues& values, AStr& page, AStrView key);
  void WriteButton(const AnswerValues& values, AStr& page, AStrView key, AStrView text);
  void WritePictureByName(AStr& page, AStrView text);
  void WritePictureByAddress(const AnswerValues& values, AStr& page, AStrView key);
  void WriteAudio(const AnswerValues& values, AStr& page, AStrView key);
  void WriteFieldButtons(const AnswerValues& values, AStr& page, AStrView key);

  // A count or a repetition, at most the steps left on this page; takes them.
  int64_t TakeSteps(int64_t wanted);

  int depth_ = 0;
  int64_t stepsLeft_ = kStepsPerPage;
};

// prefix + the parameter's text as an unquoted attribute value (UnquotedAttributeValue) when the
// parameter exists, else "": " width=" + K:w and the like.
AStr ParamUnquoted(const AnswerValues& values, AStrView key, AStrView prefix);
// " title="" + the escaped hint + """ when the parameter exists, else "".
AStr ParamTitle(const AnswerValues& values, AStrView key);
// " align=" + the alignment ("l", "r", "t", "b" spelled out; another value as an unquoted
// attribute value), or "" when the parameter is absent or empty.
AStr ParamAlign(const AnswerValues& values, AStrView key);

}  // namespace kovra
