/*
 * Checks map events from the inside out: script lines as bytes, the pages that embed them, and the
 * events that hold the pages. Encode and Decode work on a bare script block, while PageWithScript
 * wraps such a block in a page record so that its size chunk can be left out or made to disagree.
 * The fresh page is spelled out byte by byte and serves as the reference for the written form of
 * both a page and an event. Damaged input must raise the read error, whereas a mere disagreement
 * of sizes is tolerated.
 */
#include "data/QD_Event.h"

#include <gtest/gtest.h>

#include "support/ChunkBytes.h"

namespace {

TByteVec Encode(const TQorEventScriptList& s) {
    TMemoryStream m;
    s.SaveToStream(m);
    return m.Bytes();
}

// The block has no line count or end mark, so reading goes on until the bytes run out.
void Decode(TQorEventScriptList& s, const TByteVec& bytes) {
    TBytesStream b(bytes.data(), bytes.size());
    s.LoadFromStream(b);
}

// A page record holding only a script block and, when given, a script-size chunk.
TByteVec PageWithScript(const TByteVec* sizeChunk, const TByteVec& block) {
    TByteVec v;
    // The caller's bytes begin with the chunk's length, so 01 64 means one byte with the value
    // 100.
    if (sizeChunk) v = Concat({Bytes({0x33}), *sizeChunk});
    // The block length is written as a single byte. That is valid for blocks below 128 bytes,
    // since larger numbers need a second seven-bit group.
    return Concat({v, Bytes({0x34, static_cast<int>(block.size())}), block, Bytes({0x00})});
}

// Chunk 1 holds the flags, 0, and chunk 7 the actor, 1; the final zero ends the record. These
// seven bytes are the length given in front of them in the page below.
const TByteVec kFreshCondition = Bytes({0x01, 0x01, 0x00, 0x07, 0x01, 0x01, 0x00});
const TByteVec kFreshPage = Concat(
    {Bytes({0x02, 0x07}), kFreshCondition, Bytes({0x17, 0x01, 0x02,              // direction down
                                                  0x19, 0x01, 0x00,              // transparent
                                                  0x1F, 0x01, 0x00,              // move type
                                                  0x21, 0x01, 0x00,              // trigger
                                                  0x22, 0x01, 0x00,              // layer
                                                  0x23, 0x01, 0x00,              // forbid overlap
                                                  0x24, 0x01, 0x00,              // animation type
                                                  0x29, 0x03, 0x0C, 0x00, 0x00,  // move route
                                                  0x33, 0x01, 0x04,              // script size 4
                                                  0x34, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00})});

}  // namespace

