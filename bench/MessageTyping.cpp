// The message window: a four-line message typed out at speed 1 and drawn
// every frame, one frame of a message that is already out, and the cost a
// frame has anyway, a plain copy of the whole screen board, beside them.
// Glyphs come from a stand-in source so that the font's cache does not
// decide the figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "data/DataBaseObj.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"
#include "platform/SystemFont.h"
#include "windows/GameMessage.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

namespace {

class TBlockGlyphs : public TGlyphSource {
  public:
    // Fills rows 1 to 10, five columns for each byte of the character: a one-byte letter is 5
    // wide, a two-byte character 10.
    TGlyphMask Glyph(int32_t, std::string_view character) override {
        TGlyphMask m;
        for (int32_t y = 1; y < 11; ++y)
            for (int32_t x = 0; x < 5 * static_cast<int32_t>(character.size()); ++x) m.Set(x, y);
        return m;
    }
};

// Sets up the globals the message window works with. Order matters: the database exists before
// DbActors is used, and GameSystem before its skin and glyph source are set.
class TWorld {
  public:
    TWorld() {
        UseHeadlessPlatform();
        FDb = std::make_unique<TQorDataBase>();
        DbActors->AddItem()->Name = "Hero";
        GameSystem = new TQorgSystem;
        TGlimraSheet& skin = GameSystem->SystemGraphic.Skin;
        skin.SetSize(160, 80);
        // The cast wraps at 256, so the skin gets varied indices: x = 100, y = 10 gives 310,
        // stored as 54.
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 160; ++x) skin.ScanLine(y)[x] = static_cast<uint8_t>(x * 3 + y);
        // Only the address of FGlyphs is passed, so this object has to outlive any drawing of
        // text.
        GameSystem->SystemGraphic.SetGlyphSource(&FGlyphs);
        GameActors = new TQorgPlayer;
        GamePartyInfo = new TQorgPartyInfo;
        MainDraw = new TGlimraDraw;
        MainInput = new TMultiInput;
        GameSystem->Scene = scMenu;
    }

  private:
    std::unique_ptr<TQorDataBase> FDb;
    TBlockGlyphs FGlyphs;
};

TWorld& World() {
    // Built on the first call and shared by later ones. Held by a pointer that is never deleted,
    // so the globals and the glyph source stay valid until the process ends.
    static TWorld* world = new TWorld;
    return *world;
}

void Fill(TQorMessageWindow& w) {
    // Prepare comes before the new lines because BM_TypeMessage refills the same window on each
    // iteration.
    w.Prepare();
    w.AddLine("\\C[1]\\N[1]\\C[0]: The road north is closed until the bridge is mended.");
    w.AddLine("Come back when the rains have passed, \\N[1]. $A$B");
    w.AddLine("\\S[2]Slowly now...\\S[1] and fast again, with \\V[1] coins.");
    w.AddLine("The end of the message, waiting for a key.");
}

void BM_TypeMessage(benchmark::State& state) {
    World();
    TQorMessageWindow w;
    int64_t frames = 0;
    for (auto _ : state) {
        Fill(w);
        // One iteration is a whole message, filling included; the number of frames it takes
        // follows from how fast Update advances Line.
        while (w.Line < w.GetLineCount()) {
            w.Update();
            w.Draw();
            ++frames;
        }
    }
    // kIsRate divides the total by the measured time, so the counter reads as frames per second:
    // 600 frames in 0.02 s show as 30000.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeMessage);

void BM_ShownMessageFrame(benchmark::State& state) {
    World();
    TQorMessageWindow w;
    Fill(w);
    while (w.Line < w.GetLineCount()) w.Update();
    // The typing was finished above, untimed and undrawn, so this loop meets only a message that
    // is fully out.
    for (auto _ : state) {
        w.Update();
        w.Draw();
    }
}
BENCHMARK(BM_ShownMessageFrame);

// Needs no World(), as it touches nothing but its own two boards.
void BM_PlainBoardCopy(benchmark::State& state) {
    TGlimraBoard source, target;
    source.SetSize(320, 240);
    target.SetSize(320, 240);
    for (auto _ : state) {
        target.CopyFrom(0, 0, source, Rect(0, 0, 320, 240));
        benchmark::DoNotOptimize(target.Bits());
    }
}
BENCHMARK(BM_PlainBoardCopy);

}  // namespace
