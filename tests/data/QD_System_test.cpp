/*
 * Checks the system record and the small records it contains: music, sound and the members of the
 * test party. Exact byte strings fix which fields are written at their start values, and round
 * trips show that changed fields come back. Saving is not a pure read here, as it also raises
 * SaveCounter on the object being saved. Slot and party lookups return 0 outside their range.
 */
#include "data/QD_System.h"

#include <gtest/gtest.h>

#include "support/ChunkBytes.h"

namespace {

// Chunk 1 with five bytes of text and the end mark, eight bytes in all; this is why the system
// record below uses length 0x08.
const TByteVec kOffRecord = Bytes({0x01, 0x05, '(', 'O', 'F', 'F', ')', 0x00});

}  // namespace

TEST(MusicAndSound, StartValuesWriteOnlyTheName) {
    TQorMusic m;
    EXPECT_EQ(m.FileName, "(OFF)");
    EXPECT_EQ(m.Volume, 100);
    EXPECT_EQ(m.Balance, 50);
    EXPECT_EQ(SavedBytes(m), kOffRecord);
    // An empty name is still written, with length 0. Left out, it would turn back into the start
    // name on loading.
    m.FileName.clear();
    EXPECT_EQ(SavedBytes(m), Bytes({0x01, 0x00, 0x00}));
    m.FadeIn = 1500;
    // 1500 is 11 × 128 + 92, stored as 0x8B 0x5C.
    EXPECT_EQ(SavedBytes(m), Bytes({0x01, 0x00, 0x02, 0x02, 0x8B, 0x5C, 0x00}));

    TQorSound s;
    EXPECT_EQ(SavedBytes(s), kOffRecord);
    // A sound has no chunk 2: a stored one is skipped.
    LoadBytes(s, Bytes({0x01, 0x01, 'A', 0x02, 0x01, 0x05, 0x03, 0x01, 0x0A, 0x00}));
    EXPECT_EQ(s.FileName, "A");
    EXPECT_EQ(s.Volume, 10);
    // The skipped chunk 2 is not kept, so it is missing from the saved bytes.
    EXPECT_EQ(SavedBytes(s), Bytes({0x01, 0x01, 'A', 0x03, 0x01, 0x0A, 0x00}));
    // A record without a name chunk keeps the start name.
    LoadBytes(s, Bytes({0x00}));
    EXPECT_EQ(s.FileName, "(OFF)");
}

TEST(MusicAndSound, EqualityAndAssign) {
    TQorMusic a, b;
    a.FileName = "Town";
    b.FileName = "town";
    // The names are compared with case.
    EXPECT_FALSE(a.Equals(b));
    b.FileName = "Town";
    EXPECT_TRUE(a.Equals(b));
    b.Tempo = 90;
    EXPECT_FALSE(a.Equals(b));
    a.Assign(b);
    EXPECT_TRUE(a.Equals(b));

    // A record of another class is ignored.
    TQorSound s;
    s.FileName = "Bell";
    // Assign accepts only its own class, so neither direction between music and sound changes the
    // target.
    a.Assign(s);
    EXPECT_EQ(a.FileName, "Town");
    s.Assign(a);
    EXPECT_EQ(s.FileName, "Bell");

    TQorSound t;
    t.Balance = 0;
    EXPECT_FALSE(t.Equals(s));
    s.Assign(t);
    EXPECT_TRUE(s.Equals(t));
}

TEST(TestPlayer, EquipmentSlotsAreSixteenBitAndReadBackInPlace) {
    TQorTestPlayerItem p(1);
    for (int slot = 0; slot < 5; ++slot)
        p.SetEquipment(slot, std::vector<int>{3, 0, 7, 0, 9}[slot]);
    const TByteVec bytes = SavedBytes(p);
    // Slots 0 to 4 use chunks 11 to 15, and an empty slot writes none. That leaves chunks 11, 13
    // and 15, and loading must put them back at slots 0, 2 and 4.
    EXPECT_EQ(bytes, Bytes({0x0B, 0x01, 0x03, 0x0D, 0x01, 0x07, 0x0F, 0x01, 0x09, 0x00}));
    TQorTestPlayerItem q(1);
    LoadBytes(q, bytes);
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(q.Equipment(slot), p.Equipment(slot));
    EXPECT_EQ(q.Equipment(5), 0);
    EXPECT_EQ(q.Equipment(-1), 0);

    // A stored value wider than its slot keeps its low 16 bits.
    LoadBytes(q, Bytes({0x0C, 0x03, 0x84, 0xA2, 0x70, 0x00}));  // 70000
    // 70000 - 65536 = 4464, which is also what gets written back, in two bytes instead of three.
    EXPECT_EQ(q.Equipment(1), 70000 & 0xFFFF);
    EXPECT_EQ(SavedBytes(q), Bytes({0x0C, 0x02, 0xA2, 0x70, 0x00}));
}

