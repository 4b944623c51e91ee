// Seed files for the container's fuzz targets are written by the project's
// own record writers. With TESSARK_WRITE_FUZZ_SEEDS=1 this test (re)writes
// them into fuzz/corpus/; it always checks that the committed seeds still
// load, so a seed never turns into a file the readers reject.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "data/QD_Event.h"
#include "data/QD_MoveRoute.h"
#include "data/QD_Switch.h"
#include "data/QD_System.h"
#include "data/QD_Vocabulary.h"
#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"

namespace fs = std::filesystem;

namespace {

// The tag picks the reader: LoadSeed looks at its lowest bit and strips the byte before loading.
// Tag 0 and tag 1 therefore stand for the two readers of one target.
TByteVec Tagged(uint8_t tag, const TByteVec& bytes) {
    return Concat({TByteVec{tag}, bytes});
}

// Changes the event in place and hands back the same object, so the call can stand directly inside
// SavedBytes. The event must still have its first page, since page 1 is looked up and not added.
TQorEventItem& RichEvent(TQorEventItem& e) {
    e.Name = "Sign";
    e.X = 12;
    e.Y = 7;
    TQorEventPageItem& p1 = *e.Pages.ItemById(1);
    p1.Lines.Clear();
    p1.Lines.Add(10110, 0, "Hello", {0, -1});
    p1.Lines.Add(12010, 0, "", {1, 5, 0, 1, 0, 1});
    p1.Lines.Add(10110, 1, "\xB0\xA1", {});
    p1.Lines.Add(0, 0);
    TQorEventPageItem& p2 = *e.Pages.AddItem();
    p2.Condition.Flags = ecSwitchA | ecVariable | ecTimer;
    p2.Condition.SwitchA = 3;
    p2.Condition.VariableValue = -20;
    p2.GraphicName = "People";
    p2.MoveType = mtCustom;
    p2.Trigger = etParallel;
    // The commands carry different kinds of arguments: none, a switch, a graphic name, and a sound
    // with its volume. Together they take the route reader through its differently shaped entries.
    p2.MoveRoute.AddCommand(0);
    p2.MoveRoute.AddCommand(32).SwitchId = 4;
    p2.MoveRoute.AddCommand(34).GraphicName = "Cat";
    TQorMoveRouteItem& snd = p2.MoveRoute.AddCommand(35);
    snd.SoundName = "Bell";
    snd.SoundVolume = 80;
    p2.MoveRoute.Repeat = false;
    return e;
}

// target -> seed name -> bytes
std::map<std::string, std::map<std::string, TByteVec>> Seeds() {
    std::map<std::string, std::map<std::string, TByteVec>> seeds;

    TQorSystem sys;
    // Saved before the changes below, since the same object goes on to become the rich seed.
    seeds["DataRecord"]["system-start"] = Tagged(0, SavedBytes(sys));
    sys.BoatGraphic = "Boat";
    sys.SetParty({1, 2, 3});
    sys.BattleMusic.FileName = "Battle";
    sys.CursorSound.Volume = 70;
    sys.TeleportShowTransition = 5;
    sys.BattleTestBackdrop = "Grass";
    sys.TestParty.AddItem()->SetEquipment(0, 7);
    sys.TestParty.AddItem()->Level = 12;
    seeds["DataRecord"]["system-rich"] = Tagged(0, SavedBytes(sys));
    TQorVocabulary voc;
    voc.EnemyAppears = " appears!";
    voc.ShopTerms(1).BuyCommand = "Buy";
    voc.InnTerms(1).StayCommand = "Stay";
    voc.TitleShutdown = "Quit";
    seeds["DataRecord"]["vocabulary"] = Tagged(1, SavedBytes(voc));

    // Written by hand because a list saves its entries in Id order and could not produce 3, 1, 2.
    // Id 1 is an entry with nothing but its terminator.
    seeds["DataList"]["switches-unordered"] = Tagged(
        0, Bytes({0x03, 0x03, 0x01, 0x01, 'c', 0x00, 0x01, 0x00, 0x02, 0x01, 0x01, 'b', 0x00}));
    TQorTestPlayer party;
    party.AddItem()->ActorId = 2;
    // 300 does not fit in one byte, so the seed holds a wider equipment value.
    party.AddItem()->SetEquipment(4, 300);
    seeds["DataList"]["test-party"] = Tagged(1, SavedBytes(party));

    // These are bare route commands without record framing, for SetEncoded. 0x20, 0x22 and 0x23
    // are the commands 32, 34 and 35 used in RichEvent; after 0x22 come the length 3 and the name
    // ABC.
    seeds["MoveRoute"]["block"] = Tagged(0, Bytes({0x20, 0x09, 0x0C, 0x22, 0x03, 'A', 'B', 'C',
                                                   0x02, 0x23, 0x01, 'S', 0x50, 0x64, 0x32, 0x29}));
    TQorMoveRoute route;
    route.AddCommand(11);
    route.AddCommand(33).SwitchId = 200;
    route.Skippable = true;
    seeds["MoveRoute"]["record"] = Tagged(1, SavedBytes(route));

    TQorEventItem fresh(1);
    // Map event seeds carry no tag, as this target has one reader; LoadSeed passes it the bytes
    // whole.
    seeds["MapEvent"]["fresh"] = SavedBytes(fresh);
    TQorEventItem rich(1);
    seeds["MapEvent"]["two-pages"] = SavedBytes(RichEvent(rich));
    return seeds;
}

// The same choice of reader that each fuzz target makes.
void LoadSeed(const std::string& target, const TByteVec& bytes) {
    // Must come first: an empty seed has no tag byte to read, and the failed assertion leaves the
    // function before bytes[0] is touched.
    ASSERT_FALSE(bytes.empty());
    TByteVec body(bytes.begin() + 1, bytes.end());
    bool odd = bytes[0] & 1;
    if (target == "DataRecord") {
        if (odd) {
            TQorVocabulary v;
            LoadBytes(v, body);
        } else {
            TQorSystem s;
            LoadBytes(s, body);
        }
    } else if (target == "DataList") {
        if (odd) {
            TQorTestPlayer l;
            LoadBytes(l, body);
        } else {
            TQorSwitch l;
            LoadBytes(l, body);
        }
    } else if (target == "MoveRoute") {
        TQorMoveRoute r;
        if (odd) {
            LoadBytes(r, body);
        } else {
            r.SetEncoded(body.data(), static_cast<int32_t>(body.size()));
        }
    } else if (target == "MapEvent") {
        TQorEventItem e(1);
        LoadBytes(e, bytes);
    }
}

}  // namespace

TEST(FuzzSeeds, CommittedSeedsLoad) {
    const fs::path corpus = fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus";
    for (const auto& [target, files] : Seeds()) {
        // A plain reference to the key, because before C++20 a lambda cannot capture the name of a
        // structured binding.
        const std::string& name = target;
        SCOPED_TRACE(name);
        CheckSeedFolder(corpus / name, files,
                        [&](const TByteVec& bytes) { LoadSeed(name, bytes); });
    }
}
