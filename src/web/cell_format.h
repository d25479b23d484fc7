// Texts of table cells for the table writer: the display format of a numeric column, the text
// of one cell, and the picture code of a row of a list of catalog items or documents.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// "Number.15.2" gives "ЧЦ=15; ЧДЦ=2", "Number.10" gives "ЧЦ=10": every "Number." removed, then
// the digits and, after a ".", the fraction digits.
AStr NumberTypeFormat(AStrView type);

// The text of the row's cell in the named column: "" for an absent column or an unfilled value;
// the lines of a string list (or the texts of an Array's elements) joined with LF; a moment as
// "yyyy-mm-dd hh:mm:ss"; any other value as its text form.
AStr FormatCellValue(const ValueTreeRow* row, AStrView columnName);

// Writes key = the row's picture code: for the kind "Catalog" "e" or, a folder, "g", with
// "_del" when marked for deletion; for "Document" "d", "_del" when marked, "_np" when posted;
// each test only when its check flag is on. Nothing for other kinds. A column the row does not
// have ends the building quietly, and the code built so far is written.
void WriteRowPictureCode(TWebContext& context, AStrView key, AStrView kind,
                         const ValueTreeRow* row, bool checkFolder, bool checkDeletion,
                         bool checkPosted);

}  // namespace kovra
