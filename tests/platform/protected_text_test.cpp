// Secrets protected at rest: a protected value opens with the user's key and its own setting
// only, the key file is the owner's alone, plain values of older files are taken as they are.
#include "platform/protected_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

// Checks ProtectText and UnprotectText together, with the key file kept under a temporary
// XDG_CONFIG_HOME so that the user's own key stays out of the tests. Protecting the first
// non-empty value makes the key; opening a value never does. A stored value is tied to the context
// it was protected with and fails to open under another. The fixture puts the environment back
// after each test.
class ProtectedText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Unset and empty are kept apart, so that TearDown can remove a variable that was not there
    // before.
    hadConfig_ = config != nullptr;
    // The text is copied because setenv may invalidate the pointer getenv returned.
    if (hadConfig_) saved_ = config;
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
  }
  void TearDown() override {
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  static AStr Protect(AStrView plain, AStrView context) {
    AStr stored;
    AStr error;
    EXPECT_TRUE(ProtectText(plain, context, stored, error)) << AStrToUtf8(error);
    return stored;
  }
  TempFolder folder_;
  std::string saved_;
  bool hadConfig_ = false;
};

TEST_F(ProtectedText, AProtectedValueOpensWithItsSettingOnly) {
  const AStr stored = Protect(u"Пароль; key=1", u"EditPhpPassword");
  EXPECT_TRUE(stored.starts_with(u"enc1:"));
  EXPECT_EQ(stored.find(u"Пароль"), AStr::npos);
  // The stored form has no comma or line break, so it stays in one piece on a single line.
  EXPECT_EQ(stored.find_first_of(u",\r\n"), AStr::npos);
  EXPECT_NE(Protect(u"Пароль; key=1", u"EditPhpPassword"), stored) << "a fresh nonce every time";

  AStr plain;
  AStr error;
  EXPECT_TRUE(UnprotectText(stored, u"EditPhpPassword", plain, error));
  EXPECT_EQ(plain, u"Пароль; key=1");
  EXPECT_FALSE(UnprotectText(stored, u"Edit1CPassword", plain, error));
  // plain held the opened text from the call before; a failure must empty it.
  EXPECT_EQ(plain, u"");
  EXPECT_EQ(error.find(u"Пароль"), AStr::npos);
}

TEST_F(ProtectedText, DamagedValuesAndAnotherKeyDoNotOpen) {
  const AStr stored = Protect(u"secret", u"k");
  AStr flipped = stored;
  // Index 10 lies past the five characters of the prefix, and choosing B when A is already there
  // makes sure the value really changes.
  flipped[10] = flipped[10] == u'A' ? u'B' : u'A';
  for (const AStr& bad : {flipped, AStr(u"enc1:"), AStr(u"enc1:!!!!"), AStr(u"enc1:QUJD"), stored.substr(0, stored.size() - 4)}) {
    // The starting text shows that a failed call clears the output rather than leaving it alone.
    AStr plain = u"left";
    AStr error;
    EXPECT_FALSE(UnprotectText(bad, u"k", plain, error)) << AStrToUtf8(bad);
    EXPECT_EQ(plain, u"");
    EXPECT_FALSE(error.empty());
  }
  // Without the key it does not open, and reading makes no key; another key does not open it.
  std::remove(folder_.Native("config/kovra/protection.key").c_str());
  AStr plain;
  AStr error;
  EXPECT_FALSE(UnprotectText(stored, u"k", plain, error));
  EXPECT_FALSE(folder_.Exists("config/kovra/protection.key"));
  // This makes a new key, so the next failure comes from a wrong key and not from a missing one.
  Protect(u"y", u"k");
  EXPECT_FALSE(UnprotectText(stored, u"k", plain, error));
}

TEST_F(ProtectedText, PlainAndEmptyValuesAndTheKeyFile) {
  AStr plain;
  AStr error;
  // Without the enc1: prefix the text is returned unchanged and counts as success.
  EXPECT_TRUE(UnprotectText(u"old plain key", u"k", plain, error));
  EXPECT_EQ(plain, u"old plain key");
  EXPECT_EQ(Protect(u"", u"k"), u"");
  EXPECT_FALSE(folder_.Exists("config/kovra/protection.key")) << "nothing to protect makes no key";

  Protect(u"x", u"k");
  struct stat info {};
  ASSERT_EQ(stat(folder_.Native("config/kovra/protection.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_EQ(stat(folder_.Native("config/kovra").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A damaged key file is reported, never replaced.
  folder_.Write("config/kovra/protection.key", "short");
  AStr stored;
  EXPECT_FALSE(ProtectText(u"x", u"k", stored, error));
  EXPECT_NE(error.find(u"The protection key is damaged"), AStr::npos);
  // Writing a new key over the file would end any chance of opening values protected with the old
  // one.
  EXPECT_EQ(folder_.Read("config/kovra/protection.key"), "short");
}

}  // namespace
