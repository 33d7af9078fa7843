/*
 * Turns the mini house constants into finished data: one sample map, its areas, the town's
 * building zone, and the skin, endurance, furniture and skill rows. The map functions return
 * values for a caller to place, while the two table functions pass rows to an output or append
 * them to the caller's lists. Skin and Furniture start from a zeroed row, so a column they don't
 * set is written as zero.
 */
#include "tools/worldgen/MiniHouseWorld.h"

#include <cstring>

#include "tools/worldgen/SkillTables.h"

namespace worldgen::minihouse {

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, kMapSide, kMapSide, 1000, kStartX, kStartY, "-", "-"}};
    return maps;
}

bool IsHouseMap(const char* name) { return std::strcmp(name, kMap) == 0; }

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (IsHouseMap(m.name)) f.mapKind = 2;
}

std::vector<MapFileWriter::Area> HouseAreas() {
    std::vector<MapFileWriter::Area> areas = {{"FURNITURE_ARE1", 0, {kFurnitureX, kFurnitureY, kFurnitureRadius}}};
    // With ARE1 above this makes nine areas. The x value follows the number in the name, so ARE2
    // lies at 1000 and ARE9 at 4500, all at y 1000.
    for (int n = 2; n <= 9; ++n)
        areas.push_back({"FURNITURE_ARE" + std::to_string(n), 1, {float(500 * n), 1000, 100, 100, 0}});
    return areas;
}

MapFileWriter::Area BuildingZone() { return {"MH_Zone1", 0, {kZoneX, kZoneY, kZoneRadius}}; }

namespace {

template <class Row>
void Name(Row& row, const char* name) {
    // strncpy fills the rest of the field with zeros, but adds no terminator when the name is as
    // long as the field.
    std::strncpy(row.itemName, name, sizeof row.itemName);
}

MiniHouse Skin(uint16_t id, const char* name, uint16_t hours, uint8_t boothBonus) {
    MiniHouse r{};
    r.skinID = id;
    Name(r, name);
    r.useHours = hours;
    r.recoverIntervalA = r.recoverIntervalB = 3000;
    r.recoverValueA = 10;
    r.recoverValueB = 5;
    r.boothBonus = boothBonus;
    return r;
}

MiniHouseFurniture Furniture(uint16_t id, const char* name, const char* type, uint16_t hours) {
    MiniHouseFurniture r{};
    r.id = id;
    Name(r, name);
    std::strncpy(r.typeText, type, sizeof r.typeText);
    r.minigameKind = std::strcmp(type, "MINIGAME") == 0 ? 1 : 0;
    r.minigamePlaceable = 1;
    r.useHours = hours;
    // Must match the row number that WriteMiniHouseTables gives the MiniHouseEndure row.
    r.endureRow = kEndureRow;
    r.seats = 2;
    return r;
}

} // namespace

void WriteMiniHouseTables(TableOut& out) {
    // The first argument is the table's own row number, not the item id: HouseSkinRed is row 2
    // here and item 881 in the header. The name is what both share.
    Write<MiniHouse>(out, {Skin(1, "HouseSkinBlue", 0, 2), Skin(2, "HouseSkinRed", 24, 4)});
    Write<MiniHouseEndure>(out, {MiniHouseEndure{kEndureRow, {100, 60, 30, 0}}});
    Write<MiniHouseFurniture>(out, {Furniture(1, "WoodChair", "FURNITURE", 0), Furniture(2, "WallLamp", "ACCESSORY", 24),
                                    Furniture(3, "FloorTile", "TILEALL", 0), Furniture(4, "DiceTable", "MINIGAME", 0),
                                    Furniture(5, "PortalGate", "PORTAL", 48)});
}

void AppendMiniHouseSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Self-targeted: the building cast is the house's own five seconds.
    const skillrows::CastRow row{kBuildSkill, "MiniRoomSkill", 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}}};
    skillrows::AppendCastRow(row, info, server);
}

} // namespace worldgen::minihouse
