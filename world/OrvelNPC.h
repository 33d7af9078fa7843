#pragma once
// A non-player character: a monster that never leaves its spot and is
// always shown.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

class OrvelNPC : public OrvelMob {
public:
    OrvelNPC() { sm_RegenRecord().owner = this; }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelNPC; }
    uint8_t so_ObjectType() const override { return ObjectKind::NPC; }
    uint8_t so_BriefSightClass() const override { return 1; }
    // No lower bound: an NPC may answer 0.
    uint32_t so_GetMaxHP() override { return RawMaxHP(); }
    // 3 (cannot be damaged) for type 0, else 2.
    uint8_t so_GetSide() const override { return so_mob_GetType() == 0 ? 3 : 2; }
    // Only the camp keepers let a tent stand near them, and not at their feet.
    bool so_TentPoint(const OrvelObject& player) const override {
        const uint16_t id = so_GetMobID();
        if (id != 5606 && id != 5607 && id != 5700) return false;
        return so_DistanceSquare(&player) > kTentRoomSquare;
    }
};

} // namespace OrvelObjectClass
