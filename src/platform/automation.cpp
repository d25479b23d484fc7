// Automation objects: on this platform no server answers, so creation raises.
#include "platform/automation.h"

#include "runtime/exception.h"

namespace kovra {

AStr NoAutomationServerMessage(AStrView programId) {
  return u"No automation server exists on this platform for " + AStr(programId);
}

std::unique_ptr<AutomationObject> CreateAutomationObject(AStrView programId) {
  throw Exception(NoAutomationServerMessage(programId));
}

}  // namespace kovra
