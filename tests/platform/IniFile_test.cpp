/*
 * Checks how ini text becomes sections, keys and typed values, and how number text is converted on
 * the way. The ini tests build a TIniFile from a string or from a path and then judge it by what
 * the Read and Exists calls return. Defaults are chosen to differ from the stored values, so a
 * read that missed its key shows up. Tests that go through the disk put the process id into their
 * temporary names, which keeps parallel runs apart, and delete what they made.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/RunTime.h"

TEST(StrToInt, ReadsDecimalAndHexadecimalOrFails) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Decimal text has to fit int32_t, while hexadecimal text may fill 32 bits and is taken as
    // their signed reading: 2147483648 fails, yet $80000000 is the same bit pattern and gives
    // INT32_MIN. $100000000 needs a 33rd bit and fails. Leading blanks pass, a trailing one does
    // not. The value column counts only where ok is true.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+42", true, 42},
        {"-42", true, -42},
        {"  7", true, 7},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"$100000000", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1 ", false, 0},
        {"1.5", false, 0},
        {"true", false, 0},
        {"$G", false, 0},
        {"1F", false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is no value of the table, so a call that reports success without storing its
        // result is caught. What v holds after a failure is left open.
        int32_t v = 12345;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
        // No accepted row has the value -7, so a returned default cannot be mistaken for a parsed
        // number.
        EXPECT_EQ(StrToIntDef(c.text, -7), c.ok ? c.value : -7) << '"' << c.text << '"';
    }
}

TEST(IniFile, NamesIgnoreCaseValuesAreTrimmedAndBadNumbersGiveTheDefault) {
    TIniFile ini = TIniFile::FromText(
        "; comment\n"
        "[Tessark]\r\n"
        "GameTitle =   My Game ; part 2  \r\n"
        "FullPackageFlag=1\n"
        "Hex=$20\n"
        "Neg = -3\n"
        "Word=yes\n"
        "Empty=\n"
        "Quoted=\" spaced \"\n"
        "Half=\"open\n"
        "   Indented=5\n"
        "FullPackageFlag=0\n"
        "[ Other ]\n"
        "Key=x\n"
        "# also a comment\n"
        "line without equals sign\n"
        "[tessark]\n"
        "Late=9\n"
        "Colon: not a key\n"
        "C:Path=c:\\x\n");
    // The carriage return and the outer blanks go, but the semicolon stays: it opens a comment at
    // the head of a line, not inside a value.
    EXPECT_EQ(ini.ReadString("TESSARK", "gametitle", "Untitled"), "My Game ; part 2");
    EXPECT_EQ(ini.ReadString("Tessark", "Missing", "Untitled"), "Untitled");
    EXPECT_EQ(ini.ReadString("Nowhere", "GameTitle", "Untitled"), "Untitled");
    EXPECT_EQ(ini.ReadString("Tessark", "Empty", "d"), "");  // present but empty
    EXPECT_EQ(ini.ReadString("Tessark", "Quoted", ""), " spaced ");
    // A single quote mark has no partner to be stripped with, so it stays part of the value.
    EXPECT_EQ(ini.ReadString("Tessark", "Half", ""), "\"open");
    EXPECT_EQ(ini.ReadInteger("Tessark", "Hex", 0), 32);
    EXPECT_EQ(ini.ReadInteger("Tessark", "Neg", 0), -3);
    EXPECT_EQ(ini.ReadInteger("Tessark", "Word", 77), 77);
    EXPECT_EQ(ini.ReadInteger("Tessark", "Empty", 77), 77);
    // An indented line is a line of its own, not a continuation.
    EXPECT_EQ(ini.ReadInteger("Tessark", "Indented", 0), 5);
    EXPECT_EQ(ini.ReadString("Tessark", "FullPackageFlag", ""), "1");  // the first wins
    EXPECT_TRUE(ini.ReadBool("Tessark", "FullPackageFlag", false));
    EXPECT_FALSE(ini.ReadBool("Tessark", "Word", false));
    // Asked with both defaults, because one call alone could not tell a fallback from a fixed
    // answer.
    EXPECT_TRUE(ini.ReadBool("Tessark", "Word", true));
    EXPECT_EQ(ini.ReadString("other", "KEY", ""), "x");
    EXPECT_EQ(ini.ReadInteger("Tessark", "Late", 0), 9);  // a repeated section adds to it
    // Only "=" separates a key from its value.
    EXPECT_FALSE(ini.ValueExists("Tessark", "Colon"));
    EXPECT_FALSE(ini.ValueExists("Tessark", "C"));
    EXPECT_EQ(ini.ReadString("Tessark", "c:path", ""), "c:\\x");
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.ValueExists("Other", "line without equals sign"));
}

TEST(IniFile, KeepsCodePageBytesAndFoldsOnlySingleByteLetters) {
    // "\xB0\x41" and "\xB0\x61" are two different double-byte characters
    // whose trail bytes happen to be the letters A and a.
    TIniFile ini = TIniFile::FromText("[\xB0\x41]\nK=\xC7\xD1\xB1\xDB\n[\xB0\x61]\nK=2\n");
    // Folding byte by byte would merge the two sections. The first K would then win, and the
    // second read would return the first section's text.
    EXPECT_EQ(ini.ReadString("\xB0\x41", "k", ""), "\xC7\xD1\xB1\xDB");
    EXPECT_EQ(ini.ReadString("\xB0\x61", "k", ""), "2");
}

TEST(IniFile, LinesOfAnyLengthAreReadWhole) {
    // A long path or title must come back byte for byte: a cut one loses
    // every resource behind the path, or splits a two-byte character.
    std::string path(10240, 'p');
    // Slashes 97 bytes apart do not line up with buffers of a power of two in size, so a lost or
    // doubled block shifts them and the comparison fails.
    for (size_t i = 0; i < path.size(); i += 97) path[i] = '/';
    std::string title;
    while (title.size() < 10240) title += "\xC7\xD1";
    const std::string text = "[Tessark]\nRuntimePackagePath=" + path + "\r\nGameTitle= " + title +
                             " \nA=" + std::string(5000, 'x') + "B=1\nC=2";
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        std::optional<TIniFile> ini;
        namespace fs = std::filesystem;
        const fs::path file =
            fs::temp_directory_path() / ("tessark_ini_long_" + std::to_string(getpid()));
        if (fromFile) {
            // The temporary stream dies at the end of this statement, which flushes and closes the
            // file before the constructor reads it.
            std::ofstream(file, std::ios::binary) << text;
            ini.emplace(file.string());
            // The file is gone before the first read, so the values have to come from what the
            // constructor took in, not from opening the path again.
            fs::remove(file);
        } else {
            ini.emplace(TIniFile::FromText(text));
        }
        EXPECT_EQ(ini->ReadString("Tessark", "RuntimePackagePath", ""), path);
        EXPECT_EQ(ini->ReadString("Tessark", "GameTitle", ""), title);
        // The tail of a long line is part of its value, never a key.
        EXPECT_EQ(ini->ReadString("Tessark", "A", ""), std::string(5000, 'x') + "B=1");
        EXPECT_FALSE(ini->ValueExists("Tessark", "B"));
        EXPECT_EQ(ini->ReadInteger("Tessark", "C", 0), 2);  // the last line has no line end
    }
}

TEST(IniFile, ReadsAFileAndAMissingFileGivesDefaults) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tessark_ini_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "Tessark.ini").string();
    {
        std::ofstream out(path, std::ios::binary);
        // The three bytes before the bracket are the UTF-8 byte order mark. Unless the reader
        // drops them, the line does not begin with a bracket and the section is not found.
        out << "\xEF\xBB\xBF[Tessark]\nFullPackageFlag=0x1\n";
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);
    EXPECT_TRUE(ini.ReadBool("Tessark", "FullPackageFlag", false));
    TIniFile missing((dir / "nothing.ini").string());
    EXPECT_EQ(missing.ReadString("Tessark", "GameTitle", "Untitled"), "Untitled");
    TIniFile folder(dir.string());  // a folder is no file either
    EXPECT_FALSE(folder.SectionExists("Tessark"));
    fs::remove_all(dir);
}