TEST(SystemRecord, StartValuesAsWritten) {
    TQorSystem sys;
    EXPECT_EQ(sys.PartySize, 1);
    EXPECT_EQ(sys.PartyMember(0), 1);
    // Party members take two bytes each, low byte first. The size chunk 21 is left out at its
    // start value of 1.
    TByteVec expected = Bytes({0x16, 0x02, 0x01, 0x00});  // party: actor 1
    for (int id = 31; id <= 38; ++id) expected = Concat({expected, Bytes({id, 0x08}), kOffRecord});
    for (int id = 41; id <= 52; ++id) expected = Concat({expected, Bytes({id, 0x08}), kOffRecord});
    for (int id = 61; id <= 66; ++id) expected = Concat({expected, Bytes({id, 0x01, 0x00})});
    expected = Concat({expected, Bytes({0x52, 0x01, 0x01,  // byte 82
                                        0x55, 0x01, 0x00,  // empty test party
                                        0x5B, 0x01, 0x01,  // the save just counted
                                        0x00})});
    EXPECT_EQ(SavedBytes(sys), expected);
    // The counter goes up on the saved object itself, before the value is written.
    EXPECT_EQ(sys.SaveCounter, 1);
}

TEST(SystemRecord, RoundTripKeepsEveryKindOfField) {
    TQorSystem a;
    a.BoatGraphic = "Boat";
    a.AirshipIndex = 3;
    // 300 does not fit in one byte, so this member shows that both bytes of an entry are kept.
    // SetParty also sets PartySize to 3.
    a.SetParty({4, 2, 300});
    a.BattleMusic.FileName = "Fight";
    a.BattleMusic.Tempo = 120;
    a.ItemUseSound.Volume = 0;
    a.BattleEndShowTransition = 19;
    a.SystemGraphicFont = 1;
    a.BattleTestBackdrop = "Field";
    TQorTestPlayerItem* m = a.TestParty.AddItem();
    m->ActorId = 5;
    m->Level = 30;
    m->SetEquipment(4, 12);
    a.SaveCounter = 41;

    TQorSystem b;
    LoadBytes(b, SavedBytes(a));
    EXPECT_EQ(b.BoatGraphic, "Boat");
    EXPECT_EQ(b.AirshipIndex, 3);
    EXPECT_EQ(b.PartySize, 3);
    EXPECT_EQ(b.PartyMember(2), 300);
    EXPECT_TRUE(b.BattleMusic.Equals(a.BattleMusic));
    // The battle music was changed but the title music was not, so its values must still be the
    // start values.
    EXPECT_TRUE(b.TitleMusic.Equals(TQorMusic()));
    EXPECT_EQ(b.ItemUseSound.Volume, 0);
    EXPECT_EQ(b.BattleEndShowTransition, 19);
    EXPECT_EQ(b.SystemGraphicFont, 1);
    EXPECT_EQ(b.BattleTestBackdrop, "Field");
    ASSERT_EQ(b.TestParty.Count(), 1);
    EXPECT_EQ(b.TestParty.Items(0)->Level, 30);
    EXPECT_EQ(b.TestParty.Items(0)->Equipment(4), 12);
    EXPECT_EQ(b.TestParty.Items(1), nullptr);
    // Saving raised 41 to 42 before writing it, so the copy holds 42.
    EXPECT_EQ(b.SaveCounter, 42);
}

TEST(SystemRecord, PartyLookupStaysInsideSizeAndBlock) {
    TQorSystem sys;
    // No chunk 21: one member, whatever the block holds.
    LoadBytes(sys, Bytes({0x16, 0x06, 0x07, 0x00, 0x08, 0x00, 0x09, 0x00, 0x00}));
    EXPECT_EQ(sys.PartySize, 1);
    EXPECT_EQ(sys.PartyMember(0), 7);
    EXPECT_EQ(sys.PartyMember(1), 0);
    EXPECT_EQ(sys.PartyMember(-1), 0);
    // A size larger than the block: the missing entries read as 0.
    LoadBytes(sys, Bytes({0x15, 0x01, 0x03, 0x16, 0x03, 0x07, 0x00, 0x08, 0x00}));
    // The three bytes hold one full entry and half of another. Member 1 reads as 0 and not 8,
    // because an entry needs both its bytes.
    EXPECT_EQ(sys.PartyMember(0), 7);
    EXPECT_EQ(sys.PartyMember(1), 0);
    EXPECT_EQ(sys.PartyMember(2), 0);
    EXPECT_EQ(sys.PartyMember(3), 0);
}
