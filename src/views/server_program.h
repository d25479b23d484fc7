// Runs the server window with its views on the display.
#pragma once

namespace kovra {

class InstanceGuard;
struct ServerWindowOptions;

// False when the display cannot be used.
bool RunServerOnDisplay(InstanceGuard* guard, const ServerWindowOptions& start);

}  // namespace kovra
