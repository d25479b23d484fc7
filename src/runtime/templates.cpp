// Template tables: the sections of the embedded template text and the tables made from them.
#include "runtime/templates.h"

#include <string_view>

#include "runtime/message_log.h"
#include "runtime/resources.h"
#include "runtime/table_file.h"

namespace kovra {

namespace {

// The template text as lines: UTF-8 after its byte order mark, lines ending at LF.
StringList TemplateLines() {
  std::string_view bytes = FindEmbeddedResource("template_tables.txt");
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  StringList lines;
  SetStringListText(lines, Utf8ToAStr(bytes));
  return lines;
}

}  // namespace

StringList GetTemplate(AStrView sectionName) {
  const StringList lines = TemplateLines();
  const int64_t at = StringListIndexOf(lines, u"[" + AStr(sectionName) + u"]");
  StringList section;
  if (at < 0 || at + 1 >= static_cast<int64_t>(lines.size())) {
    LogMessageDetail(u"Error in GetTemplate, not found template ", sectionName);
    return section;
  }
  for (size_t k = static_cast<size_t>(at) + 1; k < lines.size(); ++k) {
    if (!lines[k].empty() && lines[k][0] == u'[') break;
    section.push_back(lines[k]);
  }
  return section;
}

ValueTreeRow* TableFromTemplate(const StringList& lines) {
  ValueTreeRow* table = NewValueTable(u"");
  LoadTableFromLines(table, lines);
  return table;
}

}  // namespace kovra
