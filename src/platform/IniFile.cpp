#include "platform/IniFile.h"

#include <ini.h>

#include <cstdio>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/RunTime.h"

namespace {
// Windows-style ini files know neither continuation lines nor comments after
// a value: "Title=Game ; 2" is the title "Game ; 2".
void ConfigureParser() {
    static std::once_flag once;
    std::call_once(once, [] {
        ini_allow_multiline = false;
        ini_allow_inline_comments = false;
    });
}

// Hands the parser one line at a time with its leading blanks removed (an
// indented line is an ordinary line, never the continuation of the one
// before). A line longer than the parser's buffer is cut and the rest of it
// dropped, so that its tail can never pass for a line of its own.
struct LineSource {
    virtual ~LineSource() = default;
    virtual int Next() = 0;  // next byte, or -1 at the end
};

struct FileSource : LineSource {
    explicit FileSource(FILE* f) : file(f) {}
    int Next() override { return std::fgetc(file); }
    FILE* file;
};

struct TextSource : LineSource {
    explicit TextSource(const std::string& t) : text(t) {}
    int Next() override { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; }
    const std::string& text;
    size_t pos = 0;
};

constexpr char kMaskedColon = '\x01';

char* ReadLine(char* str, int num, void* stream) {
    auto* source = static_cast<LineSource*>(stream);
    int c = source->Next();
    if (c < 0 || num < 2) return nullptr;
    while (c == ' ' || c == '\t') c = source->Next();
    int n = 0;
    while (c >= 0 && c != '\n') {
        if (n < num - 2 && c != '\0' && c != kMaskedColon) str[n++] = static_cast<char>(c);
        c = source->Next();
    }
    // Only "=" separates a key from its value; the parser would take a ":"
    // as well. A ":" before the first "=" is handed over as kMaskedColon
    // and turned back in the key name.
    if (n > 0 && str[0] != '[' && str[0] != ';' && str[0] != '#') {
        for (int i = 0; i < n && str[i] != '='; ++i) {
            if (str[i] == ':') str[i] = kMaskedColon;
        }
    }
    str[n++] = '\n';
    str[n] = '\0';
    return str;
}

AnsiString UnmaskKey(const char* name) {
    AnsiString k = name;
    for (char& c : k)
        if (c == kMaskedColon) c = ':';
    return k;
}

AnsiString Trim(const char* text) {
    AnsiString t = text;
    size_t b = t.find_first_not_of(" \t");
    if (b == AnsiString::npos) return AnsiString();
    size_t e = t.find_last_not_of(" \t");
    return t.substr(b, e - b + 1);
}

AnsiString Unquote(const char* value) {
    AnsiString v = value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}
}  // namespace

int TIniFile::Handler(void* user, const char* section, const char* name, const char* value) {
    auto* self = static_cast<TIniFile*>(user);
    if (name == nullptr) return 1;
    auto& keys = self->sections_[FoldCaseCp949(Trim(section))];
    keys.emplace(FoldCaseCp949(UnmaskKey(name)), Unquote(value != nullptr ? value : ""));
    return 1;
}

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {
    ConfigureParser();
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (f == nullptr) return;
    FileSource source(f);
    ini_parse_stream(ReadLine, &source, Handler, this);
    std::fclose(f);
}

TIniFile TIniFile::FromText(const std::string& text) {
    ConfigureParser();
    TIniFile ini;
    TextSource source(text);
    ini_parse_stream(ReadLine, &source, Handler, &ini);
    return ini;
}

const AnsiString* TIniFile::Find(const AnsiString& section, const AnsiString& ident) const {
    auto s = sections_.find(FoldCaseCp949(section));
    if (s == sections_.end()) return nullptr;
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

bool TIniFile::SectionExists(const AnsiString& section) const {
    return sections_.count(FoldCaseCp949(section)) != 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
    return Find(section, ident) != nullptr;
}
