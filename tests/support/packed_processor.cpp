// The entries of the tests' data processor.
#include "support/packed_processor.h"

namespace kovra::testing {

namespace {

// These constants hold the texts of one small data processor, and PackedProcessorEntries places
// them under the names by which they refer to each other. The root entry names "main", and this
// description names module1, tpl1, form1 and form2, whose contents stand in entries of the same
// name with ".0" added. A name changed in the description must therefore change in the entry list
// too.
const char kMainDescription[] =
    "{1,\n"
    "{x,\n"
    "{0,0,0,0,0,{d5b0e5ed-256d-401c-9c36-f630cafd8a62,2,form1,form2}},\n"
    "{{{0,{0,{0,0,module1},\"Processor\",{1,\"ru\",\"Обработка\"},\"\"}}}},\n"
    "{{{{{h,{g1,{0,0,\"Name1\",{1,\"ru\",\"Имя один\"},\"Comment one\"},{\"Pattern\",{\"S\",50,1}}}}},"
    "{{h,{g1,{0,0,\"Amount\",{1,\"ru\",\"Сумма\"},\"\"},{\"Pattern\",{\"N\",15,2,0}}}}}}}},\n"
    "{3daea016-1111-2222-3333-444444444444,1,tpl1},\n"
    "0}\n"
    "}\n";
// Lines end in CR LF here, as in the ordinary form's module, while the module inside the managed
// form uses LF alone.
const char kObjectModule[] =
    "Procedure Run() Export\r\n"
    "\tMessage(\"run\");\r\n"
    "EndProcedure\r\n"
    "\r\n"
    "Function Total(A, B)\r\n"
    "\tReturn A + B;\r\n"
    "EndFunction\r\n";
const char kTemplateDescriptor[] = "{1,{0,4,{0,0,\"Greeting\",{1,\"ru\",\"Приветствие\"},\"Text comment\"}}}";
const char kOrdinaryDescriptor[] = "{1,{0,{0,{0,0,\"ItemForm\",{1,\"ru\",\"Форма элемента\"}}}}}";
// The group with the name stands one brace deeper than in the ordinary form's descriptor, and two
// more values follow it.
const char kManagedDescriptor[] = "{1,{0,{0,{0,{0,0,\"ListForm\",{1,\"ru\",\"Форма списка\"}},0,1}}}}";
// Its elements follow the two of its descriptor below the same scratch row, so the attributes at
// 4.1.1.4 and .5 stand at Order 6, the events at 6.1.1.2 at Order 8; element events deep below 5.
const char kOrdinaryForm[] =
    "{0,0,{#base64:QUJD\n"
    "REVG},\n"
    ",{{{\n"
    "0,0,0,\"Object\",\"Extra\"\n"
    "}}},{{{{{{{\n"
    "1,\"ButtonClick\"},{3,\"Presentation\"\n"
    "}}}}}}},{{{\n"
    "0,\"OnOpen\"\n"
    "}}}}\n";
// The procedure bears the name of the "ButtonClick" event in the ordinary form's text, so the two
// should change together.
const char kOrdinaryModule[] = "Procedure ButtonClick(Element)\r\nEndProcedure\r\n";
// The module is a quoted string within the description, so its own quotes are doubled:
// Message(""Hi"") stands for Message("Hi"). "OnOpen" appears twice among the values, followed by 3
// and by 1, and is also the name of the module's procedure.
const char kManagedForm[] =
    "{1,\n"
    "{\n"
    "0,0,\"Object\",\n"
    "{0},{0},\"NotAttribute\",\n"
    "0,0,0,0,0,0,\"OnOpen\",3,0,0,\n"
    "0,0,0,0,0,0,\"OnOpen\",1,0,0,\n"
    "{\n"
    "0,0,\n"
    "{0,0,\"BeforeWrite\",1},1,\"ExtraHandler\"\n"
    "}\n"
    "},\n"
    "},\"&AtClient\n"
    "Procedure OnOpen(Cancel)\n"
    "\tMessage(\"\"Hi\"\");\n"
    "EndProcedure\n"
    "\",\n"
    "{0}\n"
    "}\n";

}  // namespace

// The two forms are laid out differently: form1.0 is a folder with separate "form" and "module"
// files, while form2.0 is a single file because its module is inside the text. The list is built
// anew on each call, so a test may alter its own copy.
std::vector<ContainerEntry> PackedProcessorEntries() {
  return {
      ContainerEntry::File("root", "{2,main,}"),
      ContainerEntry::File("main", kMainDescription),
      ContainerEntry::Folder("module1.0", {ContainerEntry::File("text", kObjectModule)}),
      ContainerEntry::File("tpl1", kTemplateDescriptor),
      ContainerEntry::File("tpl1.0", "Hello, dear\r\nfriend"),
      ContainerEntry::File("form1", kOrdinaryDescriptor),
      ContainerEntry::Folder("form1.0", {ContainerEntry::File("form", kOrdinaryForm),
                                         ContainerEntry::File("module", kOrdinaryModule)}),
      ContainerEntry::File("form2", kManagedDescriptor),
      ContainerEntry::File("form2.0", kManagedForm),
  };
}

}  // namespace kovra::testing
