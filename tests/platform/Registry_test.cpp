/*
 * Checks a registry key that is kept as an ini file below the folder named by XDG_CONFIG_HOME.
 * Each test points that variable at a temporary folder before it names a key, so the user's own
 * settings are not touched. Key paths are turned into file names, constructing a key creates its
 * file if it can, and reads go back to the file at each call.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileNames.h"
#include "support/TempFolderFixture.h"

TEST(Registry, AMissingKeyIsCreatedEmptyWithItsFolders) {
    TTempFolder config;
    TScopedEnv c("XDG_CONFIG_HOME", config.Path());
    const std::string file = config / "Norwick/Veltrane.ini";
    EXPECT_EQ(RegistryKeyFileName("Software\\Norwick\\Veltrane"), file);
    // Asking for the name alone must not create anything; the constructor below does that.
    EXPECT_FALSE(FileExists(file));
    TRegistryIniFile key("Software\\Norwick\\Veltrane");
    EXPECT_EQ(key.FileName(), file);
    ASSERT_TRUE(FileExists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(key.ReadString("", "RuntimePackagePath", "none"), "none");
}

TEST(Registry, ReadsTheKeysOwnSectionAnewAndNeverWrites) {
    TTempFolder config;
    TScopedEnv c("XDG_CONFIG_HOME", config.Path());
    const std::string text =
        "[Other]\nRuntimePackagePath=/wrong\n[veltrane]\nruntimepackagepath = /pkg\n";
    // The first section holds the same value name as a decoy, and the right section differs in
    // case from the key.
    config.Write("Norwick/Veltrane.ini", text);
    TRegistryIniFile key("Software\\Norwick\\Veltrane");
    EXPECT_EQ(key.ReadString("", "RuntimePackagePath", ""), "/pkg");
    config.Write("Norwick/Veltrane.ini",
                 "[Veltrane]\nRuntimePackagePath=/new\n[Veltrane\\Sub]\nV=1\n");
    EXPECT_EQ(key.ReadString("", "RuntimePackagePath", ""), "/new");  // read at every call
    EXPECT_EQ(key.ReadString("Sub", "V", ""), "1");
    TRegistryIniFile again("Software\\Norwick\\Veltrane");  // an existing key is left alone
    std::ifstream in(config / "Norwick/Veltrane.ini", std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, "[Veltrane]\nRuntimePackagePath=/new\n[Veltrane\\Sub]\nV=1\n");
}

TEST(Registry, AKeyThatCannotBeCreatedReadsAsEmpty) {
    TTempFolder config;
    // A plain file takes the name the folder would need, so the key's file cannot be created
    // beneath it.
    config.Write("Norwick", "a file where the folder should be");
    TScopedEnv c("XDG_CONFIG_HOME", config.Path());
    TRegistryIniFile key("Software\\Norwick\\Veltrane");
    EXPECT_EQ(key.ReadString("", "RuntimePackagePath", "d"), "d");
    // Key paths that would lead out of the config folder name no key.
    EXPECT_EQ(RegistryKeyFileName("Software\\..\\x"), "");
    EXPECT_EQ(RegistryKeyFileName("Software"), "");
    EXPECT_EQ(RegistryKeyFileName("Software\\a/b"), "");
    // This path maps to no file name, so the read falls back to its default.
    TRegistryIniFile none("Software\\..\\Veltrane");
    EXPECT_EQ(none.ReadString("", "RuntimePackagePath", "d"), "d");
    EXPECT_FALSE(FileExists(config.Path() + "/../Veltrane.ini"));
}
