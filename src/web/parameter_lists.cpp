// The question and answer parameter lists of the context: lookups by the first entry of a name,
// setting, appending and removing entries. Names are compared exactly; an answer parameter
// never gets an empty value through these operations.
#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Position of the first entry whose presentation is the name; -1 when none.
int64_t FirstEntry(const ValueList* list, AStrView name) {
  for (int64_t i = 0; i < list->Count(); ++i) {
    if (list->presentations[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

}  // namespace

void DeleteParameterEntry(ValueList* list, int64_t i) {
  StringListDelete(list->presentations, i);
  StringListDelete(list->values, i);
  delete list->items[static_cast<size_t>(i)];
  list->items.erase(list->items.begin() + i);
  for (size_t k = static_cast<size_t>(i); k < list->items.size(); ++k) {
    list->items[k]->index = static_cast<int64_t>(k);
  }
}

int TWebContext::SetQuestionParameter(AStrView name, AStrView value) {
  const int64_t i = FirstEntry(QuestionParameters, name);
  if (i >= 0) {
    StringListSet(QuestionParameters->values, i, value);
  } else {
    QuestionParameters->Add(value, name);
  }
  return 1;
}

AStr TWebContext::GetQuestionParameter(AStrView name) const {
  const int64_t i = FirstEntry(QuestionParameters, name);
  return i < 0 ? AStr() : TrimAll(QuestionParameters->values[static_cast<size_t>(i)]);
}

void TWebContext::DeleteQuestionParameter(AStrView name) {
  const int64_t i = FirstEntry(QuestionParameters, name);
  if (i >= 0) DeleteParameterEntry(QuestionParameters, i);
}

void TWebContext::AddAnswerParameter(AStrView name, AStrView value) {
  if (!value.empty()) AnswerParameters->Add(value, name);
}

int TWebContext::SetAnswerParameter(AStrView name, AStrView value) {
  const int64_t i = FirstEntry(AnswerParameters, name);
  if (i < 0) {
    AddAnswerParameter(name, value);
  } else if (value.empty()) {
    DeleteParameterEntry(AnswerParameters, i);
  } else {
    StringListSet(AnswerParameters->values, i, value);
  }
  return 1;
}

int64_t TWebContext::GetAnswerParameterNumber(AStrView name) const {
  const int64_t i = FirstEntry(AnswerParameters, name);
  return i < 0 ? 0 : StrToNumber(AnswerParameters->values[static_cast<size_t>(i)]);
}

}  // namespace kovra
