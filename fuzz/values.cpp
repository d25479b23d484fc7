// Fuzz target: a text into the value reader (StrToType64 and the readers of moments and
// numbers beside it). A text that becomes a string writes back as the same text; a moment or
// UUID written and read back is the same value; no text gives an object or any other tag; a
// number read from a text stays inside the integer range. The input is tried as UTF-8 and as
// raw UTF-16 units (lone surrogates included).
#include "runtime/builtins_dates.h"
#include "runtime/exception.h"
#include "runtime/str_to_number.h"
#include "runtime/values.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

void ReadValue(const AStr& text) {
  Type64 existing = 0;
  bool knownBefore = false;
  bool refusedBefore = false;
  try {
    knownBefore = FindExistingValue(text, existing);
  } catch (const ConversionError&) {
    refusedBefore = true;
  }

  Type64 value = 0;
  try {
    value = StrToType64(text);
  } catch (const ConversionError&) {
    fuzz::Check(refusedBefore, "FindExistingValue refuses what StrToType64 refuses", text);
    return;
  }
  fuzz::Check(!refusedBefore, "FindExistingValue reads what StrToType64 reads", text);
  if (knownBefore) fuzz::Check(existing == value, "a known text is found as the value it reads as", text);

  if (IsStringValue(value)) {
    fuzz::Check(Type64ToStr(value) == text, "a string writes back as the same text", text);
  } else if (IsMomentValue(value) || IsUuidValue(value)) {
    const AStr written = Type64ToStr(value);
    fuzz::Check(StrToType64(written) == value, "a moment or UUID reads back as the same value", text);
  } else {
    fuzz::Fail("a text reads as a string, a moment or a UUID", text);
  }
  Type64 found = 0;
  fuzz::Check(FindExistingValue(text, found) && found == value, "a read text is found afterwards", text);
}

void ReadMoment(const AStr& text) {
  try {
    const Type64 moment = StrToMoment(text);
    fuzz::Check(IsMomentValue(moment), "StrToMoment gives a moment", text);
    fuzz::Check(StrToMoment(MomentToStr(moment)) == moment, "a moment reads back as itself", text);
  } catch (const ConversionError&) {
  }
  fuzz::Check(IsMomentValue(TextToMomentOrEmpty(text)), "a typed date gives a moment", text);
}

void ReadNumber(const AStr& text) {
  const int64_t number = StrToNumber(text);
  fuzz::Check(number >= 0 && IsInteger(number), "a number read from a text is a non-negative integer", text);
  fuzz::Check(IsNumberString(text) == (text == u"0" || number != 0), "IsNumberString follows StrToNumber", text);
}

void ReadAll(const AStr& text) {
  ReadValue(text);
  ReadMoment(text);
  ReadNumber(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  ReadAll(fuzz::Utf8Text(bytes));
  ReadAll(fuzz::Utf16Text(bytes));
  fuzz::EndRun();
  return 0;
}
