// Automation values, late-bound calls through them, and the registry of automation servers by
// program identifier (empty on this platform).
#include "platform/automation.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <map>

#include "runtime/case_mapping.h"

namespace kovra {

namespace {

constexpr char16_t kTypeMismatch[] = u"Type mismatch";

// Registered servers. Program identifiers are compared without regard to case, as the
// system's registry of servers compares them.
struct ServerEntry {
  AStr programId;
  AutomationFactory factory;
};
// The list is made on first use, so a server can be registered from another file's static
// initialisation, whatever the order. Adding or erasing an entry can invalidate pointers obtained
// from FindServer.
std::vector<ServerEntry>& Servers() {
  static std::vector<ServerEntry> servers;
  return servers;
}
ServerEntry* FindServer(AStrView programId) {
  for (ServerEntry& entry : Servers()) {
    if (SameTextIgnoringCase(entry.programId, programId)) return &entry;
  }
  return nullptr;
}

// A decimal integer text (optional sign, digits, blanks around allowed) within the range.
bool ParseInteger(AStrView text, int64_t& value) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == u' ') ++begin;
  while (end > begin && text[end - 1] == u' ') --end;
  // Empty or all-blank text is not a number and is refused, not read as 0.
  if (begin == end) return false;
  std::string narrow;
  for (size_t i = begin; i < end; ++i) {
    const char16_t c = text[i];
    // A sign is accepted only as the first character after the blanks: "-42" passes, "4-2" and
    // "+-5" do not.
    if (!((c >= u'0' && c <= u'9') || ((c == u'-' || c == u'+') && i == begin))) return false;
    // The plus is dropped because std::from_chars accepts a minus but no plus: " +42 " is parsed
    // as "42". A lone "+" leaves nothing to parse and fails below.
    if (c != u'+') narrow.push_back(static_cast<char>(c));
  }
  const auto [ptr, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  // The whole text must be consumed and the number must fit: 9223372036854775808, one above the
  // int64_t maximum, is reported as an error.
  return error == std::errc() && ptr == narrow.data() + narrow.size();
}

AStr DoubleText(double value) {
  char buffer[64];
  // Writes the shortest text that reads back as the same double, with a point whatever the locale:
  // 0.1 gives "0.1".
  const auto [ptr, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return AStr();
  return AsciiToAStr(std::string_view(buffer, static_cast<size_t>(ptr - buffer)));
}

}  // namespace

// ---- Values ----

AutomationValue AutomationValue::FromBool(bool value) {
  // Each factory starts from a default value and sets the kind together with the one field that
  // kind uses. Bool, the integers and dates share integer_, so kind_ must be checked before that
  // field is interpreted.
  AutomationValue v;
  v.kind_ = Kind::Bool;
  v.integer_ = value ? 1 : 0;
  return v;
}

AutomationValue AutomationValue::FromInt8(int8_t value) {
  AutomationValue v;
  v.kind_ = Kind::Int8;
  v.integer_ = value;
  return v;
}

AutomationValue AutomationValue::FromInt32(int32_t value) {
  AutomationValue v;
  v.kind_ = Kind::Int32;
  v.integer_ = value;
  return v;
}

AutomationValue AutomationValue::FromInt64(int64_t value) {
  AutomationValue v;
  v.kind_ = Kind::Int64;
  v.integer_ = value;
  return v;
}

AutomationValue AutomationValue::FromDouble(double value) {
  AutomationValue v;
  v.kind_ = Kind::Double;
  v.double_ = value;
  return v;
}

AutomationValue AutomationValue::FromDate(Type64 moment) {
  AutomationValue v;
  v.kind_ = Kind::Date;
  v.integer_ = moment;
  return v;
}

AutomationValue AutomationValue::FromText(AStrView text) {
  AutomationValue v;
  v.kind_ = Kind::Text;
  v.text_ = AStr(text);
  return v;
}

AutomationValue AutomationValue::FromObject(std::shared_ptr<AutomationObject> object) {
  AutomationValue v;
  // A null pointer yields the default value instead of an Object kind. AsObject relies on this,
  // since it tests the kind and then dereferences the pointer.
  if (object == nullptr) return v;
  v.kind_ = Kind::Object;
  v.object_ = std::move(object);
  return v;
}

AStr AutomationValue::AsText() const {
  switch (kind_) {
    case Kind::Empty:
      return AStr();
    case Kind::Bool:
      return integer_ != 0 ? u"true" : u"false";
    case Kind::Int8:
    case Kind::Int32:
    case Kind::Int64:
      return IntToAStr(integer_);
    case Kind::Double:
      return DoubleText(double_);
    case Kind::Date:
      return FormatMomentPattern(MomentToParts(integer_), u"dd.mm.yyyy hh:mm:ss");
    case Kind::Text:
      return text_;
    case Kind::Object:
      break;
  }
  // Reached only for objects, which have no text form; the other kinds return above.
  throw AutomationError(kTypeMismatch);
}

int64_t AutomationValue::AsInt64() const {
  switch (kind_) {
    case Kind::Empty:
      return 0;
    case Kind::Bool:
      // True becomes -1, the automation convention with all bits set, although FromBool stores 1.
      // AsText is not affected and gives "true".
      return integer_ != 0 ? -1 : 0;
    case Kind::Int8:
    case Kind::Int32:
    case Kind::Int64:
      return integer_;
    case Kind::Double: {
      // Uses the current rounding mode, by default to the nearest with ties to even: 2.5 gives 2
      // and 3.5 gives 4.
      const double rounded = std::nearbyint(double_);
      // The limits lie just inside the int64_t range of about 9.223e18, so the cast cannot
      // overflow. Infinities and NaN fail the finite test and end in the type mismatch.
      if (std::isfinite(rounded) && rounded >= -9.2e18 && rounded <= 9.2e18) return static_cast<int64_t>(rounded);
      break;
    }
    case Kind::Text: {
      int64_t value = 0;
      // The text must be a whole integer: " 12 " gives 12, while "12.5" and an empty text throw.
      // An Empty value, in contrast, gives 0.
      if (ParseInteger(text_, value)) return value;
      break;
    }
    case Kind::Date:
    case Kind::Object:
      break;
  }
  throw AutomationError(kTypeMismatch);
}

int32_t AutomationValue::AsInt32() const {
  const int64_t value = AsInt64();
  // Checked before narrowing, so 2147483648 throws instead of wrapping to a negative number. The
  // conversion rules themselves are those of AsInt64.
  if (value < INT32_MIN || value > INT32_MAX) throw AutomationError(kTypeMismatch);
  return static_cast<int32_t>(value);
}

// The reference does not share ownership: it is valid only while some value still holds the
// object. Get, Put and Call all pass through here, so using them on any other kind throws.
AutomationObject& AutomationValue::AsObject() const {
  if (!IsObject()) throw AutomationError(u"The value is not an automation object");
  return *object_;
}

AutomationValue AutomationValue::Get(AStrView member) const { return AsObject().GetProperty(member); }

void AutomationValue::Put(AStrView member, const AutomationValue& value) const {
  AsObject().SetProperty(member, value);
}

AutomationValue AutomationValue::Call(AStrView member, const std::vector<AutomationValue>& arguments) const {
  return AsObject().CallMethod(member, arguments);
}

AutomationValue AutomationValue::CallTexts(AStrView member, std::initializer_list<AStrView> texts) const {
  // The texts become Text values in the order given; an empty list makes a call without arguments.
  std::vector<AutomationValue> arguments;
  for (AStrView text : texts) arguments.push_back(FromText(text));
  return Call(member, arguments);
}

AutomationValue AutomationValue::CallInt(AStrView member, int32_t argument) const {
  return Call(member, {FromInt32(argument)});
}

// Drops this value's share of the object, which is destroyed only when no other copy holds it.
// Afterwards the value is the Int32 number 0, not Empty: AsText gives "0" and a member call
// throws.
void AutomationValue::Release() { *this = FromInt32(0); }

// ---- Servers ----

void RegisterAutomationServer(AStrView programId, AutomationFactory factory) {
  if (ServerEntry* entry = FindServer(programId)) {
    // Registering an identifier again replaces the factory in place, so there is one entry per
    // identifier, and the first spelling is kept.
    entry->factory = std::move(factory);
    return;
  }
  Servers().push_back({AStr(programId), std::move(factory)});
}

void UnregisterAutomationServer(AStrView programId) {
  auto& servers = Servers();
  for (auto it = servers.begin(); it != servers.end(); ++it) {
    if (SameTextIgnoringCase(it->programId, programId)) {
      // Erasing invalidates the iterator, so the function returns at once; one erase is enough
      // because registration keeps identifiers unique. An unknown identifier changes nothing.
      servers.erase(it);
      return;
    }
  }
}

AStr NoAutomationServerMessage(AStrView programId) {
  return u"No automation server exists on this platform for " + AStr(programId);
}

AutomationValue CreateAutomationObject(AStrView programId) {
  const ServerEntry* entry = FindServer(programId);
  // An entry registered with an empty factory is treated like a missing one, because calling an
  // empty std::function would throw a different exception.
  if (entry == nullptr || !entry->factory) throw AutomationError(NoAutomationServerMessage(programId));
  // The factory is copied: a server may be unregistered while its object is being made.
  const AutomationFactory factory = entry->factory;
  std::shared_ptr<AutomationObject> object = factory();
  // A factory that returns null is reported here; FromObject would otherwise turn it quietly into
  // an Empty value, and the failure would show only at the first member call.
  if (object == nullptr) throw AutomationError(u"The automation server made no object: " + AStr(programId));
  return AutomationValue::FromObject(std::move(object));
}

}  // namespace kovra
