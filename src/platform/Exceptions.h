// The exception classes the engine raises and catches. They mirror the class
// library the game engine was written against: every failure is an exception
// carrying a message text in the system's code page.
#pragma once

#include <exception>
#include <string>

using AnsiString = std::string;  // bytes in code page 949, never re-encoded

// The general exception class; every exception with a message derives from it.
class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const AnsiString& Message() const { return message_; }

  private:
    AnsiString message_;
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

class EAssertionFailed : public Exception {
  public:
    EAssertionFailed(const char* module, int line);
};

// Internal consistency check; a failure raises EAssertionFailed naming the
// source module (file name without folder) and the line.
#define TESSARK_ASSERT(cond)                                          \
    do {                                                              \
        if (!(cond)) throw EAssertionFailed(__FILE_NAME__, __LINE__); \
    } while (0)
