// What every fuzz target shares: the one-time start of the value runtime, the end of a run, the
// check that turns a broken property into a crash the fuzzer reports, and the ways an input's
// bytes become texts, lines and name/value pairs.
//
// A target is one file fuzz/<target>.cpp defining LLVMFuzzerTestOneInput (CMake builds it as
// fuzz_<target>) plus its seeds in fuzz/corpus/<target>/. Its first call is StartRun(), its last
// EndRun(); state kept across runs is made once inside KeptState() and left alone afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra::fuzz {

// Starts the value runtime on the first call (InitGlobalNames) and empties the message log.
void StartRun();
// Empties the message log, so that one run's lines are freed in that run.
void EndRun();

// The fuzzer's input as bytes.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
// The input as UTF-8 (bad bytes become U+FFFD).
AStr Utf8Text(std::string_view bytes);
// The input as raw UTF-16 units, low byte first (an odd last byte is dropped): reaches lone
// surrogates, which UTF-8 cannot carry.
AStr Utf16Text(std::string_view bytes);
// The UTF-8 text split into lines the way the runtime splits a whole text (CR LF, CR or LF).
StringList Utf8Lines(std::string_view bytes);
// The UTF-8 text cut at every NUL byte into fields, taken two by two as (name, value); a last
// name without a value gets the empty text. NUL keeps line breaks inside values possible.
std::vector<std::pair<AStr, AStr>> NulPairs(std::string_view bytes);

// A folder of this process made on the first call ($TMPDIR; else /dev/shm when there is one,
// else /tmp) and removed with everything in it when the process ends.
AStr KeptTempFolder();
// Writes the bytes as the whole file at the native path; false when it cannot.
bool WriteWholeFile(const std::string& nativePath, std::string_view bytes);

// Reports a broken property of the reader and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what, AStrView detail = u"");
inline void Check(bool holds, const char* what, AStrView detail = u"") {
  if (!holds) Fail(what, detail);
}

// The leak checker's disable/enable pair.
void LeakCheckerAway();
void LeakCheckerBack();

// The object make() returns (a pointer), made on the first call with the leak checker looking
// away: objects the runtime keeps only through tagged 64-bit words are invisible to it, so state
// made for all runs would otherwise be reported as leaked by every later check. What make()
// builds is left alone by the runs: each run frees what it makes.
template <typename Make>
auto& KeptState(Make make) {
  static auto* state = [&] {
    LeakCheckerAway();
    auto* made = make();
    LeakCheckerBack();
    return made;
  }();
  return *state;
}

}  // namespace kovra::fuzz
