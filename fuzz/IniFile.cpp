// Ini text from a game folder is outside input: parsing it and reading from
// it must never crash or read outside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    TIniFile ini = TIniFile::FromText(text);
    ini.ReadString("Tessark", "GameTitle", "Untitled");
    ini.ReadInteger("Tessark", "FullPackageFlag", 0);
    ini.ReadBool("", "", false);
    return 0;
}
