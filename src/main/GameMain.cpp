/*
 * Reads the command line, checks the game folder, the run-time package and the sound library, and
 * then takes one main window from creation to destruction. RunProgram stores the arguments and the
 * game folder first, because FormCreate derives the mode flags, the screen mode and the caption
 * from them. FormShow allocates the program-wide objects that FormDestroy frees. The display calls
 * GlimraDrawMain, which resets the game and then takes each pass through input, UpdateScene and,
 * if the display keeps up, DrawScene. Control moves between scenes through GameSystem->Scene,
 * which the loop compares before and after each update.
 */
#include "main/GameMain.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Debug.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_GameOver.h"
#include "scenes/QS_Menu.h"
#include "scenes/QS_Name.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/QS_Shop.h"
#include "scenes/QS_Title.h"
#include "windows/GameMessage.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/SaveData.h"

AnsiString GameFolderName;
bool BattleTestMode = false;
bool TestPlayMode = false;
bool ShowLogos = true;
bool ShowTitle = true;
bool ExeReadOnly = false;
std::vector<AnsiString> ProgramArguments;
bool TraceMainLoop = false;
TFormQorGameMain* FormQorGameMain = nullptr;

const char* const kProgramTitle = "Tessark";
const char* const kSoundLibraryMissingMessage = "The sound library CANTIVA.DLL cannot be found.";
const char* const kBadTroopArgumentMessage =
    "A battle test needs the number of a troop as its fourth argument.";
const char* const kGameFolderMissingMessage = "The game folder does not exist: ";

