// Automation values and servers: conversions of variants, late-bound calls and their errors,
// servers registered by program identifier, and the clear failure where none is registered.
#include <gtest/gtest.h>

#include <limits>

#include "platform/automation.h"
#include "support/error_text.h"
#include "support/fake_1c.h"
#include "support/test_values.h"

using namespace kovra;
using kovra::testing::FakeObject;

namespace {

using V = AutomationValue;

TEST(AutomationValue, ConversionsToTextAndIntegers) {
  struct Case {
    V value;
    const char16_t* text;
    int64_t integer;
  };
  // The rows fix the edges: a true boolean counts as -1, an empty value as 0, and 5000000000 lies
  // past the 32-bit range, so a narrowed path would show. Text keeps its outer spaces as text but
  // ignores them when read as a number.
  const Case cases[] = {
      {V(), u"", 0},
      {V::FromBool(true), u"true", -1},
      {V::FromBool(false), u"false", 0},
      {V::FromInt8(-5), u"-5", -5},
      {V::FromInt32(1500), u"1500", 1500},
      {V::FromInt64(5000000000), u"5000000000", 5000000000},
      {V::FromDouble(12.5), u"12.5", 12},  // an exact half goes to the even neighbour
      {V::FromDouble(13.5), u"13.5", 14},
      {V::FromText(u" 42 "), u" 42 ", 42},
      {V::FromText(u"-7"), u"-7", -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.AsText(), c.text);
    EXPECT_EQ(c.value.AsInt64(), c.integer) << AStrToUtf8(c.text);
  }
  // Dates read as the regional settings write them: day first.
  EXPECT_EQ(V::FromDate(At(2024, 4, 25, 10, 30, 5)).AsText(), u"25.04.2024 10:30:05");
  // The check asks which type is held, not whether the value would fit: a 1 held as a 64-bit
  // integer or as text is refused.
  EXPECT_TRUE(V::FromInt32(1).IsInt32());
  EXPECT_FALSE(V::FromInt64(1).IsInt32());
  EXPECT_FALSE(V::FromText(u"1").IsInt32());
}

TEST(AutomationValue, WrongConversionsAndCallsOnNoObjectRaise) {
  EXPECT_EQ(ErrorOf([] { V::FromText(u"12a").AsInt64(); }), u"Type mismatch");
  // Empty text is an error, unlike the empty value V(), which converts to 0.
  EXPECT_EQ(ErrorOf([] { V::FromText(u"").AsInt32(); }), u"Type mismatch");
  // 1 << 40 is 1099511627776, above the 32-bit maximum 2147483647; the conversion must raise
  // instead of dropping the high bits.
  EXPECT_EQ(ErrorOf([] { V::FromInt64(int64_t{1} << 40).AsInt32(); }), u"Type mismatch");
  EXPECT_EQ(ErrorOf([] { V::FromDate(At(2024, 1, 1)).AsInt64(); }), u"Type mismatch");
  EXPECT_EQ(ErrorOf([] { V::FromDouble(std::numeric_limits<double>::infinity()).AsInt64(); }), u"Type mismatch");
  EXPECT_EQ(ErrorOf([] { V().Get(u"Name"); }), u"The value is not an automation object");
  EXPECT_EQ(ErrorOf([] { V::FromInt32(0).Call(u"Count"); }), u"The value is not an automation object");
  // The errors are automation errors, a kind of the program's Exception.
  try {
    // ErrorOf compares only the message, so the exception's type is checked here by hand. FAIL()
    // is reached only when nothing was thrown.
    V().Get(u"Name");
    FAIL();
  } catch (const AutomationError&) {
  }
}

TEST(AutomationValue, LateBoundMembersAndReleaseOfTheLastReference) {
  auto object = std::make_shared<FakeObject>();
  object->methods[u"Sum"] = [](const std::vector<V>& a) { return V::FromInt32(a[0].AsInt32() + a[1].AsInt32()); };
  object->failing[u"Broken"] = u"Сервер: ошибка вызова";
  // A weak pointer does not keep the object alive. Once the local pointer is reset, only
  // automation values own the object, so expired() tells when the last of them let go.
  std::weak_ptr<FakeObject> watch = object;

  V handle = V::FromObject(object);
  object.reset();
  handle.Put(u"Caption", V::FromText(u"x"));
  EXPECT_EQ(handle.Get(u"Caption").AsText(), u"x");
  // The method converts its own arguments, so the text "3" adds to 2 and gives 5.
  EXPECT_EQ(handle.Call(u"Sum", {V::FromInt32(2), V::FromText(u"3")}).AsInt32(), 5);
  EXPECT_EQ(ErrorOf([&] { handle.Call(u"Broken"); }), u"Сервер: ошибка вызова");
  EXPECT_EQ(ErrorOf([&] { handle.Get(u"Missing"); }), u"Member not found: Missing");

  V copy = handle;
  handle.Release();
  EXPECT_FALSE(handle.IsObject());
  EXPECT_EQ(handle.AsInt32(), 0);  // a released handle is the integer 0
  EXPECT_FALSE(watch.expired());   // another reference keeps the object
  copy.Release();
  EXPECT_TRUE(watch.expired());
}

TEST(AutomationServers, NoServerOnThisPlatformAndRegisteredOnes) {
  EXPECT_EQ(ErrorOf([] { CreateAutomationObject(u"V83.Application"); }),
            u"No automation server exists on this platform for V83.Application");

  int made = 0;
  RegisterAutomationServer(u"Test.Server", [&made] {
    ++made;
    return std::make_shared<FakeObject>();
  });
  EXPECT_TRUE(CreateAutomationObject(u"test.server").IsObject());  // identifiers ignore case
  EXPECT_EQ(made, 1);
  // Registering the same identifier again replaces the earlier factory. The return type is spelled
  // out because a lambda that only throws would deduce void.
  RegisterAutomationServer(u"Test.Server", []() -> std::shared_ptr<AutomationObject> {
    throw AutomationError(u"Класс не зарегистрирован");
  });
  EXPECT_EQ(ErrorOf([] { CreateAutomationObject(u"Test.Server"); }), u"Класс не зарегистрирован");
  // The removal ignores case too, and it keeps this registration from reaching later tests in the
  // same process.
  UnregisterAutomationServer(u"TEST.SERVER");
  EXPECT_EQ(ErrorOf([] { CreateAutomationObject(u"Test.Server"); }),
            u"No automation server exists on this platform for Test.Server");
}

}  // namespace
