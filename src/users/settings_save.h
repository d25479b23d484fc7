// Saving the settings store: the logins table (passwords typed in are saved as digests), the
// rights table, the parameters, file types and per-login tables, single per-login tables on
// behalf of other parts, and the closing of the store. Every file is written whole through
// SaveTableToFile (a temporary name renamed over the old file).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

class TWebContext;

// True for a text with exactly the shape of a password digest: 36 characters, lower-case
// hexadecimal digits in groups of 8-4-4-4-12 joined by "-".
bool IsDigestShaped(AStrView text);

// Replaces every typed password (a non-blank Password whose trimmed text is not digest-shaped)
// by its digest and writes "TableLogins.sft". Failures go to the message log.
void SaveLoginsTable(TWebContext& context);
// Writes "TableRights.sft". Failures go to the message log.
void SaveRightsTable(TWebContext& context);
// Write "TableGeneralParameters.sft" and "TableTypesFiles.sft" alone (after an administrator's
// edit). Failures go to the message log.
void SaveGeneralParametersTable(TWebContext& context);
void SaveTypesFilesTable(TWebContext& context);
// Writes the general and service parameters, the file types, then per cached login its sessions
// (tabs unused for 7 days left out; a login without sessions rows has its file deleted) and its
// variant settings. Logins whose names cannot be a folder keep their tables in memory only.
// True when all were written (or the store was never loaded: nothing to write); false at the
// first failure, after which nothing more is written.
bool SaveSettingsTables(TWebContext& context);
// Writes the table as "Logins/" + login + "/" + name + ".sft" (making the folder), or deletes
// that file when the table is null. 1 on success; -1 on failure, with a page message.
int SaveLoginTable(TWebContext& context, const ValueTable* table, AStrView login, AStrView name);
// A new table loaded from "Logins/" + login + "/" + name + ".sft" with the columns (empty when
// the file is missing or the login unfit for a folder); the caller owns it.
ValueTable* LoadLoginTable(TWebContext& context, AStrView login, AStrView name, AStrView columns);
// Closes the store when the base closes: the relay site is asked to drop the files it holds for
// this base, the per-login tables are saved, and the cached tables are freed.
void CloseSettingsStore(TWebContext& context);

}  // namespace kovra
