// Text in the engine stays bytes in code page 949. These helpers tell its
// double-byte characters apart and turn its bytes into UTF-8 where text
// leaves the engine: file names, window titles, messages shown to the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/AnsiString.h"

// Whether the byte starts a double-byte character (0x81 to 0xFE).
inline bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
inline bool IsLeadByte(char b) {
    return IsLeadByte(static_cast<unsigned char>(b));
}

// Bytes taken by the character that starts at s[index]: 2 for a lead byte
// followed by another byte, else 1 (a lead byte at the very end stands
// alone); 0 when index is past the end.
size_t CharLengthAt(const AnsiString& s, size_t index);

// Letters A to Z turned to a to z in single-byte characters only; the trail
// byte of a double-byte character can be a letter and stays as it is. Names
// that match without regard to letter case compare equal after this.
AnsiString FoldCaseCp949(const AnsiString& s);

// The text converted to UTF-8. A byte or pair that is not code page 949
// becomes U+FFFD and the conversion goes on with the next byte, so nothing
// after it is lost.
std::string Cp949ToUtf8(const AnsiString& text);

// UTF-8 converted to code page 949 bytes; a character the code page lacks,
// or a byte that is not UTF-8, becomes "?".
AnsiString Utf8ToCp949(const std::string& text);
