// Same-named handlers, grouped in one pass over the objects of the kind: each object's
// counterpart function is found once, and the variants are told apart by a hash of the clean
// code, confirmed by comparing the words.
#include "checks/same_named_handlers.h"

#include <unordered_map>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/message_log.h"
#include "runtime/value_array.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// A null row gives null, so lookups can be nested without a test at each level.
ValueTreeRow* ChildById(const ValueTreeRow* row, Type64 idKey, int64_t id) {
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
    if (child->GetL(idKey) == id) return child;
  }
  return nullptr;
}

ValueTreeRow* ChildNamed(const ValueTreeRow* row, AStrView name, Type64 nameKey) {
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    ValueTreeRow* child = (*row->rows)[static_cast<size_t>(i)];
    if (child->GetS(nameKey) == name) return child;
  }
  return nullptr;
}

// The multiplication wraps, which is well defined for unsigned values. Equal hashes do not prove
// equal code, so the caller must still compare the words.
uint64_t HashWords(const Array* words) {
  uint64_t hash = 1469598103934665603ull;
  for (int64_t i = 0; i < words->values.count; ++i) {
    hash ^= static_cast<uint64_t>(words->values.items[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The code array belongs to the function's row and is only read; names is made here and ends up in
// a cell of the result.
struct Variant {
  const ValueTreeRow* first;  // the object the variant starts at
  const Array* code;
  Array* names;
};

}  // namespace

// Climbs from the function to its group and object, then compares the same function across all
// sibling objects. If A and C share one code, B differs, D lacks the function and E has it without
// code, the rows are A, C with Count 2, B with Count 1 and D with Count 0, while E is only logged.
// A null function or one without an object above it gives an empty table.
ValueTreeRow* FindSameNamedHandlers(ClassRMT& analyser, ValueTreeRow* function) {
  (void)analyser;
  const Type64 typeKey = StrToType64(u"Type");
  const Type64 nameKey = StrToType64(u"Name");
  const Type64 idKey = StrToType64(u"IdName");
  const Type64 codeKey = StrToType64(u"CleanCode");
  ValueTreeRow* result = NewValueTable(u"Type,Location,ArrayNames,Count");
  ValueTreeRow* group = function == nullptr ? nullptr : function->owner;
  ValueTreeRow* object = group == nullptr ? nullptr : group->owner;
  if (object == nullptr) return result;
  const int64_t functionId = function->GetL(idKey);
  const int64_t groupId = group->GetL(idKey);
  AStr location = group->GetS(nameKey);
  int64_t formId = 0;
  // A form lies two levels below its object, under the "Forms" row, so the climb goes on and
  // formId is kept for finding the like-named form in each sibling.
  if (object->GetS(typeKey) == u"Form") {
    formId = object->GetL(idKey);
    location = u"Forms." + object->GetS(nameKey) + u"." + location;
    if (object->owner == nullptr || object->owner->owner == nullptr) return result;
    object = object->owner->owner;
  }
  const ValueTreeRow* objects = object->Owner();

  // The counterpart of each object, by ids: its group (in its form) and the function there.
  auto counterpartOf = [&](const ValueTreeRow* x) -> const ValueTreeRow* {
    const ValueTreeRow* owner = x;
    if (formId != 0) owner = ChildById(ChildNamed(x, u"Forms", nameKey), idKey, formId);
    return ChildById(ChildById(owner, idKey, groupId), idKey, functionId);
  };
  // An empty array counts as no code, so functions without words never form a variant together.
  auto codeOf = [&](const ValueTreeRow* row) -> const Array* {
    const Array* code = ArrayInCell(row, codeKey);
    return code == nullptr || code->values.count == 0 ? nullptr : code;
  };
  auto logNoCode = [&](const ValueTreeRow* x, const ValueTreeRow* fn) {
    LogMessage(u"Error, no SDZFunction.CleanCode " + x->GetS(nameKey) + u"." + fn->GetS(nameKey));
  };

  const Array* givenCode = codeOf(function);
  if (givenCode == nullptr) {
    logNoCode(object, function);
    return result;
  }
  std::vector<Variant> variants;
  // Different codes may share a hash, hence a multimap. It holds indexes because pointers into
  // variants would break when the vector grows.
  std::unordered_multimap<uint64_t, size_t> byHash;
  auto place = [&](const ValueTreeRow* x, const Array* code) {
    const uint64_t hash = HashWords(code);
    const auto range = byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
      Variant& variant = variants[it->second];
      if (!variant.code->Differs(*code)) {
        variant.names->values.Add(StrToType64(x->GetS(nameKey)));
        return;
      }
    }
    Array* names = NewArray();
    names->values.Add(StrToType64(x->GetS(nameKey)));
    // The size is taken before push_back, when it equals the index the new variant will get.
    byHash.emplace(hash, variants.size());
    variants.push_back(Variant{x, code, names});
  };
  // The given object is placed first, so its variant is always the first row; the loop below skips
  // it to avoid counting it twice.
  place(object, givenCode);
  Array* missing = NewArray();
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    const ValueTreeRow* x = (*objects->rows)[static_cast<size_t>(i)];
    if (x == object) continue;
    const ValueTreeRow* counterpart = counterpartOf(x);
    if (counterpart == nullptr) {
      missing->FindOrAddS(x->GetS(nameKey));
      continue;
    }
    const Array* code = codeOf(counterpart);
    if (code == nullptr) {
      logNoCode(x, counterpart);
      continue;
    }
    place(x, code);
  }
  for (const Variant& variant : variants) {
    ValueTreeRow* row = result->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetS(typeKey, variant.first->GetS(typeKey));
    row->SetSByName(u"Location", location);
    row->SetOByName(u"ArrayNames", variant.names);
    row->SetLByName(u"Count", variant.names->values.count);
  }
  // Count 0 marks this row, as every variant has at least one name. When nothing is missing no row
  // takes the array, so it is freed here.
  if (missing->values.count > 0) {
    ValueTreeRow* row = result->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetOByName(u"ArrayNames", missing);
    row->SetLByName(u"Count", 0);
  } else {
    FreeArray(missing);
  }
  return result;
}

}  // namespace kovra
