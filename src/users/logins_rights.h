// Logins and rights profiles of the settings store: making one (optionally as a copy of
// another), copying a profile's accessible objects, and removing one. Only the tables in memory
// change, apart from the objects files and a removed login's files; callers save the tables.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

class TWebContext;

// The setting holding the default password of the web login "Administrator" (and of the logins
// made for infobase users). Only its digest is ever stored. The operator may change it before a
// store is loaded; it defaults to kDefaultAdministratorPasswordValue.
inline constexpr char16_t kDefaultAdministratorPasswordValue[] = u"admin";
extern AStr DefaultAdministratorPassword;

// The login row of the name (trimmed), made when missing with Description and Includ. An empty
// name becomes the first free of base + "2" .. base + "99", base being the model or "Login". A
// new "Administrator" gets the digest of DefaultAdministratorPassword and "ShowNames=1"; a new
// login copies an existing model's cells, keeping its own Description and no password.
// A new name that cannot stand as a folder name raises an Exception (UnsafeNameMessage) and
// nothing is made.
ValueTreeRow* CreateLogin(TWebContext& context, AStrView name, AStrView includ, AStrView model);
// The profile row of the name (trimmed), made when missing with an empty "ДоступДляНовых" and
// ReadOnly "1"; the base of a made-up name is the model or "Browse". A new profile copies an
// existing model's cells and its objects file; without a model it starts with no objects, even
// where an objects file of that name was left behind. An unsafe new name raises as for
// CreateLogin.
ValueTreeRow* CreateRightsProfile(TWebContext& context, AStrView name, AStrView model);
// Writes the objects of fromProfile as the objects file of toProfile when fromProfile has one.
void CopyAccessibleObjectsFile(TWebContext& context, AStrView fromProfile, AStrView toProfile);
// Removes the login's row and its folder with every file in it, retires its cached sessions and
// variant settings so that no later save writes them back, and ends the sessions logged in
// under it; false for an empty name, "Administrator" or a login that does not exist. A login
// made later under the name starts with nothing of the removed one.
bool RemoveLogin(TWebContext& context, AStrView name);
// Gives the login row a new name (checked by the caller: free and safe). What the store keeps
// for the login follows it: its folder, its cached tables, its sessions and its long texts, so
// that nothing of it stays under the old name for a login made later under that name.
void RenameLogin(TWebContext& context, ValueTreeRow* row, AStrView newName);
// 1 removed, with its objects file and its cached objects; 0 refused (empty or protected name)
// or not found; -1 when a login uses the profile (nothing changes).
int RemoveRightsProfile(TWebContext& context, AStrView name);
// Gives the profile row a new name (checked by the caller: free and safe). Its objects file moves
// to the new name, its cached objects are dropped and the logins of the profile follow it, so
// that a profile made later under the old name starts with nothing. The number of logins that
// now name the new profile (the caller saves the logins table when it is not 0).
int RenameRightsProfile(TWebContext& context, ValueTreeRow* row, AStrView newName);

}  // namespace kovra
