// Batch actions on the marked rows of a list (the view "Checked"): the marked objects as one
// table, and the actions the list's kind allows (mark for deletion, remove the mark, post and
// unpost documents), run by the data side on every marked object the login may change.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The four actions the data side is ever sent; any other action is sent as "".
bool IsBatchAction(AStrView action);
// True when objects of the kind can take the action: the deletion marks for catalogs and
// documents, posting for documents.
bool KindAllowsBatchAction(AStrView kind, AStrView action);

// Answers the page of the marked objects of the list QuestionKind.QuestionName (or, without
// marks or for the action "List", the list page) and returns its text.
AStr ProcessMarkedObjects(TWebContext& context);

}  // namespace kovra
