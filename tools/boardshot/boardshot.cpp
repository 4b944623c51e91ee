// boardshot OUT.png: one 320x240 frame composed the way scenes compose
// theirs: a backdrop, a logo card faded by opacity, a transparent sprite
// drawn 1:1, stretched, zoomed, rotated and waved, a tinted and a
// hue-rotated copy, a solid fill, and the whole board darkened at the end
// of one strip to show brightness.
#include <cstdio>
#include <exception>

#include "engine/GlimraBoard.h"
#include "engine/GlimraPng.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

namespace {

// A ring with a cross on a transparent ground, in eight colours.
void MakeSprite(TGlimraSheet& s) {
    s.SetSize(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
            uint8_t i = 0;
            if (d2 >= 100 && d2 < 196) i = static_cast<uint8_t>(1 + (x + y) / 8 % 8);
            if ((x == 16 || y == 16) && d2 < 100) i = 9;
            if (x < 4 && y < 4) i = 10;  // marks the top-left corner
            s.ScanLine(y)[x] = i;
        }
    const uint8_t colours[][3] = {{0, 0, 0},      {255, 64, 64},   {255, 160, 0}, {255, 255, 0},
                                  {64, 224, 64},  {0, 200, 255},   {64, 96, 255}, {176, 64, 255},
                                  {255, 96, 200}, {255, 255, 255}, {0, 255, 0}};
    for (int i = 0; i < 11; ++i) s.SetPaletteEntry(i, colours[i][0], colours[i][1], colours[i][2]);
    s.Transparent = true;
    s.UpdatePalette();
}

void MakeBackdrop(TGlimraSheet& s) {
    s.SetSize(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            s.ScanLine(y)[x] = static_cast<uint8_t>(((x / 20 + y / 20) % 2) * 128 + y * 127 / 239);
    for (int i = 0; i < 128; ++i) {
        s.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(40 + i), 160);
        s.SetPaletteEntry(128 + i, static_cast<uint8_t>(30 + i), static_cast<uint8_t>(60 + i), 200);
    }
    s.UpdatePalette();
}

void WriteBoard(const TGlimraBoard& b, const char* fileName) {
    TBitmap out;
    out.Width = b.Width();
    out.Height = b.Height();
    out.BitsPerPixel = 24;
    out.Pixels.resize(static_cast<size_t>(out.RowBytes()) * out.Height);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const uint16_t c = b.ScanLine(y)[x];
            const int r = c >> 11, g = (c >> 5) & 63, bl = c & 31;
            uint8_t* p = out.ScanLine(y) + 3 * x;  // blue, green, red
            p[0] = static_cast<uint8_t>(bl << 3 | bl >> 2);
            p[1] = static_cast<uint8_t>(g << 2 | g >> 4);
            p[2] = static_cast<uint8_t>(r << 3 | r >> 2);
        }
    TFileStream file(fileName, TFileMode::fmCreate);
    WritePng(out, file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    try {
        TGlimraBoard board;
        board.SetSize(320, 240);
        TGlimraSheet backdrop, sprite, logo;
        MakeBackdrop(backdrop);
        MakeSprite(sprite);
        board.Draw(0, 0, backdrop, backdrop.BoundsRect());

        logo.AutoSize = true;
        logo.LoadFromXyzResource("LOGO1", true);
        logo.Opacity = 96;
        board.StretchDraw(Rect(200, 150, 320, 240), logo, logo.BoundsRect());

        board.Draw(8, 8, sprite, sprite.BoundsRect());                         // 1:1
        board.StretchDraw(Rect(48, 8, 112, 40), sprite, sprite.BoundsRect());  // 2x1
        board.DrawZoomed(150, 24, sprite, sprite.BoundsRect(), 16, 16, 1.5);
        for (int k = 0; k < 4; ++k)  // quarter turns of 0, 32, 64, 96 steps
            board.DrawRotated(32 + 56 * k, 90, sprite, sprite.BoundsRect(), 16, 16,
                              static_cast<uint8_t>(32 * k), 1.25);
        board.DrawWaved(40, 160, sprite, sprite.BoundsRect(), 16, 16, 6, 16, 0, 2.0);

        sprite.Tone1.SetTone(40, 100, 200, 100, true);  // blue tint
        board.Draw(90, 145, sprite, sprite.BoundsRect());
        sprite.Tone1.Reset(false);
        sprite.Tone2.SetFlash(31, 31, 31, 16, true);  // half white flash
        board.Draw(130, 145, sprite, sprite.BoundsRect());
        sprite.Tone2.Reset(false);
        sprite.RotateHue(180);
        board.Draw(170, 145, sprite, sprite.BoundsRect());
        sprite.Opacity = 128;
        board.Draw(105, 185, sprite, sprite.BoundsRect());

        board.FillRect(Rect(250, 8, 310, 40), 0x3264C8);  // (200, 100, 50) reversed
        board.Brightness = 50;
        board.FillRect(Rect(250, 48, 310, 80), 0x3264C8);
        sprite.Opacity = 255;
        board.Draw(264, 48, sprite, sprite.BoundsRect());  // drawn at half brightness
        WriteBoard(board, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
