#include "platform/SystemFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

const TFontFamilies& DefaultSystemFontFamilies() {
    // Face 0 wants a monospaced gothic whose Latin letters fit the 6 pixels
    // every byte of text is given; face 1 a serif whose Hangul stays legible
    // at 12 pixels without anti-aliasing. The later names are fallbacks of
    // the same kind from the same packages.
    static const TFontFamilies families{{
        {"NanumGothicCoding", "Baekmuk Gulim", "NanumGothic"},
        {"Baekmuk Batang", "NanumMyeongjo"},
    }};
    return families;
}

namespace {

// The regular face of the family as fontconfig lists it (families compare
// without regard to case and blanks, as fontconfig does); `found` false when
// fontconfig knows no such family.
TFontFileRef FindFontFamily(FcConfig* config, const std::string& family, bool& found) {
    found = false;
    TFontFileRef ref;
    ref.Family = family;
    if (config == nullptr) return ref;

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set == nullptr) return ref;

    // The upright face nearest to regular weight; equal ones by file name,
    // so that the choice does not hang on the order of fontconfig's cache.
    int bestScore = 0;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            continue;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        const int score =
            std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
        const std::string path = reinterpret_cast<const char*>(file);
        if (!found || score < bestScore || (score == bestScore && path < ref.File)) {
            found = true;
            bestScore = score;
            ref.File = path;
            ref.Index = index;
        }
    }
    FcFontSetDestroy(set);
    return ref;
}

struct TOpenFace {
    TFontFileRef Ref;
    FT_Face Face = nullptr;
    int32_t Baseline = 0;  // rows from the cell's top to the baseline
};

// Cell metrics of the Windows system font: the cell is the font's ascent plus descent as the
// OS/2 table's Windows values give them (else the horizontal header's), and
// that sum is scaled to the 12-pixel cell.
bool SizeFace(FT_Face face, int32_t& baseline) {
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;
    int64_t ascent = 0, descent = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) {
        ascent = face->ascender;
        descent = -static_cast<int64_t>(face->descender);
    }
    if (ascent <= 0 || ascent + descent <= 0) {
        ascent = face->units_per_EM * 4 / 5;
        descent = face->units_per_EM - ascent;
    }
    const double cell = static_cast<double>(ascent + descent);
    const double emPixels = kGlyphCellSize * static_cast<double>(face->units_per_EM) / cell;
    const auto size = static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0));
    if (size <= 0 || FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return false;
    baseline =
        static_cast<int32_t>(std::lround(kGlyphCellSize * static_cast<double>(ascent) / cell));
    return true;
}

}  // namespace

struct TSystemFont::TImpl {
    FT_Library Library = nullptr;
    std::vector<TOpenFace> Faces;      // the distinct fonts opened
    std::array<size_t, 2> FaceSlot{};  // face 0 and 1 into Faces
    std::unordered_map<uint32_t, TGlyphMask> Cache;
    iconv_t Decoder = reinterpret_cast<iconv_t>(-1);

