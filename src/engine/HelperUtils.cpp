#include "engine/HelperUtils.h"

#include "platform/Exceptions.h"
#include "platform/UserFolders.h"

// No archive library is loaded at start-up: nothing ever calls it, and
// loading a library runs its code.

AnsiString AddPathDelimiter(const AnsiString& path) {
    // "/" is never the trail byte of a double-byte character in code page
    // 949, so the last byte alone decides.
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

AnsiString GetTempFolder() {
    return AddPathDelimiter(TempFolderPath());
}

AnsiString GetSpecialFolder(int csidl) {
    switch (csidl) {
        case CSIDL_DESKTOP:
            return AddPathDelimiter(DesktopFolderPath());
        case CSIDL_PERSONAL:
            return AddPathDelimiter(DocumentsFolderPath());
        default:
            throw EOSError("Unknown special folder");
    }
}

AnsiString GetDesktopFolder() {
    return GetSpecialFolder(CSIDL_DESKTOP);
}

AnsiString GetPersonalFolder() {
    try {
        return GetSpecialFolder(CSIDL_PERSONAL);
    } catch (...) {
        return GetDesktopFolder();
    }
}
