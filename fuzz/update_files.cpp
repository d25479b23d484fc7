// Fuzz target: what the update site sends, read by the program: the module list (its first line
// skipped, then moment "|" name per line) and a file with its detached signature. Nothing
// raises; every entry's name holds no line break, and a plain name never leaves a folder; no
// signature made of the input's bytes checks out against the update key.
#include "server/update_install.h"
#include "support/fuzz_support.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string bytes(fuzz::Bytes(data, size));
  for (const ModuleListEntry& entry : ParseModuleList(bytes)) {
    fuzz::Check(entry.name.find(u'\n') == AStr::npos && entry.moment.find(u'\n') == AStr::npos,
                "an entry holds no line break", entry.name);
    fuzz::Check(entry.moment.find(u'|') == AStr::npos, "a moment holds no bar", entry.moment);
    if (IsPlainFileName(entry.name)) {
      fuzz::Check(entry.name.find(u'/') == AStr::npos && entry.name.find(u"..") == AStr::npos,
                  "a plain name stays inside its folder", entry.name);
    }
  }
  // The last 64 bytes taken as the signature of the rest.
  if (size >= 64) {
    const std::string_view all(bytes);
    fuzz::Check(!VerifyUpdateSignature(all.substr(0, size - 64), all.substr(size - 64), UpdatePublicKey()),
                "no forged signature checks out");
  }
  // The input taken as a public key.
  VerifyUpdateSignature("x", std::string(64, 'a'), bytes);
  fuzz::EndRun();
  return 0;
}
