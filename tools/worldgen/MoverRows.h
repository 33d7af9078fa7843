#pragma once
// The sample world's pet table rows, ride-item upgrade tables and its mover:
// a wagon of four seats summoned from its ticket and fed with hay.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "foundation/DataBoxFields.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

namespace movers {
constexpr uint32_t kWagon = 1;        // MoverMain id
constexpr uint16_t kTicket = 260;     // WagonTicket, the ride item (class 23)
constexpr uint16_t kHay = 261;        // Hay, the wagon's food, a stack of 50
constexpr uint16_t kUseRide = 90;     // the ride items' use skill
constexpr uint16_t kUseSkill = 91;    // the mover foods' use skill
constexpr uint16_t kUseSumPup = 92;   // the pet items' use skill
constexpr uint8_t kSeats = 4;
constexpr uint32_t kCastMs = 1000, kHp = 500;
constexpr uint16_t kMaxHunger = 100, kFeed = 30;
} // namespace movers

// The two items in the item table.
template <class World>
void AddMoverItems(World& w) {
    w.AddItem(movers::kTicket, "WagonTicket", "Etc", 0, 0, 23);
    w.AddItem(movers::kHay, "Hay", "Etc", 0, 0, 22);
    uint8_t* p = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
    const uint32_t maxLot = 50;
    for (int i = 0; i < 4; ++i) p[ItemInfoField::kMaxLot + i] = uint8_t(maxLot >> (8 * i));
}

// The use skills the item-use side binds by name ("UseRide", "UseSkill",
// "UseSumPup").
void AppendRideSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);

// Written after the empty catalogue tables, in place of theirs.
bool WriteMoverTables(const GenOptions& o);

} // namespace worldgen
