// The Russian forms of the language's keywords and of the console's built-in functions, and their
// reading in a console script's word ids.
#include "script/console_keywords.h"

#include <unordered_map>

#include "analyser/class_rmt.h"
#include "runtime/case_mapping.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// Turns Russian spellings in a console script into predefined word ids by editing the script's id
// list in place. The pairs below are folded to upper case into a hash map on first use, and
// ReadConsoleKeywords folds each candidate word the same way before looking it up there. The pass
// carries two things from word to word, whether a string literal is open and which word came last,
// and these decide whether a match may be replaced.
constexpr ConsoleKeyword kConsoleKeywords[] = {
    // The keywords.
    {u"Знач", wid::Val}, {u"Функция", wid::Function}, {u"КонецФункции", wid::EndFunction},
    {u"Процедура", wid::Procedure}, {u"КонецПроцедуры", wid::EndProcedure}, {u"Возврат", wid::Return},
    {u"Если", wid::If}, {u"ИначеЕсли", wid::ElseIf}, {u"Иначе", wid::Else}, {u"Тогда", wid::Then},
    {u"КонецЕсли", wid::EndIf}, {u"Для", wid::For}, {u"По", wid::To}, {u"Пока", wid::While},
    {u"Цикл", wid::Do}, {u"КонецЦикла", wid::EndDo}, {u"Из", wid::From}, {u"Каждого", wid::Each},
    {u"Перем", wid::Var}, {u"Экспорт", wid::Export}, {u"Попытка", wid::Try}, {u"Исключение", wid::Except},
    {u"КонецПопытки", wid::EndTry}, {u"ВызватьИсключение", wid::Raise}, {u"Прервать", wid::Break},
    {u"Продолжить", wid::Continue}, {u"Новый", wid::New}, {u"Неопределено", wid::Undefined},
    {u"Истина", wid::True}, {u"Ложь", wid::False}, {u"ИЛИ", wid::OR}, {u"И", wid::AND}, {u"НЕ", wid::NOT},
    // The built-in functions.
    {u"Сообщить", wid::Message}, {u"СтрДлина", wid::StrLen}, {u"СокрЛ", wid::TrimL}, {u"СокрП", wid::TrimR},
    {u"СокрЛП", wid::TrimAll}, {u"Лев", wid::Left}, {u"Прав", wid::Right}, {u"Сред", wid::Mid},
    {u"СтрНайти", wid::StrFind}, {u"ВРег", wid::Upper}, {u"НРег", wid::Lower}, {u"ТРег", wid::TUpper},
    {u"Символ", wid::Char}, {u"КодСимвола", wid::CharCode}, {u"ПустаяСтрока", wid::IsBlankString},
    {u"СтрЗаменить", wid::StrReplace}, {u"СтрЧислоСтрок", wid::StrLineCount},
    {u"СтрПолучитьСтроку", wid::StrGetLine}, {u"СтрЧислоВхождений", wid::StrOccurrenceCount},
    {u"СтрСравнить", wid::StrCompare}, {u"СтрНачинаетсяС", wid::StrStartsWith},
    {u"СтрЗаканчиваетсяНа", wid::StrEndsWith}, {u"СтрРазделить", wid::StrSplit},
    {u"СтрСоединить", wid::StrConcat}, {u"Цел", wid::Int}, {u"Год", wid::Year}, {u"Месяц", wid::Month},
    {u"День", wid::Day}, {u"Час", wid::Hour}, {u"Минута", wid::Minute}, {u"Секунда", wid::Second},
    {u"НачалоГода", wid::BegOfYear}, {u"НачалоКвартала", wid::BegOfQuarter}, {u"НачалоМесяца", wid::BegOfMonth},
    {u"НачалоДня", wid::BegOfDay}, {u"НачалоЧаса", wid::BegOfHour}, {u"НачалоМинуты", wid::BegOfMinute},
    {u"КонецГода", wid::EndOfYear}, {u"КонецКвартала", wid::EndOfQuarter}, {u"КонецМесяца", wid::EndOfMonth},
    {u"КонецДня", wid::EndOfDay}, {u"КонецЧаса", wid::EndOfHour}, {u"КонецМинуты", wid::EndOfMinute},
    {u"ДобавитьМесяц", wid::AddMonth}, {u"ТекущаяДата", wid::CurrentDate}, {u"Дата", wid::Date},
    {u"Мин", wid::Min}, {u"Макс", wid::Max}, {u"ЗначениеЗаполнено", wid::ValueIsFilled}, {u"Найти", wid::Find},
};

// Folds each UTF-16 unit on its own, so the length stays the same. Map keys and looked-up words
// must both pass through here, or "если" would not find "Если".
AStr Upper(AStrView text) {
  AStr upper(text);
  for (char16_t& unit : upper) unit = UpperUnit(unit);
  return upper;
}

// The upper-case Russian forms and the words they stand for.
const std::unordered_map<AStr, int64_t>& KeywordsByUpper() {
  // Built once, on the first call, and kept for later ones. emplace keeps the first id when two
  // entries fold to the same key, so a later duplicate in the list has no effect.
  static const auto table = [] {
    std::unordered_map<AStr, int64_t> byUpper;
    for (const ConsoleKeyword& keyword : kConsoleKeywords) byUpper.emplace(Upper(keyword.text), keyword.id);
    return byUpper;
  }();
  return table;
}

}  // namespace

std::span<const ConsoleKeyword> ConsoleKeywords() { return kConsoleKeywords; }

// Ids are swapped one for one, none added or removed, so word positions held elsewhere stay valid.
// A null list gives false.
bool ReadConsoleKeywords(const ClassRMT& analyser, Array* words) {
  if (words == nullptr) return false;
  const auto& byUpper = KeywordsByUpper();
  TInts64& ids = words->values;
  bool inString = false;
  bool replaced = false;
  int64_t previous = wid::NoWord;  // the last word that is no blank or tab
  for (int64_t i = 0; i < ids.count; ++i) {
    const int64_t id = ids.items[i];
    // The flag flips before the test below, so opening and closing quotes are both left alone. Two
    // Quote words in a row inside a literal flip it twice, and the literal goes on.
    if (id == wid::Quote) inString = !inString;
    if (inString || id == wid::Quote) {
      previous = id;
      continue;
    }
    // Tested after the string check, so a comment mark within a literal hides nothing. The inner
    // loop stops on the last word before the line break, and the outer step then lands on the
    // break itself.
    if (id == wid::LineComment) {
      while (i + 1 < ids.count && ids.items[i + 1] != wid::LineBreak) ++i;
      continue;
    }
    if (id == wid::Blank || id == wid::Tab) continue;
    // Must be read before previous is overwritten. Blanks and tabs never get this far, so in
    // "Запрос. Найти" the second word still counts as following the dot and keeps its id.
    const bool afterDot = previous == wid::Dot;
    previous = id;
    // The predefined words are the first set's own; the Russian forms all begin past ASCII.
    if (id <= wid::kLastPredefined || afterDot) continue;
    const AStrView text = analyser.WordTextView(id);
    if (text.empty() || text[0] < 0x80) continue;
    const auto found = byUpper.find(Upper(text));
    if (found == byUpper.end()) continue;
    ids.items[i] = found->second;
    replaced = true;
  }
  return replaced;
}

// Searches the raw text rather than word ids, so an occurrence inside a longer word, a literal or
// a comment counts as well.
bool HoldsReturnWord(AStrView text) {
  return text.find(u"Return") != AStrView::npos || text.find(u"Возврат") != AStrView::npos;
}

}  // namespace kovra
