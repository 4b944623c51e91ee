/*
 * Describes a common event record and leaves its script to the base class, which decodes Lines
 * after loading and encodes them again before saving. Code that changes a script edits Lines,
 * since saving overwrites Script.
 */
#include "data/QD_CmnEvent.h"

void TQorCommonEventItem::Clear() {
    // The class name is needed: a plain Clear() would call this method again without end.
    TQorBaseEventPageItem::Clear();
    Name.clear();
    Trigger = etNone;
    SwitchFlag = false;
    SwitchId = 1;
}

void TQorCommonEventItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 11:
            v.SetFixed(&Trigger, 1);
            break;
        case 12:
            v.SetBoolean(&SwitchFlag, false);
            break;
        case 13:
            v.SetInteger(&SwitchId, 1);
            break;
        case 21:
            DescribeScriptSize(v);
            break;
        case 22:
            DescribeScript(v);
            break;
    }
}

TQorCommonEventItem* TQorCommonEvent::ItemById(int32_t id) const {
    return RequireById(id, "Common event %d does not exist");
}

TQorCommonEventItem* TQorCommonEvent::ItemAt(int index) const {
    return RequireAt(index, "Common event at position %d does not exist");
}
