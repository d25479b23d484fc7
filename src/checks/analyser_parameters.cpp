// The parameters of an analyser variant: the rows of TableParameters, the three ways a value is
// read, the copy of the table into the analyser's settings fields, and the check settings of a
// pass.
#include "checks/analyser_parameters.h"

#include <iterator>

#include "analyser/class_rmt.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// The switches that ApplyParameters copies from the marks of their rows, in its order.
struct SwitchField {
  AStrView key;
  int64_t ClassRMT::*field;
};

const SwitchField kSwitches[] = {
    {u"ReadFormModules", &ClassRMT::ReadFormModules},
    {u"ReadTemplates", &ClassRMT::ReadTemplates},
    {u"CheckConfigurationModules", &ClassRMT::CheckConfigurationModules},
    {u"CheckExternalModules", &ClassRMT::CheckExternalModules},
    {u"CheckUnusedVariables", &ClassRMT::CheckUnusedVariables},
    {u"CheckFunctionParameters", &ClassRMT::CheckFunctionParameters},
    {u"CheckUnusedFunctions", &ClassRMT::CheckUnusedFunctions},
    {u"CheckEmptyFunctions", &ClassRMT::CheckEmptyFunctions},
    {u"CheckEmptyConstructions", &ClassRMT::CheckEmptyConstructions},
    {u"CheckMissingConfigurationMetadata", &ClassRMT::CheckMissingConfigurationMetadata},
    {u"CheckDeviationsInSameFunctions", &ClassRMT::CheckDeviationsInSameFunctions},
    {u"CheckCallsCommonFunctions", &ClassRMT::CheckCallsCommonFunctions},
    {u"CheckUseCommonFunctions", &ClassRMT::CheckUseCommonFunctions},
    {u"CheckRequests", &ClassRMT::CheckRequests},
    {u"CheckIncorrectColumnNames", &ClassRMT::CheckIncorrectColumnNames},
    {u"CheckFunctionReturns", &ClassRMT::CheckFunctionReturns},
    {u"CheckMatchFirstLinesFunctions", &ClassRMT::CheckMatchFirstLinesFunctions},
};

// The switches that make a check run (AnyCheckEnabled).
int64_t ClassRMT::*const kCheckSwitches[] = {
    &ClassRMT::CheckConfigurationModules,
    &ClassRMT::CheckExternalModules,
    &ClassRMT::CheckUseCommonFunctions,
    &ClassRMT::CheckMissingConfigurationMetadata,
    &ClassRMT::CheckDeviationsInSameFunctions,
    &ClassRMT::CheckUnusedVariables,
    &ClassRMT::CheckFunctionParameters,
    &ClassRMT::CheckUnusedFunctions,
    &ClassRMT::CheckEmptyFunctions,
    &ClassRMT::CheckEmptyConstructions,
    &ClassRMT::CheckRequests,
    &ClassRMT::CheckIncorrectColumnNames,
    &ClassRMT::CheckCallsCommonFunctions,
    &ClassRMT::CheckMatchFirstLinesFunctions,
};

// The event handlers of object and manager modules, and the fill-check handler.
constexpr AStrView kObjectModuleHandlers =
    u"BeforeWrite,BeforeDelete,OnWrite,OnCopy,OnSetNewCode,ProcessingPosting,ProcessingDeletePosting,Filling,"
    u"FillCheckProcessing";
constexpr AStrView kManagerModuleHandlers =
    u"ChoiceDataGetProcessing,PresentationFieldsGetProcessing,PresentationGetProcessing,FormGetProcessing";
constexpr AStrView kFillCheckHandler = u"FillCheckProcessing";

void FreeIdSet(Array*& set) {
  if (set != nullptr) FreeArray(set);
  set = nullptr;
}

// An Array whose elements are word-id Arrays it owns (the erroneous phrases).
void FreePhraseTexts(Array*& phrases) {
  if (phrases == nullptr) return;
  for (int64_t i = 0; i < phrases->values.count; ++i) {
    const Type64 value = phrases->values.items[i];
    if (IsObjectValue(value)) DeleteObject1C(Type64ToObject(value));
  }
  FreeIdSet(phrases);
}

// The day of the marked FilterByTimeChange date; the empty moment when the row is missing,
// unmarked or empty, or when its date cannot be read (the reason goes to the message table, so
// that the remaining settings are still applied).
Type64 TimeFilterOf(ClassRMT& analyser) {
  const ValueTreeRow* row = analyser.FindParameterRow(u"FilterByTimeChange");
  if (!IsMarkedParameterRow(row)) return EmptyMoment;
  const AStr value = row->GetS(names::Value);
  if (value.empty()) return EmptyMoment;
  try {
    return BegOfDay(DateFromString(RemoveChars(value, u"- :")));
  } catch (const Exception& error) {
    analyser.AddMessage(u"FilterByTimeChange", error.Message());
    return EmptyMoment;
  }
}

}  // namespace

