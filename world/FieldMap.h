#pragma once
// One map this zone serves: its rows in the field list and the map table, its
// block information and size, the coordinate lists with their sentinels (the
// base), its scenario player and field script, and the per-map settings
// features read.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataBoxRows.h"
#include "world/FieldMapBase.h"
#include "world/MapLinkRecord.h"
#include "world/WorldLoad.h"

class LuaScriptScenario;
namespace LuaScriptArgument {
class LuaArgumentDefault;
}
class FieldEnvironment;
class GuildTournamentSystem;
namespace Movie {
class CinemaComplex;
}
namespace MapBlock {
class MapBlockInformation;
}

// The map-name comparison of searches by name: 1 when a is smaller, -1 when
// larger, 0 when equal (three unsigned 32-bit words).
int FieldMap_CompareName(const Name3& a, const Name3& b);

class FieldMap : public FieldMapBase {
public:
    // Which scan bodies the map's objects use (the mini-house map scans differently).
    enum ScanStrategy : uint8_t { kScanNormal = 0, kScanMiniHouse = 1 };
    // The field script's events, in their order.
    enum ScriptEvent : int { MapLogin, ItemUse, Tutorial, MapLogout, ObjectDied, ServantSummon, kScriptEvents };
    static constexpr int kScriptNameSize = 64;

    struct FieldScript {
        LuaScriptScenario* scenario = nullptr;
        std::string functions[kScriptEvents];
    };

    explicit FieldMap(const char* name = "", OrvelObjectManager* manager = nullptr);
    ~FieldMap() override;

    // Loads the map (its block files, sentinels, scenario player) and appends
    // its line to "MapLoad.txt".
    WorldLoadStop fm_TryInit(const uint8_t* fieldRow, const char* worldFolder, const char* mapName,
                             FieldEnvironment& environment);
    bool fm_IsLoaded() const { return fm_BlockInfo != nullptr; }

    // --- rows and data ---
    const uint8_t* fm_GetFieldRow() const override { return fm_FieldRow; }
    const MapInfo* fm_GetMapInfo() const { return fm_MapInfo; }
    // The rows of a map made without loading it (tests and tools).
    void fm_SetRows(const uint8_t* fieldRow, const MapInfo* mapInfo) {
        fm_FieldRow = fieldRow;
        fm_MapInfo = mapInfo;
    }
    MapBlock::MapBlockInformation* fm_GetBlockInfo() const { return fm_BlockInfo; }
    uint8_t fm_GetMapKind() const override;
    // Range 0 of the area scans: the map table's view distance, 0 without a row.
    uint32_t fm_GetViewDistance() const override;
    ScanStrategy fm_GetScanStrategy() const { return fm_Scan; }

    // --- per-map settings ---
    void fm_GetBonusRate(int32_t* expRate, int32_t* itemRate) const {
        *expRate = fm_ExpBonusRate;
        *itemRate = fm_ItemBonusRate;
    }
    void fm_SetBonusRate(int32_t expRate, int32_t itemRate) {
        fm_ExpBonusRate = expRate;
        fm_ItemBonusRate = itemRate;
    }
    uint8_t fm_GetBattleFlag() const { return fm_Battle; }
    void fm_SetBattleFlag(uint8_t on) { fm_Battle = on; }
    int32_t fm_GetKQHandle() const { return fm_KQHandle; }
    void fm_SetKQHandle(int32_t handle) { fm_KQHandle = handle; }
    // The quest number bound with the handle (-1 when none).
    int32_t fm_GetKQNumber() const { return fm_KQNumber; }
    void fm_SetKQNumber(int32_t number) { fm_KQNumber = number; }
    int32_t fm_GetTopView() const override { return fm_TopView; }
    void fm_SetTopView(int32_t type) { fm_TopView = type; }
    uint8_t fm_GetReviveFlags() const { return fm_ReviveFlags; }
    int32_t fm_GetReviveValue() const { return fm_ReviveValue; }
    void fm_SetReviveValue(int32_t value) { fm_ReviveValue = value; }
    // Bit 0 allows revive items, bit 1 revive skills.
    void fm_SetReviveFlags(uint8_t flags) { fm_ReviveFlags = flags; }
    int32_t fm_GetInstanceLevel() const { return fm_InstanceLevel; }
    void fm_SetInstanceLevel(int32_t level) { fm_InstanceLevel = level; }
    uint8_t fm_GetGTSeed() const { return fm_GTSeed; }
    void fm_SetGTSeed(uint8_t seed) { fm_GTSeed = seed; }
    int32_t fm_GetGTMapCache() const { return fm_GTMapCache; }
    void fm_SetGTMapCache(int32_t v) { fm_GTMapCache = v; }
    GuildTournamentSystem* fm_GetGuildTournamentSystem() const { return fm_GTSystem; }
    // The two guilds of a guild battle on the map (0 none).
    uint32_t fm_GetGuildBattle(int i) const { return fm_GuildBattle[i & 1]; }
    void fm_SetGuildBattle(uint32_t a, uint32_t b) { fm_GuildBattle[0] = a, fm_GuildBattle[1] = b; }
    // A tournament seed's end with both scores, reported to the world
    // manager (29/130); nothing without a seed (FieldMapTournament.cpp).
    void fm_GuildTournamentEnd(int32_t scoreA, int32_t scoreB);
    // The map's seed is free again.
    void fm_GuildTournamentReset();
    void fm_SetGuildTournamentSystem(GuildTournamentSystem* s) { fm_GTSystem = s; }
    uint16_t& fm_MobDeadCount(uint16_t mobID);
    // The counters themselves (the monster subsystem's MobDeadCount keeps them).
    std::vector<uint16_t>& fm_DeadCountArray() { return fm_DeadCounts; }

