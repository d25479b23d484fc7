// The generated 1C module text that the tokeniser and module parser benchmarks read: procedures
// with identifiers made of Russian (and English) stems, comments, multi-line query strings,
// doubled quotes, conditions, loops and calls, in either spelling of the keywords, up to a size
// in bytes of its UTF-8 form.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra::bench {

struct ModuleText {
  StringList lines;
  size_t utf8Bytes = 0;  // of the text as a file: UTF-8, lines ending in CR LF
  int routines = 0;
};

inline void AddLine(ModuleText& text, AStr line) {
  text.utf8Bytes += AStrToUtf8(line).size() + 2;  // and CR LF
  text.lines.push_back(std::move(line));
}

// The keywords of the language in one spelling. The condition ("If ... Then") is written in
// English in both: a module may mix the spellings.
struct ModuleKeywords {
  AStrView procedure, endProcedure, function, endFunction, exportWord, val, undefined, var, returnWord;
  AStrView forEach, in, doWord, endDo, newWord, message, format, region, endRegion, atServer;
};
inline constexpr ModuleKeywords kEnglishKeywords = {
    u"Procedure", u"EndProcedure", u"Function", u"EndFunction", u"Export", u"Val", u"Undefined", u"Var", u"Return",
    u"For Each", u"In", u"Do", u"EndDo", u"New", u"Message", u"Format", u"#Area", u"#EndRegion", u"&AtServer"};
inline constexpr ModuleKeywords kRussianKeywords = {
    u"Процедура", u"КонецПроцедуры", u"Функция", u"КонецФункции", u"Экспорт", u"Знач", u"Неопределено", u"Перем",
    u"Возврат", u"Для Каждого", u"Из", u"Цикл", u"КонецЦикла", u"Новый", u"Сообщить", u"Формат", u"#Область",
    u"#КонецОбласти", u"&НаСервере"};

// Stems of the identifiers of a configuration's modules.
inline constexpr AStrView kRussianStems[] = {
    u"Получить", u"Установить", u"Заполнить", u"Проверить", u"Данные", u"Документ", u"Справочник",
    u"Номенклатура", u"Контрагент", u"Организация", u"Склад", u"Сумма", u"Количество", u"Цена", u"Дата",
    u"Остатки", u"Движения", u"Регистр", u"Результат", u"Выборка", u"Строка", u"Таблица", u"Значение",
    u"Параметры", u"Форма", u"Элемент", u"Товар", u"Партия", u"Валюта", u"Курс", u"Договор",
};
inline constexpr AStrView kMixedStems[] = {
    u"Получить", u"Установить", u"Заполнить", u"Проверить", u"Данные", u"Документ", u"Справочник",
    u"Номенклатура", u"Контрагент", u"Организация", u"Склад", u"Сумма", u"Количество", u"Цена", u"Дата",
    u"Остатки", u"Движения", u"Регистр", u"Результат", u"Выборка", u"Строка", u"Таблица", u"Значение",
    u"Параметры", u"Форма", u"Элемент", u"Get", u"Set", u"Fill", u"Check", u"Data", u"Table", u"Row",
    u"Value", u"Item", u"Query", u"Result", u"Object", u"Ref", u"Name", u"Count", u"Index", u"Text",
};

struct ModuleTextShape {
  uint32_t seed = 1;
  std::span<const AStrView> stems = kRussianStems;
  const ModuleKeywords* keywords = &kEnglishKeywords;
  // A varied module opens with module variables and has regions, directives, functions beside
  // procedures and exports only now and then; otherwise every routine is an exported procedure.
  bool varied = false;
  size_t bytes = 20u << 20;
};

// A few thousand distinct CamelCase identifiers of two or three stems, some with a number.
inline std::vector<AStr> NamePool(std::mt19937& random, std::span<const AStrView> stems) {
  std::vector<AStr> pool;
  for (int i = 0; i < 4000; ++i) {
    AStr name;
    const int parts = 2 + static_cast<int>(random() % 2);
    for (int p = 0; p < parts; ++p) name += stems[random() % stems.size()];
    if (random() % 5 == 0) name += IntToAStr(random() % 10);
    pool.push_back(std::move(name));
  }
  return pool;
}

