// The keyless one-way digest that the logins table and the clients keep instead of passwords.
#pragma once

#include "runtime/astr.h"

namespace kovra {

// "" for the empty text; otherwise the first 16 bytes of SHA-256 over the text's UTF-16 code
// units (low byte first, no terminator) as 32 lower-case hexadecimal digits in 8-4-4-4-12 groups:
// the shape of a UUID text, so that table files carry it unchanged.
AStr PasswordDigest(AStrView text);

}  // namespace kovra
