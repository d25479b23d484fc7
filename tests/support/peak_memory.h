// The memory of the test process as the kernel counts it: a field of /proc/self/status, and the
// growth of the resident high-water mark while some work runs, the mark reset just before it.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace kovra::testing {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when there is none.
inline int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// The resident high-water mark starts again from now: the resident memory before the work to
// be measured, which VmHWM is then read against.
inline int64_t ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS");
}

// The bytes the resident high-water mark rose over the resident memory while the work ran.
inline int64_t PeakGrowthOf(const std::function<void()>& work) {
  const int64_t before = ResetPeakMemory();
  work();
  return StatusBytes("VmHWM") - before;
}

}  // namespace kovra::testing
