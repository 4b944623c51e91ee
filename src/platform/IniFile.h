// Ini files as the engine reads them: section and key names match without
// regard to letter case, values are trimmed (and a pair of quotes around a
// value is dropped), integers are decimal with an optional sign or
// hexadecimal after "$" or "0x", and anything missing or malformed gives the
// caller's default. Nothing is ever written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"

class TIniFile {
  public:
    // Reads the file at once; a file that is missing or cannot be read holds
    // nothing, so every read gives its default.
    explicit TIniFile(const std::string& fileName);
    // The same from text in memory.
    static TIniFile FromText(const std::string& text);

    const std::string& FileName() const { return FFileName; }

    AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                          const AnsiString& def) const;
    int32_t ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t def) const;
    // An integer, non-zero meaning true ("true" and the like are no number
    // and give the default).
    bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const;
    bool SectionExists(const AnsiString& section) const;
    bool ValueExists(const AnsiString& section, const AnsiString& ident) const;

  private:
    TIniFile() = default;
    const AnsiString* Find(const AnsiString& section, const AnsiString& ident) const;
    void Parse(std::string_view text);

    std::string FFileName;
    // Keyed by the case-folded names; the first of two equal keys wins.
    std::map<AnsiString, std::map<AnsiString, AnsiString>> FSections;
};
