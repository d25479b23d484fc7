// The question dispatcher: fills the request fields of the context from the question
// parameters, checks the login and its password, sets the login up (folder, sessions table,
// read-only mode, piece sizes), settles the browser tab, applies the choice, period, clearing
// and form-settings actions, checks the access of a login that is no administrator, and calls
// the page builder that the kind of the question selects. What the builder returns becomes the
// answer text.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Answers the question held in QuestionParameters into the context. Called by the answer
// driver (twice when a redirect is followed) and by the link test for every tested link.
void DispatchQuestion(TWebContext& context);

// Splits Question at every "." (empty parts kept, nothing trimmed): part 1 is the kind, part 2
// the name, part 3 CurrentUniqueIdentifier (emptied when there are fewer than three parts).
void SplitQuestionKind(TWebContext& context, AStr& kind, AStr& name);

// Finds the TableLogins row whose Description is CurrrentLogin exactly: remembered as LoginRow,
// its MomentLastQuestion stamped now, LoginDeflate set from its Deflate. Without one, LoginRow
// is null and LoginDeflate 0.
void FindCurrentLogin(TWebContext& context);

// Sets the found login up: its folder "Logins/" + login under the settings directory, ShowNames,
// its sessions table, ReadOnly from its rights profile, and the two piece sizes. 1 on success;
// 0 for a login that cannot name a folder of its own: the answer text then says so and nothing
// is created.
int SetUpLogin(TWebContext& context);

// The login's access to (kind, name): granted when the login property AllFunctions is "1" or
// its rights profile lists the object or its whole kind (GetRightsAccess). Full access (2)
// lowers ReadOnly to 0; any other answer sets it to 1. The grant is left in ObjectAccessible
// and returned.
int ApplyObjectAccess(TWebContext& context, AStrView kind, AStrView name);

// A data request of a page builder: the login's display and administrator flags are put into
// the request ("ShowNames", "ThisAdministrator" = "1" when set), then the request goes to the
// served base's service table unchanged.
void RunDataQuery(TWebContext& context, ValueTable* result, ValueTable* tabTable, AStrView kind,
                  AStrView name, Array* columns, Structure* request, ValueTable* filters);

// True when a flag cell of a login row (Includ, Deflate) is set: not blank and not "0".
bool IsLoginFlagSet(const ValueTreeRow* loginRow, AStrView column);

// The session-wide property under which the dispatcher remembers the owner it gave a chooser
// tab when it opened it: kGrantedTabOwnerPrefix + chooser tab id, value the owner tab id.
inline constexpr char16_t kGrantedTabOwnerPrefix[] = u"GrantedTabOwner:";
// The same for the kind and name of the chooser: kGrantedChoicePrefix + chooser tab id, value
// kind + "." + name.
inline constexpr char16_t kGrantedChoicePrefix[] = u"GrantedChoice:";

}  // namespace kovra
