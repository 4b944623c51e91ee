/*
 * Checks that a move route turns its encoded byte block into a list of commands and back again.
 * SetEncoded decodes at once, while commands added by hand are turned into bytes by Encode or by
 * saving. In a record the block is chunk 12 and its size is chunk 11, and the decoder uses only
 * the range both allow. Operands follow a command's code with no length of their own, so one
 * missing operand makes the rest unreadable and raises EReadError.
 */
#include "data/QD_MoveRoute.h"

#include <gtest/gtest.h>

#include "support/ChunkBytes.h"

namespace {

void SetBlock(TQorMoveRoute& r, const TByteVec& bytes) {
    r.SetEncoded(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Reads the codes in route order, so a test can compare a whole route in one step; operands are
// checked separately.
std::vector<int32_t> Codes(const TQorMoveRoute& r) {
    std::vector<int32_t> codes;
    for (int i = 0; i < r.Count(); ++i) codes.push_back(r.Commands(i)->Code);
    return codes;
}

}  // namespace

TEST(MoveRoute, DecodesCommandsWithTheirOperandsAndEncodesThemBack) {
    const TByteVec block = Bytes({0x20, 0x09, 0x0C, 0x22, 0x03, 'A', 'B', 'C', 0x02});
    TQorMoveRoute r;
    SetBlock(r, block);
    // The code decides how many operands follow: 32 takes a switch id, 12 takes none, and 34 takes
    // a length-prefixed name and an index. A wrong operand count would show up here as extra or
    // shifted codes.
    ASSERT_EQ(Codes(r), (std::vector<int32_t>{32, 12, 34}));
    EXPECT_EQ(r.Commands(0)->SwitchId, 9);
    EXPECT_EQ(r.Commands(2)->GraphicName, "ABC");
    EXPECT_EQ(r.Commands(2)->GraphicIndex, 2);
    EXPECT_EQ(r.Commands(3), nullptr);
    r.Encode();
    EXPECT_EQ(r.Encoded, block);
    EXPECT_EQ(r.EncodedSize, 9);

    // Sound operands in their order; codes without a command take no operands.
    const TByteVec sound =
        Bytes({0x23, 0x01, 'S', 0x50, 0x64, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x00, 0x21, 0x02});
    SetBlock(r, sound);
    // Code 128 needs two bytes, 0x81 0x00. It takes no operands, so the next byte is read as code
    // 33.
    ASSERT_EQ(Codes(r), (std::vector<int32_t>{35, 128, 33}));
    EXPECT_EQ(r.Commands(0)->SoundName, "S");
    EXPECT_EQ(r.Commands(0)->SoundVolume, 80);
    EXPECT_EQ(r.Commands(0)->SoundTempo, 100);
    // The five bytes 0x8F 0xFF 0xFF 0xFF 0x7F carry seven bits each and fill all 32 bits, which
    // gives -1 as a signed value.
    EXPECT_EQ(r.Commands(0)->SoundBalance, -1);
    EXPECT_EQ(r.Commands(2)->SwitchId, 2);
    r.Encode();
    EXPECT_EQ(r.Encoded, sound);

    // An empty block replaces the earlier commands and leaves none behind.
    SetBlock(r, {});
    EXPECT_EQ(r.Count(), 0);
}

TEST(MoveRoute, RecordAtItsDefaultsAndRoundTrip) {
    TQorMoveRoute r;
    EXPECT_TRUE(r.Repeat);
    EXPECT_FALSE(r.Skippable);
    // The block chunk is written even when empty; size, Repeat and Skippable are left out at their
    // start values.
    EXPECT_EQ(SavedBytes(r), Bytes({0x0C, 0x00, 0x00}));

    r.AddCommand(0);
    r.AddCommand(32).SwitchId = 5;
    r.Repeat = false;
    r.Skippable = true;
    const TByteVec bytes = SavedBytes(r);
    // Saving encodes the added commands without a call to Encode. The block is 0x00, 0x20, 0x05,
    // so the size is 3, and its leading 0x00 is a command code and not the end of the record.
    EXPECT_EQ(bytes, Bytes({0x0B, 0x01, 0x03, 0x0C, 0x03, 0x00, 0x20, 0x05, 0x15, 0x01, 0x00, 0x16,
                            0x01, 0x01, 0x00}));
    TQorMoveRoute back;
    LoadBytes(back, bytes);
    EXPECT_EQ(Codes(back), (std::vector<int32_t>{0, 32}));
    EXPECT_EQ(back.Commands(1)->SwitchId, 5);
    EXPECT_FALSE(back.Repeat);
    EXPECT_TRUE(back.Skippable);

    TQorMoveRoute copy;
    copy.Assign(back);
    EXPECT_TRUE(copy.SameCommands(back));
    // SameCommands ignores operands, so the copied switch id needs a check of its own.
    EXPECT_EQ(copy.Commands(1)->SwitchId, 5);
}

TEST(MoveRoute, DecodesOnlyTheBytesBothChunksAgreeOn) {
    struct TCase {
        const char* What;
        TByteVec Record;
        std::vector<int32_t> Codes;
    };
    const TCase cases[] = {
        {"size beyond the block", Bytes({0x0B, 0x01, 0x0A, 0x0C, 0x02, 0x01, 0x02, 0x00}), {1, 2}},
        {"size below the block", Bytes({0x0B, 0x01, 0x01, 0x0C, 0x02, 0x01, 0x02, 0x00}), {1}},
        {"negative size",
         Bytes({0x0B, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x0C, 0x01, 0x01, 0x00}),
         {}},
        {"block without a size", Bytes({0x0C, 0x02, 0x01, 0x02, 0x00}), {}},
    };
    // The smaller of size and block length wins: size 10 over two bytes decodes two commands, size
    // 1 decodes one. A negative or absent size decodes none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TQorMoveRoute r;
        LoadBytes(r, c.Record);
        EXPECT_EQ(Codes(r), c.Codes);
    }
}

TEST(MoveRoute, SameCommandsComparesCodesOnly) {
    // Returns an owning pointer that lives until the end of the full expression, so a dereferenced
    // temporary can be passed to SameCommands.
    auto route = [](std::initializer_list<int> codes, int32_t switchId = 0) {
        auto r = std::make_unique<TQorMoveRoute>();
        for (int c : codes) r->AddCommand(c).SwitchId = switchId;
        return r;
    };
    EXPECT_FALSE(route({0, 0, 23})->SameCommands(*route({0, 0, 24})));
    EXPECT_TRUE(route({32}, 1)->SameCommands(*route({32}, 2)));
    EXPECT_FALSE(route({0, 0})->SameCommands(*route({0})));
    EXPECT_TRUE(route({})->SameCommands(*route({})));
}

TEST(MoveRoute, CommandsCutOffRaiseTheReadError) {
    const TByteVec cases[] = {
        Bytes({0x20}),                                // switch id missing
        Bytes({0x22, 0x05, 'A'}),                     // name longer than the block
        Bytes({0x22, 0x01, 'A'}),                     // index missing
        Bytes({0x23, 0x01, 'A', 0x01, 0x02}),         // balance missing
        Bytes({0x81}),                                // code cut off
        Bytes({0x22, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),  // negative name length
    };
    for (const auto& block : cases) {
        TQorMoveRoute r;
        EXPECT_THROW(SetBlock(r, block), EReadError);
        // ... and through a record that holds it.
        TByteVec record = Concat({Bytes({0x0B, 0x01, static_cast<int>(block.size()), 0x0C,
                                         static_cast<int>(block.size())}),
                                  block, Bytes({0x00})});
        // The closing 0x00 follows the block directly. For the lone 0x20 it could pass as a switch
        // id, so the error proves that decoding stops at the end of the block.
        EXPECT_THROW(LoadBytes(r, record), EReadError);
    }
}
