/*
 * Drives windows one Update at a time over a painted skin and checks both their state and their
 * pixels, from cursor moves, scrolling and opening up to the gold, help, item and skill windows.
 * The key snapshot set through Keys stays until it is set again, so one call feeds the Updates
 * that follow it. Pixels of WindowImage and Contents are palette indices that tell which skin part
 * was drawn, while the board holds 16-bit colours. Sounds() empties its record when read, but
 * Glyphs.Asked grows until a test clears it. The item and skill tests start from the two items
 * that ListWindowsTest gives the party.
 */
#include "windows/GameWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/QD_Item.h"
#include "data/QD_Skill.h"
#include "data/QD_Vocabulary.h"
#include "platform/RunTime.h"
#include "windows/WindowFixtures.h"

namespace {

using winfix::AllPixels;
using winfix::WindowTest;

// A list whose item i reads "Item i".
class TListWindow : public TQorWindow {
  public:
    void DrawItem(int32_t x, int32_t y, int32_t index) override {
        DrawText(x, y, "Item " + std::to_string(index), 0, false);
    }
    int Drawn = 0;
};

class GameWindowsTest : public WindowTest {
  protected:
    // A list of `count` items in `columns` columns, `rows` visible rows,
    // open, input enabled, at the given top row and cursor.
    void MakeList(TListWindow& w, int32_t columns, int32_t count, int32_t rows, int32_t topRow = 0,
                  int32_t cursor = 0) {
        w.Columns = columns;
        // The 16 pixels beyond the rows are the border, 8 at the top and 8 at the bottom: 6 rows
        // give a height of 112.
        w.Setup(0, 0, 320, 16 * rows + 16, false);
        w.ItemCount = count;
        w.SetInputEnabled(true);
        w.SetTopRow(topRow);
        w.Cursor = cursor;
        // Reading the sounds throws them away, so a later Sounds() holds just what the test itself
        // causes.
        Sounds();
    }
    // The characters drawn since the last look, spaces left out.
    std::string AskedText() {
        // Glyphs.Asked is left as it is; a test clears it to start a new look.
        std::string s;
        for (const std::string& c : Glyphs.Asked)
            if (c != " ") s += c;
        return s;
    }
};

// ---- Cursor ---------------------------------------------------------------------

TEST_F(GameWindowsTest, CursorMovesByTheRepeatPulsesAndScrollsAtTheEdges) {
    // WantOffset is the offset at the moment a scroll begins, before the slide's first step: -16
    // after a scroll down, 16 after a scroll up.
    struct TCase {
        const char* Name;
        int32_t Columns, Count, Rows, TopRow, Cursor;
        TInputButtons Keys;
        int32_t WantCursor, WantTopRow, WantOffset;
        bool WantSound;
    };
    const TInputButtons down = InputBit(ibDown), up = InputBit(ibUp);
    const TInputButtons right = InputBit(ibRight), left = InputBit(ibLeft);
    // A list whose rows all fit wraps around; a longer one stops at its ends. With two columns,
    // down adds 2 and is refused when that passes the last item: with 7 items, 5 + 2 = 7 is no
    // item, so the cursor stays at 5. Opposite keys in one frame cancel out, and as the cursor
    // ends where it began, no sound is due.
    const TCase cases[] = {
        {"fitting list wraps down", 1, 3, 6, 0, 2, down, 0, 0, 0, true},
        {"fitting list wraps up", 1, 3, 6, 0, 0, up, 2, 0, 0, true},
        {"long list stops at the end", 1, 10, 6, 4, 9, down, 9, 4, 0, false},
        {"long list stops at the start", 1, 10, 6, 0, 0, up, 0, 0, 0, false},
        {"long list scrolls down", 1, 10, 6, 0, 5, down, 6, 1, -16, true},
        {"long list scrolls up", 1, 10, 6, 3, 3, up, 2, 2, 16, true},
        {"empty list", 1, 0, 6, 0, 0, down | up, 0, 0, 0, false},
        {"empty two-column list", 2, 0, 3, 0, 0, down | right, 0, 0, 0, false},
        {"one column ignores right and left", 1, 3, 6, 0, 1, right | left, 1, 0, 0, false},
        {"two columns: down into a hidden row", 2, 7, 3, 0, 5, down, 6, 1, -16, true},
        {"two columns: nothing below", 2, 7, 3, 1, 5, down, 5, 1, 0, false},
        {"two columns: down stops at the last item", 2, 7, 3, 0, 3, down, 5, 0, 0, true},
        {"two columns: up by a row", 2, 7, 3, 0, 3, up, 1, 0, 0, true},
        {"two columns: up from the first row", 2, 7, 3, 0, 1, up, 1, 0, 0, false},
        {"two columns: up scrolls", 2, 7, 3, 1, 2, up, 0, 0, 16, true},
        {"two columns: right stops at the last", 2, 7, 3, 1, 6, right, 6, 1, 0, false},
        {"two columns: left stops at the first", 2, 7, 3, 0, 0, left, 0, 0, 0, false},
        {"two columns: right then left", 2, 7, 3, 0, 2, right | left, 2, 0, 0, false},
        {"down and up in one frame", 1, 10, 6, 0, 4, down | up, 4, 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TListWindow w;
        MakeList(w, c.Columns, c.Count, c.Rows, c.TopRow, c.Cursor);
        Keys(c.Keys);
        w.Update();
        EXPECT_EQ(w.Cursor, c.WantCursor);
        EXPECT_EQ(w.TopRow, c.WantTopRow);
        // The slide has already moved its first 4 pixels.
        const int32_t offset = c.WantOffset == 0 ? 0 : c.WantOffset - (c.WantOffset > 0 ? 4 : -4);
        // The Update that takes the key also runs the first slide step, so -16 reads as -12 and 16
        // as 12.
        EXPECT_EQ(w.ScrollOffset, offset);
        // Comparing the whole list also catches a sound played twice or a wrong one beside it.
        EXPECT_EQ(Sounds(),
                  c.WantSound ? std::vector<std::string>{"Cursor"} : std::vector<std::string>{});
    }
}

// A slide of 16 pixels at 4 a frame takes four Updates, counting the one that starts it. The down
// key stays in the snapshot throughout, so a cursor that holds still shows that the window is
// ignoring it.
TEST_F(GameWindowsTest, CursorWaitsForTheSlideAndTheOpening) {
    TListWindow w;
    MakeList(w, 1, 10, 6, 0, 5);
    Keys(InputBit(ibDown));
    w.Update();  // the slide starts
    ASSERT_EQ(w.ScrollOffset, -12);
    // The third of these brings the offset from -4 to 0 but still takes no key; the move to 7
    // comes one Update later.
    for (int i = 0; i < 3; ++i) w.Update();
    EXPECT_EQ(w.Cursor, 6) << "no move while the slide runs";
    EXPECT_EQ(w.ScrollOffset, 0);
    w.Update();
    EXPECT_EQ(w.Cursor, 7);

    TListWindow opening;
    opening.Setup(0, 0, 320, 112, true);
    opening.ItemCount = 3;
    opening.SetInputEnabled(true);
    // The opening starts at step 1 and needs seven Updates, so after six the window is still
    // opening.
    for (int i = 0; i < 6; ++i) opening.Update();
    EXPECT_EQ(opening.Cursor, 0) << "no move while opening";
    opening.Update();
    EXPECT_TRUE(opening.IsOpen());
    EXPECT_EQ(opening.Cursor, 1) << "the frame the opening ends takes input";
}

TEST_F(GameWindowsTest, SetCursorKeepsWithinTheListAndScrollsItIntoView) {
    TListWindow w;
    MakeList(w, 2, 20, 3);
    // 99 is cut to the last item, 19, which stands in row 19 / 2 = 9. With three rows visible the
    // top row becomes 9 - 2 = 7.
    w.SetCursor(99);
    EXPECT_EQ(w.Cursor, 19);
    EXPECT_EQ(w.TopRow, 7);  // row 9 is the last of three visible
    // Item 2 is in row 1, above the view, so that row becomes the top one. Item 5 is in row 2,
    // within rows 1 to 3, and moves nothing.
    w.SetCursor(2);
    EXPECT_EQ(w.TopRow, 1);
    w.SetCursor(5);
    EXPECT_EQ(w.TopRow, 1) << "already visible";
}

TEST_F(GameWindowsTest, TheCursorBlinksEveryTenFramesWhileInputIsEnabled) {
    TListWindow w;
    MakeList(w, 1, 3, 4);
    NoKeys();
    // The cursor frames are hollow, so the probe is the corner pixel, which lies on the 8-pixel
    // rim and shows the frame's index.
    const TRect r = w.GetItemRect(0);
    std::vector<uint8_t> seen;
    for (int i = 0; i < 30; ++i) {
        w.Update();
        seen.push_back(w.WindowImage.ScanLine(r.Top)[r.Left]);
    }
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(seen[i], (i / 10) % 2 == 0 ? winfix::kCursor0 : winfix::kCursor1) << i;
    // Active without input: frame 1, steady.
    w.SetInputEnabled(false);
    w.SetActive(true);
    // Twelve frames are longer than one blink phase of ten, so a cursor that still blinked would
    // have changed within them.
    for (int i = 0; i < 12; ++i) w.Update();
    EXPECT_EQ(w.WindowImage.ScanLine(r.Top)[r.Left], winfix::kCursor1);
}

// After any run of scrolls, down past the ring and back, the settled picture
// with the cursor off is what a fresh Refresh at that top row draws.
TEST_F(GameWindowsTest, ScrolledPictureEqualsAFreshRefresh) {
    for (int32_t columns : {1, 2}) {
        SCOPED_TRACE(columns);
        TListWindow w;
        MakeList(w, columns, 23, 4);
        // Seeding inside the loop gives both column counts a repeatable run of their own.
        RandSeed = 7;
        // Steps 0 to 24 go down, 25 to 39 go up, and the rest choose at random.
        for (int step = 0; step < 60; ++step) {
            const bool goDown = step < 25 ? true : step < 40 ? false : Random(2) == 0;
            // One key a frame: down with right together may leave the cursor
            // two rows down, below the view, for the single scroll a frame.
            const bool sideways = columns == 2 && Random(3) == 0;
            Keys(InputBit(sideways ? ibRight : goDown ? ibDown : ibUp));
            w.Update();
            NoKeys();
            while (w.ScrollOffset != 0) w.Update();
            if (step % 7 != 6) continue;
            // The fresh window below never gets input and so shows no cursor; this one must drop
            // its cursor before the two pictures can match.
            w.SetActive(false);
            TListWindow fresh;
            fresh.Columns = columns;
            fresh.Setup(0, 0, 320, 80, false);
            fresh.ItemCount = 23;
            fresh.SetTopRow(w.TopRow);
            const std::vector<uint8_t> got = AllPixels(w.WindowImage);
            const std::vector<uint8_t> want = AllPixels(fresh.WindowImage);
            const size_t at = static_cast<size_t>(
                std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
            // The index of the first differing pixel equals the size when none differs. Otherwise
            // it gives the place, since a row is 320 pixels wide.
            ASSERT_EQ(at, got.size()) << "step " << step << " top row " << w.TopRow << " at ("
                                      << at % 320 << ", " << at / 320 << ")";
            // Input comes back on after the SetActive(false) above, before the next step sends its
            // key.
            w.SetInputEnabled(true);
        }
    }
}

// ---- Opening, closing and drawing -------------------------------------------------

TEST_F(GameWindowsTest, SquashCutsTheTruncatedFractionOfTheHeight) {
    struct TCase {
        int32_t Height, Opening, Closing, Want;
    };
    // With half the height as H, closing cuts H * step / 7 and opening H * (8 - step) / 7,
    // truncated and at most H. Height 80 at opening step 4 gives 40 * 4 / 7 = 22.86, so 22. With
    // both steps 0 the result is H as well, as 8 / 7 is capped.
    const TCase cases[] = {
        {112, 0, 1, 8},  // 7 when the fraction is rounded to a double first
        {112, 0, 7, 56}, {112, 0, 8, 56}, {112, 1, 0, 56}, {112, 2, 0, 48}, {112, 8, 0, 0},
        {112, 0, 0, 56}, {80, 0, 3, 17},  {80, 4, 0, 22},  {32, 7, 0, 2},   {240, 0, 1, 17},
    };
    for (const TCase& c : cases) {
        TQorWindow w;
        w.Setup(0, 0, 64, c.Height, false);
        // The steps are set by hand, so step 8, past the end of either run, can be checked too.
        w.OpeningStep = c.Opening;
        w.ClosingStep = c.Closing;
        EXPECT_EQ(w.SquashPixels(), c.Want) << c.Height << " " << c.Opening << " " << c.Closing;
    }
}

TEST_F(GameWindowsTest, OpeningAndClosingTakeSevenFramesEach) {
    TQorWindow w;
    w.Close();
    EXPECT_FALSE(w.IsShown()) << "closing a hidden window does nothing";
    w.Setup(10, 20, 100, 112, true);
    EXPECT_TRUE(w.IsShown());
    EXPECT_EQ(w.OpeningStep, 1);
    for (int i = 0; i < 6; ++i) w.Update();
    EXPECT_FALSE(w.IsOpen());
    w.Update();
    EXPECT_TRUE(w.IsOpen());
    EXPECT_TRUE(w.IsOpenAndOpaque());

    // Flat on the first frame: nothing drawn; full height once open.
    Board().Clear();
    w.Draw();
    // The window covers rows 20 to 20 + 112 - 1 = 131, so row 132 must stay as cleared.
    EXPECT_NE(Board().ScanLine(20)[50], 0);
    EXPECT_NE(Board().ScanLine(131)[50], 0);
    EXPECT_EQ(Board().ScanLine(132)[50], 0);

    w.Close();
    EXPECT_EQ(w.ClosingStep, 1);
    // Six Updates leave the window on its last closing step; the seventh hides it and puts the
    // step back to 0.
    for (int i = 0; i < 6; ++i) w.Update();
    EXPECT_TRUE(w.IsShown());
    w.Update();
    EXPECT_FALSE(w.IsShown());
    EXPECT_EQ(w.ClosingStep, 0);
}

TEST_F(GameWindowsTest, AWindowSetUpAgainWhileClosingFinishesTheSquashThenOpens) {
    TQorWindow w;
    w.Setup(0, 0, 100, 80, false);
    w.Close();
    w.Setup(0, 0, 100, 80, true);
    EXPECT_EQ(w.ClosingStep, 0) << "a close of this very frame is forgotten";

    w.Close();
    w.Update();
    w.Setup(0, 0, 100, 80, true);
    // One Update has already moved the close on, so this Setup keeps the squash running and the
    // opening waits behind it.
    EXPECT_EQ(w.ClosingStep, 2);
    int frames = 0;
    // The limit of 40 turns a window that never opens into a failed count instead of an endless
    // loop.
    while (!w.IsOpen() && frames < 40) {
        w.Update();
        ++frames;
        ASSERT_TRUE(w.IsShown());
    }
    // The close had used one of its seven frames, which leaves six, and the opening then takes its
    // full seven.
    EXPECT_EQ(frames, 6 + 7);
}

TEST_F(GameWindowsTest, ArrowsBlinkTwentyFramesOnAndTwentyOff) {
    TListWindow w;
    w.Setup(0, 0, 320, 80, false);
    w.ItemCount = 20;
    w.SetTopRow(2);
    // Draw puts 16-bit colours on the board, so the arrow indices go through the skin's palette
    // before they can be compared.
    const std::array<uint16_t, 256>& colours = GameSystem->SystemGraphic.Skin.DisplayPalette;
    // The arrow is 16 pixels wide and centred in 320, so its left edge is at 152; 4 more lands
    // inside it.
    const int32_t ax = 160 - 8 + 4;
    auto arrows = [&] {
        Board().Clear();
        w.Draw();
        return std::pair(Board().ScanLine(2)[ax] == colours[winfix::kUpArrow],
                         Board().ScanLine(74)[ax] == colours[winfix::kDownArrow]);
    };
    // Top row 2 of 20 leaves rows hidden both above and below, so both arrows are due and blink
    // together. The look comes before the Update, which makes frame 0 the untouched state after
    // Setup.
    for (int frame = 0; frame < 45; ++frame) {
        const bool on = frame < 20 || frame >= 40;
        EXPECT_EQ(arrows(), std::pair(on, on)) << frame;
        w.Update();
    }
    // Restarting the count puts the blink in its lit phase, so an arrow missing below is missing
    // because of the top row.
    w.FrameCount = 0;
    w.SetTopRow(0);
    EXPECT_EQ(arrows(), std::pair(false, true)) << "no up arrow at the top";
    w.SetTopRow(16);  // rows 16..19 are the last
    EXPECT_EQ(arrows(), std::pair(true, false)) << "no down arrow at the end";
}

TEST_F(GameWindowsTest, DirectTextShowsWithoutARefreshOnlyAtTheTopRow) {
    TQorWindow w;
    w.Setup(0, 0, 100, 48, false);
    const std::vector<uint8_t> before = AllPixels(w.WindowImage);
    w.DrawText(8, 8, "AB", 2, true);
    EXPECT_NE(AllPixels(w.WindowImage), before);
    EXPECT_EQ(w.WindowImage.ScanLine(10)[8], winfix::kTextBase + 2);
    // The refresh wipes the text drawn above; otherwise the old AB would still light the pixel
    // checked last.
    w.Refresh();
    w.TopRow = 1;
    w.DrawText(8, 8, "AB", 2, true);
    EXPECT_EQ(w.WindowImage.ScanLine(10)[8], winfix::kBack);
}

// ---- Standard windows -----------------------------------------------------------

TEST_F(GameWindowsTest, GoldWindowDrawsTheAmountOnceOpen) {
    DbVocabulary->Currency = "G";
    GamePartyInfo->Gold = 1234;
    TQorGoldWindow w;
    w.SetupAndRefresh(232, 0, 88, 32, true);
    // Drops whatever the setup drew, so that text drawn during the opening would stand out.
    Glyphs.Asked.clear();
    for (int i = 0; i < 6; ++i) w.Update();
    EXPECT_TRUE(Glyphs.Asked.empty()) << "nothing drawn while opening";
    w.Update();
    ASSERT_TRUE(w.IsOpen());
    EXPECT_EQ(AskedText(), "1234G");
    // "%6d" right-aligned so that the word ends 8 pixels from the edge.
    EXPECT_EQ(w.WindowImage.ScanLine(10)[88 - 6 - 8], winfix::kTextBase + 1);
    // The amount starts at 88 - 6 - 44 = 38, and two padding spaces of 6 pixels put its first
    // digit at 50. Six characters end at 38 + 36 = 74, where the currency begins in colour 1.
    EXPECT_EQ(w.WindowImage.ScanLine(10)[88 - 6 - 44 + 12], winfix::kTextBase + 0);
    Glyphs.Asked.clear();
    w.Update();
    EXPECT_TRUE(Glyphs.Asked.empty()) << "drawn once";
}

TEST_F(GameWindowsTest, HelpTextTurnsSpacesNarrowAndRedrawsOnlyOnAChange) {
    TQorHelpWindow w;
    w.Setup(0, 0, 320, 32, false);
    w.SetText("a b\xB0\xA0");
    // The space becomes byte 01 and the bytes B0 A0 pass unchanged. The literal is split because b
    // is a hex digit and would otherwise be read into the escape.
    EXPECT_EQ(w.Text,
              "a\x01"
              "b\xB0\xA0");
    Glyphs.Asked.clear();
    // The text is given with its plain space again, and must still count as unchanged against the
    // stored, converted one.
    w.SetText("a b\xB0\xA0");
    EXPECT_TRUE(Glyphs.Asked.empty());
    w.Hide();
    EXPECT_EQ(w.Text, "");
}

class ListWindowsTest : public GameWindowsTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as the scene and the party used below belong to the game
        // objects it prepares.
        GameWindowsTest::SetUp();
        GameSystem->Scene = scMenu;
        TQorItemItem& potion = *DbItems->AddItem();
        Potion = potion.Id;
        potion.Name = "Potion";
        potion.Description = "Heals";
        potion.ItemType = itMedicine;
        TQorItemItem& sword = *DbItems->AddItem();
        sword.Name = "Sword";
        sword.ItemType = itWeapon;  // never used from the list
        Sword = sword.Id;
        // The amounts 3 and 12 cover both a padded and a full two-digit quantity.
        GamePartyInfo->GainItem(Potion, 3);
        GamePartyInfo->GainItem(Sword, 12);
    }
    int32_t Potion = 0, Sword = 0;
};

TEST_F(ListWindowsTest, ItemListColoursWhatCannotBeUsedGreyQuantityToo) {
    TQorItemWindow w;
    w.Setup(0);
    EXPECT_EQ(w.Y, 32);
    EXPECT_EQ(w.Height, 208);
    EXPECT_EQ(w.Columns, 2);
    EXPECT_EQ(w.ItemCount, 2);
    EXPECT_TRUE(w.InputEnabled);
    EXPECT_EQ(w.HelpWindow.Text, "Heals");
    // The name at the cell's left + 4, the quantity 120 further.
    const TRect a = w.GetContentsRect(0), b = w.GetContentsRect(1);
    // The top left pixel of a glyph is lit for any character and lies 2 rows below the text's y,
    // so it gives the text colour whatever the letter.
    auto colourAt = [&](int32_t x, int32_t y) { return w.Contents.ScanLine(y + 2)[x]; };
    EXPECT_EQ(colourAt(a.Left + 4, a.Top), winfix::kTextBase + 0);
    EXPECT_EQ(colourAt(a.Left + 4 + 120, a.Top), winfix::kTextBase + 0);
    EXPECT_EQ(colourAt(b.Left + 4, b.Top), winfix::kTextBase + 3);
    EXPECT_EQ(colourAt(b.Left + 4 + 120, b.Top), winfix::kTextBase + 3);
    // "：" then the quantity as "%2d".
    EXPECT_NE(AskedText().find("Sword\xA3\xBA"
                               "12"),
              std::string::npos)
        << AskedText();
    EXPECT_NE(AskedText().find("Potion\xA3\xBA"
                               "3"),
              std::string::npos)
        << AskedText();

    // Set up again without a Hide: the same help text is drawn again.
    Glyphs.Asked.clear();
    w.Setup(0);
    // Heals has five letters, so this position means it was the last text drawn.
    EXPECT_EQ(AskedText().rfind("Heals"), AskedText().size() - 5) << AskedText();

    w.Cursor = 1;
    // The cursor was moved by hand, and this Update brings the help text in line with it: empty,
    // as Sword has no description.
    w.Update();
    EXPECT_EQ(w.GetSelectedItem(), Sword);
    EXPECT_EQ(w.HelpWindow.Text, "");
    // With two items, cursor 5 is on none, and 0 stands for no item.
    w.Cursor = 5;
    EXPECT_EQ(w.GetSelectedItem(), 0);

    GameSystem->Scene = scBattle;
    TQorItemWindow battle;
    battle.Setup(0);
    EXPECT_EQ(battle.Y, 160);
    EXPECT_EQ(battle.Height, 80);
    battle.Hide();
    EXPECT_FALSE(battle.HelpWindow.IsShown());
}

TEST_F(ListWindowsTest, SkillListHalvesCostsAndGivesNoSkillOffTheList) {
    TQorSkillItem& fire = *DbSkills->AddItem();
    fire.Name = "Fire";
    fire.SPCost = 5;
    fire.Description = "Burns";
    TQorSkillItem& ice = *DbSkills->AddItem();
    ice.Name = "Ice";
    ice.SPCost = 0;
    TQorItemItem& ring = *DbItems->AddItem();
    ring.ItemType = itAccessory;
    ring.HalfSPCost = true;
    TQorgPlayerItem& hero = NewActor("Hero");
    GamePartyInfo->AddMember(hero.Id);

    TQorSkillWindow w;
    w.Setup(hero.Id);
    EXPECT_EQ(w.ItemCount, 0);
    EXPECT_EQ(w.GetSelectedSkill(), 0) << "no skills: no skill id read";
    EXPECT_TRUE(w.StatusWindow.IsShown());
    EXPECT_EQ(w.Y, 64);

    hero.LearnSkill(fire.Id);
    hero.LearnSkill(ice.Id);
    hero.SetEquipmentDirect(4, ring.Id);
    // Makes sure the ring takes effect first, so a wrong cost below points at the list and not at
    // the equipment.
    ASSERT_TRUE(hero.HalvesSPCost());
    Glyphs.Asked.clear();
    w.Setup(hero.Id);
    EXPECT_EQ(w.HelpWindow.Text, "Burns");
    const std::string asked = AskedText();
    EXPECT_NE(asked.find("Fire-3"), std::string::npos) << asked;  // "-%3d" of (5 + 1) div 2
    EXPECT_NE(asked.find("Ice-0"), std::string::npos) << asked;
    w.SelectSkill(ice.Id);
    EXPECT_EQ(w.Cursor, 1);
    EXPECT_EQ(w.GetSelectedSkill(), ice.Id);
    // No skill with this id was learned, so the search finds nothing.
    w.SelectSkill(ice.Id + 1);
    EXPECT_EQ(w.Cursor, 1) << "absent: the cursor stays";
    w.Hide();
    EXPECT_FALSE(w.StatusWindow.IsShown());
}

}  // namespace

