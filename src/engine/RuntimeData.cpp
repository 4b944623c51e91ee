/*
 * Resolves resource names to paths by trying a list of extensions in one folder tree after
 * another. LocateResourceFile does the search, and two wrappers differ in how they report failure:
 * ResourcePath turns it into an empty string, RequireResourceFile raises. The package folder comes
 * from a registry object that is shared by the whole program and opened on first use.
 */
#include "engine/RuntimeData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

const TFileExts PictureFileExts = {"bmp", "png", "xyz"};
const TFileExts MusicFileExts = {"mid", "wav"};
const TFileExts SoundFileExts = {"wav"};
const TFileExts MovieFileExts = {"avi", "mpg"};

namespace {
std::unique_ptr<TRegistryIniFile> RuntimeRegistry;

std::optional<std::string> LocateIn(const std::string& base, const AnsiString& fileName,
                                    const AnsiString& folder, const TFileExts& exts) {
    std::vector<AnsiString> names;
    // The order of the extensions becomes the order of the candidates: "Hero" gives "Hero.bmp",
    // "Hero.png", "Hero.xyz".
    for (const AnsiString& ext : exts) names.push_back(fileName + "." + ext);
    return FindGameFile(base, folder, names);
}
}  // namespace

void OpenRuntimeRegistry() {
    if (!RuntimeRegistry)
        RuntimeRegistry = std::make_unique<TRegistryIniFile>("Software\\Norwick\\Veltrane");
}

void CloseRuntimeRegistry() {
    RuntimeRegistry.reset();
}

AnsiString GetRuntimePackagePath() {
    OpenRuntimeRegistry();
    AnsiString path = RuntimeRegistry->ReadString("", "RuntimePackagePath", "");
    // An empty path must stay empty, since LocateResourceFile takes that as the sign to skip the
    // package.
    return path.empty() ? path : AddPathDelimiter(path);
}

bool IsFullPackage() {
    std::optional<std::string> ini = LocateGameFile("Tessark.ini");
    if (!ini) return false;
    return TIniFile(*ini).ReadInteger("Tessark", "FullPackageFlag", 0) != 0;
}

std::optional<std::string> LocateResourceFile(const AnsiString& fileName, const AnsiString& folder,
                                              const TFileExts& exts) {
    if (fileName.empty() || !IsPlainFileName(fileName)) return std::nullopt;
    if (!GameFolder.empty()) {
        // The folder outranks the extension: an xyz in the game folder is taken before a bmp in
        // the package. A hit here also avoids reading the registry.
        if (auto found = LocateIn(GameFolder, fileName, folder, exts)) return found;
    }
    // Without a package path there is no package pass: candidates relative
    // to the working folder would find files that belong to no game.
    AnsiString package = GetRuntimePackagePath();
    if (!package.empty()) {
        if (auto found = LocateIn(package, fileName, folder, exts)) return found;
    }
    return std::nullopt;
}

AnsiString ResourcePath(const AnsiString& fileName, const AnsiString& folder,
                        const TFileExts& exts) {
    try {
        if (auto found = LocateResourceFile(fileName, folder, exts)) return *found;
    } catch (...) {
        // A lookup that fails in any way is a file not found.
    }
    return AnsiString();
}

AnsiString RequireResourceFile(const AnsiString& fileName, const AnsiString& folder,
                               const TFileExts& exts) {
    if (fileName.empty()) return fileName;
    // Unlike in ResourcePath, exceptions from the lookup itself pass through to the caller.
    if (auto found = LocateResourceFile(fileName, folder, exts)) return *found;
    throw EFOpenError(fileName);
}

bool IsRiffFile(const std::string& path) {
    // Only a regular file: opening a pipe or a device could block or act.
    if (!FileExists(path)) return false;
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a pipe after all.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char head[4];
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    // A file shorter than four bytes or a failed read (-1) gives false before head is compared.
    return n == 4 && std::memcmp(head, "RIFF", 4) == 0;
}
