// The login question that opens a scrambled session over the relay or the shared folder
// (request 1 of the session): three lines, the login name, the key checksum of the client's key
// file (decimal) and the password proof (8 upper-case hexadecimal digits: the checksum that the
// scrambling gives for the one line of the login's password digest). The server's checks are
// operations of the served base (TDataBaseServer::CheckFirstSessionQuery and CheckLogin); the
// client builds the lines with BuildLoginQuestion.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/string_list.h"

namespace kovra {

class TDataBaseServer;

// The client's texts of the refusals (the login name follows those ending in ": " or ":").
inline constexpr char16_t kLoginQuestionMissing[] = u"Error! file no idq";
inline constexpr char16_t kKeyFileDiffers[] = u"Error! file compression other, see on server";
inline constexpr char16_t kSessionLoginNotFound[] = u"Error! login not found: ";
inline constexpr char16_t kSessionLoginDisabled[] = u"Error! login disable:";
inline constexpr char16_t kSessionLoginNotScrambled[] = u"Error! login compression not required: ";
inline constexpr char16_t kSessionProofWrong[] = u"Error! pwd error for login: ";

// The row of the logins table whose Description is the login exactly; null when there is none
// (or no table).
const ValueTreeRow* FindLoginRow(const ValueTable* logins, AStrView login);

// The client side: the login question lines become the login, the served base's key checksum
// and the proof made from the stored password (the login's password digest) for the session id.
// "" when the lines are ready; otherwise the error text (such as "Error! DefineDataForCrypt"),
// and the lines hold only the login and the checksum. Raises ConversionError for a session id
// whose tail is not a number.
AStr BuildLoginQuestion(TDataBaseServer& base, StringList& lines, AStrView login,
                        AStrView storedPassword, AStrView sessionId);

}  // namespace kovra
