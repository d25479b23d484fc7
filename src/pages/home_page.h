// The home page (question kind "Menu"): a row of page buttons, one per group of the login's data
// (the subsystems its rights profile grants that the configuration shows in its command
// interface, "Modules" for the built-in web modules, "Directories" for the directories of the
// file library), and under the selected button the links to the objects of that group with
// their numbers of records. The page writes its answer parameters itself instead of describing
// a form tree.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Fills the tree (columns Path, Presentation) with the login's groups: level 1 one row per
// granted group; for the group named by the filter (every group when the filter is empty) level
// 2 its kinds (or its nested subsystems, or the kind "Module" / "Dir") and level 3 their objects
// (Path kind + "." + name). Returns the number of level-1 rows as decimal text. The login text
// is not used. An empty tree when the profile has no accessible-objects table.
AStr BuildSubsystemTree(TWebContext& context, ValueTree* tree, AStrView filter, AStrView login);

// The presentation of an object of a collection in the menus and the object lists of a login:
// for "Modules", "Directories" and "Types" made from its name, otherwise the Presentation of its
// row in the module registry, "" when the registry has no such row.
AStr ObjectPresentation(AStrView collection, AStrView name);

// The configuration's synonym (its name when the synonym is empty), " - " and its version, as
// the home page and the All functions page head themselves.
AStr ConfigurationHeading();

// Answers the home page into the context and returns the answer text: the configuration's
// synonym, " - " and its version. A login without groups gets the All functions page when it is
// an administrator, otherwise only the text saying that its access is not configured. The
// selected group is the one CurrentPage names, else the first (CurrentPage then names it).
AStr BuildHomePage(TWebContext& context);

}  // namespace kovra
