// The scrambling of questions, answers and files with the key file that server and client share
// ("compression" in the program's own texts and settings). This header holds the formats as
// plain functions over a key given as 16-bit units, so that the served base, the client and the
// fuzz targets all run the same code; the served base's operations (data_base_server.h) load the
// key and call them.
//
// Scrambled text, as every transport carries it:
//   "cryptcrc"                      the marker (written by the caller)
//   8 upper-case hexadecimal digits  the 32-bit sum of the plain UTF-16 units (wraps around)
//   hexadecimal lines                each plain unit xor a key unit, 4 upper-case digits per unit,
//                                    28 units (112 digits) a line, the last line shorter
// The plain text is the lines of a string list, each followed by CR LF. Its L units are combined
// with the key from unit S + 1 on, where S = L + T when L + T + L is below the key length and 0
// otherwise, T being the number written in the last six characters of the session id; the key
// position runs on to the last key unit and then starts again at S + 1.
// Whole files are scrambled as streams of little-endian 16-bit units with S = 0; an odd last byte
// is copied unchanged.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

// The key as the kernels see it. Server and client load the same units from the same key file.
using KeyUnits = std::span<const uint16_t>;

// The marker line that begins a scrambled question or answer.
inline constexpr char16_t kScrambledMarker[] = u"cryptcrc";
// Units of key data (16 MiB); a key file must hold at least this many bytes (8 MiB).
inline constexpr int64_t kKeyUnitCount = 8388608;
// Units written on one hexadecimal line.
inline constexpr int kScrambledUnitsPerLine = 28;
// Trailing characters of a session id that give the start in the key data.
inline constexpr size_t kSessionKeyDigits = 6;

// The encoder's result when no key data can be loaded (a checksum has exactly 8 characters).
inline constexpr char16_t kNoKeyDataError[] = u"Error! DefineDataForCrypt";
// The decoder's reasons, left as a line of its output list.
inline constexpr char16_t kNoKeyDataLine[] = u"error DefineDataForCrypt";
inline constexpr char16_t kEmptyScrambledData[] = u"empty decrypt data";
inline constexpr char16_t kScrambledSumMismatch[] = u"error decrypt data, SsIn->Count = ";
// What the program tells a user whose key file is too short (DefineDataForCrypt gives -4).
inline constexpr char16_t kKeyFileTooSmall[] = u"File smaller than 8 Mb!";
// Why the file cannot be a key file of `least` bytes or more: "is not found"; what the path names
// instead of a file ("is a folder, not a file", "is a device, not a file", "is a named pipe
// (FIFO), not a file", "is a socket, not a file", else "is not a regular file"); "is shorter
// than 8 MiB" (or than the number of bytes); "can not be read". "" when it can.
AStr KeyFileFault(AStrView path, int64_t least = kKeyUnitCount);
inline constexpr char16_t kKeyFileNotFound[] = u"is not found";
inline constexpr char16_t kKeyFileShort[] = u"is shorter than 8 MiB";
// The stream operations' result when no key data can be loaded.
inline constexpr uint32_t kNoKeyStreamSum = 4294967295u;

// T: the decimal number written in the last kSessionKeyDigits characters of the session id (the
// whole id when it is shorter). Raises ConversionError when they are not all decimal digits,
// the empty id included.
int64_t SessionKeyOffset(AStrView sessionId);
// S for a plain text of `length` units: length + offset when length + offset + length is below
// the key length, else 0.
int64_t ScrambleStart(int64_t length, int64_t offset, int64_t keyLength);
// The checksum line of a sum: 8 upper-case hexadecimal digits.
AStr ScrambledSumText(uint32_t sum);

// Appends the hexadecimal lines of the source's plain text to the destination and returns its
// checksum line. A key of fewer than two units is no key: kNoKeyDataError, nothing appended.
// Raises ConversionError for a session id whose tail is not a number (nothing appended).
AStr ScrambleLines(KeyUnits key, const StringList& source, StringList& destination,
                   AStrView sessionId);
// Reads the hexadecimal lines of a scrambled text (from its third line on; lines of three
// characters or fewer are skipped, characters after the last full group of four ignored) and,
// when the sum of the decoded units matches the checksum line exactly, appends the plain text to
// the output's text and gives true. Otherwise false with the reason appended as a line of the
// output. Raises ConversionError for a group that is not hexadecimal and for a session id whose
// tail is not a number; the output is then unchanged.
bool UnscrambleLines(KeyUnits key, const StringList& scrambled, StringList& output,
                     AStrView sessionId, AStrView checksumLine);

// The stream form: the destination becomes the source with every 16-bit unit xor the key (S = 0)
// and an odd last byte copied. The result is the 32-bit sum of the plain units (the source's when
// scrambling, the destination's when unscrambling). A key of fewer than two units is no key:
// kNoKeyStreamSum and the destination unchanged. Source and destination must not be the same.
uint32_t ScrambleBytes(KeyUnits key, std::string_view source, std::string& destination);
uint32_t UnscrambleBytes(KeyUnits key, std::string_view source, std::string& destination);

// The stream form over a file that comes in pieces: each piece gives its units xor the key, the
// key position running on from the piece before, so the pieces joined are ScrambleBytes (or
// UnscrambleBytes) of the whole. A piece of odd length keeps its last byte for the next piece;
// Finish gives the odd last byte of the whole, copied unchanged. The key must be usable (at
// least two units) and must outlive the object.
class StreamScrambler {
 public:
  StreamScrambler(KeyUnits key, bool plainIsSource);
  // The result of the piece, in out (which is replaced).
  void Piece(std::string_view in, std::string& out);
  // The byte held back, when the whole had an odd length, in out (which is replaced).
  void Finish(std::string& out);
  // The sum of the plain units so far.
  uint32_t sum() const { return sum_; }

 private:
  const uint16_t* key_;
  size_t end_;
  size_t at_ = 1;
  bool plainIsSource_;
  uint32_t sum_ = 0;
  bool holding_ = false;
  unsigned char held_ = 0;
};

// The key checksum: the sum of all key units, in decimal.
AStr KeyChecksumText(KeyUnits key);

}  // namespace kovra
