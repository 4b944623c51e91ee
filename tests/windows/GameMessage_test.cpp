/*
 * Checks the message window from its first typed byte to its close: typing speed and codes,
 * choices, the inn, number input, placement and whole drawn frames. Most typing and input tests
 * use TTypingWindow, which logs each drawn piece with its frame, so one expected string pins both
 * timing and pen position. The fixture drives it by setting keys and ticking, and owns the bytes
 * that choices write their result to. Scene, face, gold and party are globals, so a test sets what
 * it depends on before it prepares the window. The last test plays a real parallel event in a
 * field world instead.
 */
#include "windows/GameMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/RunTime.h"
#include "support/FieldWorld.h"
#include "support/ScopedHero.h"
#include "windows/WindowFixtures.h"
#include "world/QGD_Event.h"

namespace {

using winfix::WindowTest;

// Notes every piece of text drawn: "frame x y colour text".
class TTypingWindow : public TQorMessageWindow {
  public:
    // The piece is logged before the real drawing, which still takes place, so tests can look at
    // the pixels too. A Draw called between ticks is logged under the number of the last tick.
    void DrawText(int32_t x, int32_t y, const AnsiString& text, int32_t colour,
                  bool direct) override {
        if (Logging) {
            if (!Log.empty()) Log += ' ';
            Log += std::to_string(Frame) + ":" + std::to_string(x) + "," + std::to_string(y) + ":" +
                   std::to_string(colour) + ":" + text;
        }
        TQorMessageWindow::DrawText(x, y, text, colour, direct);
    }
    // The count goes up before Update, so the first update logs as frame 1.
    void Tick() {
        ++Frame;
        Update();
    }
    std::string Log;
    int Frame = 0;
    bool Logging = true;
};

// The x of every piece in a log of TTypingWindow.
std::vector<int32_t> DrawnX(const std::string& log) {
    std::vector<int32_t> xs;
    size_t at = 0;
    // The x follows an entry's first colon, and stoi stops at the comma: "1:80,8:0:A 3:86,8:0:A"
    // gives 80 and 86. Jumping on to the next space skips the entry's other colons.
    while ((at = log.find(':', at)) != std::string::npos) {
        xs.push_back(std::stoi(log.substr(at + 1)));
        at = log.find(' ', at);
        if (at == std::string::npos) break;
    }
    return xs;
}

class GameMessageTest : public WindowTest {
  protected:
    // The choice tests expect small indexes, so a byte still at 0xEE shows that nothing was
    // written.
    GameMessageTest() { Block = std::make_shared<std::vector<uint8_t>>(4, 0xEE); }

    // Frames until the window takes its first decision (at most 200).
    void TypeOut(TTypingWindow& w) {
        // Reaching the limit is no failure here, so a test that needs the input has to check
        // InputEnabled itself.
        for (int i = 0; i < 200 && !(w.InputEnabled && w.WaitFrames == 0); ++i) w.Tick();
    }
    // A message of choices with its result byte 1 of Block.
    void Choices(TTypingWindow& w, std::vector<AnsiString> choices, int32_t cancel = 0) {
        // Prepare has to come first, because it forgets the result target set further down.
        w.Prepare();
        for (const AnsiString& c : choices) w.AddChoice(c);
        w.CancelChoice = cancel;
        w.ResultTarget = TQorResultTarget(Block, 1);
        NoKeys();
        TypeOut(w);
        // A failed ASSERT leaves this helper alone; the calling test still goes on.
        ASSERT_TRUE(w.InputEnabled);
        // Reading the sounds also clears them, so later checks see those of the test's own key
        // presses.
        Sounds();
    }
    void Press(TTypingWindow& w, TInputButtons pressed) {
        // The buttons are down for one tick and cleared after it, so that the next tick does not
        // see them again.
        Keys(pressed, pressed);
        w.Tick();
        NoKeys();
    }

