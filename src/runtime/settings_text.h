// Sections of settings texts held as string lists: a header line "[Name]" followed by its lines
// up to the next line that begins with "[". Headers are found case-insensitively.
#pragma once
#include <vector>

#include "runtime/astr.h"

namespace kovra {

// Clears target and copies into it the lines of the first section called name, empty lines
// included. Returns their number; 0 when the header is missing or is the last line.
int ReadIniSection(const std::vector<AStr>& source, std::vector<AStr>& target, AStrView name);
// Clears removed, deletes the first header called name from list and moves the section's lines
// from list into removed. Returns the number moved (the header is deleted, not moved); 0 when
// the header is missing.
int DeleteIniSection(std::vector<AStr>& list, std::vector<AStr>& removed, AStrView name);

}  // namespace kovra
