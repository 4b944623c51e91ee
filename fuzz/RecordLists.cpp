// The database lists of game rules, battles, animations, chip sets and common
// events, read from the fuzzer's bytes: the first byte picks the list. A list
// that loads must be in strictly ascending Id order, answer every lookup
// without reading outside its tables, and write a form that reads back the
// same; a list that fails must be left empty.
#include "FuzzCheck.h"
#include "data/QD_Animation.h"
#include "data/QD_Attrib.h"
#include "data/QD_ChipSet.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Ground.h"
#include "data/QD_MonGroup.h"
#include "data/QD_Monster.h"
#include "data/QD_Status.h"

namespace {

volatile int64_t sink;

// Ids just around the stored range of a per-id table.
template <class F>
void ForProbeIds(int32_t count, F f) {
    for (int64_t id : {-1LL, 0LL, 1LL, 2LL, static_cast<long long>(count),
                       static_cast<long long>(count) + 1, 2147483647LL}) {
        f(static_cast<int32_t>(id));
    }
}

void Probe(TQorGroundItem& t) {
    sink = int64_t{t.Damage} + t.EncounterRate + t.BushDepth;
}

void Probe(TQorAttribItem& a) {
    for (int32_t rank = -1; rank <= 5; ++rank) sink = a.Rate(rank);
}

void Probe(TQorStatusItem& s) {
    if (s.Id == TQorStatusItem::kDeathId &&
        (!s.AlreadyMessage.empty() || !s.ContinueMessage.empty()))
        FuzzFail("death kept a message it must drop");
}

void Probe(TQorMonsterItem& m) {
    ForProbeIds(m.ConditionRanks.Count, [&](int32_t id) { sink = m.ConditionRank(id); });
    ForProbeIds(m.AttributeRanks.Count, [&](int32_t id) { sink = m.AttributeRank(id); });
    sink = static_cast<int64_t>(m.CriticalRate());
    sink = int64_t{PercentOfMax(m.MaxHP, m.MaxHP)} + PercentOfMax(m.MaxSP, m.MaxSP);
    for (int i = 0; i < m.Actions.Count(); ++i) sink = m.Actions.Items(i)->Rating;
}

void Probe(TQorMonGroupItem& g) {
    ForProbeIds(g.TerrainFlags.Count, [&](int32_t id) { sink = g.TerrainFlag(id); });
    for (int i = 0; i < g.Members.Count(); ++i) sink = g.Members.Items(i)->MonsterId;
    for (int i = 0; i < g.Pages.Count(); ++i) {
        const TQorBattleEventPageItem* p = g.Pages.Items(i);
        for (int l = 0; l < p->Lines.Count(); ++l) sink = p->Lines.Lines(l)->Param(0);
    }
}

void Probe(TQorAnimationItem& a) {
    for (int f = 0; f < a.FrameCount(); ++f) {
        const TQorAnimationCell& cells = a.Frames.Items(f)->Cells;
        for (int c = 0; c < cells.Count(); ++c) sink = cells.Items(c)->CellIndex;
    }
    for (int t = 0; t < a.Timings.Count(); ++t) sink = a.Timings.Items(t)->Frame;
}

void Probe(TQorChipSetItem& c) {
    for (int32_t tile : {-1, 0, 2999, 3000, 3999, 4000, 4999, 5000, 5143, 5144, 9999, 10000, 10143,
                         65535, 2147483647}) {
        sink = int64_t{c.TerrainOfTile(tile)} + c.LowerFlagsOfTile(tile) + c.UpperFlagsOfTile(tile);
    }
}

void Probe(TQorCommonEventItem& e) {
    for (int l = 0; l < e.Lines.Count(); ++l) sink = e.Lines.Lines(l)->Code;
}

template <class TList>
void CheckList(const uint8_t* data, size_t size) {
    CheckIdList<TList>(data, size, [](auto& item) { Probe(item); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 8) {
        case 0:
            CheckList<TQorGround>(body, n);
            break;
        case 1:
            CheckList<TQorAttrib>(body, n);
            break;
        case 2:
            CheckList<TQorStatus>(body, n);
            break;
        case 3:
            CheckList<TQorMonster>(body, n);
            break;
        case 4:
            CheckList<TQorMonGroup>(body, n);
            break;
        case 5:
            CheckList<TQorAnimation>(body, n);
            break;
        case 6:
            CheckList<TQorChipSet>(body, n);
            break;
        case 7:
            CheckList<TQorCommonEvent>(body, n);
            break;
    }
    return 0;
}
