// Minimal stand-in for the settings store; replaced by the users subsystem.
// It offers exactly the operations the web answer engine calls (the settings start-up and its
// closing, the save of the sessions tables, the per-login and per-profile tables, the service
// parameters and the password check), each doing only what the engine relies on.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The settings start-up of a context. An empty CatalogExternalSettings only logs "External
// settings directory is not set" and leaves the context as constructed.
void LoadSettingsStore(TWebContext& context);
// The closing at the end of a base: site files listed for dropping, page tables emptied, the
// sessions tables saved, the cached tables freed, the borrowed references cleared.
void CloseSettingsStore(TWebContext& context);
// Writes every cached login's sessions table (rows of the last 7 days, and every row without a
// tab) to "Logins/" + login + "/TableParametersSessions.sft" under the settings directory; a
// table without rows deletes the file. False when a write failed (the save stops there).
bool SaveSettingsTables(TWebContext& context);
// The login's TableParametersSessions, loaded on first use and cached for the life of the store;
// null when no settings store is loaded.
ValueTable* GetLoginSessionsTable(TWebContext& context, AStrView login);
// The login's variant settings "Type,Name,Description,Text,AddParameters", loaded on first use
// from "Logins/" + login + "/VariantSettings.sft"; null when no settings store is loaded.
ValueTable* GetLoginVariantSettings(TWebContext& context, AStrView login);
// The accessible-objects table (Type, Name, ReadOnly) of a rights profile, "" meaning "Guest";
// null when no settings store is loaded.
ValueTable* GetRightsAccessibleObjects(TWebContext& context, AStrView rightsProfile);
// Value of the property in TableServiceParameters; "" when absent.
AStr GetServiceParameter(TWebContext& context, AStrView property);
// 1 when the stored digest is the digest of the typed password; otherwise the failure is logged
// in "TableLoginsErrorPwd.sft" and counted in FailedPasswordCount, and the result is 0.
int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword);

}  // namespace kovra
