// Stand-in for the path of a file-library row until the file-library services replace it: only
// what the string search needs to name the file a hit was found in.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// The full path of a row of the external-files node's tree: with no row the node's Catalogue;
// a row with a filled "PathToFile" that path; else the node's Catalogue, the "Description"s of
// the row's folders from the top down and the name (the row's "Description" when empty), joined
// with "/", and "." + extension when the extension is not empty.
AStr GetExternalFilePath(ClassRMT& analyser, const ValueTreeRow* node, const ValueTreeRow* row, AStrView name,
                         AStrView extension);

}  // namespace kovra
