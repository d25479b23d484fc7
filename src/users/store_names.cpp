// Paths of the per-login and per-profile files of the settings store, with the check that keeps
// a login or profile name inside its folder.
#include "users/store_names.h"

#include "runtime/paths.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra {

bool IsSafeStoreName(AStrView name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u'\0') return false;
  }
  return true;
}

AStr UnsafeNameMessage(AStrView name) {
  return u"The name can not be used in a file path - " + AStr(name);
}

AStr LoginFolderPath(const TWebContext& context, AStrView login) {
  if (context.CatalogExternalSettings.empty() || !IsSafeStoreName(login)) return AStr();
  return StoreFilePath(context, kLoginsFolder) + u"/" + AStr(login);
}

AStr LoginTablePath(const TWebContext& context, AStrView login, AStrView name) {
  const AStr folder = LoginFolderPath(context, login);
  if (folder.empty() || !IsSafeRelativePath(name)) return AStr();
  return SafeJoin(folder, AStr(name) + u".sft");
}

AStr AccessibleObjectsPath(const TWebContext& context, AStrView profile) {
  if (context.CatalogExternalSettings.empty() || !IsSafeStoreName(profile)) return AStr();
  return StoreFilePath(context, kRightsFolder) + u"/" + AStr(profile) + kAccessibleSuffix;
}

}  // namespace kovra
