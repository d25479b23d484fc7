// Reading history files in pieces: the line reader over one bounded buffer and the text of a line.
#include "web/history_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/code_pages.h"

namespace kovra {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first CR or LF from the position on; the end when there is none.
size_t LineEnd(const std::string& piece, size_t from, size_t end) {
  const char* start = piece.data() + from;
  const size_t length = end - from;
  const void* lf = std::memchr(start, '\n', length);
  const size_t lfAt = lf == nullptr ? length : static_cast<size_t>(static_cast<const char*>(lf) - start);
  const void* cr = std::memchr(start, '\r', lfAt);
  const size_t crAt = cr == nullptr ? lfAt : static_cast<size_t>(static_cast<const char*>(cr) - start);
  return from + crAt;
}

}  // namespace

HistoryLineReader::HistoryLineReader() { piece_.resize(kHistoryPieceBytes); }

void HistoryLineReader::Open(int fd) {
  fd_ = fd;
  at_ = end_ = 0;
  pieceOffset_ = 0;
  started_ = afterCr_ = failed_ = false;
  markBytes_ = 0;
}

bool HistoryLineReader::Fill() {
  if (fd_ < 0 || failed_) return false;
  pieceOffset_ += static_cast<int64_t>(end_);
  at_ = end_ = 0;
  for (;;) {
    const ssize_t n = read(fd_, piece_.data(), piece_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    end_ = static_cast<size_t>(n);
    return true;
  }
}

bool HistoryLineReader::Next(HistoryLine& line) {
  if (!started_) {
    started_ = true;
    if (!Fill()) return false;
    if (std::string_view(piece_.data(), end_).starts_with(kUtf8Mark)) at_ = markBytes_ = kUtf8Mark.size();
  }
  if (afterCr_) {
    if (at_ == end_ && !Fill()) return false;
    if (piece_[at_] == '\n') ++at_;
    afterCr_ = false;
  }
  if (at_ == end_ && !Fill()) return false;
  line.offset = pieceOffset_ + static_cast<int64_t>(at_);
  line.cut = false;
  // A line that ends inside the piece is handed as it lies there.
  if (const size_t stop = LineEnd(piece_, at_, end_); stop < end_) {
    std::string_view text(piece_.data() + at_, stop - at_);
    if (text.size() > kHistoryLineBytes) {
      text = text.substr(0, kHistoryLineBytes);
      line.cut = true;
    }
    afterCr_ = piece_[stop] == '\r';
    at_ = stop + 1;
    line.text = Trimmed(text);
    return true;
  }
  line_.clear();
  for (;;) {
    const size_t stop = LineEnd(piece_, at_, end_);
    const size_t room = kHistoryLineBytes - line_.size();
    const size_t kept = std::min(room, stop - at_);
    line_.append(piece_.data() + at_, kept);
    if (kept < stop - at_) line.cut = true;
    if (stop < end_) {
      afterCr_ = piece_[stop] == '\r';
      at_ = stop + 1;
      break;
    }
    at_ = end_;
    // The last line of a file need not end with a line break.
    if (!Fill()) break;
  }
  line.text = Trimmed(line_);
  return true;
}

AStr HistoryLineText(std::string_view bytes, bool cut) {
  if (IsValidUtf8(bytes)) return Utf8ToAStr(bytes);
  if (cut) {
    // A sequence cut at the end: the bytes before its lead byte.
    size_t end = bytes.size();
    size_t back = 0;
    while (end > 0 && back < 3 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) --end, ++back;
    if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) {
      const std::string_view whole = bytes.substr(0, end - 1);
      if (IsValidUtf8(whole)) return Utf8ToAStr(whole);
    }
  }
  return DecodeCodePage(bytes, CodePage::Cp1251);
}

}  // namespace kovra
