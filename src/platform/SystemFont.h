// The system font: single characters of code page 949 turned into 12 x 12
// monochrome masks, the shapes text drawing colours in from the skin.
//
// Two faces: 0 a monospaced gothic, 1 a serif. Each is found by family name
// through fontconfig among the Korean fonts the setup script installs, and
// rendered with FreeType without anti-aliasing (every lit pixel belongs to
// the shape) on a 12-pixel cell, the baseline at the cell's ascender.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

constexpr int32_t kGlyphCellSize = 12;

// A 12 x 12 shape: bit x of Rows[y] is the pixel (x, y).
struct TGlyphMask {
    std::array<uint16_t, kGlyphCellSize> Rows{};

    // Outside the cell: false, and Set does nothing.
    bool Lit(int32_t x, int32_t y) const {
        return x >= 0 && x < kGlyphCellSize && y >= 0 && y < kGlyphCellSize &&
               ((Rows[y] >> x) & 1) != 0;
    }
    void Set(int32_t x, int32_t y) {
        if (x >= 0 && x < kGlyphCellSize && y >= 0 && y < kGlyphCellSize)
            Rows[y] = static_cast<uint16_t>(Rows[y] | (1u << x));
    }
    void Clear() { Rows.fill(0); }
    bool Empty() const {
        for (uint16_t r : Rows)
            if (r != 0) return false;
        return true;
    }
    friend bool operator==(const TGlyphMask&, const TGlyphMask&) = default;
};

// Where text drawing takes the shapes of characters from; tests put a fake
// in place of the real font.
class TGlyphSource {
  public:
    virtual ~TGlyphSource() = default;
    // The shape of one character (`character` holds its 1 or 2 bytes of code
    // page 949) in face 0 or, for any other value, face 1, drawn with its
    // cell's top-left at (0, 0). A character the font cannot show gives an
    // empty mask.
    virtual TGlyphMask Glyph(int32_t face, std::string_view character) = 0;
};

// No usable font: the message names the families looked for and the
// packages that hold them.
class ESystemFontError : public Exception {
  public:
    using Exception::Exception;
};

// The families tried for each face, in order of preference.
using TFontFamilies = std::array<std::vector<std::string>, 2>;
const TFontFamilies& DefaultSystemFontFamilies();

// A font file fontconfig knows under a family name.
struct TFontFileRef {
    std::string Family;  // as asked for
    std::string File;
    int Index = 0;  // face within the file
};

class TSystemFont final : public TGlyphSource {
  public:
    // Finds and opens both faces. A face none of whose families is known
    // takes the other face's font; when neither face finds one, raises
    // ESystemFontError.
    TSystemFont();
    explicit TSystemFont(const TFontFamilies& families);
    ~TSystemFont() override;
    TSystemFont(const TSystemFont&) = delete;
    TSystemFont& operator=(const TSystemFont&) = delete;

    // Rendered once per face and character, then kept. A character missing
    // from the face is taken from the other face when that has it.
    TGlyphMask Glyph(int32_t face, std::string_view character) override;

    // The font file in use for face 0 or 1, and the family it was found by.
    const TFontFileRef& FaceFont(int32_t face) const;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The program's one system font with the default families, opened on first
// use (a failure raises again on the next use).
TSystemFont& SystemFont();
