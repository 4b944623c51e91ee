/*
 * Loads ini text whole into a two-level map, section then key, and answers typed lookups from it.
 * The file constructor and FromText both feed Parse, which folds names before storing them; the
 * lookups fold the requested names the same way, so both sides must keep using the same function.
 * ReadBool goes through ReadInteger, which like ReadString and ValueExists rests on Find.
 */
#include "platform/IniFile.h"

#include <cstdio>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/RunTime.h"

namespace {
// The range from tab to carriage return matters for CRLF text: Parse splits at the line feed only,
// so the "\r" left at the end of a line goes away here.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view StripBlanks(std::string_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

AnsiString Unquote(std::string_view v) {
    // The size test keeps a value that is one lone quote from matching itself. Only the outer pair
    // goes, and blanks inside it survive.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return AnsiString(v);
}
}  // namespace

// Windows-style ini files know neither continuation lines nor comments after
// a value ("Title=Game ; 2" is the title "Game ; 2"), and only "=" separates
// a key from its value. Lines and values may be of any length: a path or a
// title is never cut.
void TIniFile::Parse(std::string_view text) {
    // Left in place, a UTF-8 byte order mark would hide a "[" at the start of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    AnsiString section;
    AnsiString cleaned;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A NUL byte is no part of a text line.
        if (line.find('\0') != std::string_view::npos) {
            // The cleaned copy is declared outside the loop because `line` goes on viewing its
            // storage.
            cleaned.assign(line);
            std::erase(cleaned, '\0');
            line = cleaned;
        }
        line = StripBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A header without "]" is ignored and the section before it stays current; text after
            // the "]" is dropped.
            const size_t close = line.find(']');
            if (close != std::string_view::npos)
                section = FoldCaseCp949(AnsiString(StripBlanks(line.substr(1, close - 1))));
            continue;
        }
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const AnsiString key = FoldCaseCp949(AnsiString(StripBlanks(line.substr(0, eq))));
        FSections[section].emplace(key, Unquote(StripBlanks(line.substr(eq + 1))));
    }
}

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (f == nullptr) return;
    std::string text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    Parse(text);
}

TIniFile TIniFile::FromText(const std::string& text) {
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

const AnsiString* TIniFile::Find(const AnsiString& section, const AnsiString& ident) const {
    auto s = FSections.find(FoldCaseCp949(section));
    if (s == FSections.end()) return nullptr;
    auto k = s->second.find(FoldCaseCp949(ident));
    return k == s->second.end() ? nullptr : &k->second;
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& def) const {
    const AnsiString* v = Find(section, ident);
    return v != nullptr ? *v : def;
}

int32_t TIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident,
                              int32_t def) const {
    const AnsiString* v = Find(section, ident);
    return v != nullptr ? StrToIntDef(*v, def) : def;
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

// Parse creates a section with its first key, so a header with no pairs below it does not count as
// existing.
bool TIniFile::SectionExists(const AnsiString& section) const {
    return FSections.count(FoldCaseCp949(section)) != 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
    return Find(section, ident) != nullptr;
}
