// The small game that the save-file fuzz target loads its inputs into, and
// that the seed test saves from: two open 20 x 15 maps, two chip sets,
// actors 1 and 2 with faces, and a picture file. Map 1 has three events: one
// standing, one walking at random, and a parallel one that waits and starts
// over. The map files carry a save counter other than 0, as the editor's do.
#pragma once

#include <cstdint>
#include <string>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/QD_Ground.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_Player.h"
#include "engine/GlimraPng.h"
#include "platform/Bitmap.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"
// The fuzz targets build without the tools' include folder.
#include "../tools/pictures/PictureCanvas.h"

namespace savegame {

// An 8-bit picture whose index is f(x, y), every index its own colour.
template <class F>
void WritePicture(const std::string& path, int32_t width, int32_t height, F f) {
    TMemoryStream m;
    WritePng(IndexPicture(width, height, f), m);
    m.SaveToFile(path);
}

// The game's files into `folder` (which exists) and its records into the
// current database and `tree`.
inline void MakeGame(const std::string& folder, TQorMapTree& tree) {
    for (int32_t id = 1; id <= 2; ++id) {
        TQorChipSetItem* chips = DbChipSets->GetOrCreateItem(id);
        for (auto& f : chips->LowerFlags) f = pfAllSides;
        for (auto& f : chips->UpperFlags) f = pfAllSides | pfStar;
    }
    DbTerrains->GetOrCreateItem(1);
    ForceDirectories(JoinPath(folder, "FaceSet"));
    ForceDirectories(JoinPath(folder, "Picture"));
    WritePicture(JoinPath(folder, "FaceSet/Faces.png"), 192, 96, [](int32_t x, int32_t y) {
        return static_cast<uint8_t>(10 + x / 48 + y / 48 * 4);
    });
    WritePicture(JoinPath(folder, "Picture/Sun.png"), 16, 16,
                 [](int32_t x, int32_t) { return static_cast<uint8_t>(x); });
    for (int32_t id = 1; id <= 2; ++id) {
        TQorPlayerItem& a = *DbActors->GetOrCreateItem(id);
        a.Name = id == 1 ? "Kim" : "Lee";
        a.FaceName = "Faces";
        a.FaceIndex = id;
    }
    for (int32_t id = 1; id <= 2; ++id) {
        TQorMap m(id);
        m.Clear();
        m.ChipSetId = 1;
        m.Width = 20;
        m.Height = 15;
        m.LowerLayer.Resize(20, 15);
        m.UpperLayer.Resize(20, 15);
        m.Events.Clear();
        m.SaveCounter = 7;
        if (id == 1) {
            TQorEventItem* e = m.Events.GetOrCreateItem(1);
            e->X = 4;
            e->Y = 4;
            TQorEventItem* walker = m.Events.GetOrCreateItem(2);
            walker->X = 10;
            walker->Y = 8;
            TQorEventPageItem* walk = walker->Pages.Items(0);
            walk->MoveType = mtRandom;
            walk->MoveFrequency = 8;
            walk->Layer = elSame;
            TQorEventItem* waiter = m.Events.GetOrCreateItem(3);
            waiter->X = 15;
            waiter->Y = 3;
            TQorEventPageItem* wait = waiter->Pages.Items(0);
            wait->Trigger = etParallel;
            wait->Lines.Clear();
            wait->Lines.Add(11410, 0, "", {3});  // wait 0.3 seconds
            wait->Lines.Add(0, 0);
            wait->Pack();
        }
        m.SaveToFile(JoinPath(folder, MapFileName(id)));
        tree.GetOrCreateItem(id)->Name = "MAP";
    }
}

}  // namespace savegame
