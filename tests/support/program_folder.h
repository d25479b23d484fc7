// The program folder of a test, and with it the unpack tool's work folder below it, moved into a
// folder of the test for the holder's lifetime and put back afterwards.
#pragma once
#include "runtime/astr.h"
#include "runtime/unique_strings.h"

namespace kovra::testing {

class ProgramFolderMoved {
 public:
  explicit ProgramFolderMoved(const AStr& folder) : savedProgramDir_(ProgramDir), savedUnpackFolder_(UnpackFolder) {
    ProgramDir = folder + u"/";
  }
  ProgramFolderMoved(const ProgramFolderMoved&) = delete;
  ProgramFolderMoved& operator=(const ProgramFolderMoved&) = delete;
  ~ProgramFolderMoved() {
    ProgramDir = savedProgramDir_;
    UnpackFolder = savedUnpackFolder_;
  }

 private:
  AStr savedProgramDir_, savedUnpackFolder_;
};

}  // namespace kovra::testing
