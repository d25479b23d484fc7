// A 1C infobase served over automation: the connection string of the infobase settings, the
// small services other parts ask of a connected infobase (relevance date of the full-text
// index, number of connections, copies of metadata collections), and the texts these
// operations log. The operations of the served base itself (Connect1C, ConnectMainModule,
// LogVersions1C, the index commands) are members of TDataBaseServer, built in infobase_1c.cpp.
#pragma once
#include "platform/automation.h"
#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

// The program identifier of the 1C:Enterprise automation server.
inline constexpr char16_t kV83Application[] = u"V83.Application";
// The main module of the program inside the infobase, in the modules folder.
inline constexpr char16_t kMainModuleFileName[] = u"MainModule.epf";

// The connection string of an infobase: a path beginning "Srvr" is taken as it is (one final
// ";" dropped), any other path becomes File="path"; then ; Usr="user" and ; Pwd="password" when
// given. A double quote inside a quoted part is doubled, as 1C reads it, so no part can end its
// quotes early and add parameters of its own.
AStr BuildConnectionString1C(AStrView path, AStrView user, AStrView password);

// The connection text without its password: every part "Pwd=..." (name compared without regard
// to letter case; a ";" inside double quotes belongs to its part) is left out.
AStr ConnectionTextWithoutPassword(AStrView text);
// The connection text as a web user who is no administrator sees it: without its password, a
// plain path by its own name, and the folder of a file infobase ("File=...") by its own name.
AStr ShownConnectionText(AStrView text);

// The relevance date of the full-text index as the current main module reports it; the empty
// moment without a bridge.
Type64 GetFullTextRelevanceDate();
// The number of infobase connections the current main module reports; 1 without a bridge.
int GetCountConnections();
// The objects table of the collection in the module registry gets the columns Name,
// Presentation and Comment and one row per item of the handle's collection of that name.
void CopyMetadataCollection(const AutomationValue& handle, AStrView collection);

}  // namespace kovra