namespace {

// Where the run-time package's folder is written down: the registry key
// of the package, kept as a file of the config folder.
const char* const kRuntimeKeyPath = "Software\\Norwick\\Veltrane";

// Frames waited after F12 is let go before the game starts again.
constexpr int32_t kFramesAfterReset = 20;
// Counted in passes of the main loop. At the 60 frames a second set in FormCreate this comes to
// about two lines a second.
constexpr int32_t kTraceInterval = 30;

// Takes the pointer by reference so that the caller's global becomes null as well. Deleting null
// does nothing, so FormDestroy can run after a FormShow that stopped halfway, or run twice.
template <class T>
void Free(T*& object) {
    delete object;
    object = nullptr;
}

// The file name with its extension (from the last dot on) replaced.
std::string ChangeExtension(const std::string& name, const std::string& ext) {
    const size_t dot = name.find_last_of('.');
    // A dot in first place begins a name, not an extension: ".game" becomes ".game.ini", while
    // "Tessark.exe" becomes "Tessark.ini". Pass a bare file name, since a dot in a folder name
    // would be found too.
    if (dot == std::string::npos || dot == 0) return name + ext;
    return name.substr(0, dot) + ext;
}

std::string BaseName(const std::string& path) {
    // "/games/demo" gives "demo", but a path that ends in a slash gives an empty string, so
    // FormCreate strips trailing separators before it calls this.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A failure before the main window exists: no owner, the program's
// caption, and the same words on stderr.
int StartupError(const std::string& message) {
    // Written and flushed before the box is asked for, so the words are out on stderr however long
    // the box stays open.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    Platform().ShowErrorBox(kProgramTitle, message);
    // The exit status of a failed start; RunProgram returns it straight from the call.
    return 1;
}

void Trace(const std::string& line) {
    // The line is built by the caller before this test. That is why the main loop checks
    // TraceMainLoop itself before it puts its text together on a pass.
    if (!TraceMainLoop) return;
    std::fprintf(stderr, "tessark-trace: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

AnsiString ParamStr(int32_t index) {
    // An index out of range gives an empty string, so the mode tests in FormCreate simply fail
    // when an argument was left out.
    if (index < 0 || static_cast<size_t>(index) >= ProgramArguments.size()) return {};
    return ProgramArguments[static_cast<size_t>(index)];
}

// ---- The command line ----------------------------------------------------------------

TProgramOptions ParseProgramOptions(const std::vector<std::string>& args) {
    // Problems are reported in Error and not thrown. Parsing stops at the first one, so Arguments
    // may then be incomplete.
    TProgramOptions o;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The length test lets a lone "-" through as a positional argument, which UsageText offers
        // as a placeholder. After "--" even "--help" lands here.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.Arguments.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--game" || a.rfind("--game=", 0) == 0) {
            // "--game=" is 7 characters long, so "--game=/a" gives "/a". With nothing after the
            // equals sign this branch is not taken.
            if (a.size() > 7) {
                o.GameDir = a.substr(7);
            } else if (a == "--game" && i + 1 < args.size()) {
                // Steps over the folder as well, or the loop would take it for the first
                // positional argument and shift all the others by one place.
                o.GameDir = args[++i];
            }
            if (o.GameDir.empty()) o.Error = "--game needs the game folder after it";
        } else if (a.rfind("--", 0) == 0) {
            o.Error = "unknown option " + a;
        } else {
            // A single dash begins no option: "-1" is a troop number.
            o.Arguments.push_back(a);
        }
        if (!o.Error.empty()) break;
    }
    return o;
}

std::string UsageText(const std::string& programName) {
    // The places named in the text are the indexes of ParamStr. Options are taken out before the
    // counting, so in "--game demo BattleTest" the word BattleTest is still the 1st.
    return "Usage: " + programName +
           " [--game DIR] [TestPlay | BattleTest] [HideTitle] [Window] [TROOP]\n"
           "\n"
           "Plays the game in the folder DIR, or in the working folder.\n"
           "The other arguments count by their place; a word that is none of these\n"
           "(such as \"-\") keeps the place free:\n"
           "  1st  TestPlay     test play: no logos, the debugging aids are on\n"
           "       BattleTest   test play of one battle, then the program ends\n"
           "  2nd  HideTitle    the title screen shows only its commands\n"
           "  3rd  Window       a window instead of the full screen\n"
           "  4th  TROOP        the troop number of a battle test\n"
           "Options:\n"
           "  --game DIR        the game folder\n"
           "  --help            this text\n";
}

std::string RuntimePackageMissingMessage() {
    std::string text = "The run-time package is not installed.";
    const std::string key = RegistryKeyFileName(kRuntimeKeyPath);
    // The advice names a file to edit, so it is added only when that file's name is known;
    // otherwise the first sentence stands alone.
    if (!key.empty()) {
        text +=
            "\n\nThis game needs the shared run-time package. Name its folder as "
            "RuntimePackagePath in section [Veltrane] of " +
            key +
            ", or, when the game folder holds every file the game uses, set "
            "FullPackageFlag=1 in section [Tessark] of its Tessark.ini.";
    }
    return text;
}

// ---- The main window -------------------------------------------------------------------

TFormQorGameMain::TFormQorGameMain() = default;

TFormQorGameMain::~TFormQorGameMain() {
    // The global is cleared only while it still points to this window, so destroying another
    // instance leaves it as it is.
    if (FormQorGameMain == this) FormQorGameMain = nullptr;
}

void TFormQorGameMain::FormCreate() {
    // FDraw owns the display and MainDraw is a plain pointer to the same object. RunMainWindow
    // tests MainDraw to learn whether a display exists to report an error on.
    FDraw = std::make_unique<TGlimraDraw>();
    MainDraw = FDraw.get();
    MainDraw->OnMain = [this](void* sender) { GlimraDrawMain(sender); };
    MainDraw->OnCloseQuery = [this] { return FormCloseQuery(); };
    MainDraw->SetFrameRate(60);
    MainDraw->SetMaxLag(20);
    MainDraw->SetScreenZoom(true);
    MainDraw->SetUseMovie(true);

    // Each word counts only in its own place. With "Window" as the sole argument ParamStr(3) is
    // empty and the game runs full screen; "- - Window" gives the window.
    BattleTestMode = ParamStr(1) == "BattleTest";
    TestPlayMode = BattleTestMode || ParamStr(1) == "TestPlay";
    ShowLogos = !TestPlayMode;
    ShowTitle = ParamStr(2) != "HideTitle";
    MainDraw->SetScreenMode(ParamStr(3) == "Window" ? smWindow : smFullScreen);

    // A folder that cannot be asked counts as one the user may not write.
    ExeReadOnly = GameFolder.empty() || access(GameFolder.c_str(), W_OK) != 0;

    MainDraw->Initialize();

    // "/games/demo/" has to give "demo", so the separators at the end go first. The root folder
    // loses its only character and leaves an empty name.
    AnsiString folder = GameFolder;
    while (!folder.empty() && folder.back() == kPathDelim) folder.pop_back();
    GameFolderName = BaseName(folder);

    // The ini file is named after the program: "tessark" reads "Tessark.ini".
    const std::string iniName = ChangeExtension(BaseName(ParamStr(0)), ".ini");
    const std::optional<std::string> iniPath = FindFileNoCase(GameFolder, iniName);
    const TIniFile ini(iniPath ? *iniPath : std::string());
    Caption = ini.ReadString("Tessark", "GameTitle", "Untitled");
    MainDraw->SetCaption(Caption);
    MainDraw->ApplicationTitle = Caption;
}

void TFormQorGameMain::FormShow() {
    MainDraw->Present();
    // Sound comes up before the game state is made, because clearing a TQorgSystem already
    // reserves sounds in the library.
    CantivaCreate();
    CantivaInitMidi();
    CantivaInitWave();
    Randomize();
    // From here on the globals own what is created. An object added to this list needs its own
    // Free line in FormDestroy.
    MainInput = new TMultiInput();
    MapTree = new TQorMapTree();
    CurrentMap = new TQorMap(0);
    MapTree->Load();
    // The database is loaded before the game state is built and reset. A TQorgSystem cleared while
    // DbSystem is null takes its graphic and sounds from an empty fallback record.
    DataBase = new TQorDataBase();
    DataBase->Load();
    GameState = new TQorgSaveData();
    GameState->ResetAll();
    MessagePool = new TQorMessagePool();
    MessageWindow = new TQorMessageWindow();
    FieldScene = new TQorFieldScene();
    MenuScene = new TQorMenuScene();
    BattleScene = new TQorBattleScene();
    ShopScene = new TQorShopScene();
    NameScene = new TQorNameScene();
    SaveFileScene = new TQorSaveFileScene();
    TitleScene = new TQorTitleScene();
    GameOverScene = new TQorGameOverScene();
    DebugScene = new TQorDebugScene();
}

bool TFormQorGameMain::FormCloseQuery() {
    // Both buffers of the display go black.
    for (int i = 0; i < 2; ++i) {
        if (MainDraw->Board) MainDraw->Board->Clear();
        MainDraw->Present();
    }
    CantivaRelease();
    // The answer is the same in every case, so a close request is not refused here.
    return true;
}

void TFormQorGameMain::FormDestroy() {
    // After a close through FormCloseQuery this is the second release. The call here covers the
    // ends that brought no close request, such as a failed start.
    CantivaRelease();
    // The display is not freed in this list: FDraw keeps it until the form itself is destroyed, so
    // it still exists while the objects below are deleted.
    Free(MainInput);
    Free(CurrentMap);
    Free(MapTree);
    Free(DataBase);
    Free(GameState);
    Free(MessagePool);
    Free(MessageWindow);
    Free(FieldScene);
    Free(MenuScene);
    Free(BattleScene);
    Free(ShopScene);
    Free(NameScene);
    Free(SaveFileScene);
    Free(TitleScene);
    Free(GameOverScene);
    Free(DebugScene);
}

// ---- The scenes --------------------------------------------------------------------------

void TFormQorGameMain::UpdateScene(uint8_t scene) {
    // The scene pointers are used here without a null test, so FormShow must have created them
    // before the first pass.
    switch (scene) {
        case scField:
            FieldScene->Update();
            break;
        case scMenu:
            MenuScene->Update();
            break;
        case scBattle:
            BattleScene->Update();
            break;
        case scShop:
            ShopScene->Update();
            break;
        case scName:
            NameScene->Update();
            break;
        case scSaveFile:
            SaveFileScene->Update();
            break;
        case scTitle:
            TitleScene->Update();
            break;
        case scGameOver:
            GameOverScene->Update();
            break;
        case scDebug:
            DebugScene->Update();
            break;
        default:
            break;
    }
}

namespace {

// Looks up the global at each call and so gives null for an unknown number and also for a scene
// that is not created or already freed. DrawScene and ResetScene then do nothing.
TQorScene* SceneObject(uint8_t scene) {
    switch (scene) {
        case scField:
            return FieldScene;
        case scMenu:
            return MenuScene;
        case scBattle:
            return BattleScene;
        case scShop:
            return ShopScene;
        case scName:
            return NameScene;
        case scSaveFile:
            return SaveFileScene;
        case scTitle:
            return TitleScene;
        case scGameOver:
            return GameOverScene;
        case scDebug:
            return DebugScene;
        default:
            return nullptr;
    }
}

}  // namespace

void TFormQorGameMain::DrawScene(uint8_t scene) {
    if (TQorScene* s = SceneObject(scene)) s->Draw();
}

void TFormQorGameMain::ResetScene(uint8_t scene) {
    if (TQorScene* s = SceneObject(scene)) s->Reset();
}

// ---- Reset, battle test and the main loop --------------------------------------------------

void TFormQorGameMain::ResetGame() {
    CantivaStopMusic();
    CantivaStopSound();
    TGlimraBoard& screen = *MainDraw->Board;
    // The black picture goes out first, so that the last image of the old scene does not stay up
    // through the reset and the wait for the key.
    screen.Clear();
    screen.Brightness = 0;
    MainDraw->Present();
    GameState->ResetAll();
    MessagePool->Clear();
    MessageWindow->Hide();
    // Every scene but the debug scene, which keeps its place in the lists.
    for (uint8_t scene = scField; scene <= scGameOver; ++scene) ResetScene(scene);
    Trace("reset");
    // Nothing starts while the key that asked for the reset is held.
    while (Platform().IsKeyDown(scF12)) MainDraw->WaitFrame();
    // 20 frames are a third of a second at 60 frames a second.
    for (int32_t i = 0; i < kFramesAfterReset; ++i) MainDraw->WaitFrame();
    // A reset during a battle test starts the same battle again and does not lead to the title.
    if (BattleTestMode) {
        StartBattleTest();
    } else {
        GameSystem->Scene = scTitle;
    }
}

void TFormQorGameMain::StartBattleTest() {
    // Has to come first: SetUpTestParty chooses the items by what the current scene allows, and
    // the main loop closes the program in a battle test as soon as it finds another scene.
    GameSystem->Scene = scBattle;
    BattleScene->BackdropName = DbSystem->BattleTestBackdrop;
    BattleScene->CanEscape = true;
    int32_t troop = 0;
    // Nothing in GlimraDrawMain catches this exception, so a bad troop number ends the loop before
    // its first pass, with no party set up and no music started.
    if (!TryStrToInt(ParamStr(4), troop)) throw Exception(kBadTroopArgumentMessage);
    BattleScene->TroopId = troop;
    SetUpTestParty();
    GameSystem->PlayMusic(GameSystem->BattleMusic(), false);
    GameSystem->PlaySound(GameSystem->BattleStartSound());
}

// The party of a battle test: emptied, then the database's test party
// joins, each actor brought to its level with its test equipment and
// fully recovered, and the party is given 99 of every item it can use in
// battle (the scene is already the battle's). An entry naming an actor
// the game does not have is passed over.
void TFormQorGameMain::SetUpTestParty() {
    // Taking out the first member each time avoids an index that shifts while the list shrinks.
    // The loop ends because MemberCount falls with each removal.
    while (GamePartyInfo->MemberCount > 0)
        GamePartyInfo->RemoveMember(GamePartyInfo->GetMemberId(0));
    const TQorTestPlayer& party = DbSystem->TestParty;
    for (int i = 0; i < party.Count(); ++i) {
        const TQorTestPlayerItem& entry = *party.Items(i);
        TQorgPlayerItem* actor = GameActors->FindItem(entry.ActorId);
        if (actor == nullptr) continue;
        GamePartyInfo->AddMember(entry.ActorId);
        // Down to the bottom, then up by the wanted level less one: an entry of level 5 rises by
        // 4. This counts on LevelDown stopping at level 1.
        actor->LevelDown(100);
        actor->LevelUp(WrapSub(entry.Level, 1), false);
        // All slots are emptied in a pass of their own, so no old piece is still worn when
        // CanEquip is first asked. A slot whose test item is refused stays empty.
        for (int32_t slot = 0; slot < TQorgPlayerItem::kSlotCount; ++slot)
            actor->SetEquipmentDirect(slot, 0);
        for (int32_t slot = 0; slot < TQorgPlayerItem::kSlotCount; ++slot) {
            if (actor->CanEquip(slot, entry.Equipment(slot)))
                actor->Equip(slot, entry.Equipment(slot));
        }
        // Comes after the levels and the equipment, so that the recovery works from their final
        // state.
        actor->FullRecover();
    }
    // Item ids start at 1, so the last one equals Count. The loop runs after the members have
    // joined, since CanUseItem is asked of the party.
    for (int32_t itemId = 1; itemId <= DbItems->Count(); ++itemId) {
        if (GamePartyInfo->CanUseItem(itemId)) GamePartyInfo->GainItem(itemId, 99);
    }
}

void TFormQorGameMain::GlimraDrawMain(void* /*sender*/) {
    ResetGame();
    for (;;) {
        // The battle scene leaves scene 2 only when the test battle is over.
        if (BattleTestMode && GameSystem->Scene != scBattle) {
            MainDraw->Close();
            return;
        }
        // Kept because the update may change GameSystem->Scene. If the field opens the menu, the
        // two differ, the field is not drawn again, and the menu is updated before its first
        // drawing.
        const uint8_t scene = GameSystem->Scene;
        // Counts passes, not pictures: a scene change adds one without a WaitFrame, and a pass
        // whose drawing is skipped counts too. WrapAdd makes the counter roll over at its limit.
        GameSystem->FrameCount = WrapAdd(GameSystem->FrameCount, 1);
        if (TraceMainLoop && GameSystem->FrameCount % kTraceInterval == 0) {
            Trace("frame " + std::to_string(GameSystem->FrameCount) + " scene " +
                  std::to_string(scene));
        }
        // Read before the scene's update, so that the scene sees this pass's keys. After a scene
        // change it runs again for the new scene.
        MainInput->Update();
        UpdateScene(scene);
        // A new scene gets its first update in the same frame slot.
        if (GameSystem->Scene != scene) continue;
        // Drawing is skipped while the display lags, so that the game's
        // speed does not depend on it; the field scene can ask for a frame.
        if (!TQorScene::Lagging() || (scene == scField && FieldScene->ForceDraw)) {
            DrawScene(GameSystem->Scene);
            MainDraw->Present();
        }
        // Also reached when the drawing was skipped, so a lagging display still goes through the
        // frame timing.
        MainDraw->WaitFrame();
    }
}

// ---- The program -------------------------------------------------------------------------

int RunMainWindow(TFormQorGameMain& form) {
    FormQorGameMain = &form;
    try {
        form.FormCreate();
        form.FormShow();
    } catch (const std::exception& e) {
        // Without a display the failure came while it was being created, so the message goes to
        // the plain start-up box, converted from code page 949 to UTF-8.
        if (MainDraw != nullptr) {
            MainDraw->ApplicationError(e);
        } else {
            StartupError(Cp949ToUtf8(e.what()));
        }
    }
    int code = 1;
    // If the error handler has already ended the program, Run is not entered and the handler's
    // exit code stands. With no display at all the status stays 1. The code is read before
    // FormDestroy takes the objects apart.
    if (MainDraw != nullptr) code = MainDraw->Terminated() ? MainDraw->ExitCode() : MainDraw->Run();
    form.FormDestroy();
    return code;
}

int RunProgram(const std::string& programFile, const TProgramOptions& options) {
    ProgramArguments.assign(1, programFile);
    ProgramArguments.insert(ProgramArguments.end(), options.Arguments.begin(),
                            options.Arguments.end());

    namespace fs = std::filesystem;
    // Selects the overloads that do not throw. A failure gives an empty path, which the folder
    // check below turns into the message.
    std::error_code ec;
    fs::path dir = options.GameDir.empty() ? fs::current_path(ec) : fs::path(options.GameDir);
    // Normalising works on the text alone: "../demo" seen from "/home/games" becomes "/home/demo".
    if (!dir.empty()) dir = fs::absolute(dir, ec).lexically_normal();
    if (dir.empty() || !DirectoryExists(dir.string()))
        return StartupError(kGameFolderMissingMessage +
                            (dir.empty() ? options.GameDir : dir.string()));
    SetGameFolder(dir.string());

    OpenRuntimeRegistry();
    // The first attempt is made without the package folder, the second with it once the package
    // check has passed. Only then does CantivaLibraryLoaded decide, so a failed first attempt is
    // no error.
    LoadCantivaLibrary("");
    if (!IsFullPackage() && GetRuntimePackagePath().empty())
        return StartupError(RuntimePackageMissingMessage());
    LoadCantivaLibrary(GetRuntimePackagePath());
    if (!CantivaLibraryLoaded()) return StartupError(kSoundLibraryMissingMessage);

    // The form lives on the stack. RunMainWindow has already called FormDestroy when it returns,
    // and the display goes last, together with the form.
    TFormQorGameMain form;
    return RunMainWindow(form);
}
