#pragma once
// The field list: reads "Field.txt" once at start, makes a FieldMap for every
// map that the list assigns to this zone, records which zone serves each map
// of the server group, and answers which map, field-list row or
// instance-dungeon row is meant.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/BTree.h"
#include "foundation/OrvelScript.h"
#include "foundation/PooledList.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/WorldLoad.h"

class OrvelObjectManager;

// A zone's address as the server information gives it.
struct ZoneAddress {
    char ip[16] = {};
    uint16_t port = 0;
};

// What loading the field list asks of the rest of the server: this zone's
// identity, the server information, the zone address book and the map
// clusters. The loading stage installs the real one; the neutral answers
// describe a zone that serves nothing.
class FieldEnvironment {
public:
    virtual ~FieldEnvironment() = default;
    // The server group's name (the column of the field list that gives each
    // row's zone number).
    virtual const char* fe_ServerGroupName() { return ""; }
    virtual int32_t fe_ZoneNumber() { return 0; }
    // The server-information entry of kind 6 for this zone's world and the zone.
    virtual bool fe_FindZoneServer(int32_t zone, ZoneAddress* out) {
        (void)zone, (void)out;
        return false;
    }
    // ZoneIPContainer::zipc_Store.
    virtual void fe_StoreZoneAddress(int32_t zone, const ZoneAddress& address) { (void)zone, (void)address; }
    // MapClusterManager::ClusterManager::AddInstanceDungeonCluster; false refuses.
    virtual bool fe_AddInstanceDungeonCluster(const Name3& map, uint8_t idNo) {
        (void)map, (void)idNo;
        return true;
    }
    // MapClusterManager::ClusterManager::cm_AddTutorialMapCluster.
    virtual void fe_AddTutorialMapCluster(const uint8_t* tutorialRow) { (void)tutorialRow; }
    // MapClusterManager::ClusterManager::cm_PlayAllFilm with the row's scenario; false fails.
    virtual bool fe_PlayAllFilm(const uint8_t* tutorialRow, const char* scenario) {
        (void)tutorialRow, (void)scenario;
        return true;
    }
    // MapClusterManager::MapCluster::mc_Regist for every cluster.
    virtual void fe_RegistMap(FieldMap* map) { (void)map; }
};

class FieldContainer : public List<FieldMap> {
public:
    static constexpr uint16_t kMaxMap = 512;
    static constexpr uint16_t kMapListCommand = 6 << 10 | 15;

    explicit FieldContainer(OrvelObjectManager* manager = nullptr);
    ~FieldContainer() override;

    // The environment loading asks (kept by the caller for the container's life).
    void fc_SetEnvironment(FieldEnvironment* environment);
    FieldEnvironment& fc_Environment() { return *fc_Env; }

    // Reads the field list and makes the maps (world folder: the 16-byte name
    // of this zone's own server-information entry).
    WorldLoadStop fc_TryLoad(const char* worldFolder);
    void fc_Load(const char* worldFolder) { WorldStopOnFailure(fc_TryLoad(worldFolder)); }
    // Registers one map and, when the zone number is this zone's, makes it.
    WorldLoadStop fc_MakeField(const char* worldFolder, const uint8_t* row, const char* mapName, uint8_t serial,
                               int32_t zone);

    // The map of this zone whose 12-byte name equals the first 12 characters
    // of the name; null when none.
    FieldMap* fc_FindFieldMap(const char* name) const;
    FieldMap* fc_FindFieldMap(const Name3& name) const;
    // The first map the comparison answers 0 for; writes its list handle (or -1).
    using Compare = std::function<int(FieldMap*, List<FieldMap>*, ListHandle, const void*)>;
    FieldMap* fc_FindField(Compare compare, int32_t* handle, const void* data);
    // The FieldList row whose "MapIDClient" equals the name, cutting its last
    // character off until one does; null when nothing matches.
    const uint8_t* fc_FindMapIDClient(const char* name);
    // The byte of the named column in the FieldList row of that serial; -1
    // when there is no such row or column, or the column is not a byte.
    int32_t FieldList_GetSerial(const char* column, int32_t serial);
    OrvelScript& fc_GetFieldScript() { return fc_Script; }
    // The FieldList rows of the maps made in this zone, in order of making.
    const std::vector<const uint8_t*>& fc_GetMadeRows() const { return fc_MadeRows; }
    // The map id (Serial) of a map name of the server group; -1 when unknown.
    int32_t fc_GetSerialOfName(const char* name) const { return fc_NameTrie.bt_Find(name); }

