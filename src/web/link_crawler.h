// Query texts of the relay form (name=value parts joined by "&", such as
// q=Catalog.Goods&view=List) turned into the context's question, and the link test behind the
// special question "TestAllLinks": it answers every link found in an answer, records each in a
// history file of its own and descends up to three levels. Nothing is percent-decoded.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Replaces the question by the parts of the query text and empties the answer (ClearAnswer).
// Each part splits at its first "=", or at its first "." when it has none; a part with neither,
// or whose separator comes first, gives an empty name and value. Empty parts are kept.
void ParseQueryIntoQuestion(TWebContext& context, AStrView query);

// The link text of an answer value holding "<a target=": the text between the first `href="`
// and the next `">` after it; "" when either marker is missing.
AStr LinkTextOfValue(AStrView value);

// True for the query texts the link test never follows: "q=TestAllLinks", row links
// ("q=rt."), sorting variants ("&sort="), and the questions of subsystems, the search-and-check
// module, constants and catalogs.
bool IsSkippedTestQuery(AStrView query);

// The link test over the context's answer: 1 when every followed link was answered without an
// "e:0" answer parameter, else 0. Every tested link is appended to refs (one text column Ref)
// and answered as a question of the program itself; links of answers below depth 2 are
// followed in turn. Called with depth 0 by the answer driver.
int CrawlAnswerLinks(TWebContext& context, ValueTable* refs, int depth);

}  // namespace kovra
