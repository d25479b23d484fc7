// Metadata paths of the script language (Metadata, Metadata.Catalogs, Metadata.Catalogs.Count,
// Metadata.Catalogs.Goods.Attributes ...) answered from the analyser's configuration tree.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct Array;
struct Map;

// Resolves the path (word ids in the order written, without the dots; word 1 is Metadata, word 2
// a collection's NameMetadata or a property of the configuration, word 3 an object or "Count",
// word 4 a property; further words are not looked at) into result's entries "Value" and "IdType"
// (the word id of the value's type name). Returns "" on success, else "Not in metadata" followed
// by every word of the path after a blank, and result is left as it was.
//
// Ownership: Value mostly borrows from the analyser (its TableConfiguration, a collection's tree,
// an object row), which the caller must not free. Only an Array made for the answer (Attributes,
// Content of a subsystem) is handed over: then handedOver receives it and the caller frees it;
// otherwise handedOver receives null.
AStr ResolveMetadataPath(ClassRMT& analyser, const Array* path, Map* result, Array** handedOver = nullptr);

}  // namespace kovra
