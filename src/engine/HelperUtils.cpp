#include "engine/HelperUtils.h"

#include "platform/Exceptions.h"
#include "platform/UserFolders.h"

// No archive library is loaded at start-up: nothing ever calls it, and
// loading a library runs its code.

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
