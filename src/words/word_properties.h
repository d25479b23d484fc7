// Word-encoded values of the analyser's rows and cells turned back into texts, lines and tables:
// a positive integer is a word id, a negative one a number stored negated, an Array of ids a
// text, and 0 no value. Also the table that a tokenised table text describes, and the list of
// the dictionary as a table.
#pragma once
#include <cstdint>

#include "runtime/array_strings.h"
#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;

// The absolute value of the number or word id stored under the key (an interned name) in the
// row's properties; 0 when the row has no properties, no such entry, or a value of another type.
int64_t GetPropertyValueAbs(const ValueTreeRow* row, Type64 key);
// The text of the word-encoded value in the row's column name ("Presentation" reads "Synonym",
// and without a value there the text of the row's Name word). A value of another type logs
// "Error in GetFromAttributePropertyStringString, type not processed!" and gives "".
AStr GetFromAttributePropertyStringString(const ClassRMT& analyser, const ValueTreeRow* row, AStrView name);
// The object held by the first property of that name; null when absent or when it is no object.
void* GetPropertyObject(const ValueTreeRow* row, AStrView name);
// A new sorted Array (the caller owns it) of the distinct property names of the table's rows,
// without those of the comma list exclude.
Array* CollectPropertyNames(const ValueTreeRow* table, AStrView exclude);
// The column list of a list page of the class: "Name,Presentation", the class's NamesPropsForList
// (from the configuration table) when not empty, then "Comment".
AStr ListColumnsOfClass(const ClassRMT& analyser, AStrView className);
// The lines of a word text, each as link markup "<a[" + linkPrefix + line + "]>" + line + "</a>"
// when linkPrefix is not empty. With maxLines above 1 a longer text is cut after maxLines - 1
// lines and a line "...amount " + the number of lines follows (a link with moreLinkPrefix when
// that is not empty). A line break at the very end makes no empty line. A new ArrayStrings that
// the caller owns, or null for a null or empty text.
ArrayStrings* WordsToLinkedLines(const ClassRMT& analyser, const Array* words, int64_t maxLines,
                                 AStrView linkPrefix, AStrView moreLinkPrefix);
// WordsToLinkedLines of the text held by the row's property name (one word id counts as a text
// of one word); null when the property is absent or holds no value.
ArrayStrings* PropertyLinesOfRow(const ClassRMT& analyser, const ValueTreeRow* row, AStrView name,
                                 int64_t maxLines, AStrView linkPrefix, AStrView moreLinkPrefix);
// 1 when the word text of the property holds a "." or a line break (the flags tell which; text
// is left alone); otherwise 0 with the property's text in text. A missing or empty property
// answers 0 and changes nothing.
int GetPropertyCellText(ClassRMT& analyser, const ValueTreeRow* row, AStrView name, AStr& text, bool& hasDot,
                        bool& hasLineBreak);
// A new ValueTable (the caller owns it) from a tokenised table text: the column count, the row
// count, one column name a line, then the cells column by column, one a line. Four ids or fewer
// give an empty table; counts that are no numbers count as 0.
ValueTreeRow* TableFromWords(const ClassRMT& analyser, const Array* words);
// Refills the analyser's words table "IdWord,Word,CodeWord,Used" from its dictionary: one row per
// word in id order, CodeWord the built-in word it is (or stands for, as a case variant).
void FillWordsTable(ClassRMT& analyser);

}  // namespace kovra
