// The bound of a login's history: the day files of its history folder ("qa-" or "er-" + day +
// ".ini") hold at most MaxHistoryBytesPerLogin bytes together. Past it the oldest records go
// first: the files of days before the record's day go whole, oldest day first; when the files of
// the record's day alone pass the bound, the oldest records of the largest of them (those at its
// start: a day file is appended to in the order questions are answered) go, down to seven
// eighths of the bound, so that a day file is written again once per eighth of the bound it
// grows, not at every record. The log says so at most once a day for each folder, and so a
// failure to remove them (tried again at the next record).
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

inline constexpr char16_t kHistoryBytesSetting[] = u"MaxHistoryBytesPerLogin";
inline constexpr int64_t kDefaultHistoryBytes = 67108864;
// The bound of one login's history: the general parameter, or its default.
int64_t MaxHistoryBytesPerLogin(const TWebContext& context);

// True for the name of a history day file: "qa-" or "er-", then the day, then ".ini".
bool IsHistoryDayFile(AStrView name);

// Keeps the history folder within the bound after grownBytes were appended to its day file
// writtenName. The bytes the folder holds are counted again when files came or went since the
// last count (the folder's modification time tells), and kept up by the growth in between, so
// that a record costs one look at the folder until the bound is passed.
void KeepHistoryWithinBound(AStrView folder, AStrView writtenName, int64_t grownBytes, int64_t bound);

// The bytes of the history day files in the folder (0 when it cannot be read).
int64_t HistoryFolderBytes(AStrView folder);

}  // namespace kovra
