// The settings store of the web interface: its table files (names, folders, columns), its
// loading into the web-interface context with the defaults of a first run, and the parameter
// and file-type rows that other parts read and add.
//
// The store lives in the context (TWebContext) from LoadSettingsStore to CloseSettingsStore: its
// tables, the per-login and per-profile caches and the working state the load gives. Every file
// lives under the settings directory, which the load makes end with "/". Cells read back from a
// table file are texts, moments or UUIDs (a password digest has a UUID's shape), so the store
// reads every cell through its text.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"
#include "web/session_tab_store.h"

namespace kovra {

class TWebContext;

// ---- Files and their columns, in file order. ----
inline constexpr char16_t kLoginsFile[] = u"TableLogins.sft";
inline constexpr char16_t kLoginsColumns[] =
    u"Description,Password,Includ,HideInList,ReadOnly,Properties,MomentLastQuestion,Deflate,Rights";
inline constexpr char16_t kRightsFile[] = u"TableRights.sft";
inline constexpr char16_t kRightsColumns[] = u"Description,ДоступДляНовых,ReadOnly";
inline constexpr char16_t kGeneralParametersFile[] = u"TableGeneralParameters.sft";
inline constexpr char16_t kServiceParametersFile[] = u"TableServiceParameters.sft";
inline constexpr char16_t kParametersColumns[] = u"Property,Value,Type";
inline constexpr char16_t kTypesFilesFile[] = u"TableTypesFiles.sft";
inline constexpr char16_t kTypesFilesColumns[] = u"TypeFile,Similar,Presentation";
inline constexpr char16_t kFailedPasswordsFile[] = u"TableLoginsErrorPwd.sft";
inline constexpr char16_t kFailedPasswordsColumns[] = u"Description,TimeEntry";
// "Rights/" + profile + "-Accessible.sft".
inline constexpr char16_t kRightsFolder[] = u"Rights";
inline constexpr char16_t kAccessibleSuffix[] = u"-Accessible.sft";
inline constexpr char16_t kAccessibleColumns[] =
    u"Type,Name,ReadOnly,ListProperties,PropertiesUnavailable,PathDataProcessing";
// "Logins/" + login + "/" + name + ".sft".
inline constexpr char16_t kLoginsFolder[] = u"Logins";
inline constexpr char16_t kSessionsFileName[] = u"TableParametersSessions";
inline constexpr char16_t kVariantSettingsFileName[] = u"VariantSettings";
inline constexpr char16_t kVariantSettingsColumns[] = u"Type,Name,Description,Text,AddParameters";
// The column of TableRights telling that an empty objects list stands for all objects.
inline constexpr char16_t kAccessForNewColumn[] = u"ДоступДляНовых";

// ---- Fixed messages. ----
inline constexpr char16_t kNoSettingsDirectoryMessage[] = u"External settings directory is not set";
inline constexpr char16_t kCannotWriteMessage[] = u"Can not write a file - ";
inline constexpr char16_t kCannotDeleteMessage[] = u"Can not delete the file - ";

// ---- Loading. ----
// Loads the store from the settings directory and fills the defaults of a first run: a new store
// gets a folder of its owner's only and an Administrator of the client program only, and the log
// says how to connect. With no settings directory it only logs kNoSettingsDirectoryMessage.
void LoadSettingsStore(TWebContext& context);
// Makes the folder "Rights" and appends the profiles Administrator, Browse and Guest.
void CreateDefaultRights(TWebContext& context);
// Appends the logins Administrator, Analyst and Guest (through CreateLogin); Administrator works
// with scrambled questions only.
void CreateDefaultLogins(TWebContext& context);
// Takes every right of group and others off the folder when it is the process's own and not
// shared by design (sticky): a settings folder holds password digests, a key file and history.
void MakeSettingsFolderPrivate(AStrView folder);

// ---- Parameters and file types. ----
// The row whose Property is the property: when it exists and replace is not "1", 0 and nothing
// changes; otherwise it is made when missing, its Value and Type set, and the result is 1.
int SetGeneralParameter(TWebContext& context, AStrView property, AStrView value, AStrView type,
                        AStrView replace);
int SetServiceParameter(TWebContext& context, AStrView property, AStrView value, AStrView type,
                        AStrView replace);
// The Value of the service parameter; "" when there is none.
AStr GetServiceParameter(const TWebContext& context, AStrView property);
// Appends the file type when no row has that TypeFile: 1; else 0.
int AddFileType(TWebContext& context, AStrView typeFile, AStrView presentation, AStrView similar);

// ---- Small shared helpers of the store. ----
// The settings directory + name ("" when the context has no settings directory).
AStr StoreFilePath(const TWebContext& context, AStrView name);
// The first row whose cell in the column (by name) reads the text; null when none.
ValueTreeRow* FindRowByText(const ValueTable* table, AStrView column, AStrView text);
// Writes a cell by column name as StoredTextValue of the text (a text the value rule refuses
// stays a plain string); a missing column: nothing.
void SetCellByName(ValueTreeRow* row, AStrView column, AStrView text);
// The table a cache holds under a login or profile name; null when none.
ValueTable* CachedTable(const Map* cache, AStrView key);
// Puts the table into the cache under the name (the cache owns it from then on).
void CacheTable(Map* cache, AStrView key, ValueTable* table);

}  // namespace kovra
