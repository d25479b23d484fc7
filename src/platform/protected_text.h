// Secrets kept in settings files (a database password, a relay access key) are stored protected
// at rest: encrypted with AES-256-GCM under a random key of the user, kept in a file only its
// owner can read ($XDG_CONFIG_HOME/kovra/protection.key, or ~/.config/kovra/protection.key).
// A protected value is "enc1:" followed by the base64 text of the 12-byte nonce, the cipher text
// and the 16-byte tag; it holds no "," and no line break. The context text (the setting's name)
// is bound to the value, so a value moved to another setting does not open.
#pragma once
#include <string>

#include "runtime/astr.h"

namespace kovra {

inline constexpr char16_t kProtectedPrefix[] = u"enc1:";

// The key file of the user; "" when no home folder is known.
std::string ProtectionKeyPath();

// The protected form of the text: "" for the empty text. False (and why in error) when no key
// can be read or made.
bool ProtectText(AStrView plain, AStrView context, AStr& stored, AStr& error);

// The text of a stored value: a value without the "enc1:" mark is a plain text and comes back
// unchanged. False (and why in error, never the value) when a protected value cannot be opened:
// another user's key, a damaged value, or a value of another setting.
bool UnprotectText(AStrView stored, AStrView context, AStr& plain, AStr& error);

// True for a value carrying the "enc1:" mark.
bool IsProtectedText(AStrView stored);

}  // namespace kovra
