// The main() of every test program: sets up the process-wide tables of the value runtime once.
#include <gtest/gtest.h>

#include "runtime/unique_strings.h"

namespace {

class RuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(kovra::InitGlobalNames(), 1); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
  return RUN_ALL_TESTS();
}
