// A message from the fuzzer's bytes, typed for 300 frames with the keys the
// bytes press. Byte 0 picks the scene, test play, the face, the transparent
// window and a number input; byte 1 the cancel value and the inn. Then come
// lines separated by "\n" up to a 0 byte (the first two lines are text, the
// rest choices), and after the 0 one byte of buttons per frame.
//
// Game texts are outside input: whatever the codes, typing never reads
// outside a line (the sanitizers watch), never hangs, and keeps its state
// within range: the line and byte being typed, the colour 0..19, the speed
// 1..20, the digits 0..9, the chosen byte one of the offered values. Only
// the missing-actor error of \N may stop a line from being added.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "data/DataBaseObj.h"
#include "engine/GlimraDraw.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"
#include "platform/SystemFont.h"
#include "windows/GameMessage.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

namespace {

class TDotGlyphs : public TGlyphSource {
  public:
    TGlyphMask Glyph(int32_t, std::string_view character) override {
        TGlyphMask m;
        m.Set(static_cast<int32_t>(character.size()), 0);
        return m;
    }
};

struct TWorld {
    TWorld() {
        UseHeadlessPlatform();
        Db = std::make_unique<TQorDataBase>();
        DbActors->AddItem()->Name = "Hero";
        DbVocabulary->Currency = "G";
        GameSystem = new TQorgSystem;
        GameSystem->SystemGraphic.Skin.SetSize(160, 80);
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 160; ++x)
                GameSystem->SystemGraphic.Skin.ScanLine(y)[x] = static_cast<uint8_t>(x + y);
        GameSystem->SystemGraphic.SetGlyphSource(&Glyphs);
        GameActors = new TQorgPlayer;
        GamePartyInfo = new TQorgPartyInfo;
        MainDraw = new TGlimraDraw;
        MainInput = new TMultiInput;
        GameParty = new TQorgParty;
        GameMap = new TQorgMap;
    }
    std::unique_ptr<TQorDataBase> Db;
    TDotGlyphs Glyphs;
};

void CheckState(const TQorMessageWindow& w) {
    if (!w.IsShown()) {
        if (w.GetLineCount() != 0) FuzzFail("a hidden window keeps its lines");
        return;
    }
    if (w.Line < 0 || w.Line > w.GetLineCount()) FuzzFail("line outside the message");
    if (w.Line < w.GetLineCount()) {
        const size_t length = w.Lines[static_cast<size_t>(w.Line)].size();
        // A code cut off at the line's end may step one byte past it; the
        // next frame ends the line there.
        if (w.Index < 0 || static_cast<size_t>(w.Index) > length + 1)
            FuzzFail("typing index outside its line");
    }
    if (w.GetLineCount() > TQorMessageWindow::kMaxLines) FuzzFail("more than four lines");
    if (w.Colour < 0 || w.Colour >= 20) FuzzFail("colour out of range");
    if (w.Speed < 1 || w.Speed > 20) FuzzFail("speed out of range");
    if (w.WaitFrames < 0 || w.WaitFrames > 60) FuzzFail("wait out of range");
    if (w.NumberDigits > TQorMessageWindow::kMaxDigits && w.InputEnabled)
        FuzzFail("too many digits");
    if (w.IsShown() && (w.WindowImage.Width() != 320 || w.WindowImage.Height() != 80))
        FuzzFail("window resized");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeFuzzFolderWithConfig("tessark-fuzz-message");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TWorld* world = new TWorld;
    (void)world;
    if (size < 2) return 0;
    const uint8_t options = data[0], choice = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t end = std::min(rest.find('\0'), rest.size());
    const std::string_view text = rest.substr(0, end);
    const std::string_view keys = end < rest.size() ? rest.substr(end + 1) : std::string_view();

    GameSystem->Scene = (options & 1) != 0 ? scField : (options & 2) != 0 ? scBattle : scMenu;
    TestPlayMode = (options & 4) != 0;
    GameSystem->FaceName = (options & 8) != 0 ? "Face" : "";
    GameSystem->ShowFace = true;
    GameSystem->FaceRight = (options >> 4) & 1;
    GameSystem->MessageTransparent = (options >> 5) & 1;
    GamePartyInfo->Gold = 50;
    // The hero's foot line between 1 and 256, for the message to avoid.
    GameParty->X = 0;
    GameParty->Y = options >> 4;
    GameParty->StepRemaining = 0;
    GameMap->ScrollY = (options & 15) * 16;

    TQorMessageWindow w;
    w.Prepare();
    auto block = std::make_shared<std::vector<uint8_t>>(1, 0xEE);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size() && lines.size() < 8;) {
        const size_t next = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, next - at));
        at = next + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            if (i < 2)
                w.AddLine(lines[i]);
            else
                w.AddChoice(lines[i]);
        } catch (const Exception&) {
            // \N of an actor the game lacks: the actors' missing-entry error.
        }
    }
    const int32_t offered = w.ItemCount;
    w.CancelChoice = choice % 6;
    w.InnCheck = (choice & 0x40) != 0;
    w.InnPrice = 100;
    w.ResultTarget = TQorResultTarget(block, 0);
    if (offered == 0) w.NumberDigits = (options >> 6) * 5 - 1;

    for (int frame = 0; frame < 300; ++frame) {
        const uint8_t k =
            static_cast<size_t>(frame) < keys.size() ? keys[static_cast<size_t>(frame)] : 0;
        MainInput->Repeated = static_cast<TInputButtons>(k & 0x0F);
        MainInput->Pressed = static_cast<TInputButtons>(((k >> 4) & 3) << ibDecision);
        MainInput->Held = static_cast<TInputButtons>(((k >> 6) & 1) << ibShift);
        w.Update();
        // Drawing every frame would spend the run on stretching the board;
        // the number input's draw changes the window, so it runs each frame.
        if (frame % 4 == 0 || w.NumberDigits > 0) w.Draw();
        CheckState(w);
    }
    const uint8_t result = (*block)[0];
    if (result != 0xEE && offered == 0) FuzzFail("a result without choices");
    if (result != 0xEE && result >= offered && result != w.CancelChoice - 1)
        FuzzFail("a result that was not offered");
    w.Hide();
    return 0;
}
