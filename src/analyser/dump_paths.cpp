// Paths beside a dumped object's XML file, and the plain-name test for names read from a dump.
#include "analyser/dump_paths.h"

#include "runtime/paths.h"

namespace kovra {

namespace {
constexpr AStrView kXml = u".xml";
}  // namespace

AStr PathBesideObjectFile(AStrView xmlPath, std::initializer_list<AStrView> parts) {
  if (xmlPath.size() <= kXml.size() || !xmlPath.ends_with(kXml)) return AStr();
  AStr path(xmlPath.substr(0, xmlPath.size() - kXml.size()));
  for (AStrView part : parts) path = JoinPath(path, part);
  return path;
}

bool IsPlainPathElement(AStrView name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(AStrView(u"/\\\0", 3)) == AStrView::npos;
}

}  // namespace kovra
