// Two operations that pages and built-in modules share: the link under which a file the server
// produced or found reaches the user (and its place in the answer's file list), and the run of
// the query and script console's text on the data side.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The message of a console text that a read-only login may not run.
inline constexpr char16_t kConsoleReadOnlyMessage[] =
    u"A read-only login may run only query texts beginning with SELECT";

// The link of a file for the user of the question's session, and the pair (local path, link) in
// AnswerFiles:
// - the in-process client (session "1"): "file://" + the absolute path ("\" read as "/");
// - a shared-folder session (an id of fewer than 7 characters): the same for a network path
//   (one beginning "//"), else the site name;
// - the relay: the site name "fs/" + group + "-" + item + "." + extension, or "fs/" + base name
//   + "." + extension for item 0. The name is one path element: "/", "\" and ".." in it become
//   "_".
AStr MakeFileLink(TWebContext& context, int64_t item, int64_t group, AStrView baseName,
                  AStrView extension, AStrView localPath);

// Sends the file of a link MakeFileLink just made at once, by the question's road (the shared
// folder for a session id of 2 to 6 characters, the relay for a longer one), so that a page offers
// the link only for a file that reached its place: "" when it did (or when the link is a local
// "file:" address, or no served base sends files), else the reason. The file then leaves the
// answer's file list either way, so it is not sent again after the answer; a file the site
// already holds unchanged (the site file cache) is not sent again at all.
AStr SendLinkedFileAtOnce(TWebContext& context, AStrView localPath, AStrView link);

// Runs the console text on the data side and returns its "ResultExecution" ("" when none); the
// rows go into the result table (emptied of rows and columns first). A login that is not
// read-only running a "SELECT" text asks for the marks column and passes the parameters (rows
// Name, Value; may be null). A read-only login other than the administrator may run only texts
// beginning "SELECT": any other text runs nothing and adds kConsoleReadOnlyMessage to the
// page's errors. An "Error" of the data side becomes an error line.
AStr RunConsoleQuery(TWebContext& context, AStrView text, ValueTable* result,
                     const ValueTable* parameters);

}  // namespace kovra
