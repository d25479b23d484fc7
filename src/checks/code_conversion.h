// Code conversion: a module text rewritten by replacement lines "old->new", matched as whole
// words of the analyser's dictionary, for one text or for a list of module files.
#pragma once
#include <string>

#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// Converts the word-id text in place by the replacement lines and returns its text followed by
// one line break. A line "old->new" (trimmed; blanks next to "->" belong to the pieces) replaces
// the words of old by those of new wherever old starts at a position of the text as it stood
// before conversion; a line without "->", or with nothing before it, is no rule; an empty new
// piece removes the old words. At each position the rules whose first word is the word standing
// there before any rule was tried are applied in their order, each against the words as they
// stand now. Positions run up to the original length only, so growth is bounded. Removed words
// are held as 0 in words and left out of the text. A null words Array gives a line break alone.
AStr ConvertCodeText(ClassRMT& analyser, Array* words, AStrView replacementLines);

// Converts every module file listed in pathLines (one path a line, "\" read as "/") with the
// replacement lines of the file at replacementFilePath and returns one outcome line per path
// line, each followed by a line break. An outcome line names a file by its place inside root
// (ShownPathBelow: its own name when it lies outside root), never by a path of the server; every
// outcome is also logged with the whole paths ("Code conversion: " + the line):
//  - a regular file whose name ends ".bsl": written beside it with that final ".bsl" replaced by
//    "-Out.bsl" (folders are never renamed, the source is never replaced); the line becomes
//    the file, " -> " and the output file;
//  - a missing file: "File not found - " + the file;
//  - any other existing entry: "The file is not converted, only a .bsl file is - " + the file;
//  - an output that cannot be written: "Error! The converted file is not written - " + the
//    output file + " - " + the reason; the other files go on.
// An empty replacement path gives "The ini file with the replacement of phrases is not specified"
// and a replacement file that is missing (or no regular file) "File not found - " + the file;
// then no module file is touched.
// Every file (the replacement file, the modules and the outputs) is read and written beneath
// root when it lies below root, else beneath its own folder: a link that leaves gives
// "The link leaves the served folder - " + its name as the line (or the whole result, for the
// replacement file) and nothing of its target is read.
AStr ConvertCodeFile(ClassRMT& analyser, AStrView pathLines, AStrView replacementFilePath, AStrView root = u"");

}  // namespace kovra
