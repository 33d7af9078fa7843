#pragma once
// What using an item does. Until item use is built, loading reads and checks
// the item-use effect table, and the skill ids of the named use effects come
// from the skill name index.
#include <cstdint>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace UseEffect {

class UsedItemEffect {
public:
    static constexpr uint16_t kNoSkill = 0xFFFF;

    // A table that does not load stops the server.
    void uie_Load();
    // The skill id of a used-item effect by name ("UseRide", "UseSumPup",
    // "UseSkill"); kNoSkill when the skill tables lack it.
    uint16_t uie_UseSkillID(const char* name) const;
    // The stage "sun" keeps the skills of riding and of summoning a pet.
    void uie_KeepRideSkills(uint16_t ride, uint16_t summonPet) {
        rideSkill_ = ride;
        summonPetSkill_ = summonPet;
    }
    uint16_t uie_RideSkill() const { return rideSkill_; }
    uint16_t uie_SummonPetSkill() const { return summonPetSkill_; }

private:
    BinaryDataBox<ItemUseEffect> rows_;
    uint16_t rideSkill_ = kNoSkill;
    uint16_t summonPetSkill_ = kNoSkill;
};

extern UsedItemEffect g_UsedItemEffect;

} // namespace UseEffect
