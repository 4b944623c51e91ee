/*
 * Turns movie result codes into names and exceptions. CheckDS is the gate: it takes the result of
 * a call, lets success through and throws for a failure. The exception's constructor asks
 * DSErrorName for its text, which searches the constant table kNames for the code and falls back
 * to a generic text. Nothing here keeps state between calls.
 */
#include "platform/DirectShow.h"

#include <iterator>

namespace {

struct TCodeName {
    int32_t Code;
    const char* Name;
};

// Lets the rows give just the low part of a code; MakeVfwResult adds the common base, so R(0x216)
// is 0x80040216, a negative int32_t.
constexpr int32_t R(int32_t code) {
    return MakeVfwResult(code);
}

const TCodeName kNames[] = {
    {R(0x200), "INVALIDMEDIATYPE"},
    {R(0x201), "INVALIDSUBTYPE"},
    {R(0x202), "NEED_OWNER"},
    {R(0x203), "ENUM_OUT_OF_SYNC"},
    {R(0x204), "ALREADY_CONNECTED"},
    {R(0x205), "FILTER_ACTIVE"},
    {R(0x206), "NO_TYPES"},
    {R(0x207), "NO_ACCEPTABLE_TYPES"},
    {R(0x208), "INVALID_DIRECTION"},
    {R(0x209), "NOT_CONNECTED"},
    {R(0x20A), "NO_ALLOCATOR"},
    {R(0x20B), "RUNTIME_ERROR"},
    {R(0x20C), "BUFFER_NOTSET"},
    {R(0x20D), "BUFFER_OVERFLOW"},
    {R(0x20E), "BADALIGN"},
    {R(0x20F), "ALREADY_COMMITTED"},
    {R(0x210), "BUFFERS_OUTSTANDING"},
    {R(0x211), "NOT_COMMITTED"},
    {R(0x212), "SIZENOTSET"},
    {R(0x213), "NO_CLOCK"},
    {R(0x214), "NO_SINK"},
    {R(0x215), "NO_INTERFACE"},
    {R(0x216), "NOT_FOUND"},
    {R(0x217), "CANNOT_CONNECT"},
    {R(0x218), "CANNOT_RENDER"},
    {R(0x219), "CHANGING_FORMAT"},
    {R(0x21A), "NO_COLOR_KEY_SET"},
    {R(0x21B), "NOT_OVERLAY_CONNECTION"},
    {R(0x21C), "NOT_SAMPLE_CONNECTION"},
    {R(0x21D), "PALETTE_SET"},
    {R(0x21E), "COLOR_KEY_SET"},
    {R(0x21F), "NO_COLOR_KEY_FOUND"},
    {R(0x220), "NO_PALETTE_AVAILABLE"},
    {R(0x221), "NO_DISPLAY_PALETTE"},
    {R(0x222), "TOO_MANY_COLORS"},
    {R(0x223), "STATE_CHANGED"},
    {R(0x224), "NOT_STOPPED"},
    {R(0x225), "NOT_PAUSED"},
    {R(0x226), "NOT_RUNNING"},
    {R(0x227), "WRONG_STATE"},
    {R(0x228), "START_TIME_AFTER_END"},
    {R(0x229), "INVALID_RECT"},
    {R(0x22A), "TYPE_NOT_ACCEPTED"},
    {R(0x22B), "SAMPLE_REJECTED"},
    {R(0x22C), "SAMPLE_REJECTED_EOS"},
    {R(0x22D), "DUPLICATE_NAME"},
    {R(0x22E), "TIMEOUT"},
    {R(0x22F), "INVALID_FILE_FORMAT"},
    {R(0x230), "ENUM_OUT_OF_RANGE"},
    {R(0x231), "CIRCULAR_GRAPH"},
    {R(0x232), "NOT_ALLOWED_TO_SAVE"},
    {R(0x233), "TIME_ALREADY_PASSED"},
    {R(0x234), "ALREADY_CANCELLED"},
    {R(0x235), "CORRUPT_GRAPH_FILE"},
    {R(0x236), "ADVISE_ALREADY_SET"},
    {R(0x238), "NO_MODEX_AVAILABLE"},
    {R(0x239), "NO_ADVISE_SET"},
    {R(0x23A), "NO_FULLSCREEN"},
    {R(0x23B), "IN_FULLSCREEN_MODE"},
    {R(0x240), "UNKNOWN_FILE_TYPE"},
    {R(0x241), "CANNOT_LOAD_SOURCE_FILTER"},
    {R(0x243), "FILE_TOO_SHORT"},
    {R(0x244), "INVALID_FILE_VERSION"},
    {R(0x247), "INVALID_CLSID"},
    {R(0x248), "INVALID_MEDIA_TYPE"},
    {R(0x249), "SAMPLE_TIME_NOT_SET"},
    {R(0x251), "MEDIA_TIME_NOT_SET"},
    {R(0x252), "NO_TIME_FORMAT_SET"},
    {R(0x253), "MONO_AUDIO_HW"},
    {R(0x255), "NO_DECOMPRESSOR"},
    {R(0x256), "NO_AUDIO_HARDWARE"},
    {R(0x259), "RPZA"},
    {R(0x25B), "PROCESSOR_NOT_SUITABLE"},
    {R(0x25C), "UNSUPPORTED_AUDIO"},
    {R(0x25D), "UNSUPPORTED_VIDEO"},
    {R(0x25E), "MPEG_NOT_CONSTRAINED"},
    {R(0x25F), "NOT_IN_GRAPH"},
    {R(0x261), "NO_TIME_FORMAT"},
    {R(0x262), "READ_ONLY"},
    {R(0x264), "BUFFER_UNDERFLOW"},
    {R(0x265), "UNSUPPORTED_STREAM"},
    {R(0x3F2), "BAD_KEY"},
};
// A row added or lost stops the build here; the header's comment gives the same count and has to
// change with it.
static_assert(std::size(kNames) == 82);

}  // namespace

AnsiString DSErrorName(int32_t code) {
    // The numbers have gaps (0x237 has no row), so the code is compared row by row instead of
    // serving as an index.
    for (const TCodeName& n : kNames) {
        // 0x80040216 gives "VFW_E_NOT_FOUND". The prefix is made an AnsiString first because two
        // plain character pointers cannot be added.
        if (n.Code == code) return AnsiString("VFW_E_") + n.Name;
    }
    return "Unspecified error";
}

EDirectShowError::EDirectShowError(int32_t code)
    : Exception("DirectShow Error\r(" + DSErrorName(code) + ")"), ErrorCode(code) {}

// CheckDS throws negative codes only, so ErrorCode 0 tells this kind apart from the failures it
// reports.
EDirectShowError::EDirectShowError(const AnsiString& message) : Exception(message), ErrorCode(0) {}

void CheckDS(int32_t code) {
    // Every code from 0 up counts as success, so 1 passes just as 0 does.
    if (code >= 0) return;
    // Tested before the general throw because this code is negative too and has no row in kNames:
    // it would end as "Unspecified error".
    if (code == E_OUTOFMEMORY_RESULT) throw EOutOfMemory();
    throw EDirectShowError(code);
}
