/*
 * Checks how the user's folders are worked out from environment variables and the user-dirs file.
 * Each test sets the variables through scoped objects, writes files into temporary folders where
 * it needs them, then asks for the paths. Later expectations in a test build on files written
 * earlier in it, so the order of the steps matters.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "support/TempFolderFixture.h"

TEST(UserFolders, DocumentsFromTheUserDirsFileElseDocumentsInHome) {
    TTempFolder home;
    TScopedEnv h("HOME", home.Path());
    TScopedEnv c("XDG_CONFIG_HOME", nullptr);

    // No user-dirs file and no ~/Documents: cannot be determined.
    EXPECT_THROW(DocumentsFolderPath(), EOSError);
    home.MakeFolder("Documents");
    EXPECT_EQ(DocumentsFolderPath(), home / "Documents");

    // The last value covers unescaping and the trailing slash too: $HOME/My \"Docs\"/ comes out as
    // My "Docs" under home.
    home.Write(".config/user-dirs.dirs",
               "# written by the desktop\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"/\"\n");
    EXPECT_EQ(DocumentsFolderPath(), home / "My \"Docs\"");  // the later line wins
    EXPECT_EQ(DesktopFolderPath(), home / "Schreibtisch");
}

TEST(UserFolders, ReadsUserDirsFromTheConfigHomeAndIgnoresBadLines) {
    TTempFolder home, config;
    TScopedEnv h("HOME", home.Path());
    TScopedEnv c("XDG_CONFIG_HOME", config.Path());
    // $HOMEX must not be read as $HOME followed by X. The unclosed quote spoils only its own line,
    // since the two entries after it still count.
    config.Write("user-dirs.dirs",
                 "XDG_DOCUMENTS_DIR=/srv/docs\n"          // not quoted
                 "XDG_DOCUMENTS_DIR=\"relative/docs\"\n"  // neither $HOME nor absolute
                 "XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n"
                 "XDG_DOCUMENTS_DIR=\"/srv/unclosed\n"
                 "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n"
                 "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(XdgUserDir("DOCUMENTS"), "");
    EXPECT_EQ(XdgUserDir("DOWNLOAD"), "/srv/dl");
    EXPECT_EQ(DesktopFolderPath(), "/srv/desk");
    // The home folder itself means "not set up".
    config.Write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME\"\n");
    EXPECT_EQ(XdgUserDir("DOCUMENTS"), "");
    // No Desktop folder was made in home, so this fallback, unlike the one for Documents, does not
    // depend on the folder existing.
    EXPECT_EQ(DesktopFolderPath(), home / "Desktop");
    EXPECT_THROW(DocumentsFolderPath(), EOSError);
}

TEST(UserFolders, ConfigHomeMustBeAbsolute) {
    TScopedEnv h("HOME", "/home/player/");
    {
        TScopedEnv c("XDG_CONFIG_HOME", "relative/config");
        // The slash that ends HOME is not doubled in the result.
        EXPECT_EQ(ConfigHomeFolder(), "/home/player/.config");
    }
    {
        TScopedEnv c("XDG_CONFIG_HOME", "");
        EXPECT_EQ(ConfigHomeFolder(), "/home/player/.config");
    }
    TScopedEnv c("XDG_CONFIG_HOME", "/etc/cfg/");
    EXPECT_EQ(ConfigHomeFolder(), "/etc/cfg");
}

TEST(UserFolders, TempFolderFromTmpdirElseTmp) {
    {
        TScopedEnv t("TMPDIR", "/var/tmp/");
        EXPECT_EQ(TempFolderPath(), "/var/tmp");
    }
    {
        TScopedEnv t("TMPDIR", "");
        EXPECT_EQ(TempFolderPath(), "/tmp");
    }
    TScopedEnv t("TMPDIR", nullptr);
    EXPECT_EQ(TempFolderPath(), "/tmp");
}
