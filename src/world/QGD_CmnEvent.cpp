/*
 * Keeps one run-time item per database common event and runs the parallel ones. The list fills
 * from the database on a reset; a load reads the saved items first and then adds those still
 * missing. Items look their definition up by Id on each call, so they hold no pointer into the
 * database.
 */
#include "world/QGD_CmnEvent.h"

#include "data/DataBaseObj.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_System.h"
#include "main/QGD_System.h"
#include "world/QGD_Party.h"

TQorgCommonEvent* GameCommonEvents = nullptr;

namespace {

// The database's counter as the game was saved; a fresh hero's 0 while
// there is none.
int32_t SavedDatabaseSaveCount() {
    return GameParty != nullptr ? GameParty->DatabaseSaveCount : 0;
}

}  // namespace

TQorgCommonEventItem::TQorgCommonEventItem(int32_t id)
    : TCatalogItem(id), Interpreter(CreateEventScripter()) {
    Clear();
}

void TQorgCommonEventItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    if (id == 1) v.SetRecord(Interpreter.get());
}

TQorCommonEventItem* TQorgCommonEventItem::GetEvent() const {
    return DbCommonEvents != nullptr ? DbCommonEvents->FindItem(Id) : nullptr;
}

void TQorgCommonEventItem::UpdateParallel() {
    TQorCommonEventItem* event = GetEvent();
    if (event == nullptr) return;
    if (event->SwitchFlag && GameSystem->GetSwitch(event->SwitchId) == 0) return;
    if (event->Trigger != etParallel) return;
    // No map event stands behind this script, so Start gets 0 where a map event passes its own Id.
    if (!Interpreter->IsRunning()) Interpreter->Start(0, event->Lines);
    Interpreter->Update();
}

bool TQorgCommonEventItem::IsAutoStartReady() const {
    const TQorCommonEventItem* event = GetEvent();
    if (event == nullptr) return false;
    if (event->SwitchFlag && GameSystem->GetSwitch(event->SwitchId) == 0) return false;
    return event->Trigger == etAutoStart && event->Lines.Count() > 1;
}

TQorgCommonEvent::TQorgCommonEvent() {
    Reset();
}

void TQorgCommonEvent::Reset() {
    Clear();
    AddMissing();
}

void TQorgCommonEvent::AddMissing() {
    if (DbCommonEvents == nullptr) return;
    for (int i = 0; i < DbCommonEvents->Count(); ++i) {
        GetOrCreateItem(DbCommonEvents->Items(i)->Id);
    }
}

void TQorgCommonEvent::LoadFromStream(TStream& stream) {
    // On a mismatch, say 4 saved against 5 in the database, nothing is read here and the items
    // stay as they are. Without a party the saved side counts as 0.
    if (DbSystem != nullptr && SavedDatabaseSaveCount() == DbSystem->SaveCounter) {
        TCatalog::LoadFromStream(stream);
    }
    AddMissing();
}

TQorgCommonEventItem* TQorgCommonEvent::GetItem(int index) const {
    return RequireAt(index, "Common event state %d not found");
}
