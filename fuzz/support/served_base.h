// The served base that the targets of the question processing and of the login question share:
// a module registry and a served base of the program's own kinds over a settings folder and a
// shared folder in the process's temporary folder, with known logins and a key file.
//
// Logins (as the unit tests have them): Bob (password "bob"), Carol (password "carol", her
// questions scrambled), Dave (disabled); and SiteAdministrator (password "admin", an
// administrator by its name, with every function), who reaches the pages. The key file is 8 MiB of a fixed xorshift sequence (the
// first half of the unit tests' key file), so its checksum is kFuzzKeyChecksum and seeds written
// with that key are accepted.
//
// The registry, the interpreter and the key are made once and left alone. The web-interface
// context is what questions change (sessions, tabs, long texts, files of the settings folder):
// it is opened over the settings files of the first opening and closed at the end of every run
// that may have changed it, which frees everything the run put into it. Opening the whole base
// (Connect) would read the registry's dictionary again every time, which costs a hundred times
// more.
#pragma once
#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/astr.h"

namespace kovra::fuzz {

// The key checksum of the key file (the sum of its units).
inline constexpr char16_t kFuzzKeyChecksum[] = u"137448007831";

struct ServedBaseState {
  TModuleRegistry registry;
  TDataBaseServer base;
  AStr keyFile;  // "<temp>/key.cry"
};

// Made once: the registry and the served base made the process-wide ones, the key file written
// and loaded, the base opened (which writes the settings files of a first run) and its context
// closed again.
ServedBaseState& KeptServedBase();

// Opens the context unless it is open: over the settings files of the first opening (the
// settings and shared folders are put back as they were then), with the logins added. The base
// reads as open.
void OpenServedContext(ServedBaseState& state);
// Closes the context (no answer files left to send) and the base reads as closed.
void CloseServedContext(ServedBaseState& state);

}  // namespace kovra::fuzz
