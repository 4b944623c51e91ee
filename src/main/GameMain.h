// The spine of the player: the program's start-up checks, the main window
// that creates and frees every program-wide object, the game reset, the
// battle-test set-up, and the main loop that runs one scene a frame.
//
// The main window is the display's owner: the display's idle driver calls
// GlimraDrawMain, which returns only when a battle test is over and is
// otherwise left by the reset exception (F12 and the ways back to the
// title), after which the next idle call starts it again with a reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeData.h"
#include "platform/AnsiString.h"

class TGlimraDraw;

// ---- Set at start-up, read everywhere

// The last component of GameFolder (the game folder, RuntimeData.h).
extern AnsiString GameFolderName;
// The first argument is exactly "BattleTest".
extern bool BattleTestMode;
// A battle test, or the first argument is exactly "TestPlay": the
// debugging aids are on.
extern bool TestPlayMode;
// The logos come before the title; the title scene clears it once shown.
extern bool ShowLogos;
// The second argument is not exactly "HideTitle".
extern bool ShowTitle;
// Save files cannot go into the game folder, since the user may not write
// there; they go to the documents folder instead.
extern bool ExeReadOnly;

// The program file (index 0), then the positional arguments in their
// order: "BattleTest" or "TestPlay", "HideTitle", "Window", the troop.
extern std::vector<AnsiString> ProgramArguments;
// Argument `index`; empty when there is none.
AnsiString ParamStr(int32_t index);

// When set, the main loop notes every game reset and every 30th pass on
// stderr, so that a program watching the player from outside can follow
// it (the environment variable TESSARK_TRACE sets it).
extern bool TraceMainLoop;

// ---- The command line

struct TProgramOptions {
    // The game folder ("--game DIR"); empty: the working folder.
    std::string GameDir;
    // Every argument that is no option, in its order.
    std::vector<std::string> Arguments;
    bool Help = false;
    // Set when the command line cannot be used; says why.
    std::string Error;
};

// Options may stand anywhere; "--" ends them.
TProgramOptions ParseProgramOptions(const std::vector<std::string>& args);
std::string UsageText(const std::string& programName);

// ---- The program's own messages

// Caption of the message boxes shown before the game's title is known.
extern const char* const kProgramTitle;
// The run-time package folder is not set up and the game needs it.
std::string RuntimePackageMissingMessage();
extern const char* const kSoundLibraryMissingMessage;
extern const char* const kBadTroopArgumentMessage;
extern const char* const kGameFolderMissingMessage;

// ---- The main window

class TFormQorGameMain {
  public:
    TFormQorGameMain();
    virtual ~TFormQorGameMain();
    TFormQorGameMain(const TFormQorGameMain&) = delete;
    TFormQorGameMain& operator=(const TFormQorGameMain&) = delete;

    // The window's events, in the order they come: the display and the
    // command line; the program-wide objects and the game files; the close
    // request (true: closing goes on); the freeing of everything.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();

    // The main loop (the display's OnMain).
    void GlimraDrawMain(void* sender);
    void ResetGame();
    void StartBattleTest();

    AnsiString Caption;

  protected:
    // The nine scenes as the main loop reaches them, by scene number; a
    // number outside 0..8 reaches none.
    virtual void UpdateScene(uint8_t scene);
    virtual void DrawScene(uint8_t scene);
    virtual void ResetScene(uint8_t scene);

  private:
    void SetUpTestParty();

    std::unique_ptr<TGlimraDraw> FDraw;
};

extern TFormQorGameMain* FormQorGameMain;

// The main window's life: created and shown, the message loop until the
// program ends, destroyed. A failure while it is created or shown goes to
// the display's error handler. Returns the exit status.
int RunMainWindow(TFormQorGameMain& form);

// The program once the platform is up: the game folder, the start-up
// checks, then the main window. Every failure shows its message box,
// prints its message on stderr and gives a non-zero status.
int RunProgram(const std::string& programFile, const TProgramOptions& options);
