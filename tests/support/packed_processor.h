// A small data processor of the tests, as the entries of its container: an object module of two
// routines, attributes String.50 and Number.15.2, a text template, an ordinary form with its
// module and a managed form with its module inside its description.
#pragma once
#include <vector>

#include "support/container_writer.h"

namespace kovra::testing {

// The entries, in the order the container writer packs them.
std::vector<ContainerEntry> PackedProcessorEntries();

}  // namespace kovra::testing
