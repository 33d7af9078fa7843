#pragma once
// The game database peer's part of what furniture does: the owner's kept
// portals (listed in 35/90), and the payment of a furniture or portal
// effect (13/125 answered 13/126, 13/137 answered 13/138), the money and
// the consumed item taken all or nothing; the endurance kit (13/139
// answered 13/140), the furniture's new date and the spent kit together;
// a portal item kept as a portal (35/93 answered 35/94).
#include <cstdint>
#include <vector>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

struct KeptPortal {
    uint16_t id;
    uint32_t time;
};
// The portals the database keeps for a character (any thread).
void KeepMiniHousePortal(uint32_t charNo, KeptPortal portal);
std::vector<KeptPortal> KeptMiniHousePortals(uint32_t charNo);
void ForgetMiniHousePortals();

void TeachMiniHouseEffectRequests(ItemDBPlay& play);

} // namespace peers
