// The table of the objects a configuration dump really has, the check that the metadata a 1C
// function names exists in it, and the check of calls and property reads on external modules
// reached through substitution variables.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/check_state.h"
#include "checks/check_words.h"
#include "checks/module_checks.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/table_files.h"
#include "runtime/templates.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// The reference type of charts of accounts carries no "Ref" to replace: its objects are the
// ChartOfAccounts kind.
constexpr char16_t kChartOfAccountsRef[] = u"ПланСчетовСсылка";

// Turns a reference type and an object name into the form of the String column: "CatalogRef" with
// "Goods" gives "Catalog.Goods".
AStr ReferenceKey(AStrView typeName, AStrView name) {
  if (typeName == kChartOfAccountsRef) return u"ChartOfAccounts." + AStr(name);
  return ReplaceAll(typeName, u"Ref", u".") + AStr(name);
}

}  // namespace

// Each row carries two keys because code names an object in two ways. String joins the type in
// Field5 with the file's base name and serves type and predefined value texts; LinesMn joins the
// collection in Field1 with the same name and serves dotted access through a collection. With no
// dump folder set, the table goes back before any row is added.
ValueTreeRow* BuildTableMetadata(ClassRMT& a) {
  a.PrepareAnalyserTable(u"TableMetadata", true);
  ChecksOf(a).metadataRows = -1;  // the hashed keys are made again from the new rows
  ValueTreeRow* metadata = a.TableMetadata;
  if (a.CatalgModulesConfiguration.empty()) return metadata;
  ValueTreeRow* kinds = TableFromTemplate(GetTemplate(u"ClassRMT.TableModulesConfiguration"));
  for (int64_t k = 0; k < kinds->RowCount(); ++k) {
    const ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(k)];
    const AStr collection = kind->GetSByName(u"Field1");
    if (collection.empty()) continue;
    const AStr type = kind->GetSByName(u"Field5");
    TableFiles* files = NewTableFiles(JoinPath(a.CatalgModulesConfiguration, kind->GetSByName(u"Field3")), u"*.xml",
                                      false);
    for (int64_t f = 0; f < files->RowCount(); ++f) {
      const AStr name = (*files->rows)[static_cast<size_t>(f)]->FileBaseName();
      ValueTreeRow* row = metadata->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetSByName(u"Type", type);
      row->SetSByName(u"Name", name);
      row->SetSByName(u"String", type + u"." + name);
      row->SetSByName(u"LinesMn", collection + u"." + name);
    }
    DestroyTableFiles(files);
    delete files;
  }
  DeleteObject1C(kinds);
  return metadata;
}

// The sign of a stored parameter tells mandatory from optional, so both id and -id count as a
// match. A sole parameter may be stored as the plain value instead of an array, which is what the
// null branch reads. Id 0 is refused first, since it would equal the raw 0 of a function without
// parameters.
bool IsFunctionParameter(ClassRMT& a, int64_t id) {
  if (a.CurrentFunctionRow == nullptr || id == 0) return false;
  const Array* params = GetPropertyWordArray(a.CurrentFunctionRow, u"ParametersFunction");
  if (params == nullptr) {
    const Type64 single = GetPropertyValueRaw(a.CurrentFunctionRow, names::ParametersFunction);
    return single == id || single == -id;
  }
  return ArrayHasValue(params, id) || ArrayHasValue(params, -id) ||
         params->Find(id) >= 0 || params->Find(-id) >= 0;
}

