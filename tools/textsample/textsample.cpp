// Draws a window of the system skin with sample text in both faces of the
// system font, through the same text drawing the game uses, to a PNG file:
//
//   tessark_textsample <out.png> [zoom]
//
// The skin is made up here: a blue gradient background, a light frame,
// white and yellow text colours and a dark shadow.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/GR_System.h"
#include "engine/GlimraPng.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

namespace {

// Builds the skin as palette indices, not colours: each pixel stores an index that the entries set
// here turn into RGB, so the indices drawn below must match the entries above them.
void MakeSkin(TGlimraSheet& skin) {
    skin.SetSize(TQorSystemGraphic::kSkinWidth, TQorSystemGraphic::kSkinHeight);
    // 1..32: background blues; 40: frame; 41: frame edge; 50: shadow;
    // 60: white; 61: yellow.
    for (int i = 0; i < 32; ++i)
        skin.SetPaletteEntry(1 + i, 16, 24, static_cast<uint8_t>(96 + 4 * i));
    skin.SetPaletteEntry(40, 200, 200, 220);
    skin.SetPaletteEntry(41, 120, 120, 160);
    skin.SetPaletteEntry(50, 8, 8, 24);
    skin.SetPaletteEntry(60, 255, 255, 255);
    skin.SetPaletteEntry(61, 255, 224, 64);
    // Row y is filled with index 1 + y, so the 32 rows use entries 1 to 32 exactly once: blue 96
    // at the top, 220 at the bottom.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) skin.ScanLine(y)[x] = static_cast<uint8_t>(1 + y);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) {
            // Distance from the tile's border picks the index: the outermost ring gets 41, the
            // ring inside it 40, and the rest stays 0.
            const bool edge = x == 32 || x == 63 || y == 0 || y == 31;
            const bool inner = x == 33 || x == 62 || y == 1 || y == 30;
            skin.ScanLine(y)[x] = edge ? 41 : inner ? 40 : 0;
        }
    skin.ScanLine(32)[16] = 50;
    // These two swatches line up with the colour argument that main passes to DrawText, 0 or 1.
    skin.FillRect(Rect(0, 48, 16, 64), 60);   // colour 0
    skin.FillRect(Rect(16, 48, 32, 64), 61);  // colour 1
    skin.UpdatePalette();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [zoom]\n", argv[0]);
        return 2;
    }
    // Text that is not a number makes atoi return 0; raising it to 1 keeps the divisions by zoom
    // in the copy loop valid.
    const int zoom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    try {
        TQorSystemGraphic graphic;
        MakeSkin(graphic.Skin);
        const std::vector<std::string> lines = {
            "가나다라마바사 아자차카타파하",
            "Hello, World! 0123456789 ABCmwi",
            "HP 100/999 공격력 방어력 마법 $A$B$z",
            "「대화」 …，．？！ ￦$$ ~_@#%&",
        };
        TGlimraSheet sheet;
        // Each face gets a band of 8 + 64 + 8 = 80 rows, so the sheet is 320 by 160.
        const int width = 320, lineHeight = 16, faceHeight = 8 + 4 * lineHeight + 8;
        sheet.SetSize(width, 2 * faceHeight);
        for (int face = 0; face < 2; ++face) {
            graphic.SetFontFace(face);
            const int top = face * faceHeight;
            graphic.DrawWindowBack(sheet, 0, top, width, faceHeight);
            // Lines start 6, 22, 38 and 54 rows into the band, alternating white and yellow. The
            // literals are UTF-8 and are converted to code page 949 for DrawText.
            for (size_t i = 0; i < lines.size(); ++i)
                graphic.DrawText(sheet, 8, top + 6 + lineHeight * static_cast<int>(i),
                                 Utf8ToCp949(lines[i]), static_cast<int>(i % 2));
            std::fprintf(stderr, "face %d: %s (%s)\n", face,
                         SystemFont().FaceFont(face).Family.c_str(),
                         SystemFont().FaceFont(face).File.c_str());
        }

        TBitmap out;
        out.Width = sheet.Width() * zoom;
        out.Height = sheet.Height() * zoom;
        out.PaletteCount = 256;
        // The sheet's pixels are indices into the skin's palette, so that palette is copied to the
        // output.
        for (int i = 0; i < 256; ++i)
            out.Palette[i] = {graphic.Skin.Palette[i].Red, graphic.Skin.Palette[i].Green,
                              graphic.Skin.Palette[i].Blue, 0};
        out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height);
        // Each source pixel becomes a zoom by zoom block: at zoom 3, output columns 0 to 2 read
        // source column 0 and 3 to 5 read column 1.
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                out.ScanLine(y)[x] = sheet.ScanLine(y / zoom)[x / zoom];
        // The file is created only after drawing succeeds, so an earlier exception leaves an
        // existing file untouched.
        TFileStream file(argv[1], TFileMode::fmCreate);
        WritePng(out, file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