bool IsMarkedParameterRow(const ValueTreeRow* row) {
  if (row == nullptr || row->owner == nullptr || row->owner->ColumnByKey(names::Mark) == nullptr) {
    return false;
  }
  const Type64 mark = row->GetL(names::Mark);
  return mark == 1 || (IsStringValue(mark) && row->GetS(names::Mark) == u"1");
}

void SetParameterCellText(ValueTreeRow* row, Type64 key, AStrView text) {
  row->SetL(key, text.empty() ? EmptyString : StringValue(InternString(text)));
}

// ---- Rows ----

ValueTreeRow* ClassRMT::FindParameterRow(AStrView name) const {
  if (TableParameters == nullptr || TableParameters->ColumnByKey(names::Name) == nullptr) return nullptr;
  Type64 key = 0;
  try {
    if (!FindExistingValue(name, key)) return nullptr;  // never interned: no row has it
  } catch (const Exception&) {
    return nullptr;  // shaped like a moment that is no date: no key
  }
  return TableParameters->FindRowByName(key);
}

AStr ClassRMT::GetParameter(AStrView name, int mode) const {
  const ValueTreeRow* row = FindParameterRow(name);
  if (!IsMarkedParameterRow(row)) return AStr();
  AStr value = row->GetS(names::Value);
  const bool excluding = !value.empty() && value[0] == u'!';
  switch (mode) {
    case 0:
      return excluding ? AStr() : value;
    case 1:
      return excluding ? RemoveChars(value, u"!") : AStr();
    default:
      return value;
  }
}

ValueTreeRow* ClassRMT::SetParameterRow(AStrView name, AStrView presentation, AStrView value, int64_t mark,
                                        AStrView comment) {
  if (TableParameters == nullptr || TableParameters->ColumnCount() != 6) {
    PrepareAnalyserTable(u"TableParameters", false);
  }
  ValueTreeRow* row = FindParameterRow(name);
  if (row == nullptr) {
    row = TableParameters->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetS(names::Name, name);
    SetParameterCellText(row, names::Value, value);
    row->SetL(names::Mark, mark);
  }
  SetParameterCellText(row, names::Presentation, presentation);
  SetParameterCellText(row, names::Comment, comment);
  return row;
}

ValueTreeRow* ClassRMT::SetParameterValueAndMark(AStrView name, AStrView value, int64_t mark) {
  ValueTreeRow* row = FindParameterRow(name);
  if (row == nullptr) return nullptr;
  SetParameterCellText(row, names::Value, value);
  row->SetL(names::Mark, mark);
  return row;
}

int64_t ClassRMT::GetParameterMark(AStrView name, int64_t defaultMark) const {
  const ValueTreeRow* row = FindParameterRow(name);
  return row == nullptr ? defaultMark : row->GetL(names::Mark);
}

// ---- Settings fields ----

void ClassRMT::ApplyParameters() {
  // Paths read from the settings text: "\" reads as "/", a relative path is taken from the
  // program folder and "." is the program folder (ExpandProgramPath); the folder lists of
  // external modules and files are expanded item by item by their readers.
  CatalgModulesConfiguration = ExpandProgramPath(GetParameter(u"CatalgModulesConfiguration", 0));
  FilterBySubsystem = GetParameter(u"FilterBySubsystem", 255);
  FilterByNameForConfigurationModules = GetParameter(u"FilterByNameForConfigurationModules", 255);
  CatalogExternalModules = NormalizeSeparators(GetParameter(u"CatalogExternalModules", 0));
  CatalogExternalFiles = NormalizeSeparators(GetParameter(u"CatalogExternalFiles", 0));
  FilterByFileName = GetParameter(u"FilterByFileName", 255);
  MaxFolderDepth = kDefaultWalkDepth;
  if (const AStr depth = GetParameter(u"MaxFolderDepth", 0); !depth.empty()) {
    try {
      const int64_t levels = StrToNumber(depth);
      if (levels >= 1 && levels <= 4096) MaxFolderDepth = levels;
    } catch (const Exception&) {
      // Not a number: the default stays.
    }
  }
  ErroneousWords = GetParameter(u"ErroneousWords", 0);

  CommonModulesForCallChecks.clear();
  FilterByTimeChange = TimeFilterOf(*this);

  for (const SwitchField& entry : kSwitches) {
    this->*(entry.field) = IsMarkedParameterRow(FindParameterRow(entry.key)) ? 1 : 0;
  }

  FilterByNameToUnloadPartConfiguration = GetParameter(u"FilterByNameToUnloadPartConfiguration", 0);
  CatalogForUploadingPartConfiguration =
      ExpandProgramPath(GetParameter(u"CatalogForUploadingPartConfiguration", 0));
  PathProcessingFixModules = ExpandProgramPath(GetParameter(u"PathProcessingFixModules", 0));
  CatalogForFixedModules = ExpandProgramPath(GetParameter(u"CatalogForFixedModules", 0));
  CatalogModulesConfigurationTypicalForMerging =
      ExpandProgramPath(GetParameter(u"CatalogModulesConfigurationTypicalForMerging", 0));
  WordsForSkipFunctionsOnMerge = GetParameter(u"WordsForSkipFunctionsOnMerge", 0);

  // The mark, not the value: a marked row counts 1 whatever number it holds.
  CountUseCommonFunctionsAsBug =
      IsMarkedParameterRow(FindParameterRow(u"CountUseCommonFunctionsAsBug")) ? 1 : 0;

  MaxRepetitionsFunctionDefinitionsForCheckingDeviations = 0;
  if (CheckDeviationsInSameFunctions != 0) {
    const AStr repetitions = GetParameter(u"MaxRepetitionsFunctionDefinitionsForCheckingDeviations", 0);
    if (!repetitions.empty()) {
      MaxRepetitionsFunctionDefinitionsForCheckingDeviations = StrToNumber(repetitions);
    }
  }

  if (CheckCallsCommonFunctions != 0 || CheckUseCommonFunctions != 0) {
    const AStr calls = GetParameter(u"CheckCallsCommonFunctions", 255);
    const AStr uses = GetParameter(u"CheckUseCommonFunctions", 255);
    CommonModulesForCallChecks = !calls.empty() && !uses.empty() ? calls + u"," + uses : calls + uses;
  }
}