// The body lines of one routine: three to ten statements of five kinds.
inline void AddStatements(ModuleText& module, std::mt19937& random, const ModuleKeywords& k,
                          const std::function<AStr()>& name) {
  const AStr sp = u" ";
  const int statements = 3 + static_cast<int>(random() % 8);
  for (int s = 0; s < statements; ++s) {
    switch (random() % 5) {
      case 0:
        AddLine(module, u"\tЗапрос.Текст = \"ВЫБРАТЬ");
        AddLine(module, u"\t|\tТаблица." + name() + u" КАК " + name() + u",");
        AddLine(module, u"\t|\tСУММА(Таблица." + name() + u") КАК Сумма // не комментарий");
        AddLine(module, u"\t|ИЗ");
        AddLine(module, u"\t|\tСправочник." + name() + u" КАК Таблица");
        AddLine(module, u"\t|ГДЕ");
        AddLine(module, u"\t|\tТаблица.Ссылка = &Ссылка И Таблица.Количество <> 0\";");
        break;
      case 1:
        AddLine(module, u"\tIf " + name() + u" <> Undefined And " + name() + u".Count() >= 10 Then");
        AddLine(module, u"\t\t" + name() + u" = " + name() + u"(" + name() + u", \"text with \"\"quotes\"\"\", 42); // note");
        AddLine(module, u"\tEndIf;");
        break;
      case 2:
        AddLine(module, u"\t" + AStr(k.forEach) + u" Строка " + AStr(k.in) + sp + name() + sp + AStr(k.doWord));
        AddLine(module, u"\t\t" + name() + u" = " + name() + u" + Строка." + name() + u" * Строка.Цена;");
        AddLine(module, u"\t" + AStr(k.endDo) + u";");
        break;
      case 3:
        AddLine(module, u"\t" + name() + u"." + name() + u" = " + AStr(k.newWord) + u" Структура(\"" + name() + u"," +
                            name() + u"\");");
        break;
      default:
        AddLine(module, u"\t" + AStr(k.message) + u"(\"Обработано: \" + " + AStr(k.format) + u"(" + name() +
                            u", \"ЧДЦ=2\")); // " + name());
        AddLine(module, u"");
    }
  }
}

inline ModuleText GenerateModuleText(const ModuleTextShape& shape) {
  const ModuleKeywords& k = *shape.keywords;
  const AStr sp = u" ";
  ModuleText module;
  std::mt19937 random(shape.seed);
  const std::vector<AStr> pool = NamePool(random, shape.stems);
  const std::function<AStr()> name = [&] { return pool[random() % pool.size()]; };
  if (shape.varied) {
    AddLine(module, u"// Общий модуль, созданный для замера");
    AddLine(module, AStr(k.var) + sp + name() + sp + AStr(k.exportWord) + u", " + name() + u";");
    AddLine(module, AStr(k.var) + sp + name() + u";");
    AddLine(module, u"");
  }
  int region = 0;
  while (module.utf8Bytes < shape.bytes) {
    if (shape.varied && region++ % 40 == 0) {
      if (region > 1) AddLine(module, AStr(k.endRegion));
      AddLine(module, u"");
      AddLine(module, AStr(k.region) + sp + name());
      AddLine(module, u"");
    }
    const bool function = shape.varied && random() % 3 == 0;
    AddLine(module, u"// " + name() + u": описание, returns \"" + name() + u"\"");
    if (shape.varied && random() % 2 == 0) AddLine(module, AStr(k.atServer));
    const bool exported = !shape.varied || random() % 2 == 0;
    AddLine(module, AStr(function ? k.function : k.procedure) + sp + name() + u"(" + name() + u", " + AStr(k.val) + sp +
                        name() + u" = " + AStr(k.undefined) + u")" + (exported ? sp + AStr(k.exportWord) : AStr()));
    AddLine(module, u"\t" + AStr(k.var) + sp + name() + u";");
    AddStatements(module, random, k, name);
    if (function) AddLine(module, u"\t" + AStr(k.returnWord) + sp + name() + u";");
    AddLine(module, AStr(function ? k.endFunction : k.endProcedure));
    AddLine(module, u"");
    ++module.routines;
  }
  if (shape.varied) AddLine(module, AStr(k.endRegion));
  return module;
}

}  // namespace kovra::bench
