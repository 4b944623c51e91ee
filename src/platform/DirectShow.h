// Movie result codes and their names. The movie player reports every
// failure as one of these codes, named in its error message.
#pragma once

#include <cstdint>

#include "platform/Exceptions.h"

constexpr int32_t MakeVfwResult(int32_t code) {
    return static_cast<int32_t>(0x80040000u + static_cast<uint32_t>(code));
}

constexpr int32_t VFW_E_NOT_FOUND = MakeVfwResult(0x216);
constexpr int32_t VFW_E_CANNOT_RENDER = MakeVfwResult(0x218);
constexpr int32_t VFW_E_INVALID_FILE_FORMAT = MakeVfwResult(0x22F);
constexpr int32_t VFW_E_UNKNOWN_FILE_TYPE = MakeVfwResult(0x240);
constexpr int32_t VFW_E_CANNOT_LOAD_SOURCE_FILTER = MakeVfwResult(0x241);
constexpr int32_t VFW_E_NO_DECOMPRESSOR = MakeVfwResult(0x255);
constexpr int32_t VFW_E_UNSUPPORTED_AUDIO = MakeVfwResult(0x25C);
constexpr int32_t VFW_E_UNSUPPORTED_VIDEO = MakeVfwResult(0x25D);
constexpr int32_t VFW_E_BAD_KEY = MakeVfwResult(0x3F2);
constexpr int32_t E_OUTOFMEMORY_RESULT = static_cast<int32_t>(0x8007000Eu);

// "VFW_E_" and the code's name for the 82 codes of the table; for any other
// code the text of the generic failure, "Unspecified error", unprefixed.
AnsiString DSErrorName(int32_t code);

class EDirectShowError : public Exception {
  public:
    // Message "DirectShow Error\r(<name>)".
    explicit EDirectShowError(int32_t code);
    // A message of its own, ErrorCode 0 ("Unable to use DirectShow").
    explicit EDirectShowError(const AnsiString& message);
    int32_t ErrorCode;
};

// Only a negative code raises: the out-of-memory code EOutOfMemory, any
// other EDirectShowError.
void CheckDS(int32_t code);
