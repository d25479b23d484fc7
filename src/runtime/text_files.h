// Text files: the UTF-8 line writer, whole-file writes of texts and documents, UTF-8 lines into
// byte streams, string lists that remember their file encoding, and the reader that detects a
// file's encoding (byte order mark, strict UTF-8, code page 1251, code page 866).
//
// Files written here are UTF-8 with the byte order mark EF BB BF at the start of a new or empty
// file and CR LF after every line. Whole files (WriteTextFile, TextDocument::Write,
// SaveStringsToFile) are written to a temporary name and renamed over the old file.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Cp1251, Cp866 };

// Writes lines to one file: Open, any number of WriteLine, Close. While it is open no other
// writer (another Utf8TextWriter, or a whole-file write) can write the file.
class Utf8TextWriter {
 public:
  Utf8TextWriter() = default;
  Utf8TextWriter(const Utf8TextWriter&) = delete;
  Utf8TextWriter& operator=(const Utf8TextWriter&) = delete;
  ~Utf8TextWriter() { Close(); }

  // Makes the path's folder (EnsureDirectory: a path without a folder raises), then opens the
  // file: with append set an existing file is kept and written at its end, otherwise the file is
  // created or emptied. A new or empty file begins with the byte order mark. Raises the file
  // system's error when the file cannot be created or opened, or another writer holds it.
  void Open(AStrView path, bool append);
  // The UTF-8 bytes of the text, then CR LF. Nothing when the writer is not open; a write the
  // disk refuses is not noticed.
  void WriteLine(AStrView text);
  // Closes the file; a second close does nothing.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string terminator_;
};

// A whole new file: byte order mark, the text as UTF-8, CR LF; true. The folder is made first;
// raises the file system's error.
bool WriteTextFile(AStrView text, AStrView path);

// Appends the UTF-8 bytes of the text and CR LF to the stream; returns the bytes appended.
int64_t WriteUtf8Line(std::string& stream, AStrView text);
// Appends the UTF-8 bytes of every line followed by CR LF; returns the bytes appended.
int64_t WriteUtf8Strings(std::string& stream, const StringList& list);

// A string list with the encoding of its files: the default one, and the one its last load
// found. A plain list reads and writes code page 1251; NewUtf8StringList makes UTF-8 lists.
struct EncodedStringList {
  StringList lines;
  TextEncoding defaultEncoding = TextEncoding::Cp1251;
  std::optional<TextEncoding> loadedEncoding;  // set by a successful load
};

// A new, empty list whose files are read and written as UTF-8 (with the mark on writing).
std::unique_ptr<EncodedStringList> NewUtf8StringList();
// When the file exists and decodes: its lines (a byte order mark decides the encoding first, then
// the list's default one; UTF-8 is read strictly) and true. Otherwise the list is emptied: false.
bool LoadStringsFromFile(EncodedStringList& list, AStrView path);
// Replaces the file with the lines in the list's encoding (the last load's, else the default),
// that encoding's byte order mark first when it has one, CR LF after every line. False when the
// file cannot be written (the error is swallowed).
bool SaveStringsToFile(const EncodedStringList& list, AStrView path);

// The building blocks of the readers.
// The whole content of a file; false and the file system's message when it cannot be read.
bool ReadFileBytes(AStrView path, std::string& bytes, AStr& error);
// Decodes file bytes: a byte order mark of UTF-8, UTF-16 LE or UTF-16 BE selects that encoding
// (malformed UTF-8 after its mark becomes U+FFFD, an odd last byte of UTF-16 is dropped, so a
// marked file always decodes); without one the bytes are decoded in the given encoding,
// UTF-8 strictly. False and a message when strict UTF-8 meets an invalid sequence.
bool DecodeTextBytes(std::string_view bytes, TextEncoding encoding, AStr& text, TextEncoding& found, AStr& error);
// The lines of a text document's bytes as TextDocument::Read finds them: UTF-8 (after any byte
// order mark), else code page 1251, or 866 when the text reads as that code page.
void DecodeDocumentLines(std::string_view bytes, StringList& lines);
// The bytes of a whole text document as TextDocument::Write writes them: the UTF-8 byte order
// mark, then every line followed by CR LF.
std::string DocumentBytes(const StringList& lines);
// The bytes of a text in an encoding, with its byte order mark first when asked for.
std::string EncodeTextBytes(AStrView text, TextEncoding encoding, bool withMark);

}  // namespace kovra
