// Files of resources/ embedded into the program at build time.
#pragma once
#include <cstddef>
#include <string_view>

namespace kovra {

struct EmbeddedResource {
  const char* name;  // path relative to resources/, "/" separated
  const unsigned char* data;
  size_t size;
};

// The generated table; the last entry has a null name.
extern const EmbeddedResource kEmbeddedResources[];

// The bytes of the resource with that relative path; found is false when there is none.
std::string_view FindEmbeddedResource(std::string_view name, bool* found = nullptr);

}  // namespace kovra