    std::shared_ptr<std::vector<uint8_t>> Block;
};

// ---- Typing ---------------------------------------------------------------------

TEST_F(GameMessageTest, TypingShowsEachByteInItsFrameAtItsPen) {
    // Want is the whole log. The pen starts at 8, a letter is 6 pixels wide and lines are 16
    // apart, so the piece after "AB" is at x 20 and the second line at y 24. A "$A" pair and a
    // double-byte character take 12 pixels, "$$" takes 6 and the narrow space, byte 1, takes 3.
    struct TCase {
        const char* Name;
        std::vector<AnsiString> Lines;  // as given to AddLine
        bool Instant;
        const char* Want;
    };
    // At speed 1 two letters go out in a frame as one piece; at speed 3 single letters come in
    // frames 1, 3 and 5. The pauses of 15 and 60 frames put B in frames 18 and 63, the pause plus
    // two frames after A. Instant text still draws in pairs, all under one frame number. The
    // literal after \x01 is split because the hex escape would otherwise take in the A.
    const TCase cases[] = {
        {"two bytes a frame", {"ABCD"}, false, "1:8,8:0:AB 2:20,8:0:CD"},
        {"speed 3 waits one and a half frames a byte",
         {"\\S[3]ABC"},
         false,
         "1:8,8:0:A 3:14,8:0:B 5:20,8:0:C"},
        {"speed 50 is 20", {"\\S[50]AB"}, false, "1:8,8:0:A 12:14,8:0:B"},
        {"speed 0 is 1", {"\\S[0]AB"}, false, "1:8,8:0:AB"},
        {"a bare speed is 1", {"\\S[3]\\SAB"}, false, "1:8,8:0:AB"},
        {"colour 25 leaves the colour", {"\\C[3]A\\C[25]B"}, false, "1:8,8:3:A 2:14,8:3:B"},
        {"a pause of 15 frames", {"A\\.B"}, false, "1:8,8:0:A 18:14,8:0:B"},
        {"a pause of 60 frames", {"A\\|B"}, false, "1:8,8:0:A 63:14,8:0:B"},
        {"pauses do nothing at once", {"A\\.\\|B"}, true, "1:8,8:0:A 1:14,8:0:B"},
        {"instant on in the text",
         {"\\>ABCDE\\<FGH"},
         false,
         "1:8,8:0:AB 1:20,8:0:CD 1:32,8:0:E 2:38,8:0:FG 3:50,8:0:H"},
        {"every line at once", {"AB", "CD"}, true, "1:8,8:0:AB 1:8,24:0:CD"},
        {"a special glyph keeps its letter", {"$AB"}, false, "1:8,8:0:$A 2:20,8:0:B"},
        {"... also at speed 2", {"\\S[2]$AB"}, false, "1:8,8:0:$A 4:20,8:0:B"},
        {"a dollar sign is one glyph", {"$$B"}, false, "1:8,8:0:$$ 2:14,8:0:B"},
        {"a dollar after a letter starts a pair", {"A$B"}, false, "1:8,8:0:A 2:14,8:0:$B"},
        {"the narrow space",
         {"\\_AB"},
         false,
         "1:8,8:0:\x01"
         "A 2:17,8:0:B"},
        {"an escaped backslash stays literal",
         {"\\\\N[1]"},
         false,
         "1:8,8:0:\\N 2:20,8:0:[1 3:32,8:0:]"},
        {"a double-byte character is one piece",
         {"\xB0\xA1Z"},
         false,
         "1:8,8:0:\xB0\xA1 2:20,8:0:Z"},
        {"a lead byte at the end stands alone", {"A\xB0"}, false, "1:8,8:0:A 2:14,8:0:\xB0"},
        {"a trailing backslash", {"AB\\", "C"}, false, "1:8,8:0:AB 4:8,24:0:C"},
        {"an unclosed colour", {"A\\C[12", "B"}, false, "1:8,8:0:A 3:8,24:12:B"},
        {"an empty line costs a frame", {"", "A"}, false, "2:8,24:0:A"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Test play with Shift held makes text instant. Both are set again for each case, so an
        // instant case does not carry over into the next one.
        TestPlayMode = c.Instant;
        Keys(0, 0, c.Instant ? InputBit(ibShift) : 0);
        GameSystem->Scene = scMenu;  // no opening animation
        TTypingWindow w;
        w.Prepare();
        for (const AnsiString& line : c.Lines) w.AddLine(line);
        // The latest piece expected comes in frame 63, so 80 ticks also catch any stray text drawn
        // after it.
        for (int i = 0; i < 80; ++i) w.Tick();
        EXPECT_EQ(w.Log, c.Want);
        EXPECT_TRUE(w.IsShown()) << "waits for a key";
    }
}

TEST_F(GameMessageTest, OnlyCodesCostAFrameEachButColourAndSpeed) {
    GameSystem->Scene = scMenu;
    TTypingWindow w;
    w.Prepare();
    // Colour and speed run straight on into the next code, so the first frame goes as far as "\<".
    // Then "\^" and the unknown "\x" take a frame each.
    w.AddLine("\\C[1]\\S[1]\\>\\<\\^\\x");
    int frames = 0;
    // Line moves past the count once the text is out; the limit of 50 keeps a stuck window from
    // hanging the test.
    while (w.Line < w.GetLineCount() && frames < 50) {
        w.Tick();
        ++frames;
    }
    // "\>" lets the "\<" after it follow at once: three frames of codes,
    // then the line's end.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(w.Colour, 1);
    EXPECT_TRUE(w.AutoClose);
}

TEST_F(GameMessageTest, AKeyWaitStopsTypingUnlessInstant) {
    GameSystem->Scene = scMenu;
    TTypingWindow w;
    w.Prepare();
    w.AddLine("A\\!B");
    for (int i = 0; i < 10; ++i) w.Tick();
    EXPECT_EQ(w.Log, "1:8,8:0:A");
    EXPECT_TRUE(w.WaitKey);
    // The press is tick 11, and B is logged in that same frame: typing goes on at once with the
    // key.
    Press(w, InputBit(ibDecision));
    EXPECT_FALSE(w.WaitKey);
    EXPECT_EQ(w.Log, "1:8,8:0:A 11:14,8:0:B");

    TestPlayMode = true;
    Keys(0, 0, InputBit(ibShift));
    TTypingWindow fast;
    fast.Prepare();
    fast.AddLine("A\\!B");
    fast.Tick();
    EXPECT_EQ(fast.Log, "1:8,8:0:A 1:14,8:0:B");
    EXPECT_TRUE(fast.WaitKey) << "the wait comes once the text is out";
}

TEST_F(GameMessageTest, TheTextEndsByAKeyOrByItself) {
    GameSystem->Scene = scMenu;
    TTypingWindow w;
    w.Prepare();
    w.AddLine("AB");
    w.Tick();
    w.Tick();  // the frame after the text
    w.Tick();
    EXPECT_TRUE(w.IsOpen());
    // Cancel ends a plain text; no choice or number is waiting for an answer here.
    Press(w, InputBit(ibCancel));
    EXPECT_EQ(w.ClosingStep, 1);
    // The close redraws the window from its skin: it shrinks blank.
    for (uint8_t p : winfix::AllPixels(w.WindowImage)) ASSERT_LT(p, winfix::kTextBase);

    // No key this time: "\^" sets AutoClose, and the window must begin to close by itself within
    // five frames.
    w.Prepare();
    w.AddLine("AB\\^");
    for (int i = 0; i < 5; ++i) w.Tick();
    EXPECT_GE(w.ClosingStep, 1);
}

TEST_F(GameMessageTest, FaceMovesTheTextAndCutsItAtPen227) {
    GameSystem->Scene = scMenu;
    GameSystem->FaceName = "Faces";
    GameSystem->ShowFace = true;
    for (int32_t right : {0, 1}) {
        SCOPED_TRACE(right);
        GameSystem->FaceRight = right;
        TTypingWindow w;
        w.Prepare();
        // Speed 2 makes every letter an entry of its own, so the last x is that of the last letter
        // and not of a pair. Forty letters would reach pen 234, but the 38th, at pen 222, is the
        // last one drawn.
        w.AddLine("\\S[2]" + AnsiString(40, 'A'));
        for (int i = 0; i < 100; ++i) w.Tick();
        // A face on the left moves the text 72 pixels, from 8 to 80; one on the right leaves the
        // start where it is.
        const int32_t left = right == 0 ? 80 : 8;
        const std::vector<int32_t> xs = DrawnX(w.Log);
        ASSERT_FALSE(xs.empty());
        EXPECT_EQ(xs.front(), left);
        EXPECT_EQ(xs.back(), left + 222) << "pen 228 on is not drawn";
    }
    GameSystem->ShowFace = false;
    TTypingWindow plain;
    plain.Prepare();
    // The 50th letter is at pen 294 and the next would be at 300, past the limit, so 60 letters
    // are more than enough to meet it.
    plain.AddLine("\\S[2]" + AnsiString(60, 'A'));
    for (int i = 0; i < 140; ++i) plain.Tick();
    EXPECT_EQ(DrawnX(plain.Log).back(), 8 + 294) << "without a face up to pen 298";
}

// ---- Numbers in brackets ----------------------------------------------------------

// Reads every start of the bracket again after each byte, as the rule is
// worded; the window must give the same in one pass.
int32_t ReferenceArgument(const AnsiString& text, int32_t& index) {
    // Without a '[' at the index the result is -1 and the index stays put. The check also covers
    // an index before or past the text.
    if (index < 0 || static_cast<size_t>(index) >= text.size() || text[index] != '[') return -1;
    ++index;
    int32_t result = -1;
    AnsiString gathered;
    // Each prefix that reads as a number replaces the result, and one that does not leaves it:
    // "12x" gives 1, then 12, and stays at 12. A later prefix can succeed after a failed one, as
    // "$" fails and "$1" reads.
    while (static_cast<size_t>(index) < text.size() && text[index] != ']') {
        gathered += text[index++];
        int32_t v;
        if (TryStrToInt(gathered, v)) result = v;
    }
    // The step over ']' is taken even when the text ran out first: "[12" has three bytes and
    // leaves the index at 4. The window's own parser must match this too.
    ++index;
    return result;
}

TEST(MessageArgument, ReadsTheLongestNumberAtTheStartOfTheBracket) {
    struct TCase {
        AnsiString Text;
        int32_t Start, Want, WantIndex;
    };
    // Where a longer prefix does not fit, the shorter one stands: 2147483648 is too big, so
    // 214748364 remains, and "0x" falls back to its "0". Eight hex digits are read as 32 bits, so
    // $FFFFFFFF gives -1, the same value as no number at all.
    const TCase cases[] = {
        {"[12x]", 0, 12, 5},
        {"[x]", 0, -1, 3},
        {"12]", 0, -1, 0},
        {"[-5]", 0, -5, 4},
        {"[$1F]", 0, 31, 5},
        {"[0x10]", 0, 16, 6},
        {"[0x]", 0, 0, 4},
        {"[ 7]", 0, 7, 4},
        {"[2147483648]", 0, 214748364, 12},
        {"[-2147483648]", 0, INT32_MIN, 13},
        {"[$FFFFFFFF]", 0, -1, 11},
        {"[$123456789]", 0, 0x12345678, 12},
        {"[12", 0, 12, 4},
        {"[]", 0, -1, 2},
        {"[+]", 0, -1, 3},
        {"ab[3]", 2, 3, 5},
        {"[", 0, -1, 2},
        {"[5]", 3, -1, 3},
    };
    for (const TCase& c : cases) {
        int32_t index = c.Start;
        EXPECT_EQ(TQorMessageWindow::ParseNumberArgument(c.Text, index), c.Want) << c.Text;
        EXPECT_EQ(index, c.WantIndex) << c.Text;
    }
    // Made of signs, blanks, hex marks, digits and a ']', so that random texts often come close to
    // a number or end early. The fixed seed gives the same texts in each run.
    const char alphabet[] = " +-$0x9aF]z0123";
    RandSeed = 11;
    for (int n = 0; n < 20000; ++n) {
        AnsiString text = "[";
        const int32_t length = Random(14);
        // sizeof counts the closing zero byte of the string, which must not get into the text.
        for (int32_t i = 0; i < length; ++i) text += alphabet[Random(sizeof alphabet - 1)];
        int32_t a = 0, b = 0;
        const int32_t want = ReferenceArgument(text, a);
        ASSERT_EQ(TQorMessageWindow::ParseNumberArgument(text, b), want) << text;
        ASSERT_EQ(b, a) << text;
    }
}

// ---- Lines ----------------------------------------------------------------------

TEST_F(GameMessageTest, AddLineExpandsNamesVariablesAndTheNarrowSpace) {
    TQorgPlayerItem& hero = NewActor("Hero");
    // With the party emptied first, the new hero is its first member, the one "\N[0]" names.
    while (GamePartyInfo->MemberCount > 0)
        GamePartyInfo->RemoveMember(GamePartyInfo->GetMemberId(0));
    GamePartyInfo->AddMember(hero.Id);
    GameSystem->SetVariable(3, -42);
    const AnsiString id = std::to_string(hero.Id);
    struct TCase {
        AnsiString Text, Want;
    };
    // Names, variables and the narrow space are replaced when the line is added; typing codes such
    // as "\C[2]" stay in it for later. An escaped backslash keeps both its bytes, so that typing
    // can still tell it from a code.
    const TCase cases[] = {
        {"Hi \\N[0]!", "Hi Hero!"},
        {"\\n[" + id + "]", "Hero"},
        {"\\V[3]", "-42"},
        {"\\v[99999999]", "0"},
        {"\\\\N[1]", "\\\\N[1]"},
        {"\\_x", "\x01x"},
        {"\\C[2]\\!", "\\C[2]\\!"},
        {"\\N no bracket", "\\N no bracket"},
        {"\xB0\\N[0]", "\xB0\\N[0]"},  // the backslash is a trail byte
        {"end\\", "end\\"},
    };
    for (const TCase& c : cases) {
        TQorMessageWindow w;
        w.Prepare();
        w.AddLine(c.Text);
        ASSERT_EQ(w.GetLineCount(), 1);
        EXPECT_EQ(w.Lines[0], c.Want) << c.Text;
    }

    GamePartyInfo->RemoveMember(hero.Id);
    TQorMessageWindow w;
    w.Prepare();
    w.AddLine("[\\N[0]]");
    EXPECT_EQ(w.Lines[0], "[]") << "nobody to name";
    // An empty party gives an empty name, but an actor number that cannot be found throws.
    EXPECT_THROW(w.AddLine("\\N[777]"), Exception);
    // One line is in already, so these go past the limit of four; the surplus is dropped without
    // an error.
    for (int i = 0; i < 5; ++i) w.AddLine("x");
    EXPECT_EQ(w.GetLineCount(), 4);
}

TEST_F(GameMessageTest, AGoldCodeOpensTheGoldWindowAwayFromTheMessage) {
    GameSystem->Scene = scField;
    // With avoidance off the message stays at the top, and the gold window has to go to the
    // bottom, at y 208.
    GameSystem->MessageAvoidHero = false;
    GameSystem->MessagePosition = 0;
    TQorMessageWindow w;
    w.Prepare();
    w.AddLine("\\$Price");
    EXPECT_TRUE(w.GoldWindow.IsShown());
    EXPECT_EQ(w.GoldWindow.Y, 208);
    EXPECT_EQ(w.GoldWindow.OpeningStep, 1);
    w.Close();
    w.Prepare();
    w.AddLine("\\$again");  // its close began this frame: back at once
    EXPECT_EQ(w.GoldWindow.OpeningStep, 8);

    GameSystem->Scene = scBattle;
    TQorMessageWindow battle;
    battle.Prepare();
    battle.AddLine("\\$x");
    EXPECT_FALSE(battle.GoldWindow.IsShown()) << "only on the map";
}

// ---- Choices, the inn and numbers --------------------------------------------------

TEST_F(GameMessageTest, ChoicesWriteTheirIndexOrTheCancelValue) {
    struct TCase {
        const char* Name;
        int32_t CancelChoice;
        std::vector<TInputButtons> Frames;
        uint8_t Want;
        std::vector<std::string> WantSounds;
        bool WantClosing;
    };
    const TInputButtons down = InputBit(ibDown), ok = InputBit(ibDecision),
                        cancel = InputBit(ibCancel);
    // CancelChoice counts from 1 and 0 forbids cancelling, while the byte written counts from 0:
    // cancelling with 2 writes 1. When both buttons come together both sounds play, but the cancel
    // value is what remains in the byte.
    const TCase cases[] = {
        {"decision on the second", 0, {down, ok}, 1, {"Cursor", "Decision"}, true},
        {"cancel not allowed", 0, {cancel}, 0xEE, {}, false},
        {"cancel as the second", 2, {cancel}, 1, {"Cancel"}, true},
        {"decision and cancel: cancel wins", 3, {ok | cancel}, 2, {"Decision", "Cancel"}, true},
        {"the fifth choice is selectable",
         0,
         {down, down, down, down, 0, 0, 0, 0, ok},
         4,
         {"Cursor", "Cursor", "Cursor", "Cursor", "Decision"},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        (*Block)[1] = 0xEE;
        TTypingWindow w;
        Choices(w, {"One", "Two", "Three", "Four", "Five"}, c.CancelChoice);
        // The fifth choice counts as an item although the window keeps four lines, so four steps
        // down reach index 4.
        EXPECT_EQ(w.ItemCount, 5);
        EXPECT_EQ(w.GetLineCount(), 4);
        for (TInputButtons keys : c.Frames) Press(w, keys);
        EXPECT_EQ((*Block)[1], c.Want);
        EXPECT_EQ(Sounds(), c.WantSounds);
        EXPECT_EQ(w.ClosingStep > 0, c.WantClosing);
    }
}

TEST_F(GameMessageTest, TheInnRefusesTheStayWithoutEnoughGold) {
    GamePartyInfo->Gold = 50;
    TTypingWindow w;
    Choices(w, {"Stay", "Leave"}, 2);
    w.InnCheck = true;
    w.InnPrice = 100;
    // The cursor is on "Stay", index 0, and 50 gold do not cover 100: the buzzer sounds, the byte
    // keeps its 0xEE and the window stays open. "Leave" is still accepted afterwards.
    Press(w, InputBit(ibDecision));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Buzzer"});
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ((*Block)[1], 0xEE);
    Press(w, InputBit(ibDown));
    Press(w, InputBit(ibDecision));
    EXPECT_EQ((*Block)[1], 1);

    // Gold equal to the price is enough.
    GamePartyInfo->Gold = 100;
    TTypingWindow rich;
    Choices(rich, {"Stay", "Leave"}, 2);
    rich.InnCheck = true;
    rich.InnPrice = 100;
    Press(rich, InputBit(ibDecision));
    EXPECT_EQ((*Block)[1], 0);
}

TEST_F(GameMessageTest, AChoiceWithoutAResultByteFailsTheAssertion) {
    TTypingWindow w;
    Choices(w, {"Yes", "No"});
    // A target that was never given fails the assertion. That differs from one whose bytes have
    // since been freed, which the second half of this test expects to be passed over quietly.
    w.ResultTarget = TQorResultTarget();
    Keys(0, InputBit(ibDecision));
    try {
        w.Tick();
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        const std::string m = e.what();
        // The text must carry this unit name and this number, so changing either in the window's
        // assertion breaks the test.
        EXPECT_NE(m.find("GAMEWINDOWS"), std::string::npos) << m;
        EXPECT_NE(m.find("1137"), std::string::npos) << m;
    }

    // The frame gone while the window waits (a page change drops a
    // parallel script with its question up): the decision and the cancel
    // write nowhere, and the window closes as usual.
    for (TInputButtons key : {InputBit(ibDecision), InputBit(ibCancel)}) {
        SCOPED_TRACE(key);
        Block = std::make_shared<std::vector<uint8_t>>(4, 0xEE);
        TTypingWindow gone;
        Choices(gone, {"Yes", "No"}, 1);
        // Expiry after the reset proves that the window's target does not keep the bytes alive. If
        // it held a share of them, the lost frame could not be noticed.
        std::weak_ptr<std::vector<uint8_t>> was = Block;
        Block.reset();
        ASSERT_TRUE(was.expired());
        EXPECT_NO_THROW(Press(gone, key));
        EXPECT_GT(gone.ClosingStep, 0);
        EXPECT_FALSE(Sounds().empty());
    }
    // The loop left Block empty, so a new one is needed before a target can be set again.
    Block = std::make_shared<std::vector<uint8_t>>(4, 0xEE);
    TTypingWindow gone;
    Choices(gone, {"Yes", "No"});
    EXPECT_TRUE(gone.ResultTarget.IsSet());
    gone.Prepare();
    EXPECT_FALSE(gone.ResultTarget.IsNamed()) << "Prepare forgets the target";
}

TEST_F(GameMessageTest, NumberInputChangesTheDigitUnderTheCursor) {
    GameSystem->Scene = scMenu;
    TTypingWindow w;
    w.Prepare();
    w.AddLine("How many?");
    w.NumberDigits = 3;
    w.NumberVariable = 7;
    NoKeys();
    TypeOut(w);
    ASSERT_TRUE(w.InputEnabled);
    EXPECT_EQ(w.Columns, 3);
    EXPECT_EQ(w.MarginX, 20);
    EXPECT_EQ(w.MarginY, 24);
    w.Log.clear();
    // Digits are 12 pixels apart, so the first is at 20 and the third at 44, on the line below the
    // question. The searches begin at the colon because the frame number before it does not
    // matter.
    w.Draw();
    EXPECT_NE(w.Log.find(":20,24:0:0"), std::string::npos) << w.Log;
    EXPECT_NE(w.Log.find(":44,24:0:0"), std::string::npos) << w.Log;

    // A digit turns over without touching its neighbours: the hundreds go 0, 1, 0, 9, which gives
    // 100, 0 and 900. One step right, up adds 10.
    Press(w, InputBit(ibUp));
    EXPECT_EQ(w.Number, 100);
    Press(w, InputBit(ibDown));
    Press(w, InputBit(ibDown));
    EXPECT_EQ(w.Number, 900);
    Press(w, InputBit(ibRight));
    EXPECT_EQ(w.Cursor, 1);
    Press(w, InputBit(ibUp));
    EXPECT_EQ(w.Number, 910);
    Press(w, InputBit(ibLeft));
    // The cursor is at the first digit already, and a further step left keeps it there.
    Press(w, InputBit(ibLeft));
    EXPECT_EQ(w.Cursor, 0);
    // Drops the sounds of the moves, so that the decision is checked alone.
    Sounds();
    Press(w, InputBit(ibDecision));
    EXPECT_EQ(GameSystem->GetVariable(7), 910);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Decision"});
    EXPECT_GT(w.ClosingStep, 0);
}

TEST_F(GameMessageTest, NumberInputKeepsToNineDigits) {
    GameSystem->Scene = scMenu;
    TTypingWindow w;
    w.Prepare();
    w.NumberDigits = 40;
    NoKeys();
    TypeOut(w);
    EXPECT_EQ(w.NumberDigits, 9);
    // Down turns the leading 0 into 9. Nine digits reach 999999999 at most, which fits 32 bits;
    // ten would not.
    Press(w, InputBit(ibDown));
    EXPECT_EQ(w.Number, 900000000);
}

// ---- Placement and the window's look -----------------------------------------------

TEST_F(GameMessageTest, OnTheMapTheMessageAvoidsTheHero) {
    GameSystem->Scene = scField;
    GameSystem->MessagePosition = 1;
    struct TCase {
        bool Avoid;
        // The hero's tile row and the view's scroll (1/16 pixel): the foot
        // line is 16 y + 16 - scroll / 16.
        int32_t TileY, ScrollY, WantFoot, WantPosition;
    };
    // A foot line up to 112 sends the message to the bottom (2), one from 152 on to the top (0),
    // and 113 to 151 leave it in the middle. The cases sit on both sides of each limit: row 9
    // scrolled by 8 pixels gives 160 - 8 = 152, and by 9 pixels 151. With avoidance off the set
    // position 1 stands.
    const TCase cases[] = {
        {true, 6, 0, 112, 2},        {true, 8, 14 * 16, 130, 1}, {true, 9, 8 * 16, 152, 0},
        {true, 9, 9 * 16, 151, 1},   {true, 7, 15 * 16, 113, 1}, {false, 6, 0, 112, 1},
        {false, 12, 8 * 16, 200, 1},
    };
    {
        // The hero lives as long as this block, so the check after it runs without one.
        TScopedHero hero;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.WantFoot);
            GameSystem->MessageAvoidHero = c.Avoid;
            hero.Place(3, c.TileY, 0, c.ScrollY);
            // Confirms the foot line first, so that a wrong placement below is not down to the
            // test's own setup.
            ASSERT_EQ(hero.Hero().GetScreenY(), c.WantFoot);
            TQorMessageWindow w;
            w.Prepare();
            EXPECT_EQ(w.Position, c.WantPosition);
            EXPECT_EQ(w.Y, 80 * c.WantPosition);
        }
    }
    // No hero yet: a fresh game's hero stands on the top row.
    GameSystem->MessageAvoidHero = true;
    TQorMessageWindow w;
    w.Prepare();
    EXPECT_EQ(w.Position, 2);
}

TEST_F(GameMessageTest, ASecondMessageOnTheMapOpensWithoutAnimation) {
    GameSystem->Scene = scField;
    TQorMessageWindow w;
    w.Prepare();
    EXPECT_EQ(w.OpeningStep, 1);
    EXPECT_TRUE(w.WasShown);
    // The first message is still up, so the window starts at step 8, fully open, and not at step
    // 1. Hide clears WasShown, which brings the animation back.
    w.Prepare();
    EXPECT_EQ(w.OpeningStep, 8);
    w.Hide();
    EXPECT_FALSE(w.WasShown);
    w.Prepare();
    EXPECT_EQ(w.OpeningStep, 1);

    GameSystem->Scene = scBattle;
    TQorMessageWindow battle;
    battle.Prepare();
    // In battle even the first message starts fully open, and at the bottom.
    EXPECT_EQ(battle.OpeningStep, 8);
    EXPECT_EQ(battle.Y, 160);
    battle.AddLine("x");
    battle.Close();
    EXPECT_FALSE(battle.IsShown()) << "a battle message goes at once";
}

TEST_F(GameMessageTest, TheTransparentOptionLeavesOnlyTheTextAndIsUndoneLater) {
    GameSystem->Scene = scField;
    GameSystem->MessageTransparent = 1;
    TQorMessageWindow w;
    w.Prepare();
    // Opening begins at step 1, so seven updates bring it to 8.
    for (int i = 0; i < 7; ++i) w.Update();
    ASSERT_TRUE(w.IsOpen());
    EXPECT_FALSE(w.IsOpenAndOpaque());
    for (uint8_t p : winfix::AllPixels(w.WindowImage)) ASSERT_EQ(p, 0);
    GameSystem->MessageTransparent = 0;
    // The option takes effect at Prepare. As the first message is still up, this one opens at once
    // and its background can be checked without further updates.
    w.Prepare();
    EXPECT_TRUE(w.IsOpenAndOpaque());
    EXPECT_EQ(w.WindowImage.ScanLine(40)[100], winfix::kBack);
}

TEST_F(GameMessageTest, ChoicesBesideAFaceLeaveItRoom) {
    GameSystem->Scene = scMenu;
    GameSystem->FaceName = "Faces";
    GameSystem->ShowFace = true;
    for (int32_t right : {0, 1}) {
        GameSystem->FaceRight = right;
        TTypingWindow w;
        Choices(w, {"Yes", "No"});
        // The left margin of 86 is 14 plus the same 72 pixels by which a left face moves plain
        // text.
        EXPECT_EQ(w.MarginX, right == 0 ? 86 : 14);
        EXPECT_EQ(w.ItemWidth, 220);
        EXPECT_EQ(w.MarginY, 8);
    }
}

}  // namespace

