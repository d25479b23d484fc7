// Installing downloaded program and module files: the list of modules the update site offers,
// the check of a file's detached Ed25519 signature against the update key, and the atomic
// replacement of the local file by a verified download. Nothing that fails the check is ever
// put in place; any failure leaves the old file as it was.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

// One line of the site's module list: the moment of the file on the site and its name.
struct ModuleListEntry {
  AStr moment;  // "yyyy-mm-dd hh:mm:ss" as the site wrote it; may be empty
  AStr name;
};
// The lines of the module list (UTF-8 bytes, CR LF or LF): the first line is ignored; each
// further line is the moment, "|" and the file name, or only a file name when it holds no "|".
// Empty lines give no entry.
std::vector<ModuleListEntry> ParseModuleList(std::string_view bytes);
// True when the name can only name a file inside a folder: not empty, no "/", "\", "..", NUL,
// and not "." itself.
bool IsPlainFileName(AStrView name);

// The public key (PEM) that update signatures are checked against: the one embedded from
// "update_key.pem" of the resources unless a caller (a test) sets another.
const std::string& UpdatePublicKey();
void SetUpdatePublicKey(std::string pem);

// The address of a file's signature: the file's address followed by ".sig". The signature is
// the 64 raw bytes of an Ed25519 signature over the whole file.
inline AStr SignatureAddress(AStrView fileAddress) { return AStr(fileAddress) + u".sig"; }
// True when the signature is a valid Ed25519 signature of the data under the public key.
bool VerifyUpdateSignature(std::string_view data, std::string_view signature, std::string_view publicKeyPem);

// Puts the bytes in place of the target: a temporary file in the target's folder gets the bytes,
// the old file's mode (or `newMode` when there is no old file), is synced and renamed over the
// target. An empty text on success, else the reason; on failure the target is untouched and the
// temporary file removed.
AStr ReplaceFileAtomically(AStrView target, std::string_view bytes, unsigned newMode);
// A test's stand-in for rename(2) in ReplaceFileAtomically (null: the system's).
void SetReplaceRenameHook(std::function<int(const char* from, const char* to)> hook);

}  // namespace kovra
