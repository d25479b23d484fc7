// The one error kind of the program. Its text names the class and the operation that failed;
// callers catch it and put the text into the message log or into an answer.
#pragma once
#include <exception>
#include <string>

#include "runtime/astr.h"

namespace kovra {

class Exception : public std::exception {
 public:
  explicit Exception(AStr message) : message_(std::move(message)), utf8_(AStrToUtf8(message_)) {}
  const AStr& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  AStr message_;
  std::string utf8_;
};

// A text that does not read as the value asked for (a moment, an integer, a number).
class ConversionError : public Exception {
 public:
  using Exception::Exception;
};

// The reader errors of integer and floating-point texts, worded as the platform's readers word them.
[[noreturn]] void ThrowNotInteger(AStrView text);
[[noreturn]] void ThrowNotFloat(AStrView text);

}  // namespace kovra
