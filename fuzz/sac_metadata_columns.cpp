// Fuzz target: the saved column choice of the metadata page of the search-and-check module, a
// comma list that the posted marks of a login's output fields page made, so it may hold any
// text. Input: the saved text (UTF-8).
//
// The columns made of it begin "Name,Presentation" unless the text names them elsewhere (in any
// letter case, as property names compare), hold
// each name once and only names that can be properties (letters, digits, "_"), so each one
// makes a column of its own name: a name shaped like a moment or a UUID, which would not give a
// text column (or would raise when turned into a value), never gets through.
#include "runtime/builtins_strings.h"
#include "runtime/values.h"
#include "sacmodule/sac_module.h"
#include "support/fuzz_support.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const AStr saved = fuzz::Utf8Text(fuzz::Bytes(data, size));
  const StringList columns = TSearchByFilesConfigurationsModule::MetadataColumnChoice(saved);
  fuzz::Check(StringListIndexOf(columns, u"Name") >= 0 && StringListIndexOf(columns, u"Presentation") >= 0,
              "the name and its link are always columns", saved);
  const AStr lower = Lower(saved);
  if (lower.find(u"name") == AStr::npos && lower.find(u"presentation") == AStr::npos) {
    fuzz::Check(columns.size() >= 2 && columns[0] == u"Name" && columns[1] == u"Presentation",
                "the name and its link come first", saved);
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    const AStr& column = columns[i];
    fuzz::Check(!column.empty(), "no empty column", saved);
    for (size_t k = i + 1; k < columns.size(); ++k) fuzz::Check(columns[k] != column, "each column once", column);
    for (const char16_t unit : column) {
      fuzz::Check(unit == u'_' || (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
                      (unit >= u'A' && unit <= u'Z') || unit >= 0xC0,
                  "a column is a plain name", column);
    }
    fuzz::Check(IsStringValue(StrToType64(column)), "a column name is a text value", column);
  }
  fuzz::EndRun();
  return 0;
}
