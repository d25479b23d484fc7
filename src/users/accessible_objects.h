// The tables of the settings store that are loaded on first use and kept in the store's caches
// until it closes: a rights profile's accessible objects (filled with every object when the
// profile allows it, and with the objects of its subsystems), a login's sessions table and a
// login's variant settings; and the object lists an administrator chooses accessible objects
// from. A cached table belongs to its cache: callers never free it.
#pragma once

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The accessible objects ("Type,Name,ReadOnly,ListProperties,PropertiesUnavailable,
// PathDataProcessing") of the profile (trimmed; empty means "Guest"). A profile missing from
// TableRights gets a row there with empty flags. Null while the store is not loaded.
ValueTable* GetRightsAccessibleObjects(TWebContext& context, AStrView profile);
// Writes the table as the profile's objects file; nothing is reported.
void SaveAccessibleObjects(TWebContext& context, const ValueTable* table, AStrView profile);
// Adds every subsystem, file-library directory, built-in module and kind with objects that the
// table lacks, with the given ReadOnly.
void FillAllAccessibleObjects(TWebContext& context, ValueTable* table, AStrView readOnly);
// Adds the objects that the table's subsystems contain (with their directly nested subsystems),
// except on file-library and search-and-check bases.
void AddSubsystemObjects(TWebContext& context, ValueTable* table, AStrView readOnly);
// A new list "Name,Presentation,Comment" (plus "IncludeInCommandInterface" for "Subsystems") of
// the objects of a collection; the caller owns it.
ValueTable* TableObjectsOfKind(TWebContext& context, AStrView collectionName);

// The login's sessions table "Session,Tab,TablePropertiesTab,MomentChange", read from its flat
// file on first use: one row per (session, tab) in order of first appearance, owning its
// properties table, stamped with the loading moment. Null while the store is not loaded.
ValueTable* GetLoginSessionsTable(TWebContext& context, AStrView login);
// The login's variant settings "Type,Name,Description,Text,AddParameters". Null while the store
// is not loaded.
ValueTable* GetLoginVariantSettings(TWebContext& context, AStrView login);

}  // namespace kovra
