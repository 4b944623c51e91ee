// A small built-in 5 by 7 pixel font for the few texts the platform draws
// itself (the notice of a window that cannot show the picture), so that no
// font file is needed for them.
#pragma once

#include <cstdint>
#include <string>

// Width and height in pixels of `text` drawn at `scale` (one 6 by 8 cell a
// character, UTF-8 characters beyond ASCII count as one cell each).
int32_t NoticeTextWidth(const std::string& text, int32_t scale);
int32_t NoticeTextHeight(int32_t scale);

// Fills the whole 0x00RRGGBB image black and draws `text` in white, centred:
// x = (width - text width) div 2, y = (height - text height) div 2. The scale
// grows with the image: 1 up to 639 pixels wide, 2 from 640.
void DrawNotice(uint32_t* pixels, int32_t width, int32_t height, int32_t pitchPixels,
                const std::string& text);
