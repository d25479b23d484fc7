// Cell texts, number formats and row picture codes for the table writer.
#include "web/cell_format.h"

#include "runtime/builtins_values.h"
#include "runtime/date_text.h"
#include "runtime/text_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The cell text of the named column; false when the row's owner has no such column.
bool ReadCellText(const ValueTreeRow* row, AStrView columnName, AStr& text) {
  // A row with no owner counts as lacking the column. On either false return text stays as it was,
  // so callers must test the result before using it.
  if (row == nullptr || row->owner == nullptr) return false;
  if (row->owner->ColumnByNameText(columnName) == nullptr) return false;
  text = row->GetSByName(columnName);
  return true;
}

}  // namespace

AStr NumberTypeFormat(AStrView type) {
  const AStr digits = ReplaceAll(type, u"Number.", u"");
  // Only the first "." splits: "Number.15.2" leaves "15.2", dot is 2, and the parts are "15" and
  // "2". A trailing "." would give an empty ЧДЦ part.
  const size_t dot = digits.find(u'.');
  if (dot == AStr::npos) return u"ЧЦ=" + digits;
  return u"ЧЦ=" + digits.substr(0, dot) + u"; ЧДЦ=" + digits.substr(dot + 1);
}

AStr FormatCellValue(const ValueTreeRow* row, AStrView columnName) {
  if (row == nullptr) return AStr();
  const Type64 value = row->GetLByName(columnName);
  if (!ValueIsFilled(value)) return AStr();
  if (IsObjectValue(value)) {
    const void* object = Type64ToObject(value);
    // Objects of kinds other than the two tested here fall through to the moment test and the
    // general text form below.
    const int64_t kind = KindOfObject(object);
    if (kind == KindArrayStrings) {
      return StrConcatArrayStrings(static_cast<const ArrayStrings*>(object), u"\n");
    }
    if (kind == KindArray) return StrConcatArray(static_cast<const Array*>(object), u"\n");
  }
  if (IsMomentValue(value)) return FormatMomentAs(value, kFormYMDHMS);
  return Type64ToStr(value);
}

void WriteRowPictureCode(TWebContext& context, AStrView key, AStrView kind,
                         const ValueTreeRow* row, bool checkFolder, bool checkDeletion,
                         bool checkPosted) {
  AStr code;
  AStr cell;
  if (kind == u"Catalog") {
    code = u"e";
    // The loop body runs once; it exists so that break can skip the remaining tests and still
    // reach the write at the end.
    do {
      if (checkFolder) {
        if (!ReadCellText(row, u"IsFolder", cell)) break;
        // This replaces the code instead of appending, so it must come before the deletion test: a
        // marked folder gives "g_del".
        if (cell == u"1") code = u"g";
      }
      if (checkDeletion) {
        if (!ReadCellText(row, u"DeletionMark", cell)) break;
        if (cell == u"1") code += u"_del";
      }
    } while (false);
  } else if (kind == u"Document") {
    code = u"d";
    do {
      if (checkDeletion) {
        // With checkDeletion on, a missing DeletionMark column also skips the Posted test, leaving
        // "d". With both columns set to "1" the code is "d_del_np".
        if (!ReadCellText(row, u"DeletionMark", cell)) break;
        if (cell == u"1") code += u"_del";
      }
      if (checkPosted) {
        if (!ReadCellText(row, u"Posted", cell)) break;
        if (cell == u"1") code += u"_np";
      }
    } while (false);
  }
  // Reached for every kind; one that is neither Catalog nor Document passes an empty code under
  // the key.
  context.AddAnswerParameter(key, code);
}

}  // namespace kovra
