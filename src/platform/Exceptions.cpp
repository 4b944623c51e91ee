#include "platform/Exceptions.h"

#include "platform/Format.h"

EFOpenError::EFOpenError(const AnsiString& fileName)
    : EStreamError("Cannot open file " + fileName) {}

EFCreateError::EFCreateError(const AnsiString& fileName)
    : EStreamError("Cannot create file " + fileName) {}

EListError::EListError(int index)
    : Exception("List index out of bounds (" + FormatInt(index) + ")") {}

EAssertionFailed::EAssertionFailed(const char* module, int line)
    : Exception(AnsiString("Assertion failure (") + module + ", line " + FormatInt(line) + ")") {}
