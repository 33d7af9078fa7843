/*
 * Gives the builder's character the building skill and a dice table already placed in her house.
 */
#include "tools/worldgen/SessionHouse.h"

#include <cstring>
#include <vector>

#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace worldgen::sessionhouse {

namespace mh = worldgen::minihouse;

void LearnBuilding(peers::CharacterStore& store) {
    // An unknown character number leaves the store unchanged.
    if (peers::StoredCharacter* c = store.FindByCharNo(kBuilderCharNo))
        c->skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
}

void PlaceTable(peers::ItemStore& items) {
    // Starts from the items already held, so that Put does not drop them.
    peers::CharacterItems held = items.Get(kBuilderCharNo).value_or(peers::CharacterItems{});
    // Placed (byte 0) on the house's first furniture area (x, y, z, turn).
    std::vector<uint8_t> a(36, 0);
    a[0] = 1;
    const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800, 0};
    // The four floats fill bytes 7 to 22, an unaligned place, hence memcpy.
    std::memcpy(a.data() + 7, point, sizeof point);
    held.Add({16, 0, kTableRegNo, dice::kTableItem, a}, nullptr);
    items.Put(kBuilderCharNo, held);
}

} // namespace worldgen::sessionhouse
