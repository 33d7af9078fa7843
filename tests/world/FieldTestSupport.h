/*
 * Builds small world data on disk and loads it through a FieldContainer, so a test can check what
 * a field list turns into. A test writes its map rows, block files and field text first and then
 * calls Load, which hands the result to the container. The container is given an environment that
 * answers zone questions from fixed rules and records what it is told. Two switches in that
 * environment make it refuse clusters or films.
 */
#pragma once
// A zone for the field-list tests: a data tree with a map table, block files,
// a field list, a fresh object manager and an environment that serves zones
// 1 to 9 of the group "SampleGroup".
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MapTestSupport.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/MapDataBox.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/FieldContainer.h"
#include "world/FieldListWriter.h"
#include "world/MapInfoFields.h"
#include "world/OrvelObjectManager.h"

namespace map_test {

class TestEnvironment : public FieldEnvironment {
public:
    const char* fe_ServerGroupName() override { return group.c_str(); }
    int32_t fe_ZoneNumber() override { return zone; }
    // Numbers outside 1 to 9 return false and leave `out` untouched. Zone 3, for example, gets
    // port 17003.
    bool fe_FindZoneServer(int32_t z, ZoneAddress* out) override {
        if (z < 1 || z > 9) return false;
        std::snprintf(out->ip, sizeof out->ip, "127.0.0.%d", z);
        out->port = uint16_t(17000 + z);
        return true;
    }
    void fe_StoreZoneAddress(int32_t z, const ZoneAddress& a) override { stored[z] = a.port; }
    // Keeps the map and number as one string, such as "Dun/0", and answers with acceptClusters, so
    // a test can make the same call fail.
    bool fe_AddInstanceDungeonCluster(const Name3& map, uint8_t idNo) override {
        clusters.push_back(std::string(map.fn_Bytes, map.fn_Length()) + "/" + std::to_string(idNo));
        return acceptClusters;
    }
    void fe_AddTutorialMapCluster(const uint8_t*) override { ++tutorialClusters; }
    bool fe_PlayAllFilm(const uint8_t*, const char* scenario) override {
        films.push_back(scenario);
        return playFilms;
    }
    void fe_RegistMap(FieldMap* map) override { registered.push_back(map); }

    std::string group = "SampleGroup";
    int32_t zone = 1;
    std::map<int32_t, uint16_t> stored;
    std::vector<std::string> clusters, films;
    std::vector<FieldMap*> registered;
    int tutorialClusters = 0;
    bool acceptClusters = true, playFilms = true;
};

// Filled by position: {"Field", 1, 700, 10, 20} is id 1, view distance 700 and default position
// (10, 20).
struct MapRowValues {
    std::string name;
    uint16_t id;
    uint32_t view, x, y;
};

class FieldZone {
public:
    FieldZone() {
        manager.som_Initialize();
        container = std::make_unique<FieldContainer>(&manager);
        container->fc_SetEnvironment(&env);
        // A static call: the load record belongs to the class, not to this zone, so it is reset
        // here to keep an earlier test's loads out.
        FieldMap::fm_ResetLoadRecord();
    }

    // Map-table rows, written and loaded.
    void MapTable(const std::vector<MapRowValues>& maps) {
        BinaryTableWriter w = BinaryTableWriter::For<MapInfo>();
        for (const MapRowValues& m : maps) {
            MapInfo row = worldgen::DataBoxWorld::Map(m.id, m.name.c_str());
            worldgen::SetU32(row, MapInfoWorldField::kViewDistance, m.view);
            worldgen::SetU32(row, MapInfoWorldField::kDefaultX, m.x);
            worldgen::SetU32(row, MapInfoWorldField::kDefaultY, m.y);
            w.btw_AddRow(row);
        }
        // The file has to be written before the global box is told to load, since the rows reach
        // it only through the file.
        w.btw_Write((tree.Root() / "MapInfo.orv").string());
        g_MapDataBox.mdb_TryLoad();
    }
    // A block file of that size in units, all walkable.
    void Block(const std::string& base, uint32_t width, uint32_t height) {
        tree.WriteBlock(base, ".orbd", MapFileWriter::BlockBitmap::ForSize(width, height).File());
    }
    void FieldText(const std::string& text) { tree.Write("World/SampleWorld/Field.txt", text); }
    void Fields(const std::vector<FieldListWriter::Field>& fields,
                const std::vector<FieldListWriter::InstanceDungeon>& dungeons = {},
                const std::vector<FieldListWriter::Tutorial>& tutorials = {},
                const std::vector<FieldListWriter::GuildTournament>& tournaments = {}) {
        FieldText(FieldListWriter::Document({"SampleGroup", "OtherGroup"}, fields, dungeons, tutorials, tournaments));
    }
    // A null result means the load went through; anything else is the reason it stopped.
    WorldLoadStop Load() { return container->fc_TryLoad("SampleWorld"); }

    std::string MapLoad() const { return zone_test::ReadFile(tree.Dir() / "ZoneServer" / "MapLoad.txt"); }

    // The order of these members matters: the container is destroyed first, while the manager and
    // environment it points to still exist.
    DataTree tree;
    TestEnvironment env;
    OrvelObjectManager manager;
    std::unique_ptr<FieldContainer> container;
};

// A field row of one map served by the zone in "SampleGroup".
inline FieldListWriter::Field OneMap(const std::string& name, int serial, int zone = 1) {
    FieldListWriter::Field f;
    f.name = name;
    f.serial = serial;
    // Only the "SampleGroup" zone follows the parameter; "OtherGroup" stays at zone 1.
    f.zones = {{"SampleGroup", zone}, {"OtherGroup", 1}};
    return f;
}

} // namespace map_test
