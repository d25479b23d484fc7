// Where the files of a dumped object lie: beside the object's XML file, in the folder named after
// it ("Goods.xml" has its forms, rights, templates and nested subsystems under "Goods/"), and the
// test that a name read from a dump is one plain path element before it goes into a path.
#pragma once
#include <initializer_list>

#include "runtime/astr.h"

namespace kovra {

// The object file's path without its final ".xml", followed by the parts, each joined with "/".
// Only that last ".xml" goes: a folder named "x.xml" higher up stays as it is. "" when the path
// does not end in ".xml" (no file lies beside it then).
AStr PathBesideObjectFile(AStrView xmlPath, std::initializer_list<AStrView> parts);

// True for a name that names one entry of a folder and nothing else: not empty, no "/" or "\",
// not "." or "..", no U+0000.
bool IsPlainPathElement(AStrView name);

}  // namespace kovra