namespace {

// The menu's item list scrolled down through the slide and back up, drawn
// every frame: the same frames every run, and the frames this drawing has
// always given.
TEST_F(ListWindowsTest, AScrolledItemListDrawsTheSameFrames) {
    // With the two items already held this makes 32, or 16 rows in two columns. The menu list is
    // 208 high and shows 12 rows, so it has to scroll.
    for (int i = 0; i < 30; ++i) {
        TQorItemItem& item = *DbItems->AddItem();
        item.Name = "Thing " + std::to_string(item.Id);
        // Every third item can be used, which mixes both text colours in the frames.
        item.ItemType = i % 3 == 0 ? itMedicine : itPlain;
        item.Description = "About thing " + std::to_string(item.Id);
        GamePartyInfo->GainItem(item.Id, i + 1);
    }
    auto run = [&] {
        std::vector<uint64_t> hashes;
        TQorItemWindow w;
        w.Setup(0);
        for (int frame = 0; frame < 120; ++frame) {
            // Down comes every third frame while a slide takes four, so some pulses fall within a
            // slide and are dropped. Up comes every fourth.
            Keys(frame < 70 ? (frame % 3 == 0 ? InputBit(ibDown) : 0)
                            : (frame % 4 == 0 ? InputBit(ibUp) : 0));
            w.Update();
            // Clearing first keeps the pixels of earlier frames out of this frame's hash.
            Board().Clear();
            w.Draw();
            hashes.push_back(winfix::BoardHash(Board()));
            if (frame == 30 || frame == 119)
                winfix::ShootBoard(Board(), "items" + std::to_string(frame));
        }
        // Shows that the run really scrolled, and that the ups at the end did not bring it back to
        // the top.
        EXPECT_GT(w.TopRow, 0);
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    // A second run with a new window must match frame by frame, so nothing left over from the
    // first may affect the drawing.
    EXPECT_EQ(run(), first);
    // Pins the last frame to a fixed hash, so a change to its pixels fails here; the message
    // prints the hash actually found.
    EXPECT_EQ(first[119], 14522074914042880779u) << first[119];
}

}  // namespace
