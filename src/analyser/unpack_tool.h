// The unpack step of external data processors and reports: the work folder under the program's
// folder, and the unpacking of one container into it, done in process by the container reader.
#pragma once
#include "platform/container_reader.h"
#include "runtime/astr.h"

namespace kovra {

// Sets the process-wide work folder (UnpackFolder) to ProgramDir + "Temp/Epf", makes it when
// missing and returns it; "" with the log line "File not found - " + the folder when it cannot
// be made (or when ProgramDir is not set, as before start-up).
AStr PrepareUnpackTool();

// Empties the work folder (files and subfolders; the folder stays) and unpacks the container
// file into it. True only when the whole container was unpacked. A refused container leaves
// the folder empty and the log line "Error in RunUnpackTool - " + path + " - " + reason. With
// no work folder set (PrepareUnpackTool not run) nothing is deleted and the result is false.
bool RunUnpackTool(AStrView containerPath, const ContainerLimits& limits = ContainerLimits());

}  // namespace kovra
