// Reading history files in pieces: the lines of a file with their offsets, each held only up to a
// bounded length, so that neither the History page nor the bound of a login's history ever holds
// a whole file, whatever it holds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/astr.h"

namespace kovra {

// Bytes of a file read at a time.
inline constexpr size_t kHistoryPieceBytes = size_t(1) << 16;
// Bytes of one line that are kept; the rest of a longer line is passed over.
inline constexpr size_t kHistoryLineBytes = 8192;

// One line of a history file.
struct HistoryLine {
  int64_t offset = 0;     // of the line's first byte in the file
  std::string_view text;  // its bytes without the blanks around them, at most kHistoryLineBytes;
                          // valid until the next line is read
  bool cut = false;       // the line held more than kHistoryLineBytes bytes
};

// Reads the lines of an open file from its start: a line ends at CR LF, a lone CR or a lone LF,
// as the record reader of the program splits them; the UTF-8 byte order mark at the start is no
// part of the first line. Blanks are the bytes up to the space.
class HistoryLineReader {
 public:
  HistoryLineReader();
  // Starts on another open file (the caller keeps and closes the descriptor); the buffers stay.
  void Open(int fd);
  // The next line; false at the end of the file or when it cannot be read (Failed tells).
  bool Next(HistoryLine& line);
  bool Failed() const { return failed_; }
  // The bytes the byte order mark took at the file's start (0 or 3), known after the first Next.
  int64_t MarkBytes() const { return markBytes_; }

 private:
  bool Fill();

  int fd_ = -1;
  std::string piece_;  // the piece read last
  size_t at_ = 0;      // the next byte of the piece
  size_t end_ = 0;     // the bytes of the piece
  int64_t pieceOffset_ = 0;  // the file offset of the piece's first byte
  std::string line_;   // the kept bytes of the current line
  bool started_ = false;
  bool afterCr_ = false;  // the last line ended with a CR: a LF next belongs to it
  bool failed_ = false;
  int64_t markBytes_ = 0;
};

// A line's text: UTF-8 when it is valid UTF-8, else code page 1251. A line cut inside a UTF-8
// sequence loses the part of the sequence it holds.
AStr HistoryLineText(std::string_view bytes, bool cut);

}  // namespace kovra
