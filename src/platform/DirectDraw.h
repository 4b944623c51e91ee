// Display result codes and their names. The display layer reports every
// failure of the screen as one of these codes, named in its error message.
#pragma once

#include <cstdint>

#include "platform/Exceptions.h"

constexpr int32_t MakeDDResult(int32_t code) {
    return static_cast<int32_t>(0x88760000u + static_cast<uint32_t>(code));
}

constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_GENERIC = static_cast<int32_t>(0x80004005u);
constexpr int32_t DDERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t DDERR_UNSUPPORTED = static_cast<int32_t>(0x80004001u);
constexpr int32_t DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u);
constexpr int32_t DDERR_NOTINITIALIZED = static_cast<int32_t>(0x800401F0u);
constexpr int32_t DDERR_INVALIDMODE = MakeDDResult(120);
constexpr int32_t DDERR_NODIRECTDRAWSUPPORT = MakeDDResult(222);
constexpr int32_t DDERR_NOEXCLUSIVEMODE = MakeDDResult(225);
constexpr int32_t DDERR_OUTOFVIDEOMEMORY = MakeDDResult(380);
constexpr int32_t DDERR_CANTLOCKSURFACE = MakeDDResult(435);
constexpr int32_t DDERR_SURFACELOST = MakeDDResult(450);
constexpr int32_t DDERR_NODIRECTDRAWHW = MakeDDResult(563);
constexpr int32_t DDERR_NOHWND = MakeDDResult(569);
constexpr int32_t DDERR_UNSUPPORTEDMODE = MakeDDResult(590);

// "DDERR_" and the code's name for the codes of the table; for any other
// code the text of the generic failure, "Unspecified error", unprefixed.
AnsiString DDErrorName(int32_t code);

class EDirectDrawError : public Exception {
  public:
    // Message "DirectDraw Error\r(<name>)".
    explicit EDirectDrawError(int32_t code);
    int32_t ErrorCode;
};

// 0 passes; the out-of-memory code raises EOutOfMemory; any other code
// raises EDirectDrawError.
void CheckDD(int32_t code);