TEST(EventScript, LinesEncodeAsSevenBitFields) {
    TQorEventScriptList s;
    s.Add(10110, 0, "Hi", {0, -1});
    // The fields are code, a second number, text length, text, parameter count and parameters.
    // 10110 is 78 * 128 + 126, so it becomes CE 7E, with the high bit marking that more follows.
    // -1 is written as its 32-bit pattern and takes five bytes.
    const TByteVec line =
        Bytes({0xCE, 0x7E, 0x00, 0x02, 0x48, 0x69, 0x02, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(Encode(s), line);

    TQorEventScriptList back;
    Decode(back, Concat({line, Bytes({0x00, 0x00, 0x00, 0x00})}));
    ASSERT_EQ(back.Count(), 2);
    const TQorEventScriptLine& l = *back.Lines(0);
    EXPECT_EQ(l.Code, 10110);
    EXPECT_EQ(l.Text, "Hi");
    EXPECT_EQ(l.Params, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(back.Lines(1)->Code, 0);
    // Past the end Lines gives null, unlike ItemAt of the page and event lists, which raises.
    EXPECT_EQ(back.Lines(2), nullptr);
}

TEST(EventScript, MissingParametersReadAsZero) {
    TQorEventScriptLine l(1, 0, "", {4, 5});
    EXPECT_EQ(l.Param(1), 5);
    EXPECT_EQ(l.Param(2), 0);
    EXPECT_EQ(l.Param(5), 0);
    EXPECT_EQ(l.Param(-1), 0);
    l.SetParam(3, 9);  // beyond the list: nothing
    EXPECT_EQ(l.ParamCount(), 2);
    // Growing the list fills it with zeros, so the parameter skipped between 5 and 9 reads 0.
    l.SetParamCount(4);
    l.SetParam(3, 9);
    EXPECT_EQ(l.Params, (std::vector<int32_t>{4, 5, 0, 9}));
    // A negative count empties the list.
    l.SetParamCount(-2);
    EXPECT_EQ(l.ParamCount(), 0);
}

TEST(EventScript, AssignMakesAnIndependentCopy) {
    TQorEventScriptList a;
    a.Add(10110, 0, "one", {1});
    a.Add(12010, 1, "", {3, -4, 5});
    a.Add(0, 0);
    TQorEventScriptList b;
    // This line must vanish, because Assign replaces the content and does not append to it.
    b.Add(7, 7);
    b.Assign(a);
    EXPECT_EQ(Encode(b), Encode(a));
    // Edits the copy after assigning. If the two lists shared their lines, the source would now
    // show 99 and "changed".
    b.Lines(1)->SetParam(0, 99);
    b.Lines(0)->Text = "changed";
    EXPECT_EQ(a.Lines(1)->Param(0), 3);
    EXPECT_EQ(a.Lines(0)->Text, "one");
}

TEST(EventScript, DamagedBlocksRaiseTheReadError) {
    const TByteVec cases[] = {
        Bytes({0x00}),                                            // cut after the code
        Bytes({0x00, 0x00, 0x03, 'a'}),                           // text longer than the block
        Bytes({0x00, 0x00, 0x00}),                                // parameter count missing
        Bytes({0x00, 0x00, 0x00, 0x02, 0x01}),                    // a parameter missing
        Bytes({0x00, 0x00, 0x00, 0x87, 0xFF, 0xFF, 0xFF, 0x7F}),  // huge parameter count
        Bytes({0x00, 0x00, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),  // negative parameter count
    };
    for (const auto& block : cases) {
        TQorEventScriptList s;
        EXPECT_THROW(Decode(s, block), EReadError);
        TQorEventPageItem page(1);
        // States the true length of the block, so the error comes from the damaged line itself and
        // not from a size that disagrees.
        TByteVec size = Bytes({0x01, static_cast<int>(block.size())});
        EXPECT_THROW(LoadBytes(page, PageWithScript(&size, block)), EReadError);
    }
}

TEST(EventPage, FreshEventAndItsWrittenForm) {
    TQorEventItem e(3);
    ASSERT_EQ(e.Pages.Count(), 1);
    TQorEventPageItem& p = *e.Pages.ItemById(1);
    ASSERT_EQ(p.Lines.Count(), 1);
    EXPECT_EQ(p.Lines.Lines(0)->Code, 0);
    EXPECT_EQ(p.Direction, drDown);
    EXPECT_EQ(p.Pattern, 1);
    EXPECT_EQ(p.MoveFrequency, 3);
    EXPECT_EQ(p.MoveSpeed, 3);
    EXPECT_EQ(p.Condition.ActorId, 1);

    // Pattern, speed and frequency have values here but no chunk in the expected bytes, as they
    // stand at their start values.
    EXPECT_EQ(SavedBytes(p), kFreshPage);
    const TByteVec event =
        Concat({Bytes({0x05, static_cast<int>(kFreshPage.size()) + 2, 0x01, 0x01}), kFreshPage,
                Bytes({0x00})});
    EXPECT_EQ(SavedBytes(e), event);
}

TEST(EventPage, ScriptAndRouteSurviveARoundTrip) {
    TQorEventItem e(1);
    e.Name = "Door";
    e.X = 4;
    e.Y = 19;
    // Added beside page 1, which the event brings along, so the lookups after reading must go by
    // Id.
    TQorEventPageItem& p = *e.Pages.GetOrCreateItem(2);
    p.Lines.Clear();
    p.Lines.Add(10110, 0, "Hello", {1, 2});
    p.Lines.Add(0, 0);
    p.Condition.Flags = ecSwitchA | ecVariable;
    p.Condition.VariableValue = -5;
    p.GraphicName = "Hero";
    p.Trigger = etParallel;
    p.MoveType = mtCustom;
    p.MoveRoute.AddCommand(2);
    p.MoveRoute.AddCommand(34).GraphicName = "Cat";

    const TByteVec bytes = SavedBytes(e);
    TQorEventItem back(1);
    LoadBytes(back, bytes);
    // Comparing the bytes also covers fields that have no check of their own below.
    EXPECT_EQ(SavedBytes(back), bytes);
    EXPECT_EQ(back.Name, "Door");
    EXPECT_EQ(back.Y, 19);
    const TQorEventPageItem& q = *back.Pages.ItemById(2);
    ASSERT_EQ(q.Lines.Count(), 2);
    EXPECT_EQ(q.Lines.Lines(0)->Text, "Hello");
    EXPECT_EQ(q.Condition.Flags, ecSwitchA | ecVariable);
    EXPECT_EQ(q.Condition.VariableValue, -5);
    EXPECT_EQ(q.Trigger, etParallel);
    ASSERT_EQ(q.MoveRoute.Count(), 2);
    EXPECT_EQ(q.MoveRoute.Commands(1)->GraphicName, "Cat");

    TQorEventPageItem copy(9);
    copy.Assign(*back.Pages.ItemById(2));
    EXPECT_EQ(copy.Lines.Count(), 2);
    EXPECT_EQ(copy.MoveRoute.Count(), 2);
    // Assign copies the content but leaves the target's own Id alone.
    EXPECT_EQ(copy.Id, 9);
}

TEST(EventPage, ScriptSizeAndBlockThatDisagree) {
    struct TCase {
        const char* What;
        TByteVec Page;
        int Lines;
    };
    const TByteVec twoLines = Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const TByteVec size100 = Bytes({0x01, 0x64});
    const TByteVec size4 = Bytes({0x01, 0x04});
    const TByteVec sizeNeg = Bytes({0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    // The smaller of size and block length decides how much is parsed. Size 100 over four bytes
    // yields the one line present, size 4 over eight bytes stops after the first line, and a
    // negative size yields none. With no size chunk the eight bytes give one line, as with size 4.
    const TCase cases[] = {
        {"empty block without a size chunk", PageWithScript(nullptr, {}), 0},
        {"size beyond the block", PageWithScript(&size100, Bytes({0, 0, 0, 0})), 1},
        {"size below the block", PageWithScript(&size4, twoLines), 1},
        {"negative size", PageWithScript(&sizeNeg, twoLines), 0},
        {"block without a size chunk", PageWithScript(nullptr, twoLines), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TQorEventPageItem p(1);
        LoadBytes(p, c.Page);
        EXPECT_EQ(p.Lines.Count(), c.Lines);
    }
}

TEST(EventPage, ConditionWithoutActorChunkMeansActorOne) {
    TQorEventCondition c;
    // Flags 0x10 ask for an actor, but chunk 7 is absent, so the actor is 1 and not 0.
    LoadBytes(c, Bytes({0x01, 0x01, 0x10, 0x00}));
    EXPECT_EQ(c.ActorId, 1);
    EXPECT_EQ(c.Flags, ecActor);
    LoadBytes(c, Bytes({0x01, 0x01, 0x10, 0x07, 0x01, 0x04, 0x00}));
    EXPECT_EQ(c.ActorId, 4);
    // Actor 0 is left out when writing, so it comes back as actor 1.
    c.ActorId = 0;
    EXPECT_EQ(SavedBytes(c), Bytes({0x01, 0x01, 0x10, 0x00}));
}

TEST(EventList, LookupsRaiseForMissingEntries) {
    // An event with pages 2 and 3 only: there is no page 1.
    TQorEventPage pages;
    // Created in descending order on purpose: position 0 must still be Id 2, as the list sorts by
    // Id.
    pages.GetOrCreateItem(3);
    pages.GetOrCreateItem(2);
    TMemoryStream m;
    pages.SaveToStream(m);
    TQorEventItem e(1);
    // Builds the event record by hand, because a new event has a page 1. Reading must drop that
    // page in favour of the stored two.
    LoadBytes(e, Concat({Bytes({0x05, static_cast<int>(m.Size())}), m.Bytes(), Bytes({0x00})}));
    EXPECT_EQ(e.Pages.Count(), 2);
    EXPECT_EQ(e.Pages.ItemAt(0)->Id, 2);
    EXPECT_THROW(e.Pages.ItemById(1), Exception);
    EXPECT_THROW(e.Pages.ItemAt(2), Exception);

    TQorEvent events;
    events.GetOrCreateItem(5);
    EXPECT_EQ(events.ItemById(5)->Id, 5);
    EXPECT_THROW(events.ItemById(4), Exception);
    EXPECT_THROW(events.ItemAt(1), Exception);
}