bool ClassRMT::AnyCheckEnabled() const {
  for (int64_t ClassRMT::*field : kCheckSwitches) {
    if (this->*field != 0) return true;
  }
  return false;
}

// ---- Check settings of a pass ----

void ClassRMT::PrepareCheckSettings() {
  for (Array** set : {&ExcludedVariableIds, &ExcludedParameterIds, &ExcludedEmptyFunctionIds,
                      &ExcludedUnusedFunctionIds, &ObjectModuleHandlerIds, &ManagerModuleHandlerIds,
                      &FillCheckHandlerIds, &ErroneousWordIds, &ErroneousPhraseFirstIds}) {
    FreeIdSet(*set);
  }
  FreePhraseTexts(ErroneousPhraseTexts);

  if (MetadataCollectionWords == nullptr || MetadataCollectionWords->values.count == 0) {
    FillMetadataWordSets();
  }

  ExcludedVariableIds = WordIdsFromList(*this, GetParameter(u"CheckUnusedVariables", 1));
  ExcludedParameterIds = WordIdsFromList(*this, GetParameter(u"CheckFunctionParameters", 1));
  ExcludedUnusedFunctionIds = WordIdsFromList(*this, GetParameter(u"CheckUnusedFunctions", 1));
  ExcludedEmptyFunctionIds = WordIdsFromList(*this, GetParameter(u"CheckEmptyFunctions", 1));
  ObjectModuleHandlerIds = WordIdsFromList(*this, kObjectModuleHandlers);
  ManagerModuleHandlerIds = WordIdsFromList(*this, kManagerModuleHandlers);
  FillCheckHandlerIds = WordIdsFromList(*this, kFillCheckHandler);
  ErroneousWordIds = WordIdsFromList(*this, GetParameter(u"ErroneousWords", 0));
  HasErroneousWords = ErroneousWordIds->values.count > 0 ? 1 : 0;

  // Phrases: one blank-free part each, tokenised as one line of 1C text; a phrase of one word
  // is no phrase.
  const AStr phrases = GetParameter(u"ErroneousPhrases", 0);
  if (!phrases.empty()) {
    ErroneousPhraseTexts = NewArray();
    ErroneousPhraseFirstIds = NewArray();
    if (ScratchText == nullptr) ScratchText = new TextDocument;
    for (const AStr& part : SplitAtChars(phrases, u" ", true)) {
      ScratchText->lines.assign(1, part);
      Array* words = TextToWords(*this, &ScratchText->lines);
      ScratchText->lines.clear();
      if (words->values.count < 2) {
        FreeArray(words);
        continue;
      }
      ErroneousPhraseFirstIds->values.Add(words->values.items[0]);
      ErroneousPhraseTexts->values.Add(ObjectValueOf(words));
    }
  }

  // Substitution pairs "variable->module", separated by ",".
  if (TableSubstitutionVariableModule == nullptr) TableSubstitutionVariableModule = NewValueTable(u"");
  TableSubstitutionVariableModule->DeleteAllRows();
  TableSubstitutionVariableModule->AddMissingColumns(u"Variable,Module");
  const AStr pairs = GetParameter(u"SubstitutionVariableModule", 0);
  if (!pairs.empty()) {
    for (const AStr& part : SplitAtChars(pairs, u",", true)) {
      const AStr variable = LeftOfSeparator(part, u"->");
      const AStr module = RightOfSeparator(part, u"->");
      if (variable.empty() || module.empty()) continue;
      ValueTreeRow* row = TableSubstitutionVariableModule->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetL(names::Variable, GetWordId(variable));
      row->SetL(names::Module, GetWordId(module));
    }
  }
}

}  // namespace kovra