    ~TImpl() {
        for (TOpenFace& f : Faces)
            if (f.Face != nullptr) FT_Done_Face(f.Face);
        if (Library != nullptr) FT_Done_FreeType(Library);
        if (Decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(Decoder);
    }

    // Opens the first family of the list that fontconfig knows and FreeType
    // can size; false when none.
    bool OpenFirst(FcConfig* config, const std::vector<std::string>& families, size_t& slot) {
        for (const std::string& family : families) {
            bool found = false;
            TFontFileRef ref = FindFontFamily(config, family, found);
            if (!found) continue;
            for (size_t i = 0; i < Faces.size(); ++i) {
                if (Faces[i].Ref.File == ref.File && Faces[i].Ref.Index == ref.Index) {
                    slot = i;
                    return true;
                }
            }
            TOpenFace open;
            open.Ref = ref;
            if (FT_New_Face(Library, ref.File.c_str(), ref.Index, &open.Face) != 0) continue;
            if (!SizeFace(open.Face, open.Baseline)) {
                FT_Done_Face(open.Face);
                continue;
            }
            Faces.push_back(open);
            slot = Faces.size() - 1;
            return true;
        }
        return false;
    }

    // The Unicode code point of one code page 949 character; 0 when the
    // bytes are no character of the code page.
    uint32_t Decode(std::string_view bytes) {
        if (Decoder == reinterpret_cast<iconv_t>(-1)) return 0;
        iconv(Decoder, nullptr, nullptr, nullptr, nullptr);
        char in[2];
        std::memcpy(in, bytes.data(), bytes.size());
        char* src = in;
        size_t srcLeft = bytes.size();
        unsigned char out[8];
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof out;
        if (iconv(Decoder, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return 0;
        if (srcLeft != 0 || sizeof out - dstLeft != 4) return 0;
        return uint32_t{out[0]} | (uint32_t{out[1]} << 8) | (uint32_t{out[2]} << 16) |
               (uint32_t{out[3]} << 24);
    }

    static void Render(const TOpenFace& face, FT_UInt index, TGlyphMask& mask) {
        if (FT_Load_Glyph(face.Face, index,
                          FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return;
        const FT_GlyphSlot slot = face.Face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.buffer == nullptr || bm.pitch <= 0) return;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned char* line = bm.buffer + static_cast<size_t>(row) * bm.pitch;
            const int64_t y = int64_t{face.Baseline} - slot->bitmap_top + row;
            if (y < 0 || y >= kGlyphCellSize) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                bool lit = false;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    lit = ((line[col / 8] >> (7 - col % 8)) & 1) != 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    lit = line[col] >= 128;
                const int64_t x = int64_t{slot->bitmap_left} + col;
                if (lit && x >= 0 && x < kGlyphCellSize)
                    mask.Set(static_cast<int32_t>(x), static_cast<int32_t>(y));
            }
        }
    }
};

TSystemFont::TSystemFont() : TSystemFont(DefaultSystemFontFamilies()) {}

TSystemFont::TSystemFont(const TFontFamilies& families) : FImpl(std::make_unique<TImpl>()) {
    if (FT_Init_FreeType(&FImpl->Library) != 0) {
        FImpl->Library = nullptr;
        throw ESystemFontError("The font library could not be started");
    }
    FImpl->Decoder = iconv_open("UTF-32LE", "CP949");

    // A configuration of our own, freed when the faces are open: the
    // library's shared one would stay allocated until the program ends.
    FcConfig* config = FcInitLoadConfigAndFonts();
    size_t slot0 = 0, slot1 = 0;
    const bool has0 = FImpl->OpenFirst(config, families[0], slot0);
    const bool has1 = FImpl->OpenFirst(config, families[1], slot1);
    if (config != nullptr) FcConfigDestroy(config);
    if (!has0 && !has1) {
        std::string names;
        for (const auto& list : families)
            for (const std::string& family : list) names += (names.empty() ? "" : ", ") + family;
        throw ESystemFontError(
            "No system font found: fontconfig knows none of the font families " + names +
            ". Install the packages fonts-nanum-coding and fonts-baekmuk (scripts/setup.sh "
            "installs them).");
    }
    FImpl->FaceSlot[0] = has0 ? slot0 : slot1;
    FImpl->FaceSlot[1] = has1 ? slot1 : slot0;
}

TSystemFont::~TSystemFont() = default;

const TFontFileRef& TSystemFont::FaceFont(int32_t face) const {
    return FImpl->Faces[FImpl->FaceSlot[face != 0 ? 1 : 0]].Ref;
}

TGlyphMask TSystemFont::Glyph(int32_t face, std::string_view character) {
    TGlyphMask mask;
    if (character.empty() || character.size() > 2) return mask;
    const uint32_t which = face != 0 ? 1 : 0;
    uint32_t code = static_cast<unsigned char>(character[0]);
    if (character.size() == 2) code = (code << 8) | static_cast<unsigned char>(character[1]);
    const uint32_t key = (which << 17) | (static_cast<uint32_t>(character.size() - 1) << 16) | code;
    if (auto it = FImpl->Cache.find(key); it != FImpl->Cache.end()) return it->second;

    if (const uint32_t cp = FImpl->Decode(character); cp != 0) {
        const TOpenFace* font = &FImpl->Faces[FImpl->FaceSlot[which]];
        FT_UInt index = FT_Get_Char_Index(font->Face, cp);
        if (index == 0) {
            const TOpenFace& other = FImpl->Faces[FImpl->FaceSlot[1 - which]];
            if (const FT_UInt otherIndex = FT_Get_Char_Index(other.Face, cp); otherIndex != 0) {
                font = &other;
                index = otherIndex;
            }
        }
        if (index != 0) TImpl::Render(*font, index, mask);
    }
    FImpl->Cache.emplace(key, mask);
    return mask;
}

TSystemFont& SystemFont() {
    static TSystemFont font;
    return font;
}