// Walks the text once and looks only at the head of a dotted chain outside strings: in
// X.Catalogs.Goods the word Catalogs follows a dot and is passed over. The branches are tried in
// order, so the special forms of Metadata and Constants come before the general collection test.
void CheckMetadataReferences(ClassRMT& a, const Array* text) {
  const int64_t n = TextLength(text);
  bool inString = false;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t w = WordAt(text, i);
    if (w == wid::Quote) {
      inString = !inString;
      continue;
    }
    if (inString || WordAt(text, i - 1) == wid::Dot) continue;
    const int64_t next = WordAt(text, i + 1);
    // For Metadata.Catalogs.Goods the collection is at i + 2 and the name at i + 4, giving the key
    // "Catalogs.Goods". The second dot is required, so Metadata.Catalogs alone is not looked up.
    // Find, Contains and Count in the name's place are taken as members of the collection, not as
    // objects.
    if (w == wid::Metadata && next == wid::Dot && WordAt(text, i + 3) == wid::Dot) {
      const int64_t coll = WordAt(text, i + 2);
      const int64_t name = WordAt(text, i + 4);
      if (name != wid::Find && name != wid::Contains && name != wid::Count &&
          ArrayHasValue(a.MetadataCollectionWords, coll)) {
        const AStr key = WordTextOf(a, coll) + u"." + WordTextOf(a, name);
        if (!MetadataHasLinesMn(a, key)) {
          AddCheckError(a, text, i + 2, u"Metadata." + key, u"No in configuration metadata", u"");
        }
      }
      i += 2;  // the walk goes on at i + 3
    } else if (w == wid::Constants && next == wid::Dot) {
      const int64_t member = WordAt(text, i + 2);
      if (member != wid::GetForm && member != wid::CreateSet) {
        const AStr key = WordTextOf(a, w) + u"." + WordTextOf(a, member);
        if (!MetadataHasLinesMn(a, key)) AddCheckError(a, text, i, key, u"No in configuration metadata", u"");
      }
    } else if (next == wid::Dot && ArrayHasValue(a.MetadataCollectionWords, w) &&
               WordAt(text, i + 2) != wid::AllRefsType) {
      const AStr key = WordTextOf(a, w) + u"." + WordTextOf(a, WordAt(text, i + 2));
      // A parameter may bear the same word as a collection, and then the dot reads a member of
      // that parameter. The test depends on CurrentFunctionRow being the function whose text is
      // walked.
      if (!MetadataHasLinesMn(a, key) && !IsFunctionParameter(a, w)) {
        AddCheckError(a, text, i, key, u"No in configuration metadata", u"");
      }
    } else if (w == wid::PredefinedValue && WordAt(text, i + 4) == wid::Dot) {
      const int64_t kind = WordAt(text, i + 3);
      if (ArrayHasValue(a.MetadataKindWords, kind)) {
        const AStr key = WordTextOf(a, kind) + u"." + WordTextOf(a, WordAt(text, i + 5));
        if (!MetadataHasString(a, key)) {
          AddCheckError(a, text, i + 5, u"Metadata." + key, u"No in configuration metadata", u"");
        }
        i += 5;
      } else {
        i += 3;
      }
      // The jump passed over the opening quote, so the state is set by hand. Left false, the
      // closing quote would seem to open a string and the rest of the text would be read with
      // inside and outside swapped.
      inString = true;  // the quote at i + 2 opened the argument's string
    } else if (w == wid::Type && next == wid::OpenParen && WordAt(text, i + 2) == wid::Quote) {
      const int64_t nameWord = WordAt(text, i + 5);
      const AStr typeName = WordTextOf(a, WordAt(text, i + 3));
      if (nameWord != wid::Quote && ArrayHasText(a.NamesReferenceTypes, typeName)) {
        const AStr name = WordTextOf(a, nameWord);
        if (!MetadataHasString(a, ReferenceKey(typeName, name))) {
          AddCheckError(a, text, i, typeName + u"." + name, u"No in configuration metadata", u"");
        }
      }
    }
  }
}

