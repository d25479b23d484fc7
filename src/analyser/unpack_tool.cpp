// The unpack step: the work folder and one in-process unpacking into it.
#include "analyser/unpack_tool.h"

#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"

namespace kovra {

AStr PrepareUnpackTool() {
  // Without the program's folder the path would be relative to wherever the process runs.
  if (ProgramDir.empty()) {
    LogMessage(u"File not found - Temp/Epf");
    return AStr();
  }
  UnpackFolder = JoinPath(ProgramDir, u"Temp/Epf");
  if (!EnsureDirectory(UnpackFolder)) {
    LogMessage(u"File not found - " + UnpackFolder);
    return AStr();
  }
  return UnpackFolder;
}

bool RunUnpackTool(AStrView containerPath, const ContainerLimits& limits) {
  const AStr path(containerPath);
  if (UnpackFolder.empty()) {
    LogMessageDetail(u"Error in RunUnpackTool - " + path, u"no work folder set");
    return false;
  }
  DeleteFolderContents(UnpackFolder, u"*", false);
  if (!DirectoryExists(UnpackFolder) && PrepareUnpackTool().empty()) return false;
  AStr reason;
  if (UnpackContainerFile(path, UnpackFolder, limits, reason)) return true;
  DeleteFolderContents(UnpackFolder, u"*", false);
  LogMessageDetail(u"Error in RunUnpackTool - " + path, reason);
  return false;
}

}  // namespace kovra