    // --- refused abnormal states ---
    void fm_SetRefuseAbstate(uint16_t abstate) { fm_Refused.insert(abstate); }
    bool fm_IsRefuseAbstate(uint16_t abstate) const { return fm_Refused.count(abstate) != 0; }

    // --- saved link-to record ---
    const MapLinkRecord* fm_GetSaveLinktoData() const { return fm_SavedLinkSet ? &fm_SavedLink : nullptr; }
    void fm_SetSaveLinktoData(const MapLinkRecord& record, uint8_t set) {
        fm_SavedLink = record;
        fm_SavedLinkSet = set;
    }
    // A link to the map's revive map at one of its revive points; false
    // without a field row.
    bool fm_GetRegenCityLinkData(MapLinkRecord* out) const;

    // --- areas and blocks ---
    // False when the map has no area of that name.
    bool fm_IsInArea(const Name8& area, uint32_t x, uint32_t y) const override;
    bool fm_HasArea(const Name8& area) const override;
    // Calls a test of the block information with (x, y); true (blocked) without one.
    bool fm_BlockInfoCall(uint32_t x, uint32_t y,
                          bool (MapBlock::MapBlockInformation::*test)(uint32_t, uint32_t) const) const;
    using BlockedTest = bool (*)(const FieldMap& map, uint32_t x, uint32_t y);
    // Walks from start towards end in steps of at most 16 units: 2 when the
    // distance exceeds the limit, else 1 when a blocked point was met before
    // the last step (out = the last free point), else 0.
    int fm_FindBlockLocation(const LocationRecord& start, uint32_t limit, const LocationRecord& end,
                             LocationRecord* out, BlockedTest blocked) const;
    // True when no point of the line from a to b is blocked (by bisection).
    bool fm_IsStraightPath(const LocationRecord* a, const LocationRecord* b, BlockedTest blocked) const;
    // A random walkable point from the block distribution; false when the map
    // has none.
    bool fm_RandomPoint(LocationRecord* out) const;

    // --- scenario player and field script ---
    Movie::CinemaComplex* fm_GetScenarioPlayer() const { return fm_Cinema.get(); }
    // The map's scenario player in place of the one the script service made.
    void fm_SetScenarioPlayer(std::unique_ptr<Movie::CinemaComplex> player);
    int32_t fm_PlayFilm(const char* film, const void* argument);
    void fm_DropFilm(const char* film);
    int32_t fm_ScriptInterrupt(int32_t event, const void* argument);
    FieldScript* fm_GetLuaScriptScenario() { return &fm_Script; }
    void fm_SetScript(LuaScriptScenario* scenario);
    bool fm_SetScriptFunction(int event, const char* name);
    int32_t fm_ScriptEvent(int event, LuaScriptArgument::LuaArgumentDefault& argument);

    // --- placement and removal (FieldMapMarking.cpp) ---
    // Puts the object into the lists and, without the no-search flag, looks
    // for a free point in widening rings around it; 0 placed, 3 not.
    int fm_Marking(OrvelObjectClass::OrvelObject* object, uint32_t range, uint32_t startRing, int noSearch);
    // Every object of the kinds in the mask ((1 << kind) bits) retreats.
    void fm_ClearObject(uint32_t kindMask);
    // The revive map's name (field-list row); empty without a row.
    Name3 fm_GetReviveMapName() const;

    // --- counts ---
    // Players (kind 2) and mobs (kind 5) standing on the map.
    void fm_DistrubuteCalculate(Name3* name, int32_t* players, int32_t* mobs) const;
    // Players on the map whose state is 1, 2, 4 or 6.
    int32_t fm_CountPlayers() const;
    // An object of a kind in the mask stands on the map (ClusterVisitors.cpp).
    bool fm_Exist(uint32_t kindMask);
    // Every player on the map reserves a link to the map's revive map.
    void fm_KickAll();

    // The map-load record's counters (maps loaded so far, scenario-player bytes).
    static void fm_ResetLoadRecord();

    // The name of the zone's mini-house map (the map of kind 2), empty when none.
    static Name3 s_MiniHouseMapName;

private:
    template <class Fn>
    void ForEachObject(Fn fn) const;

    const uint8_t* fm_FieldRow = nullptr;
    const MapInfo* fm_MapInfo = nullptr;
    MapBlock::MapBlockInformation* fm_BlockInfo = nullptr;
    int32_t fm_KQHandle = -1;
    int32_t fm_KQNumber = -1;
    std::unique_ptr<Movie::CinemaComplex> fm_Cinema;
    std::vector<uint16_t> fm_DeadCounts;
    int32_t fm_ExpBonusRate = 1000;
    int32_t fm_ItemBonusRate = 1000;
    uint8_t fm_Battle = 0;
    ScanStrategy fm_Scan = kScanNormal;
    uint8_t fm_GTSeed = 255;
    GuildTournamentSystem* fm_GTSystem = nullptr;
    uint32_t fm_GuildBattle[2] = {0, 0};
    int32_t fm_GTMapCache = 0;
    MapLinkRecord fm_SavedLink{};
    uint8_t fm_SavedLinkSet = 0;
    std::set<uint16_t> fm_Refused;
    int32_t fm_TopView = 0;
    FieldScript fm_Script;
    uint8_t fm_ReviveFlags = 0;
    int32_t fm_ReviveValue = 0;
    int32_t fm_InstanceLevel = 0;
};