// ---- Whole frames ---------------------------------------------------------------

// A message with a face and choices typed on the map, drawn each frame over
// a patterned screen: the same frames every run, and the frames this
// drawing has always given.
TEST_F(GameMessageTest, ATypedMessageWithFaceAndChoicesDrawsTheSameFrames) {
    // The picture varies from pixel to pixel and has blocks of index 0, so a face that is moved or
    // cut differently shows in the hashes.
    Env.Game.Write(
        "FaceSet/Face.png", mainfix::PngBytes(mainfix::Picture(192, 96, [](int32_t x, int32_t y) {
            return static_cast<uint8_t>((x / 4 + y / 4) % 7 == 0 ? 0 : 1 + (x ^ y) % 200);
        })));
    GameSystem->Scene = scField;
    GameSystem->FaceName = "Face";
    GameSystem->ShowFace = true;
    GameSystem->RefreshFace();
    GamePartyInfo->Gold = 321;
    auto run = [&] {
        std::vector<uint64_t> hashes;
        TTypingWindow w;
        w.Prepare();
        w.AddLine("\\$Where to, \\C[2]traveller\\C[0]?");
        w.AddChoice("North");
        w.AddChoice("\\C[3]South");
        w.ResultTarget = TQorResultTarget(Block, 0);
        for (int frame = 0; frame < 60; ++frame) {
            // The single press of down moves from "North" to "South", which the cursor check after
            // the loop relies on.
            Keys(frame == 40 ? InputBit(ibDown) : 0);
            w.Tick();
            // The pattern is painted afresh before each Draw, so nothing of the previous frame
            // stays underneath and the hash depends on this frame alone.
            for (int32_t y = 0; y < 240; ++y)
                for (int32_t x = 0; x < 320; ++x)
                    Board().ScanLine(y)[x] = static_cast<uint16_t>(x * 97 + y * 31);
            w.Draw();
            hashes.push_back(winfix::BoardHash(Board()));
            if (frame == 20 || frame == 59)
                winfix::ShootBoard(Board(), "message" + std::to_string(frame));
        }
        EXPECT_EQ(w.Cursor, 1);
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    // The second run uses a new window; a difference would mean that something outside it was
    // carried over.
    EXPECT_EQ(run(), first);
    EXPECT_NE(first[10], first[30]) << "typing shows";
    // The last frame is held to a recorded value. A wanted change to the drawing, or to the text
    // or face above, needs a new one, which a failure prints.
    EXPECT_EQ(first[59], 16626759707230256771u) << first[59];
}

// A parallel event asks a question; while it is up another switch turns the
// event's page, which drops its script with the byte the answer was for.
// The answer then goes nowhere and the game plays on.
TEST(MessageInPlay, AQuestionWhoseScriptWasDroppedTakesItsAnswerQuietly) {
    using namespace fieldfix;
    TFieldWorld w([](TGameFolderWriter& g) {
        g.Db->Switches->GetOrCreateItem(1);
        TQorEventPageItem& ask =
            AddEvent(g.Map(1), 1, 1, 1,
                     {Line(10140, {0}), Line(20140, {0}, "Yes"), Line(20140, {1}, "No"),
                      Line(10220, {0, 7, 0, 0, 0, 1})});
        ask.Trigger = etParallel;
        // The second page has no commands and applies while switch 1 is on. It then takes the
        // place of the first page, whose last command concerns variable 7.
        TQorEventPageItem& later = *g.Map(1).Events.GetOrCreateItem(1)->Pages.GetOrCreateItem(2);
        later.Trigger = etParallel;
        later.Condition.Flags = ecSwitchA;
        later.Condition.SwitchA = 1;
    });
    // Typing needs some frames before the choices accept keys; the limit ends the wait if they
    // never do.
    for (int i = 0; i < 100 && !MessageWindow->InputEnabled; ++i) w.Frame();
    ASSERT_TRUE(MessageWindow->InputEnabled) << "the question is up";
    ASSERT_TRUE(MessageWindow->ResultTarget.IsSet());

    GameSystem->SetSwitch(1, 1);
    // The pages are chosen again here and not in a later frame, so the target can be seen to lapse
    // before any key is pressed.
    GameMap->Events->RefreshPages();
    ASSERT_FALSE(MessageWindow->ResultTarget.IsSet()) << "the script is gone";

    w.H->PressKey(scReturn);
    EXPECT_NO_THROW(w.Frames(2));
    w.H->ReleaseKey(scReturn);
    // Gives the window time to finish closing after the answer.
    EXPECT_NO_THROW(w.Frames(20));
    EXPECT_FALSE(MessageWindow->IsShown());
    EXPECT_EQ(GameSystem->GetVariable(7), 0) << "the dropped script went no further";
}
