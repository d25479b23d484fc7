// The project's update signing script: a key pair it makes signs a file, and the program's check
// accepts that signature with the public key and refuses a changed file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "server/update_install.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

const std::string kScript = std::string(KOVRA_FIXTURES) + "/../../scripts/sign-update";

int RunScript(const std::string& arguments) { return std::system((kScript + " " + arguments + " >/dev/null 2>&1").c_str()); }

TEST(SignUpdate, ASignatureOfTheScriptIsAcceptedByTheProgramsCheck) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string priv = folder.Native("update.key");
  const std::string pub = folder.Native("update.pem");
  ASSERT_EQ(RunScript("keygen '" + priv + "' '" + pub + "'"), 0);
  EXPECT_NE(RunScript("keygen '" + priv + "' '" + folder.Native("other.pem") + "'"), 0) << "a key is never overwritten";
  folder.Write("Kovra", std::string("\x7F" "ELF program bytes", 18));
  ASSERT_EQ(RunScript("sign '" + priv + "' '" + folder.Native("Kovra") + "'"), 0);
  const std::string signature = folder.Read("Kovra.sig");
  ASSERT_EQ(signature.size(), 64u);
  EXPECT_TRUE(VerifyUpdateSignature(folder.Read("Kovra"), signature, folder.Read("update.pem")));
  EXPECT_FALSE(VerifyUpdateSignature(folder.Read("Kovra") + "x", signature, folder.Read("update.pem")));
  EXPECT_FALSE(VerifyUpdateSignature(folder.Read("Kovra"), signature, UpdatePublicKey())) << "another key";
  EXPECT_EQ(RunScript("verify '" + pub + "' '" + folder.Native("Kovra") + "'"), 0);
}

}  // namespace
