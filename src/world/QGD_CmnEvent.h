// The run-time state of the database's common events: each one's own
// interpreter, which runs it while it is a parallel process, and the test
// the field interpreter asks before it starts an auto-start one. Saved with
// the game, and read back only while the database is the one the game was
// saved with.
#pragma once

#include <cstdint>
#include <memory>

#include "data/Catalog.h"
#include "world/EventScripter.h"

class TQorCommonEventItem;

// Its Id is the database common event it stands for. An item whose Id the
// database does not have (a save of another database) stays inert: it
// never runs and is never ready.
class TQorgCommonEventItem : public TCatalogItem {
  public:
    explicit TQorgCommonEventItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // The interpreter keeps its frames: a game reset rebuilds the list.
    void Clear() override {}

    // The database's common event of this Id, or nullptr.
    TQorCommonEventItem* GetEvent() const;
    // Each frame, before the map characters: a parallel common event whose
    // switch condition holds starts its script when its interpreter is idle
    // and gets one pass. One whose switch is off keeps its place.
    void UpdateParallel();
    // An auto-start common event whose switch condition holds and whose
    // script is more than the end line.
    bool IsAutoStartReady() const;

    std::unique_ptr<TQorgEventScripter> Interpreter;
};

class TQorgCommonEvent : public TCatalogOf<TQorgCommonEventItem> {
  public:
    // One item per database common event, by its Id.
    TQorgCommonEvent();

    // Empties the list, then one fresh item per database common event.
    void Reset();
    // The saved list, only when the saved database counter equals the
    // database's own; then, in any case, the missing items are created.
    void LoadFromStream(TStream& stream) override;
    // By list position; a missing one raises the program's own message.
    TQorgCommonEventItem* GetItem(int index) const;

  private:
    void AddMissing();
};

extern TQorgCommonEvent* GameCommonEvents;
