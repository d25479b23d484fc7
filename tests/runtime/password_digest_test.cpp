// The password digest: shape, stability, distinctness and its round trip as a UUID value.
#include <gtest/gtest.h>

#include "runtime/password_digest.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

void ExpectDigestShape(const AStr& digest) {
  ASSERT_EQ(digest.size(), 36u);
  for (size_t i = 0; i < digest.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(digest[i], u'-') << i;
    } else {
      const char16_t c = digest[i];
      EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << i;
    }
  }
}

}  // namespace

TEST(PasswordDigest, EmptyTextHasNoDigest) { EXPECT_EQ(PasswordDigest(u""), u""); }

TEST(PasswordDigest, KnownDigestsOfUtf16Texts) {
  // First 16 bytes of SHA-256 over the UTF-16LE bytes: the same in every process and on every
  // machine, so stored digests stay valid.
  EXPECT_EQ(PasswordDigest(u"admin"), u"7523c62a-bdb7-628c-5a9d-ad8f97d8d8c5");
  EXPECT_EQ(PasswordDigest(u"\u041F\u0430\u0440\u043E\u043B\u044C"), u"3163ed5c-e425-31aa-02e2-ea366fae55d8");
}

TEST(PasswordDigest, ShapeStabilityAndDistinctness) {
  const AStr texts[] = {u"a", u"A", u"admin", u"Admin", AStr(200, u'x'), u"\u0430\u0431\u0432"};
  for (const AStr& text : texts) {
    SCOPED_TRACE(AStrToUtf8(text));
    const AStr digest = PasswordDigest(text);
    ExpectDigestShape(digest);
    EXPECT_EQ(PasswordDigest(text), digest);
  }
  EXPECT_NE(PasswordDigest(u"a"), PasswordDigest(u"A"));
  EXPECT_NE(PasswordDigest(u"admin"), PasswordDigest(u"Admin"));
  // The high byte of each unit counts: U+0141 and "A" + U+0001 differ from each other.
  EXPECT_NE(PasswordDigest(u"\u0141"), PasswordDigest(u"A\u0001"));
}

TEST(PasswordDigest, RoundTripsThroughValuesAsUuid) {
  const AStr digest = PasswordDigest(u"secret");
  const Type64 value = StrToType64(digest);
  EXPECT_TRUE(IsUuidValue(value));
  EXPECT_EQ(Type64ToStr(value), digest);
  EXPECT_EQ(StrToType64(digest), value);
}
