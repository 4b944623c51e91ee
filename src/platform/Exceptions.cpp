/*
 * Builds the message texts of the exceptions that carry a file name, a list index or a source
 * position, with numbers formatted by FormatInt.
 */
#include "platform/Exceptions.h"

#include "platform/Format.h"

EFOpenError::EFOpenError(const AnsiString& fileName)
    : EStreamError("Cannot open file " + fileName) {}

EFCreateError::EFCreateError(const AnsiString& fileName)
    : EStreamError("Cannot create file " + fileName) {}

EListError::EListError(int index)
    : Exception("List index out of bounds (" + FormatInt(index) + ")") {}

EAssertionFailed::EAssertionFailed(std::string_view module, int line)
    : Exception(AnsiString("Assertion failure (") + AnsiString(module) + ", line " +
                FormatInt(line) + ")") {}

void FailAssertion(std::string_view module, int line) {
    throw EAssertionFailed(module, line);
}
