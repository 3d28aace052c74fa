// Run-time basics the form layer and the program share: the error type, trimming, integer conversion and
// (from the base library) UTF conversion.
#pragma once

#include "utf8.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// An error raised out of an event handler: a standard error like any other, whose what() is the message in
// UTF-8 for the trace; the application's error report shows its Message as raised.
class Exception : public std::runtime_error {
  public:
    explicit Exception(std::u16string message)
        : std::runtime_error(ToUtf8(message)), message_(std::move(message)) {}
    const std::u16string& Message() const { return message_; }

  private:
    std::u16string message_;
};

class EConvertError : public Exception {
    using Exception::Exception;
};

class EDivByZero : public Exception {
    using Exception::Exception;
};

// Removes every leading and trailing character whose code is 32 or less.
std::u16string_view Trim(std::u16string_view text);

// Parses the whole text as a signed 32-bit integer: optional sign, then decimal digits in the signed
// 32-bit range, or hexadecimal after "$", "x", "X", "0x" or "0X" up to FFFFFFFF taken as two's complement.
// Returns false, leaving value untouched, for anything else.
bool TryStrToInt(std::u16string_view text, int32_t& value);

// As TryStrToInt, but raises EConvertError naming the text.
int32_t StrToInt(std::u16string_view text);
