// The favourites of a login: links to pages of the web interface or to outside addresses, each
// with a description and the moment it was added, kept in the login's "Favorite.sft". The page
// lists them with a string search, adds an entry by hand or from the client's "addfav", and
// offers an editable view of the list that saves edited descriptions and deletes marked entries.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The columns of the favourites file, in order.
inline constexpr char16_t kFavoritesColumns[] = u"NumberDoc,Moment,Description,Ref";
// The list's table element, its mark group and its sort key.
inline constexpr char16_t kFavoritesList[] = u"СписокИзбранное";

// The link of an entry as a table cell shows it: an outside address ("http...", "www.") as an
// anchor opening a new browser tab, any other reference as link markup to the question; the
// description is shown as text. A reference holding "[" or "]" is shown without a link.
AStr FavoriteLink(AStrView ref, AStrView description);

// The name of an entry added without one: the last "/" part of the link, trimmed (the whole link
// when it has no "/").
AStr NameFromLink(AStrView link);

// Answers the page into the context and returns its text: "Favorites", or "Favorites - New" for
// the hand-entry form.
AStr BuildFavoritesPage(TWebContext& context);

}  // namespace kovra
