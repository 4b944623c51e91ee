// The exception classes the engine raises and catches. They mirror the class
// library the game engine was written against: every failure is an exception
// carrying a message text in the system's code page.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"

// The general exception class; every exception with a message derives from it.
class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const AnsiString& Message() const { return FMessage; }

  private:
    AnsiString FMessage;
};

// Abort-class exceptions steer control flow and are never shown to the user.
class EAbort : public Exception {
  public:
    EAbort() : Exception("") {}
};

class EStreamError : public Exception {
  public:
    using Exception::Exception;
};

// Reading past the end of a stream, or a file header that does not match.
class EReadError : public EStreamError {
  public:
    EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
  public:
    EWriteError() : EStreamError("Stream write error") {}
};

class EFOpenError : public EStreamError {
  public:
    explicit EFOpenError(const AnsiString& fileName);
};

class EFCreateError : public EStreamError {
  public:
    explicit EFCreateError(const AnsiString& fileName);
};

// An image that cannot be read ("Invalid PNG Image", "Bitmap is empty", ...).
class EInvalidGraphic : public Exception {
  public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
  public:
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
  public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class EListError : public Exception {
  public:
    explicit EListError(int index);
};

// Integer arithmetic errors. Integer arithmetic wraps everywhere; only a
// division by zero is an error.
class EIntError : public Exception {
  public:
    using Exception::Exception;
};

class EDivByZero : public EIntError {
  public:
    EDivByZero() : EIntError("Division by zero") {}
};

// Real arithmetic errors: the engine never lets an infinity or a NaN pass
// silently, it raises one of these where the result would be one.
class EMathError : public Exception {
  public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
  public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// A request to the operating system failed (a special folder that cannot be
// determined, ...).
class EOSError : public Exception {
  public:
    using Exception::Exception;
};

// An internal consistency check failed: "Assertion failure (module, line N)".
class EAssertionFailed : public Exception {
  public:
    EAssertionFailed(std::string_view module, int line);
};

// The module a source file holds: its name without the extension
// ("GR_ChipSet.cpp" is the module GR_ChipSet).
constexpr std::string_view ModuleOfFile(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

// Raises EAssertionFailed for the check at `line` of `module`. Kept out of
// line so that the checks cost a compare and a branch where they sit.
[[noreturn]] void FailAssertion(std::string_view module, int line);

// Internal consistency check with a fixed module and line in its message:
// the text a player sees stays the same however this source file is edited.
#define TESSARK_ASSERT_AT(module, line, cond)         \
    do {                                              \
        if (!(cond)) FailAssertion((module), (line)); \
    } while (0)

// Internal consistency check; a failure names this source module and line.
#define TESSARK_ASSERT(cond) TESSARK_ASSERT_AT(ModuleOfFile(__FILE_NAME__), __LINE__, cond)
