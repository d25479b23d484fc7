// Automation: late-bound objects of outside programs, named by a program identifier and driven
// by member names at run time (our layer in place of COM automation). No automation server
// exists on this platform, so creating an object always fails with a clear error; the callers
// turn that error into their own log lines.
#pragma once
#include <memory>

#include "runtime/astr.h"

namespace kovra {

// A late-bound object of an automation server. Its members come with the first server this
// platform can reach; none exists yet.
class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
};

// The text of the error that creating an object of the program identifier raises.
AStr NoAutomationServerMessage(AStrView programId);

// Creates the object of the program identifier (for example "V83.Application"). Raises an
// Exception with NoAutomationServerMessage: no automation server exists on this platform.
std::unique_ptr<AutomationObject> CreateAutomationObject(AStrView programId);

}  // namespace kovra
