// Automation: late-bound objects of outside programs, named by a program identifier and driven
// by member names at run time (our layer in place of COM automation). A member is read, written
// or called by its name with variant arguments and gives a variant result; a failing call raises
// AutomationError carrying the server's own text.
//
// Servers are registered by program identifier (RegisterAutomationServer). This platform ships
// none, so creating "V83.Application" fails with a clear error; the tests register a fake one.
//
// Ownership: an object lives as long as some AutomationValue refers to it (shared references,
// as COM counts them); assigning another value (the integer 0, say) to the last one releases it.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "runtime/astr.h"
#include "runtime/exception.h"
#include "runtime/values.h"

namespace kovra {

class AutomationObject;

// A failing automation call; the message is the server's text.
class AutomationError : public Exception {
 public:
  using Exception::Exception;
};

// A variant: what an argument, a property or a result of an automation call holds.
class AutomationValue {
 public:
  enum class Kind { Empty, Bool, Int8, Int32, Int64, Double, Date, Text, Object };

  AutomationValue() = default;
  static AutomationValue FromBool(bool value);
  static AutomationValue FromInt8(int8_t value);
  static AutomationValue FromInt32(int32_t value);
  static AutomationValue FromInt64(int64_t value);
  static AutomationValue FromDouble(double value);
  // A date-time given as a moment value.
  static AutomationValue FromDate(Type64 moment);
  static AutomationValue FromText(AStrView text);
  static AutomationValue FromObject(std::shared_ptr<AutomationObject> object);

  Kind GetKind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Kind::Empty; }
  bool IsObject() const { return kind_ == Kind::Object && object_ != nullptr; }
  // Whether the value is a 32-bit integer (what the program stores as an integer value).
  bool IsInt32() const { return kind_ == Kind::Int32; }

  // Conversions as the automation layer makes them. Text: empty for Empty, "true"/"false",
  // decimal integers without groups, the shortest decimal text of a double ("." as the decimal
  // separator), dates day-first "dd.mm.yyyy hh:mm:ss" as the regional settings write them, the
  // text itself; an object raises. Integers: Empty and false give 0, true -1, a double is
  // rounded, a text must be a decimal integer; anything else, or a number out of range, raises
  // "Type mismatch".
  AStr AsText() const;
  int32_t AsInt32() const;
  int64_t AsInt64() const;
  // The object; raises when the value is none.
  AutomationObject& AsObject() const;
  // The shared reference to the object (null when the value holds none).
  const std::shared_ptr<AutomationObject>& SharedObject() const { return object_; }

  // Late-bound use of the object the value holds (raises when it holds none).
  AutomationValue Get(AStrView member) const;
  void Put(AStrView member, const AutomationValue& value) const;
  AutomationValue Call(AStrView member, const std::vector<AutomationValue>& arguments = {}) const;
  // Shorthands of Call with text arguments and with one 32-bit integer.
  AutomationValue CallTexts(AStrView member, std::initializer_list<AStrView> texts) const;
  AutomationValue CallInt(AStrView member, int32_t argument) const;

  // Releases an object held (the value becomes the integer 0, as the program writes it).
  void Release();

 private:
  Kind kind_ = Kind::Empty;
  int64_t integer_ = 0;  // Bool, Int8, Int32, Int64 and Date (the moment value)
  double double_ = 0;
  AStr text_;
  std::shared_ptr<AutomationObject> object_;
};

// A late-bound object of an automation server: the server resolves member names at run time.
// Every operation raises AutomationError with the server's text when it fails (an unknown
// member included).
class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  virtual AutomationValue GetProperty(AStrView name) = 0;
  virtual void SetProperty(AStrView name, const AutomationValue& value) = 0;
  virtual AutomationValue CallMethod(AStrView name, const std::vector<AutomationValue>& arguments) = 0;
};

// Makes a new object of a server; raises AutomationError with the server's text on failure.
using AutomationFactory = std::function<std::shared_ptr<AutomationObject>()>;

// Registers the server of a program identifier (replacing one registered before).
void RegisterAutomationServer(AStrView programId, AutomationFactory factory);
void UnregisterAutomationServer(AStrView programId);

// The text of the error that creating an object of an unregistered program identifier raises.
AStr NoAutomationServerMessage(AStrView programId);

// Creates an object of the program identifier (for example "V83.Application"). Raises
// AutomationError: NoAutomationServerMessage when no server is registered for it, or the
// server's own text.
AutomationValue CreateAutomationObject(AStrView programId);

}  // namespace kovra
