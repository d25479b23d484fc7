// Placeholder pages of the module: the search, similar words, checks, metadata, call-scheme,
// comparison, object and folder pages are built by later work. Until then each answers a page
// saying so, naming the page and the question, so every question of the module still gets an
// answer; the table services give no table.
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/web_context.h"

namespace kovra {

namespace {

AStr PlaceholderPage(TWebContext& c, AStrView page) {
  AddFormElement(c, c.RootFormRow, u"Decoration", u"NotBuiltYet",
                 u"Title=" + EscapeTitleValue(EscapeMarkupText(AStr(page) + u" - " + c.Question)));
  return u"In development - " + AStr(page);
}

}  // namespace

AStr TSearchByFilesConfigurationsModule::ObjectPage(const QuestionParts& /*parts*/) {
  return PlaceholderPage(*Context, u"ObjectPage");
}

AStr TSearchByFilesConfigurationsModule::FunctionPage(AStr& answerText,
                                                      const QuestionParts& /*parts*/) {
  answerText = PlaceholderPage(*Context, u"FunctionPage");
  return answerText;
}

AStr TSearchByFilesConfigurationsModule::TemplatePage(AStr& answerText,
                                                      const QuestionParts& /*parts*/) {
  answerText = PlaceholderPage(*Context, u"TemplatePage");
  return answerText;
}

void TSearchByFilesConfigurationsModule::AddTextEditField(ValueTreeRow* /*parent*/,
                                                          const Array* /*words*/) {}

void TSearchByFilesConfigurationsModule::AddColouredTextField(ValueTreeRow* /*parent*/,
                                                              const Array* /*words*/,
                                                              const Array* /*names*/,
                                                              AStrView /*modulePath*/) {}

ValueTable* TSearchByFilesConfigurationsModule::FunctionListTable(ValueTreeRow* /*objectRow*/,
                                                                  AStrView /*linkBase*/,
                                                                  bool /*functionsOnly*/) {
  return nullptr;
}

}  // namespace kovra
