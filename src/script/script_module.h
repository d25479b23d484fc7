// TScriptModule: the built-in web module "Script", made by the module runner for one question.
// q=Module.Script is the script console and q=Module.ConsoleRequest the query console: a page
// with the text, a page asking for the values of its "&" parameters and a page that shows the
// text coloured, runs it on the data side and shows what came back. q=Module.CodeConversion is
// the code conversion page. A console text holding a forbidden word (forbidden_words.h) never
// runs.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class ClassRMT;
class TWebContext;

class TScriptModule {
 public:
  // Fills the two parameter name lists.
  TScriptModule();
  ~TScriptModule();
  TScriptModule(const TScriptModule&) = delete;
  TScriptModule& operator=(const TScriptModule&) = delete;

  // Builds the page of the question into the context. Returns "" for the two consoles and the
  // context's answer text for the code conversion page.
  AStr Answer(TWebContext& context);

  // The text the next two operations read (Answer sets it from the tab).
  void SetScriptText(AStrView text) { scriptText_ = AStr(text); }
  // A new table "Name,Value,Type" (the caller owns it) with one row per "&" parameter of the
  // text, in order: the name runs to the first blank, ")" or "," or to the end; Type "Moment"
  // for a date parameter name, "String" for a lookup parameter name, "Any" otherwise. Names the
  // data request itself uses (kConsoleRequestKeys) are left out, so that no parameter replaces
  // the text or claims a right. A text of fewer than two characters gives no row.
  ValueTable* ScriptParametersTable() const;
  // The first forbidden word of the text, or "".
  AStr FindForbiddenWord() const;
  // The code conversion page; returns the context's answer text.
  AStr BuildCodeConversionPage();

 private:
  void BuildConsole(AStrView caption);
  void BuildResultPage(ValueTreeRow* page);
  // The conversion of the source by the replacement text (text mode or file mode).
  AStr ConvertSource(AStrView source, AStrView replacement);
  // File mode: only files inside the served configuration's dump folder are read or written.
  AStr ConvertFilesInDump(AStrView source, AStrView replacement);

  Array* dateParameterNames_ = nullptr;    // owned
  Array* lookupParameterNames_ = nullptr;  // owned
  TWebContext* context_ = nullptr;         // not owned
  AStr scriptText_;
  ClassRMT* analyser_ = nullptr;           // not owned
};

// The keys of the console's data request that a parameter of the text may not take.
extern const AStrView kConsoleRequestKeys[20];

// The answer of a source too long to convert.
inline constexpr char16_t kConversionTooLong[] = u"Больше 300 строк не конвертируется";
// The most source lines the code conversion page converts.
inline constexpr size_t kConversionMaxLines = 300;
// The page's error row when a read-only login asks for code conversion in file mode.
inline constexpr char16_t kConversionReadOnlyMessage[] = u"A read-only login may not convert module files";

// The path of a module file or replacement file typed on the code conversion page, made
// absolute inside the dump folder: a relative path joined below it, an absolute one only when
// it lies below it; never with a ".." element. "" when refused, with the reason in why.
AStr ResolveInsideDumpFolder(AStrView dumpFolder, AStrView typed, AStr& why);

}  // namespace kovra