// For every dot outside strings, the word before it is matched with a substitution variable and
// the word after it is sought in the paired external module. The tests run from coarse to fine and
// stop at the first failure, so one dot gives at most one report.
void CheckExternalModuleCalls(ClassRMT& a, const Array* text) {
  const int64_t n = TextLength(text);
  const ValueTreeRow* pairs = a.TableSubstitutionVariableModule;
  if (n < 3 || pairs == nullptr || pairs->RowCount() == 0) return;
  bool inString = false;
  // The bound keeps j + 2 inside the text, since the word after the member decides between a call
  // and a property read.
  for (int64_t j = 0; j <= n - 3; ++j) {
    const int64_t w = WordAt(text, j);
    if (w == wid::Quote) {
      inString = !inString;
      continue;
    }
    if (inString || w != wid::Dot) continue;
    const int64_t l = WordAt(text, j - 1);
    if (l <= 0) continue;
    const ValueTreeRow* pair = nullptr;
    for (int64_t r = 0; r < pairs->RowCount() && pair == nullptr; ++r) {
      const ValueTreeRow* row = (*pairs->rows)[static_cast<size_t>(r)];
      if (row->GetLByName(u"Variable") == l) pair = row;
    }
    if (pair == nullptr) continue;
    ValueTreeRow* module = GetModule(a, u"ExternalModule", WordTextOf(a, pair->GetLByName(u"Module")));
    // A module that is not found gives no report, as nothing is known of its members.
    if (module == nullptr) continue;
    const AStr moduleName = module->GetS(names::Name);
    const int64_t member = WordAt(text, j + 1);
    const int64_t twoAfter = WordAt(text, j + 2);
    if (twoAfter == wid::OpenParen || twoAfter == wid::EmptyParens) {
      const AStr fname = WordTextOf(a, member);
      const AStr target = WordTextOf(a, l) + u"." + fname;
      const ValueTreeRow* group = ChildRowNamed(module, u"Functions");
      if (group == nullptr) {
        AddCheckError(a, text, j, target, u"In external module " + moduleName + u" No functions", u"");
        continue;
      }
      const ValueTreeRow* fn = ChildRowNamed(group, fname);
      if (fn == nullptr) {
        AddCheckError(a, text, j, target, u"In external module " + moduleName + u" No function with that name", u"");
        continue;
      }
      if (GetPropertyValueRaw(fn, names::Export) == 0) {
        AddCheckError(a, text, j, target, u"In external module " + moduleName + u" This Function not export", u"");
        continue;
      }
      // Positive entries are mandatory parameters and negative ones optional. A sole parameter
      // stored as -18 gives total 1 and mandatory 0, so calls with no argument and with one both
      // pass.
      const Array* params = GetPropertyWordArray(fn, u"ParametersFunction");
      int64_t total = 0, mandatory = 0;
      if (params != nullptr) {
        total = CountPositiveEntries(params, mandatory);
      } else if (const Type64 single = GetPropertyValueRaw(fn, names::ParametersFunction); single != 0) {
        total = 1;
        mandatory = single > 0 ? 1 : 0;
      }
      // Arguments are the commas at depth 1 plus one for the closing parenthesis. F(a, G(b, c),
      // "d, e") has two such commas and gives 3: the comma in G is at depth 2 and the last one is
      // inside a string. An empty pair of parentheses is a word of its own and leaves 0, and an
      // omitted argument between two commas still counts.
      int64_t args = 0;
      if (twoAfter != wid::EmptyParens && j + 3 < n) {
        int64_t depth = 1;
        bool quoted = false;
        for (int64_t k = j + 3; k < n; ++k) {
          const int64_t x = WordAt(text, k);
          if (x == wid::Quote) {
            quoted = !quoted;
            continue;
          }
          if (quoted) continue;
          if (x == wid::Comma && depth == 1) {
            ++args;
          } else if (x == wid::OpenParen) {
            ++depth;
          } else if (x == wid::CloseParen) {
            if (depth == 1) {
              ++args;
              break;
            }
            --depth;
          }
        }
      }
      // Any count from mandatory to total passes. With 2 mandatory of 3, one argument is reported
      // as 1<2 and four as 4>3.
      if (args < mandatory) {
        AddCheckError(a, text, j, target,
                      u"Function must be called with a large number of parameters (" + IntToAStr(args) + u"<" +
                          IntToAStr(mandatory) + u")",
                      u"");
      } else if (total < args) {
        AddCheckError(a, text, j, target,
                      u"Function should be called with fewer parameters (" + IntToAStr(args) + u">" +
                          IntToAStr(total) + u")",
                      u"");
      }
    } else {
      // The processor's attributes are the item's; its exported variables its module's.
      const ValueTreeRow* own = ObjectModuleRow(module);
      const Array* attributes = GetPropertyWordArray(module, u"Attributes");
      const Array* exports = GetPropertyWordArray(own, u"VariablesModuleExport");
      const auto holds = [member](const Array* set) {
        return set != nullptr && (ArrayHasValue(set, member) || set->Find(member) >= 0);
      };
      // Covers a property whose cell holds one word id directly instead of an array, the case that
      // holds cannot see.
      const auto single = [member](const ValueTreeRow* row, AStrView key) {
        return row != nullptr && GetPropertyValueRaw(row, StrToType64(key)) == member;
      };
      if (!holds(attributes) && !holds(exports) && !single(module, u"Attributes") &&
          !single(own, u"VariablesModuleExport")) {
        AddCheckError(a, text, j, WordTextOf(a, l) + u"." + WordTextOf(a, member),
                      u"In external module does not have a props/export variable with this name", u"");
      }
    }
  }
}

}  // namespace kovra
