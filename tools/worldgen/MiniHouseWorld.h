#pragma once
// The sample world's mini houses: the house map (field-list kind 2, its nine
// furniture areas), the building zone "MH_Zone1" in the town, the skins
// (one never ending, one timed) and furniture of every type text, the
// endurance row and the building skill "MiniRoomSkill". The basic item's
// setting "MiniHouse_BasicItem" (SingleData.orv) is left unset: the item's
// creation at every login holds the new character's items for a moment, and
// the sample characters' scripted first steps do not wait for it. A world
// that wants it adds the row (the mini house's process test does).
#include <cstdint>
#include <cstring>
#include <vector>

#include "combat/CombatTableRows.h"
#include "foundation/DataBoxFields.h"
#include "house/HouseTableRows.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/DataTables.h"
#include "world/FieldListWriter.h"
#include "world/MapFileWriter.h"

namespace worldgen::minihouse {

constexpr const char* kMap = "MHRoom";
constexpr uint16_t kMapID = 31;
constexpr uint32_t kMapSide = 8000, kStartX = 5800, kStartY = 4000;
// The building zone: a circle east of the plaza.
constexpr float kZoneX = 3000, kZoneY = 2000, kZoneRadius = 350;
// The furniture areas: FURNITURE_ARE1 round the start point, the others
// small squares along the south wall.
constexpr float kFurnitureX = 5800, kFurnitureY = 4000, kFurnitureRadius = 1000;

constexpr uint16_t kSkinBasic = 58;   // "HouseSkinBlue": never ends, the basic item
constexpr uint16_t kSkinTimed = 881;  // "HouseSkinRed": 24 hours
constexpr uint16_t kChair = 49;       // "WoodChair": FURNITURE
constexpr uint16_t kLamp = 882;       // ACCESSORY
constexpr uint16_t kTile = 883;       // TILEALL
constexpr uint16_t kDiceTable = 884;  // MINIGAME, a dice table
constexpr uint16_t kPortal = 885;     // PORTAL
constexpr uint16_t kBuildSkill = 880;
constexpr uint16_t kEndureKit = 886;  // "FurnitureKit": ChargedEffect kind 27, 10 hours
constexpr uint16_t kEndureKitEffect = 60, kEndureKitHours = 10;
constexpr uint16_t kEndureRow = 0;  // 100, 60, 30, 0 hours
constexpr const char* kBasicItemSetting = "MiniHouse_BasicItem";

const std::vector<SampleMap>& Maps();
bool IsHouseMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
std::vector<MapFileWriter::Area> HouseAreas();
MapFileWriter::Area BuildingZone();

template <class World>
void AddMiniHouseItems(World& w) {
    const struct {
        uint16_t id;
        const char* name;
        uint32_t itemClass;
    } items[] = {{kSkinTimed, "HouseSkinRed", 18}, {kLamp, "WallLamp", 9}, {kTile, "FloorTile", 9},
                 {kDiceTable, "DiceTable", 9},     {kPortal, "PortalGate", 9},
                 {kEndureKit, "FurnitureKit", 2}};
    for (const auto& i : items) {
        w.AddItem(i.id, i.name, "Etc", 0, 0, i.itemClass);
        // Skins and furniture are used from the inventory (into box 12, or
        // into the owner's house), one at a time.
        if (i.id == kEndureKit) continue;
        const uint32_t one = 1;
        uint8_t* info = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        std::memcpy(info + ItemInfoField::kType, &one, 4);
        std::memcpy(info + ItemInfoField::kMaxLot, &one, 4);
    }
}

void WriteMiniHouseTables(TableOut& out);
void AppendMiniHouseSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);

} // namespace worldgen::minihouse
