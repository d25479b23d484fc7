// The folders a server window of a views test works in: the program's folder and the user's
// configuration folder, both inside the test's temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/form_kovra.h"
#include "support/temp_folder.h"

namespace kovra::testing {

class ServerWindowFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    folder_.MakeFolder("program");
    options_.programPath = folder_.Path("program/Kovra");
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  TempFolder folder_;
  // The program file is "program/Kovra": its settings file is "program/Kovra.ini".
  ServerWindowOptions options_;
};

}  // namespace kovra::testing
