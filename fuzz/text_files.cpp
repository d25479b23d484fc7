// Fuzz target: the bytes of a text file through the encoding detection and decoding. Decoding
// never fails once a byte order mark is there; a decoded text written back in the encoding found
// decodes to the same text (and, where every byte has one meaning, to the same bytes); the
// readers of whole files take the same bytes without a crash.
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                       TextEncoding::Cp1251, TextEncoding::Cp866};

bool HasMark(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

void DecodeAndWriteBack(std::string_view bytes, TextEncoding encoding) {
  AStr text;
  AStr error;
  TextEncoding found = encoding;
  const bool decoded = DecodeTextBytes(bytes, encoding, text, found, error);
  if (!decoded) {
    fuzz::Check(!HasMark(bytes) && encoding == TextEncoding::Utf8, "only strict UTF-8 without a mark refuses");
    fuzz::Check(!error.empty(), "a refusal says why");
    return;
  }
  const bool marked = HasMark(bytes);
  const std::string back = EncodeTextBytes(text, found, marked);
  AStr again;
  TextEncoding foundAgain = encoding;
  fuzz::Check(DecodeTextBytes(back, encoding, again, foundAgain, error), "written-back bytes decode");
  fuzz::Check(again == text, "written-back bytes decode to the same text", text);
  fuzz::Check(foundAgain == found, "written-back bytes have the same encoding");
  // Strict UTF-8, an even run of UTF-16 units and the code pages: every byte counted once.
  const bool utf16 = found == TextEncoding::Utf16LE || found == TextEncoding::Utf16BE;
  const bool exact = !marked && (!utf16 || bytes.size() % 2 == 0);
  if (exact) fuzz::Check(back == bytes, "a text decoded without a mark writes back the same bytes", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const std::string_view bytes = fuzz::Bytes(data, size);
  for (const TextEncoding encoding : kEncodings) DecodeAndWriteBack(bytes, encoding);

  // The readers of whole files over the same bytes.
  static const AStr path = JoinPath(fuzz::KeptTempFolder(), u"input.txt");
  fuzz::Check(fuzz::WriteWholeFile(PathToNative(path), bytes), "the input file is written");
  TextDocument document;
  document.Read(path);
  for (const TextEncoding defaultEncoding : {TextEncoding::Utf8, TextEncoding::Cp1251}) {
    EncodedStringList list;
    list.defaultEncoding = defaultEncoding;
    const bool loaded = LoadStringsFromFile(list, path);
    fuzz::Check(loaded == list.loadedEncoding.has_value(), "a load notes the encoding it found");
    // Whatever a UTF-8 load takes, the document reader takes too.
    if (loaded && defaultEncoding == TextEncoding::Utf8) {
      fuzz::Check(list.lines == document.lines, "the document reader reads a UTF-8 file as UTF-8");
    }
  }
  fuzz::EndRun();
  return 0;
}
