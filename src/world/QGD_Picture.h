// The twenty picture slots event scripts show over the map: an image of the
// game's "Picture" folder placed by its centre, zoomed, faded, toned,
// turning or waving, optionally keyed on colour 0, and moved over a number
// of frames toward new values. A picture stays put on the screen or moves
// with the map view. Saved with the game as a list of the twenty slots; the
// images are loaded again from their names.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

class TQorgPictureItem : public TCatalogItem {
  public:
    // The sheet sizes itself to the picture; then Clear.
    explicit TQorgPictureItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Every saved field to its start value; the image stays loaded.
    void Clear() override;
    // The base reader, then the named image is loaded as Show loads it
    // (raising when it cannot be); a NaN or an infinity in a real is the
    // stream read error.
    void LoadFromStream(TStream& stream) override;

    // A new picture; any move in progress ends. A missing or unreadable
    // file raises, the fields already set. An empty name shows nothing.
    void Show(const AnsiString& fileName, int32_t x, int32_t y, bool scrollWithMap,
              int32_t magnification, int32_t transparency, bool useColorKey, int32_t red,
              int32_t green, int32_t blue, int32_t saturation, int32_t effect, int32_t power);
    // Moves every value toward the given ones over `frames` frames. The
    // effect changes only as the effect rules allow (see Update).
    void Move(int32_t x, int32_t y, int32_t magnification, int32_t transparency, int32_t red,
              int32_t green, int32_t blue, int32_t saturation, int32_t effect, int32_t power,
              int32_t frames);
    // Nothing is drawn any more; the other fields stay.
    void Erase();
    // One frame of the move and of the effect; also for an empty slot.
    void Update();
    // Onto the board, with the picture's own tone and the screen's flash and
    // shake.
    void Draw(TGlimraBoard& board);

    // The map view moved by n (1/16 pixel); only a map-bound picture follows.
    void ScrollDown(int32_t n);
    void ScrollUp(int32_t n);
    void ScrollLeft(int32_t n);
    void ScrollRight(int32_t n);

    // ---- Saved fields (chunk ids in DescribeField)
    AnsiString FileName;  // without extension; empty: no picture
    double BaseX = 0.0;   // where it was shown
    double BaseY = 0.0;
    double CurrentX = 0.0;  // screen position of the centre now
    double CurrentY = 0.0;
    bool ScrollWithMap = false;
    double Magnification = 100.0;  // percent
    double Transparency = 0.0;     // percent: 0 opaque .. 100 invisible
    bool UseColorKey = false;      // index 0 is transparent
    double Red = 100.0;            // own tone, percent
    double Green = 100.0;
    double Blue = 100.0;
    double Saturation = 100.0;
    int32_t Effect = 0;        // 0 none, 1 rotation, 2 wave
    double EffectPower = 0.0;  // angle steps a frame, or wave strength
    double TargetX = 0.0;
    double TargetY = 0.0;
    int32_t TargetMagnification = 100;
    int32_t TargetTransparency = 0;
    int32_t TargetRed = 100;
    int32_t TargetGreen = 100;
    int32_t TargetBlue = 100;
    int32_t TargetSaturation = 100;
    int32_t TargetEffectPower = 0;
    int32_t MoveFrames = 0;
    double Angle = 0.0;     // 256 steps a turn, not wrapped
    int32_t WavePhase = 0;  // the low byte counts

    // ---- Not saved
    TGlimraSheet Sheet;

  private:
    // The image of FileName, or no image for an empty name.
    void LoadImage();
    // A map-bound picture's current and target place on one axis shift by
    // n/16 pixel, forward (sign 1) or back (-1).
    void FollowScroll(double& current, double& target, int32_t n, int sign);
};

class TQorgPicture : public TCatalogOf<TQorgPictureItem> {
  public:
    static constexpr int32_t kSlotCount = 20;

    // The twenty slots.
    TQorgPicture();

    // Creates the slots that are missing; the others stay as they are.
    void Reset();
    // The slot with that id; an id outside 1..20 fails an assertion.
    TQorgPictureItem* GetPicture(int32_t id) const;
    // Slots 1..20 in id order.
    void UpdateAll();
    void DrawAll(TGlimraBoard& board);
    void DrawAll();
    void EraseAll();

    // Slots 1..20 as saved; a slot the save lacks starts cleared, an entry
    // with another id is passed over without loading its image. On failure
    // the twenty slots are there, cleared, and the error is raised.
    void LoadFromStream(TStream& stream) override;

    // The map view moved by n (1/16 pixel).
    void ScrollDown(int32_t n);
    void ScrollUp(int32_t n);
    void ScrollLeft(int32_t n);
    void ScrollRight(int32_t n);

  private:
    template <class Action>
    void ForEachSlot(Action action);
};

extern TQorgPicture* GamePictures;
