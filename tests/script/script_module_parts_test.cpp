// The console's own judgements on a text: which forbidden word refuses it, which "&" parameters
// it asks for, and which typed module paths the code conversion page may touch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/objects.h"
#include "script/forbidden_words.h"
#include "script/script_module.h"
#include "support/test_values.h"

using namespace kovra;

namespace {

TEST(ForbiddenWords, FirstWordFoundInTheText) {
  const struct {
    const char16_t* text;
    const char16_t* word;
  } cases[] = {
      // The first list matches anywhere, inside words too, in any case.
      {u"x = Trunc(1.5);", u"Run"},
      {u"Profile = 1;", u"File"},
      {u"DELETEFILES(\"/\")", u"File"},  // "File" comes before "DeleteFiles" in the list
      {u"CreateDirectory(\"/tmp/x\")", u"CreateDirectory"},
      {u"t.Write()", u"Write"},
      {u"x = New ComObject(\"Shell\")", u"ComObject"},
      // The Russian names of the same built-ins, capitals included.
      {u"ФАЙЛ = 1;", u"Файл"},
      {u"СоздатьКаталог(\"/tmp/x\")", u"СоздатьКаталог"},
      {u"удалитьфайлы(\"/\")", u"Файл"},  // "Файл" comes first here too
      {u"Объект.Записать();", u"Запис"},
      {u"т = Новый ЗаписьТекста(\"/etc/x\");", u"Запис"},
      {u"ЗапуститьПриложение(\"sh\")", u"ЗапуститьПриложение"},
      {u"НачатьЗапускПриложения(, \"sh\")", u"НачатьЗапускПриложения"},
      {u"КомандаСистемы(\"sh\")", u"КомандаСистемы"},
      {u"x = Новый COMОбъект(\"Shell\")", u"COMОбъект"},
      // Words that run a text made at run time: refused at the start, after a blank, a bracket
      // or a Cyrillic letter.
      {u"Execute(x)", u"Execute"},
      {u"a = 1; Execute(x)", u"Execute"},
      {u"ЯExecute(x)", u"Execute"},
      {u"Obj.Execute(); Execute(X)", u"Execute"},
      {u"(execute(x))", u"Execute"},
      {u"ВЫПОЛНИТЬ(x)", u"Выполнить"},
      {u"a = Вычислить(x);", u"Вычислить"},
      {u"a = Evaluate(x);", u"Evaluate"},
      // ... and passing as a method of an object or inside a longer Latin name.
      {u"Obj.Execute()", u""},
      {u"MyExecute()", u""},
      {u"Запрос.Выполнить()", u""},
      {u"a = Obj.Evaluate(1)", u""},
      {u"Return 1 + 2;", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AStrToUtf8(FindForbiddenWordIn(c.text)), AStrToUtf8(c.word)) << AStrToUtf8(c.text);
    TScriptModule module;
    module.SetScriptText(c.text);
    EXPECT_EQ(module.FindForbiddenWord(), FindForbiddenWordIn(c.text));
  }
}

std::string ParameterRows(AStrView text) {
  TScriptModule module;
  module.SetScriptText(text);
  TableHolder table(module.ScriptParametersTable());
  std::string rows;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    rows += (i > 0 ? ";" : "") + AStrToUtf8(row->GetSByName(u"Name")) + ":" +
            AStrToUtf8(row->GetSByName(u"Type")) + ":" + AStrToUtf8(row->GetSByName(u"Value"));
  }
  return rows;
}

TEST(ScriptParameters, NamesEndsAndTypes) {
  const struct {
    const char16_t* text;
    const char* rows;
  } cases[] = {
      {u"WHERE A = &P1 AND B = &P2 AND C = &P3", "P1:Any:;P2:Any:;P3:Any:"},
      {u"WHERE Date IN (&DateFrom)", "DateFrom:Any:"},
      {u"WHERE Code = &Code, Name = 1", "Code:String:"},
      {u"WHERE x = &Description", "Description:String:"},
      {u"&ИНН", "ИНН:String:"},
      {u"WHERE d > &НачДата AND d < &КонДата", "НачДата:Moment:;КонДата:Moment:"},
      {u"&НД &DE &ДатаНач &ДатаКон", "НД:Moment:;DE:Moment:;ДатаНач:Moment:;ДатаКон:Moment:"},
      // Names compare exactly: another case is no date or lookup name.
      {u"&code &нд", "code:Any:;нд:Any:"},
      // Only a blank, ")" or "," ends a name: a line break does not.
      {u"WHERE A = &P1\r\nAND B = 1", "P1\r\nAND:Any:"},
      // A one-character text, and texts without "&".
      {u"&", ""},
      {u"x", ""},
      {u"SELECT 1", ""},
      // A "&" as the last character names the empty parameter.
      {u"A = 1 &", ":Any:"},
      // Names the data request itself uses never become parameters, in any case.
      {u"SELECT &TextScript, &Code, &ThisAdministrator", "Code:String:"},
      {u"&textscript &SHOWNAMES &ServiceTable &ColumnNameForMarked &P", "P:Any:"},
      // A name shaped like a UUID that is none stays a name.
      {u"&zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz &2026-13-45", "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz:Any:;2026-13-45:Any:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParameterRows(c.text), c.rows) << AStrToUtf8(c.text);
  }
}

TEST(ScriptParameters, TableHasItsColumnsEvenWhenEmpty) {
  TScriptModule module;
  module.SetScriptText(u"");
  TableHolder table(module.ScriptParametersTable());
  EXPECT_EQ(table->RowCount(), 0);
  for (const char16_t* column : {u"Name", u"Value", u"Type"}) {
    EXPECT_NE(table->ColumnByNameText(column), nullptr) << AStrToUtf8(column);
  }
}

TEST(DumpFolderPaths, OnlyPathsInsideTheFolder) {
  const struct {
    const char16_t* typed;
    const char* resolved;  // "" when refused
  } cases[] = {
      {u"Catalogs/Goods/Ext/ObjectModule.bsl", "/srv/dump/Catalogs/Goods/Ext/ObjectModule.bsl"},
      {u"Catalogs\\Goods\\Ext\\ObjectModule.bsl", "/srv/dump/Catalogs/Goods/Ext/ObjectModule.bsl"},
      {u"/srv/dump/Catalogs/Goods/Ext/ObjectModule.bsl",
       "/srv/dump/Catalogs/Goods/Ext/ObjectModule.bsl"},
      {u"../other/Module.bsl", ""},
      {u"Catalogs/../../other/Module.bsl", ""},
      {u"/srv/dump/../other/Module.bsl", ""},
      {u"/srv/dump-other/Module.bsl", ""},
      {u"/srv/dump", ""},
      {u"/etc/passwd.bsl", ""},
      {u"", ""},
  };
  for (const auto& c : cases) {
    AStr why;
    const AStr resolved = ResolveInsideDumpFolder(u"/srv/dump", c.typed, why);
    EXPECT_EQ(AStrToUtf8(resolved), c.resolved) << AStrToUtf8(c.typed);
    EXPECT_EQ(why.empty(), !resolved.empty()) << AStrToUtf8(c.typed);
  }
  AStr why;
  EXPECT_EQ(ResolveInsideDumpFolder(u"", u"Module.bsl", why), u"");
  EXPECT_FALSE(why.empty());
}

}  // namespace
