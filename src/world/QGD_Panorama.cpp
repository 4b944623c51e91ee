#include "world/QGD_Panorama.h"

#include <algorithm>

#include "engine/RuntimeData.h"
#include "main/QS_Base.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/RunTime.h"
#include "world/QGD_Map.h"

TQorgPanorama* GamePanorama = nullptr;

namespace {

// Floor modulo: the result lies in 0..m-1 for any v (m > 0).
int64_t FloorMod(int64_t v, int64_t m) {
    int64_t r = v % m;
    return r < 0 ? r + m : r;
}

}  // namespace

TQorgPanorama::TQorgPanorama() {
    Clear();
}

void TQorgPanorama::Clear() {
    OffsetX = 0;
    OffsetY = 0;
    PictureWidth = 0;
    PictureHeight = 0;
}

void TQorgPanorama::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    LoadPicture();
}

void TQorgPanorama::LoadPicture() {
    if (!GameMap->HasPanorama()) {
        PictureWidth = 0;
        PictureHeight = 0;
        Sheet.SetSize(0, 0);
    } else if (GameMap->GetPanoramaName().empty()) {
        PictureWidth = kBorder;
        PictureHeight = kBorder;
        Sheet.SetSize(2 * kBorder, 2 * kBorder);
        Sheet.Clear();
    } else {
        // A name that is not found is never opened as it stands: that would
        // read wherever the name points, or in the working folder, and wait
        // forever on a pipe. It fails as opening it would.
        const AnsiString name = GameMap->GetPanoramaName();
        const auto path = LocateResourceFile(name, "Panorama", PictureFileExts);
        if (!path) throw EFOpenError(name);
        TBitmap bitmap;
        LoadImageFile(bitmap, *path);
        const int32_t w = bitmap.Width;
        const int32_t h = bitmap.Height;
        PictureWidth = w;
        PictureHeight = h;
        Sheet.SetSize(w + kBorder, h + kBorder);
        Sheet.LoadFromBitmap(bitmap, TPoint{0, 0});
        // The border repeats the picture by position modulo its size, which
        // is the plain copy of its first 16 columns and rows for any
        // picture at least 16 pixels wide and high, and still a seamless
        // repeat for a smaller one.
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = Sheet.ScanLine(y);
            for (int32_t i = 0; i < kBorder; ++i) row[w + i] = row[i % w];
        }
        for (int32_t i = 0; i < kBorder; ++i) {
            std::copy_n(Sheet.ScanLine(i % h), w + kBorder, Sheet.ScanLine(h + i));
        }
    }
    UpdateParallax();
}

void TQorgPanorama::SetOffsetX(int64_t v) {
    const int64_t m = static_cast<int64_t>(PictureWidth) * 32;
    OffsetX = m > 0 ? static_cast<int32_t>(FloorMod(v, m)) : 0;
}

void TQorgPanorama::SetOffsetY(int64_t v) {
    const int64_t m = static_cast<int64_t>(PictureHeight) * 32;
    OffsetY = m > 0 ? static_cast<int32_t>(FloorMod(v, m)) : 0;
}

void TQorgPanorama::UpdateParallax() {
    if (!GameMap->GetPanoramaLoopX() && !GameMap->LoopsX()) {
        const int32_t a = WrapMul(WrapSub(GameMap->GetWidth(), 20), 16);
        const int32_t c = std::min(a, std::max(0, WrapSub(PictureWidth, 320)));
        SetOffsetX(a == 0 ? 0 : Div(WrapMul(WrapMul(GameMap->ScrollX, c), 2), a));
    }
    if (!GameMap->GetPanoramaLoopY() && !GameMap->LoopsY()) {
        const int32_t a = WrapMul(WrapSub(GameMap->GetHeight(), 15), 16);
        const int32_t c = std::min(a, std::max(0, WrapSub(PictureHeight, 240)));
        SetOffsetY(a == 0 ? 0 : Div(WrapMul(WrapMul(GameMap->ScrollY, c), 2), a));
    }
}

void TQorgPanorama::FollowX(int64_t delta) {
    if (GameMap->GetPanoramaLoopX()) {
        SetOffsetX(OffsetX + delta);
    } else {
        UpdateParallax();
    }
}

void TQorgPanorama::FollowY(int64_t delta) {
    if (GameMap->GetPanoramaLoopY()) {
        SetOffsetY(OffsetY + delta);
    } else {
        UpdateParallax();
    }
}

void TQorgPanorama::ScrollRight(int32_t n) {
    FollowX(n);
}

void TQorgPanorama::ScrollLeft(int32_t n) {
    FollowX(-static_cast<int64_t>(n));
}

void TQorgPanorama::ScrollDown(int32_t n) {
    FollowY(n);
}

void TQorgPanorama::ScrollUp(int32_t n) {
    FollowY(-static_cast<int64_t>(n));
}

int64_t TQorgPanorama::AutoScrollStep(int32_t speed) {
    const int32_t s = std::clamp(speed, -kMaxSpeedShift, kMaxSpeedShift);
    if (s < 0) return int64_t{1} << -s;
    if (s > 0) return -(int64_t{1} << s);
    return 0;
}

void TQorgPanorama::Update() {
    // A negative speed scrolls right (down), a positive one left (up).
    if (GameMap->GetPanoramaLoopX() && GameMap->GetPanoramaAutoScrollX()) {
        if (const int64_t step = AutoScrollStep(GameMap->GetPanoramaSpeedX())) FollowX(step);
    }
    if (GameMap->GetPanoramaLoopY() && GameMap->GetPanoramaAutoScrollY()) {
        if (const int64_t step = AutoScrollStep(GameMap->GetPanoramaSpeedY())) FollowY(step);
    }
}

void TQorgPanorama::DrawTile(int32_t x, int32_t y, int32_t shakeX, int32_t shakeY) {
    DrawTile(ScreenBoard(), x, y, shakeX, shakeY);
}

void TQorgPanorama::DrawTile(TGlimraBoard& board, int32_t x, int32_t y, int32_t shakeX,
                             int32_t shakeY) {
    if (!GameMap->HasPanorama() || PictureWidth < 1 || PictureHeight < 1) return;
    const auto left = static_cast<int32_t>(
        FloorMod(static_cast<int64_t>(OffsetX / 32) + PictureWidth + x - shakeX, PictureWidth));
    const auto top = static_cast<int32_t>(
        FloorMod(static_cast<int64_t>(OffsetY / 32) + PictureHeight + y - shakeY, PictureHeight));
    board.Draw(x, y, Sheet, TRect{left, top, left + kBorder, top + kBorder});
}
