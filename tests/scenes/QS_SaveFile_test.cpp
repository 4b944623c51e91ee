/*
 * Checks the screen on which a save slot is chosen, for loading and for saving: where the
 * selection starts, how the list scrolls, what the slot windows show, and what happens when a load
 * or a save succeeds or fails. Tests write a game folder, register steps that start on the title,
 * and call Run. Open sets the mode and switches the scene, OnSaveScreen waits for the fade-in, and
 * the innermost step requests the close. Results pass through locals captured by reference and are
 * compared after Run. Damaged or unusual saves are made by writing slot files directly or through
 * ReplaceHeader.
 */
#include "scenes/QS_SaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "data/StreamUtils.h"
#include "main/QS_Base.h"
#include "platform/Streams.h"
#include "scenes/SceneRun.h"
#include "world/QGD_Party.h"
#include "world/SaveData.h"

namespace {

using scenerun::SceneRunTest;

// Adds the helpers that make, remove and rewrite slot files and that bring up the screen. SaveAt,
// Open and OnSaveScreen use the live game objects, so they are called from steps inside a run,
// while RemoveSaves and ReadFile need just the folder.
class SaveFileSceneTest : public SceneRunTest {
  protected:
    // A save in `slot` stamped `days`, of a game standing on map `mapId`.
    static void SaveAt(int32_t slot, double days, int32_t mapId = 1) {
        // The save takes its time from the clock and its map from the party, so both are set
        // before SaveSlot. The party then gets its old map back, while the clock stays fixed at
        // `days`.
        FixLocalClock(days);
        const int32_t oldMap = GameParty->MapId;
        GameParty->MapId = mapId;
        GameState->SaveSlot(slot);
        GameParty->MapId = oldMap;
    }
    // The scene opened from the title as its callers do (the title is left
    // as its continue command leaves it).
    static void Open(bool saveMode, bool fromMenu = false) {
        TitleScene->Reset();
        TitleScene->FirstVisit = false;
        // Both flags are in place before the scene changes, so the screen is set up in the wanted
        // mode.
        SaveFileScene->SaveMode = saveMode;
        SaveFileScene->FromMenu = fromMenu;
        GameSystem->Scene = scSaveFile;
    }
    // `action` once the scene has faded in.
    void OnSaveScreen(std::function<void()> action) {
        // `action` is captured by value because this function returns long before the screen is
        // ready, and its parameter is gone by then.
        When([] { return SaveFileScene->Prepared && ScreenBoard().Brightness == 100; },
             [this, action] { Later(2, action); });
    }
    void RemoveSaves() {
        // Removing a file that does not exist is no error for std::filesystem::remove, so slots
        // without a save need no check.
        for (int32_t slot = 1; slot <= 15; ++slot) std::filesystem::remove(SlotFile(slot));
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The save in `slot` with its header chunk replaced by `header`.
    void ReplaceHeader(int32_t slot, TQorgSaveHeader& header) {
        // The save is copied piece by piece: the signature first, then for each chunk its id, its
        // length and its payload. Chunks other than the header go through unchanged, so the rest
        // of the game in the file stays loadable.
        const std::string old = ReadFile(SlotFile(slot));
        TBytesStream in(old.data(), old.size());
        const AnsiString signature = ReadBerString(in);
        TMemoryStream out;
        WriteBerString(out, signature);
        while (in.Position() < in.Size()) {
            const int32_t id = ReadBerInt(in);
            const int32_t length = ReadBerInt(in);
            std::string payload(static_cast<size_t>(length), '\0');
            in.ReadBuffer(payload.data(), length);
            if (id == TQorgSaveData::kFirstChunk) {
                TMemoryStream record;
                header.SaveToStream(record);
                const auto bytes = record.Bytes();
                payload.assign(bytes.begin(), bytes.end());
            }
            WriteBerInt(out, id);
            // The length is taken from the payload about to be written and not from the one read,
            // since the new header may be longer or shorter than the old.
            WriteBerInt(out, static_cast<int32_t>(payload.size()));
            out.WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
        }
        const auto bytes = out.Bytes();
        // The number is padded to two digits, so slot 3 gives Save03.qsd and slot 15 gives
        // Save15.qsd. This has to stay the same name as SlotFile builds, or the old save would
        // remain in use.
        FGame.Write("Save" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) + ".qsd",
                    std::string(bytes.begin(), bytes.end()));
    }
    std::string SlotFile(int32_t slot) const {
        char name[16];
        std::snprintf(name, sizeof name, "Save%02d.qsd", slot);
        return FGame / name;
    }
};

TEST_F(SaveFileSceneTest, LoadModeStartsOnTheNewestSaveTheLowestAmongEquals) {
    WriteGame();
    const double day = LocalDays(2026, 5, 1, 9, 0, 0, 0);
    struct TCase {
        const char* Name;
        std::map<int32_t, double> Saves;
        int32_t Selected, Top;
    };
    // Three slots are visible, and the selected one is the lowest of them where possible, so Top
    // is Selected - 2 but at least 1. Slot 7 gives 5 and slot 15 gives 13, while slot 1 would give
    // -1 and stays at 1.
    const TCase cases[] = {
        {"7 newer than 3", {{3, day}, {7, day + 1}}, 7, 5},
        {"3 newer than 7", {{3, day + 1}, {7, day}}, 3, 1},
        {"equal times", {{9, day}, {4, day}}, 4, 2},
        {"slot 1 only", {{1, day}}, 1, 1},
        {"slot 15", {{2, day}, {15, day + 0.5}}, 15, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case is a run of its own, so the fixture is set up and torn down by hand inside the
        // loop, in addition to what gtest does around the whole test.
        SetUp();
        // The game folder is written once for the whole loop, so saves of an earlier case must go.
        // Slot 3 at day + 1 from the second case would otherwise beat slots 4 and 9 of the third.
        RemoveSaves();
        int32_t selected = -1, top = -1;
        bool cursorShown = false;
        OnTitle([&] {
            for (const auto& [slot, days] : c.Saves) SaveAt(slot, days);
            Open(false);
            OnSaveScreen([&] {
                selected = SaveFileScene->SelectedSlot;
                top = SaveFileScene->TopSlot;
                cursorShown = SaveFileScene->SlotWindow(selected).InputEnabled;
                FH->RequestClose();
            });
        });
        EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
        EXPECT_EQ(selected, c.Selected);
        EXPECT_EQ(top, c.Top);
        EXPECT_TRUE(cursorShown);
        TearDown();
    }
}

TEST_F(SaveFileSceneTest, SaveModeStartsOnTheLastSaveSlotAnyOtherNumberOnSlotOne) {
    WriteGame();
    struct TCase {
        int32_t Last, Selected, Top;
        bool DownArrow;
    };
    // Slots run from 1 to 15, so 99, -3 and 0 name no slot and the selection falls back to 1. With
    // slot 15 selected the visible slots are 13 to 15, nothing lies below them, and no down arrow
    // is expected.
    for (const TCase c : {TCase{15, 15, 13, false}, TCase{4, 4, 2, true}, TCase{99, 1, 1, true},
                          TCase{-3, 1, 1, true}, TCase{0, 1, 1, true}}) {
        SCOPED_TRACE(c.Last);
        SetUp();
        int32_t selected = -1, top = -1, stored = 0;
        bool arrowDrawn = false, arrowBlinks = false;
        OnTitle([&] {
            GameSystem->LastSaveSlot = c.Last;
            Open(true);
            OnSaveScreen([&] {
                selected = SaveFileScene->SelectedSlot;
                top = SaveFileScene->TopSlot;
                stored = GameSystem->LastSaveSlot;
                // The arrow's place differs from the bare band only while
                // an arrow is drawn: the first 20 frames of every 40.
                const auto arrowAt = [](int32_t frame) {
                    // Setting the counter and drawing at once shows a chosen moment of the blink
                    // without waiting for it. The pixels in columns 152 to 167 of the bottom eight
                    // rows are compared with the first pixel of the last row, which lies clear of
                    // the arrow.
                    SaveFileScene->FrameCounter = frame;
                    SaveFileScene->Draw();
                    const uint16_t band = ScreenBoard().ScanLine(239)[0];
                    bool drawn = false;
                    for (int32_t y = 232; y < 240; ++y)
                        for (int32_t x = 152; x < 168; ++x)
                            drawn = drawn || ScreenBoard().ScanLine(y)[x] != band;
                    return drawn;
                };
                // Frames 0 and 19 are the ends of the visible half, and 40 starts the next round.
                // Frames 20 and 39 are the ends of the hidden half. Where no arrow is due,
                // arrowBlinks still holds, because nothing is drawn there either.
                arrowDrawn = arrowAt(0) && arrowAt(19) && arrowAt(40);
                arrowBlinks = !arrowAt(20) && !arrowAt(39);
                FH->RequestClose();
            });
        });
        EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
        EXPECT_EQ(selected, c.Selected);
        EXPECT_EQ(top, c.Top);
        EXPECT_EQ(stored, c.Last) << "the stored number is left alone";
        EXPECT_EQ(arrowDrawn, c.DownArrow);
        EXPECT_TRUE(arrowBlinks);
        TearDown();
    }
}

TEST_F(SaveFileSceneTest, MovingPastTheVisibleSlotsSlidesEveryWindowEightPixelsAFrame) {
    WriteGame();
    std::vector<int32_t> ys;
    std::vector<int32_t> selectedDuringSlide;
    bool recording = false;
    OnTitle([&] {
        // Slot 3 is the lowest visible one while the list starts at slot 1, so a single move down
        // already has to scroll.
        GameSystem->LastSaveSlot = 3;
        Open(true);
        OnSaveScreen([&] {
            ASSERT_EQ(SaveFileScene->TopSlot, 1);
            // The hook runs for each presented frame, so while recording is on the two lists grow
            // together and the same index means the same frame in both.
            FH->OnPresent = [&](const THeadlessFrame&) {
                if (!recording) return;
                ys.push_back(SaveFileScene->SlotWindow(4).Y);
                selectedDuringSlide.push_back(SaveFileScene->SelectedSlot);
            };
            recording = true;
            // Held: the repeat pulses come, but the next move waits for the
            // slide to end.
            FH->PressKey(scDown);
            // The slide takes nine frames, from 232 to 168 in steps of 8, and eleven frames leave
            // room for the key to be noticed.
            Later(11, [&] {
                FH->ReleaseKey(scDown);
                recording = false;
                // The hook refers to locals of this test, so it is taken off once the recording is
                // done.
                FH->OnPresent = nullptr;
                FH->RequestClose();
            });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    // Slot 4 enters from below the screen and ends as the lowest visible slot.
    const std::vector<int32_t> slide = {232, 224, 216, 208, 200, 192, 184, 176, 168};
    // The size is checked first because resize would fill a short list with zeros. Cutting the
    // list drops frames after the slide, where the held key may already have started the next
    // move.
    ASSERT_GE(ys.size(), slide.size());
    ys.resize(slide.size());
    EXPECT_EQ(ys, slide);
    // The selection changes at the start of the slide and not at its end, so slot 4 is expected
    // from the first recorded frame on.
    for (size_t i = 0; i < slide.size(); ++i) EXPECT_EQ(selectedDuringSlide[i], 4) << i;
}

TEST_F(SaveFileSceneTest, AnEmptySlotIsRefusedInLoadMode) {
    WriteGame();
    bool refused = false;
    OnTitle([&] {
        SaveAt(2, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        Open(false);
        OnSaveScreen([&] {
            // Slot 2 is selected; slot 3 is empty.
            Tap(scDown);
            Later(12, [&] {
                // The recorder is emptied after the move down, so the sounds judged below are
                // those that follow Return.
                FRecorder->Clear();
                Tap(scReturn);
                Later(4, [&] {
                    refused = Played("Buzzer") && !Played("Decide") &&
                              GameSystem->Scene == scSaveFile && SaveFileScene->Prepared;
                    Tap(scEscape);
                    // OnTitle is used a second time to wait for the title to come back after the
                    // cancel, which ends the run.
                    OnTitle([&] { FH->RequestClose(); });
                });
            });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(refused) << FRecorder->Joined();
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
}

TEST_F(SaveFileSceneTest, SavingIntoAnEmptySlotCountsTheSaveInsideItAndGoesBackToTheMap) {
    WriteGame();
    int32_t sceneAfter = -1, lastSlot = 0, countInFile = -1, lastInFile = -1, count = -1;
    OnTitle([&] {
        GameState->NewGame();
        TitleScene->Reset();
        // From 41 the count has to become 42 both in the running game and in the file. Slot 5 is
        // free and is selected because it is the last save slot.
        GameSystem->SaveCount = 41;
        GameSystem->LastSaveSlot = 5;
        SaveFileScene->SaveMode = true;
        SaveFileScene->FromMenu = false;
        GameSystem->Scene = scSaveFile;
        OnSaveScreen([&] {
            Tap(scReturn);
            When([] { return GameSystem->Scene != scSaveFile; },
                 [&] {
                     sceneAfter = GameSystem->Scene;
                     lastSlot = GameSystem->LastSaveSlot;
                     count = GameSystem->SaveCount;
                     // Both numbers are overwritten before loading, so 42 and 5 can come from
                     // nowhere but the file. If LoadSlot fails, countInFile and lastInFile keep
                     // their -1 and the test fails.
                     GameSystem->SaveCount = 0;
                     GameSystem->LastSaveSlot = 1;
                     if (GameState->LoadSlot(5)) {
                         countInFile = GameSystem->SaveCount;
                         lastInFile = GameSystem->LastSaveSlot;
                     }
                     FH->RequestClose();
                 });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
    EXPECT_EQ(sceneAfter, scField);
    EXPECT_EQ(lastSlot, 5);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(countInFile, 42) << "counted inside the save itself";
    EXPECT_EQ(lastInFile, 5);
}

TEST_F(SaveFileSceneTest, LoadingASaveRestartsItsMusicAtOnceAndFadesTheMapIn) {
    WriteGame();
    FGame.Write("Music/Village.mid");
    int32_t scene = -1, mapId = -1;
    bool musicAtOnce = false;
    OnTitle([&] {
        // The music is set before SaveAt so that the save carries it. ResetAll then clears the
        // running game, which leaves the save as the source of the name heard later.
        GameSystem->CurrentMusic.FileName = "Village";
        GameSystem->CurrentMusic.FadeIn = 3000;
        SaveAt(8, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        GameState->ResetAll();
        Open(false);
        OnSaveScreen([&] {
            FRecorder->Clear();
            Tap(scReturn);
            When([] { return GameSystem->Scene == scField && ScreenBoard().Brightness == 100; },
                 [&] {
                     scene = GameSystem->Scene;
                     mapId = GameParty->MapId;
                     const std::string calls = FRecorder->Joined();
                     const size_t play = calls.find("/Music/Village.mid)");
                     // The second search starts where the play call was found, so a FadeInMusic(0)
                     // from before it does not count. The 0 also shows that the stored fade-in of
                     // 3000 is not used on loading.
                     musicAtOnce = play != std::string::npos &&
                                   calls.find("FadeInMusic(0)", play) != std::string::npos;
                     FH->RequestClose();
                 });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(FH->Messages.empty()) << FH->Messages[0].Text;
    EXPECT_EQ(scene, scField);
    EXPECT_EQ(mapId, 1);
    EXPECT_TRUE(musicAtOnce) << FRecorder->Joined();
    EXPECT_TRUE(Played("FadeOutMusic(800)")) << FRecorder->Joined();
}

TEST_F(SaveFileSceneTest, ASlotDamagedAfterTheScreenWasSetUpIsRefusedBeforeAnyFade) {
    WriteGame();
    bool refused = false;
    OnTitle([&] {
        SaveAt(3, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        Open(false);
        OnSaveScreen([&] {
            ASSERT_EQ(SaveFileScene->SelectedSlot, 3);
            // The explicit length of 14 covers one length byte, the eleven letters of the
            // signature and two more bytes. Read in the order ReplaceHeader uses, those two are a
            // chunk's id and length, and the file ends where the payload would begin.
            FGame.Write("Save03.qsd", std::string("\x0bQorSaveData\x64\x7f", 14));
            FRecorder->Clear();
            Tap(scReturn);
            Later(4, [&] {
                // The refusal has to come without a fade: the music goes on, the brightness stays
                // at 100 and the scene remains prepared. The slot's window must also have turned
                // to empty, since its time is no longer above 0.
                refused = Played("Buzzer") && !Played("FadeOutMusic") &&
                          GameSystem->Scene == scSaveFile && SaveFileScene->Prepared &&
                          ScreenBoard().Brightness == 100 &&
                          !(SaveFileScene->SlotWindow(3).SaveTime > 0);
                FH->RequestClose();
            });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(refused) << FRecorder->Joined();
    ASSERT_EQ(FH->Messages.size(), 1u);
    EXPECT_NE(FH->Messages[0].Text.find("Save03.qsd"), std::string::npos) << FH->Messages[0].Text;
}

TEST_F(SaveFileSceneTest, AFailedSaveKeepsTheGameOnTheScreenWithItsNumbersAndTheOldSlot) {
    WriteGame();
    // A folder where the slot's file would go: the save cannot replace it.
    std::filesystem::create_directories(SlotFile(4));
    // A folder with a file in it can be neither replaced by a renamed file nor removed as an empty
    // one could. The file's text shows at the end that the old content was left alone.
    FGame.Write("Save04.qsd/keep", "old");
    int32_t lastSlot = 0, count = 0, scene = -1;
    bool stillPrepared = false;
    OnTitle([&] {
        GameSystem->LastSaveSlot = 4;
        GameSystem->SaveCount = 7;
        Open(true);
        OnSaveScreen([&] {
            FRecorder->Clear();
            Tap(scReturn);
            Later(6, [&] {
                // A successful save counts itself inside the file, so the number is raised before
                // the outcome is known. After a failure the game must still say 7, or the next
                // save would count one too many.
                lastSlot = GameSystem->LastSaveSlot;
                count = GameSystem->SaveCount;
                scene = GameSystem->Scene;
                stillPrepared = SaveFileScene->Prepared;
                FH->RequestClose();
            });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_EQ(scene, scSaveFile);
    EXPECT_TRUE(stillPrepared);
    EXPECT_EQ(lastSlot, 4);
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(Played("Buzzer")) << FRecorder->Joined();
    ASSERT_EQ(FH->Messages.size(), 1u);
    EXPECT_NE(FH->Messages[0].Text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(ReadFile(FGame / "Save04.qsd/keep"), "old");
    // The folder itself is called Save04.qsd, without a dot after it, so it does not match. A
    // leftover such as Save04.qsd.x would.
    for (const auto& e : std::filesystem::directory_iterator(FGame.Path()))
        EXPECT_EQ(e.path().filename().string().find("Save04.qsd."), std::string::npos)
            << "a temporary file is left: " << e.path();
}

TEST_F(SaveFileSceneTest, ASaveThatFailsToLoadGivesAMessageAndTheLoadScreenAgain) {
    WriteGame();
    int32_t sceneAfter = -1;
    bool preparedAgain = false;
    int32_t mapAfter = -1;
    OnTitle([&] {
        // Its framing is sound, but the map it stands on is gone.
        SaveAt(6, LocalDays(2026, 5, 1, 9, 0, 0, 0), 99);
        Open(false);
        OnSaveScreen([&] {
            ASSERT_EQ(SaveFileScene->SelectedSlot, 6);
            Tap(scReturn);
            // The old screen is still prepared and bright right after Return, so OnSaveScreen
            // would fire on it at once. Waiting for Prepared to drop first makes sure that the
            // screen seen next is the one set up after the failed load.
            When([] { return !SaveFileScene->Prepared; },
                 [&] {
                     OnSaveScreen([&] {
                         sceneAfter = GameSystem->Scene;
                         preparedAgain = SaveFileScene->Prepared;
                         mapAfter = GameParty->MapId;
                         FH->RequestClose();
                     });
                 });
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_EQ(sceneAfter, scSaveFile);
    EXPECT_TRUE(preparedAgain);
    EXPECT_EQ(mapAfter, 0) << "the half-read game is reset";
    ASSERT_EQ(FH->Messages.size(), 1u);
    EXPECT_NE(FH->Messages[0].Text.find("could not be loaded"), std::string::npos);
}

TEST_F(SaveFileSceneTest, ADamagedSlotShowsAsEmptyWithBlankFaces) {
    WriteGame();
    bool empty = false;
    OnTitle([&] {
        SaveAt(1, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        // The length byte is right but the last letter of the signature is wrong, and the next
        // file has no bytes at all. Slot 1 holds a sound save for comparison, so a screen that
        // showed everything as empty would fail too.
        FGame.Write("Save02.qsd", "\x0bQorSaveDat!");
        FGame.Write("Save03.qsd", "");
        Open(false);
        OnSaveScreen([&] {
            empty = !(SaveFileScene->SlotWindow(2).SaveTime > 0) &&
                    !(SaveFileScene->SlotWindow(3).SaveTime > 0) &&
                    SaveFileScene->SlotWindow(1).SaveTime > 0;
            for (int32_t slot = 2; slot <= 3; ++slot)
                for (TGlimraSheet& face : SaveFileScene->SlotWindow(slot).FaceSheets)
                    EXPECT_TRUE(face.IsRectClear(face.BoundsRect()));
            FH->RequestClose();
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    EXPECT_TRUE(empty);
}

TEST_F(SaveFileSceneTest, FacesOfTheHeaderShowTheirCellAndAnIndexNoSheetHoldsIsBlank) {
    WriteGame();
    // Sixteen faces, each cell filled with an index of its own.
    FGame.Write("FaceSet/Folk.png",
                mainfix::PngBytes(mainfix::Picture(192, 192, [](int32_t x, int32_t y) {
                    // Four cells of 48 pixels fit across and down, so the sixteen cells get the
                    // values 1 to 16. None is 0, which keeps a blank face apart from a drawn one.
                    return static_cast<uint8_t>(1 + x / 48 + y / 48 * 4);
                })));
    std::vector<uint8_t> faces[4];
    OnTitle([&] {
        SaveAt(1, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        TQorgSaveHeader header;
        header.Clear();
        // The time has to be above 0, because a slot without one counts as empty.
        header.SaveTime = LocalDays(2026, 5, 1, 9, 0, 0, 0);
        header.LeaderName = "Lead";
        header.LeaderLevel = 3;
        header.LeaderHP = 40;
        header.FaceName1 = "Folk";
        // Index 6 lies on the sheet and is filled with 1 + 2 + 4 = 7. The others have nothing to
        // show: -7 is below the first cell, 0x7fffffff is the largest int32_t, and the fourth face
        // names a sheet that was not written.
        header.FaceIndex1 = 6;
        header.FaceName2 = "Folk";
        header.FaceIndex2 = -7;
        header.FaceName3 = "Folk";
        header.FaceIndex3 = 0x7fffffff;
        header.FaceName4 = "Missing";
        header.FaceIndex4 = 1;
        ReplaceHeader(1, header);
        Open(false);
        OnSaveScreen([&] {
            for (int32_t i = 0; i < 4; ++i) {
                const TGlimraSheet& face = SaveFileScene->SlotWindow(1).FaceSheets[i];
                // The pixels are copied out during the run, because the comparison takes place
                // after Run has returned.
                faces[i].assign(face.Pixels(), face.Pixels() + 48 * 48);
            }
            FH->RequestClose();
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    // Index 6: column 2, row 1.
    EXPECT_EQ(faces[0], std::vector<uint8_t>(48 * 48, 1 + 2 + 4));
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(faces[i], std::vector<uint8_t>(48 * 48, 0)) << "face " << i + 1;
}

// A face name comes from the save: it names a face of the game, never a file
// elsewhere (a picture outside the game, a pipe the screen would wait on).
TEST_F(SaveFileSceneTest, AFaceNamedByAPathOutsideTheGameIsNotOpened) {
    WriteGame();
    TTempFolder outside;
    // The picture has the size of one face and is filled with 9, so if it were opened the face
    // would hold nines and not the expected zeros.
    const std::string picture = outside.Write(
        "Out.png", mainfix::PngBytes(mainfix::Picture(
                       48, 48, [](int32_t, int32_t) { return static_cast<uint8_t>(9); })));
    const std::string pipe = outside / "pipe";
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // A screen that opened it would stop the run.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<uint8_t> faces[2];
    OnTitle([&] {
        SaveAt(1, LocalDays(2026, 5, 1, 9, 0, 0, 0));
        TQorgSaveHeader header;
        header.Clear();
        header.SaveTime = LocalDays(2026, 5, 1, 9, 0, 0, 0);
        header.FaceName1 = picture;
        header.FaceName2 = pipe;
        ReplaceHeader(1, header);
        Open(false);
        OnSaveScreen([&] {
            for (int32_t i = 0; i < 2; ++i) {
                const TGlimraSheet& face = SaveFileScene->SlotWindow(1).FaceSheets[i];
                faces[i].assign(face.Pixels(), face.Pixels() + 48 * 48);
            }
            FH->RequestClose();
        });
    });
    EXPECT_EQ(Run({"TestPlay", "HideTitle", "Window"}), 0);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(faces[i], std::vector<uint8_t>(48 * 48, 0)) << "face " << i + 1;
}

}  // namespace
