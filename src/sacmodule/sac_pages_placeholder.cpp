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

AStr TSearchByFilesConfigurationsModule::SearchPage(ValueTreeRow* /*group*/, int64_t /*number*/,
                                                    bool /*withoutComments*/,
                                                    bool /*withoutMetadata*/,
                                                    AStrView /*kindFilter*/) {
  return PlaceholderPage(*Context, u"SearchPage");
}

AStr TSearchByFilesConfigurationsModule::SimilarWordsPage() {
  return PlaceholderPage(*Context, u"SimilarWordsPage");
}

AStr TSearchByFilesConfigurationsModule::CheckModulesPage(AStr& answerText, ValueTable* /*errors*/) {
  answerText = PlaceholderPage(*Context, u"CheckModulesPage");
  return answerText;
}

AStr TSearchByFilesConfigurationsModule::MetadataKindPage(const QuestionParts& /*parts*/) {
  return PlaceholderPage(*Context, u"MetadataKindPage");
}

AStr TSearchByFilesConfigurationsModule::FolderPage(const QuestionParts& /*parts*/) {
  return PlaceholderPage(*Context, u"FolderPage");
}

AStr TSearchByFilesConfigurationsModule::CallSchemePage(AStr& answerText,
                                                        const QuestionParts& /*parts*/,
                                                        ValueTreeRow* /*row*/) {
  answerText = PlaceholderPage(*Context, u"CallSchemePage");
  return answerText;
}

ValueTable* TSearchByFilesConfigurationsModule::IncludeSchemeTable(ValueTreeRow* /*objectRow*/,
                                                                   AStrView /*question*/) {
  return nullptr;
}

AStr TSearchByFilesConfigurationsModule::CompareWithSameTypePage(AStr& answerText,
                                                                 ValueTreeRow* /*functionRow*/) {
  answerText = PlaceholderPage(*Context, u"CompareWithSameTypePage");
  return answerText;
}

void TSearchByFilesConfigurationsModule::HighlightSearchTextInTable(ValueTable* /*table*/) {}

ValueTable* TSearchByFilesConfigurationsModule::PropertyTable(ValueTreeRow* /*row*/,
                                                              AStrView /*includeList*/,
                                                              AStrView /*excludeList*/) {
  return nullptr;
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

AStr FullKindName(AStrView kind) { return AStr(kind); }

}  // namespace kovra