    // Builds the map list 6/15 into the buffer; its length, or 0 (logged)
    // when it does not fit.
    size_t fc_MapRegist(uint8_t* buffer, size_t capacity);

    const uint8_t* fc_FindInstanceDungeon(const Name5& key) const;
    const uint8_t* fc_FindInstanceDungeonByKey(const Name5& key, uint8_t level) const;
    const uint8_t* fc_FindInstanceDungeonByMap(const Name3& map) const;
    const uint8_t* fc_FindInstanceDungeonByMapLevel(const Name3& map, uint8_t level) const;
    uint8_t fc_IsTutorialMap(const Name3& map) const;
    const uint8_t* fc_GetGuildTournamentRow(uint32_t gtMapNo) const {
        return gtMapNo < fc_GuildTournament.size() ? fc_GuildTournament[gtMapNo] : nullptr;
    }

    // "StateField.orv": the abnormal states refused on each map.
    WorldLoadStop fc_AbstateInFieldLoad();
    static void fm_SetRefuseAbstate(FieldMap* map, uint16_t abstate) {
        if (map) map->fm_SetRefuseAbstate(abstate);
    }
    static bool fm_IsRefuseAbstate(const FieldMap* map, uint16_t abstate) {
        return map && map->fm_IsRefuseAbstate(abstate);
    }

    uint16_t fc_MapCount() const { return l_Count(); }

    // --- map-link checks: 0 allowed, 1 invalid, 2 level, 3 party, 4 party or
    // quest, 5 raid, 6 item. A player riding a mover is checked with its passengers.
    int32_t fc_LinkCheckMover(OrvelObjectClass::OrvelObject* player, const MapLinkRecord* link, uint16_t minLevel,
                              uint16_t maxLevel);
    // The same with the level range of the destination's level condition.
    int32_t fc_LinkCheck(OrvelObjectClass::OrvelObject* player, const MapLinkRecord* link);
    // Entering an instance dungeon; the group number (preset by the caller)
    // and kind are written for the entry kinds that need a group.
    int32_t fc_InstanceLinkCheck(OrvelObjectClass::OrvelObject* player, const uint8_t* dungeonRow,
                                 int32_t* groupNumber, int32_t* groupKind);
    // Tells the player (or a mover's passengers) why a link was refused;
    // true for result 0.
    bool fc_LinkRefuseNotice(OrvelObjectClass::OrvelObject* player, int32_t result, uint16_t minLevel,
                             uint16_t maxLevel);

    // The message document the notices come from ("ETC"). Its "LevelLimit"
    // text is a format for two levels: it may hold no other conversion.
    WorldLoadStop fc_SetMessageScript(OrvelScript* messages);
    // A format that fills at most two integer conversions and nothing else.
    static bool fc_IsLevelFormat(std::string_view text);

private:
    WorldLoadStop LoadInstanceDungeons();
    WorldLoadStop LoadTutorials();
    WorldLoadStop LoadFieldList(const char* worldFolder);
    WorldLoadStop LoadGuildTournaments();
    WorldLoadStop PlayTutorials();

    std::vector<std::unique_ptr<FieldMap>> fc_Maps;
    OrvelScript fc_Script;
    std::vector<const uint8_t*> fc_MadeRows;
    std::vector<const uint8_t*> fc_InstanceDungeon;
    std::vector<const uint8_t*> fc_Tutorial;
    std::vector<const uint8_t*> fc_GuildTournament;
    BTree fc_NameTrie;
    OrvelScript* fc_Messages = nullptr;
    FieldEnvironment fc_NeutralEnv;
    FieldEnvironment* fc_Env = &fc_NeutralEnv;
};

extern FieldContainer g_FieldContainer;
