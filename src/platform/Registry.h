// The current user's registry keys, kept on Linux as ini files in the
// config folder: the key "Software\<Maker>\<Program>" is the file
// <config>/<Maker>/<Program>.ini, and the key's own values are the keys of
// its section [<Program>]. Opening a key that does not exist creates its
// file, empty, with its folders; nothing is ever written to it otherwise.
#pragma once

#include <string>

#include "platform/AnsiString.h"

// The file that stands for the key path ("\"-separated, a leading
// "Software" dropped); empty when the path names no key or there is no
// config folder.
std::string RegistryKeyFileName(const AnsiString& keyPath);

class TRegistryIniFile {
  public:
    // Opens the key, creating it empty when missing. A key that cannot be
    // created is no error: every read then gives its default.
    explicit TRegistryIniFile(const AnsiString& keyPath);

    const std::string& FileName() const { return FFileName; }

    // Reads the file anew at every call. An empty `section` reads the key's
    // own values; any other reads the values of that subkey.
    AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                          const AnsiString& def) const;

  private:
    std::string FFileName;
    AnsiString FKeyName;  // the last component of the key path
};
