#include <gtest/gtest.h>

#include "FieldTestSupport.h"
#include <map>

#include "abstate/AbstateService.h"
#include "lua/LuaService.h"
#include "world/FieldListRow.h"
#include "world/MapBuffDataBox.h"
#include "world/OrvelAxialFlag.h"
#include "world/WorldTableRows.h"

using map_test::FieldZone;
using map_test::OneMap;

namespace {

// The path functions are handed plain functions as block tests, which can't carry state, so the
// count is global and each measurement has to reset it first.
int g_tests = 0;
bool CountingTest(const FieldMap&, uint32_t, uint32_t) {
    ++g_tests;
    return false;
}
// A wall that starts at x 300 and covers every larger x, whatever the y.
bool BlockedFromX300(const FieldMap&, uint32_t x, uint32_t) { return x >= 300; }

// The Lua subsystem's service, recording the functions the map's scenario runs.
class RecordingLua : public lua::Service {
public:
    RecordingLua() { lua::Install(this); }
    ~RecordingLua() override { lua::Install(nullptr); }
    // Records and answers only calls for its own scenario. The 7 is a value the map can't produce
    // by itself, which shows that the script's result is passed through.
    int32_t lss_FuncExec(LuaScriptScenario* script, const char* function, LuaScriptArgument::LuaArgumentDefault&) override {
        if (script != scenario)
            return 0;
        calls.push_back(function);
        return 7;
    }
    int scenarioTag = 0;  // any scenario address; never run here
    // The pointer is only compared and never followed, so the address of an int will do.
    LuaScriptScenario* scenario = reinterpret_cast<LuaScriptScenario*>(&scenarioTag);
    std::vector<std::string> calls;
};

// The abnormal-state dictionary's names, as far as a test knows them.
class NamedAbstates : public abstate::Service {
public:
    // The names are in place before the service is installed, so no caller can meet an empty
    // dictionary.
    explicit NamedAbstates(std::map<std::string, int32_t> names) : names_(std::move(names)) { abstate::Install(this); }
    ~NamedAbstates() override { abstate::Install(nullptr); }
    int32_t asd_FindIndex(const char* name) override {
        auto it = names_.find(name);
        // An unknown name gives -1, and the loads under test have to handle that.
        return it == names_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, int32_t> names_;
};

} // namespace

TEST(FieldMapLoad, SentinelsSizeAndSettings) {
    FieldZone z;
    z.MapTable({{"Wide", 1, 700, 10, 20}});
    z.Block("Wide", 1000, 500);
    FieldListWriter::Field f = OneMap("Wide", 1);
    f.battle = 1;
    z.Fields({f});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    FieldMap* m = z.container->fc_FindFieldMap("Wide");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fm_Width, 1000u);
    EXPECT_EQ(m->fm_Height, 500u);
    // On a map 1000 wide the five middle sentinels stand at x 100, 300, 500, 700 and 900. Each y
    // is 50 less than its x, so the last two lie beyond the height of 500: they mark places in the
    // object order and need not be points on the map.
    const int32_t expect[5][2] = {{100, 50}, {300, 250}, {500, 450}, {700, 650}, {900, 850}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(m->fm_Middle[k]->so_GetLocationX(), expect[k][0]) << k;
        EXPECT_EQ(m->fm_Middle[k]->so_GetLocationY(), expect[k][1]) << k;
    }
    // The centre object has the position of the third middle sentinel, 500 and 450, and not half
    // of the map's height.
    EXPECT_EQ(m->fm_GetCenterObject()->so_GetLocationX(), 500);
    EXPECT_EQ(m->fm_GetCenterObject()->so_GetLocationY(), 450);
    EXPECT_EQ(m->fm_Low->so_GetLocationX(), 0);
    // 16777215 is 2^24 - 1. With the low sentinel at 0 it encloses every x the map can have.
    EXPECT_EQ(m->fm_High->so_GetLocationX(), 16777215);
    // Width and height are exclusive bounds: 999 and 499 are the last units inside, 1000 is
    // already outside, and negative values are refused.
    EXPECT_TRUE(m->fm_IsInside(999, 499));
    EXPECT_FALSE(m->fm_IsInside(1000, 0));
    EXPECT_FALSE(m->fm_IsInside(-1, 0));

    int32_t exp = 0, item = 0;
    m->fm_GetBonusRate(&exp, &item);
    EXPECT_EQ(exp, 1000);
    EXPECT_EQ(item, 1000);
    EXPECT_EQ(m->fm_GetBattleFlag(), 1);
    EXPECT_EQ(m->fm_GetKQHandle(), -1);
    EXPECT_EQ(m->fm_GetGTSeed(), 255);
    EXPECT_EQ(m->fm_GetReviveFlags(), 3);
    EXPECT_EQ(m->fm_GetReviveValue(), 180);
    EXPECT_EQ(m->fm_GetInstanceLevel(), 3);
    EXPECT_EQ(m->fm_GetTopView(), 0);
    EXPECT_EQ(m->fm_GetViewDistance(), 700u);
    EXPECT_EQ(m->fm_GetScanStrategy(), FieldMap::kScanNormal);
    EXPECT_NE(m->fm_GetScenarioPlayer(), nullptr);
    EXPECT_EQ(m->fm_GetSaveLinktoData(), nullptr);
}

TEST(FieldMapLoad, MiniHouseMapAndMissingMapRow) {
    FieldZone z;
    // The table names only Rou, so House is loaded without a map row. That doesn't stop the load;
    // it leaves the map info null and the view distance 0.
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("House", 300, 300);
    FieldListWriter::Field f = OneMap("House", 1);
    f.mapKind = 2;
    z.Fields({f});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    FieldMap* m = z.container->fc_FindFieldMap("House");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fm_GetScanStrategy(), FieldMap::kScanMiniHouse);
    // The name is static and so shared by all maps. Loading a map of kind 2 sets it along with
    // that map's own scan strategy.
    EXPECT_EQ(FieldMap::s_MiniHouseMapName, Name3("House"));
    EXPECT_EQ(m->fm_GetMapInfo(), nullptr);  // the map table lacks the name
    EXPECT_EQ(m->fm_GetViewDistance(), 0u);
}

TEST(FieldMapLoad, MissingBlockFileStopsTheLoad) {
    FieldZone z;
    // No block file is written for Rou. The name that comes back is that of the inner function
    // that failed, not of fc_Load.
    z.Fields({OneMap("Rou", 1)});
    EXPECT_STREQ(z.Load(), "MapBlock::MapBlockInformation::mbi_Load");
    EXPECT_NE(z.tree.AssertLog().find("MapBlockInformation::mbi_Load : Map block information not found[Rou]"),
              std::string::npos);
}

TEST(FieldMapPaths, StraightPathAndBlockWalk) {
    FieldMap map("P");
    LocationRecord a{100, 100}, b{104, 100};
    g_tests = 0;
    EXPECT_TRUE(map.fm_IsStraightPath(&a, &b, CountingTest));
    EXPECT_EQ(g_tests, 0);  // 4 units apart: nothing tested
    EXPECT_FALSE(map.fm_IsStraightPath(nullptr, &b, CountingTest));
    LocationRecord far{400, 100};
    // The path runs from x 100 to 400 and meets the wall at 300, while the path to 290 below ends
    // just short of it.
    EXPECT_FALSE(map.fm_IsStraightPath(&a, &far, BlockedFromX300));
    LocationRecord near{290, 100};
    EXPECT_TRUE(map.fm_IsStraightPath(&a, &near, BlockedFromX300));

    LocationRecord out{-1, -1};
    g_tests = 0;
    // Start and end are the same point, yet the place is still tested once, and out receives it.
    EXPECT_EQ(map.fm_FindBlockLocation(a, 10, a, &out, CountingTest), 0);
    EXPECT_EQ(g_tests, 1);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.y, 100);
    // The distance of 300 exceeds the limit of 100, which gives 2 without regard to the wall. With
    // a limit of 1000 the walk does meet the wall and gives 1, with out at the last free place
    // before x 300.
    EXPECT_EQ(map.fm_FindBlockLocation(a, 100, far, &out, BlockedFromX300), 2);  // 300 away, limit 100
    EXPECT_EQ(map.fm_FindBlockLocation(a, 1000, far, &out, BlockedFromX300), 1);
    EXPECT_LT(out.x, 300);
    EXPECT_GT(out.x, 280);
    LocationRecord edge{300, 100};
    EXPECT_EQ(map.fm_FindBlockLocation(a, 1000, edge, &out, BlockedFromX300), 0);  // blocked only at the last step
}

TEST(FieldMapRevive, OneRevivePointAlwaysRevivesThere) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 200, 200);
    FieldListWriter::Field f = OneMap("Rou", 1);
    f.reviveMap = "Eld";
    f.revive[0][0] = 123, f.revive[0][1] = 456;
    z.Fields({f});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    FieldMap* m = z.container->fc_FindFieldMap("Rou");
    // Repeated because a choice between revive points may differ from call to call; with a single
    // point each call has to give the same link.
    for (int i = 0; i < 20; ++i) {
        MapLinkRecord link{};
        // The byte starts as 0xFF so that the zero expected below proves it was written.
        link.bytes[MapLinkRecord::kTrailing] = 0xFF;
        ASSERT_TRUE(m->fm_GetRegenCityLinkData(&link));
        EXPECT_EQ(link.mlr_Map(), Name3("Eld"));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(link.bytes + MapLinkRecord::kClientMap)), "Eld");
        EXPECT_EQ(link.mlr_X(), 123);
        EXPECT_EQ(link.mlr_Y(), 456);
        EXPECT_EQ(link.bytes[MapLinkRecord::kTrailing], 0);
    }
    // A map that was never loaded has no field row to take a revive point from.
    FieldMap unloaded("U");
    MapLinkRecord link{};
    EXPECT_FALSE(unloaded.fm_GetRegenCityLinkData(&link));
}

TEST(FieldMapAreas, AreasAndRandomPointsOfALoadedMap) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    MapFileWriter::BlockBitmap bmp = MapFileWriter::BlockBitmap::ForSize(400, 400);
    bmp.BlockAll();
    // Opens the corner from 0 to 100 in a map that is otherwise blocked. The order matters:
    // BlockAll afterwards would close it again and leave no free point to draw.
    bmp.BlockRect(0, 0, 100, 100, false);
    z.tree.WriteBlock("Rou", ".orbd", bmp.File());
    z.tree.WriteBlock("Rou", ".aid", MapFileWriter::AreaFile({{"Spawn", 0, {50, 50, 20}}}));
    z.Fields({OneMap("Rou", 1)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    FieldMap* m = z.container->fc_FindFieldMap("Rou");
    // The area is centred on 50,50 with a reach of 20. The point 55,60 is about 11 away and
    // inside, 70,70 is about 28 away and outside. An unknown area name also gives false.
    EXPECT_TRUE(m->fm_IsInArea(Name8("Spawn"), 55, 60));
    EXPECT_FALSE(m->fm_IsInArea(Name8("Spawn"), 70, 70));
    EXPECT_FALSE(m->fm_IsInArea(Name8("Other"), 50, 50));
    // The points are random, so one draw would prove little. Each of the 50 has to lie in the open
    // corner and pass the map's own block test.
    for (int i = 0; i < 50; ++i) {
        LocationRecord p;
        ASSERT_TRUE(m->fm_RandomPoint(&p));
        EXPECT_LT(p.x, 100);
        EXPECT_LT(p.y, 100);
        EXPECT_FALSE(m->fm_BlockInfoCall(uint32_t(p.x), uint32_t(p.y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock));
    }
}

TEST(FieldMapScript, FieldScriptEvents) {
    FieldMap map("S");
    LuaScriptArgument::LuaArgumentDefault none;
    // Without a script a function name can't be set, and an event simply gives 0.
    EXPECT_FALSE(map.fm_SetScriptFunction(FieldMap::MapLogin, "OnLogin"));
    EXPECT_EQ(map.fm_ScriptEvent(FieldMap::MapLogin, none), 0);
    RecordingLua lua;
    map.fm_SetScript(lua.scenario);
    EXPECT_TRUE(map.fm_SetScriptFunction(FieldMap::MapLogin, "OnLogin"));
    // kScriptEvents is the number of events and so the first index past the end.
    EXPECT_FALSE(map.fm_SetScriptFunction(FieldMap::kScriptEvents, "Past"));
    EXPECT_EQ(map.fm_ScriptEvent(FieldMap::MapLogin, none), 7);
    EXPECT_EQ(map.fm_ScriptEvent(FieldMap::ItemUse, none), 0);  // no function for that event
    EXPECT_EQ(map.fm_ScriptEvent(-1, none), 0);
    map.fm_SetScript(nullptr);  // also forgets the names
    map.fm_SetScript(lua.scenario);
    EXPECT_EQ(map.fm_ScriptEvent(FieldMap::MapLogin, none), 0);
    // Of all the events raised only one reached Lua. Those without a function, out of range, or
    // raised after the names were forgotten called nothing.
    EXPECT_EQ(lua.calls, (std::vector<std::string>{"OnLogin"}));
}

TEST(FieldMapAbstates, RefusedStatesAndMapBuffs) {
    FieldZone z;
    NamedAbstates names({{"Haste", 17}, {"Shield", 40}});
    z.MapTable({{"VesN", 1, 500, 0, 0}, {"Eld", 2, 500, 0, 0}});
    z.Block("VesN", 200, 200);
    z.Block("Eld", 200, 200);
    z.Block("Rou", 200, 200);
    z.Fields({OneMap("VesN", 1), OneMap("Eld", 2), OneMap("Rou", 3)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    auto state = [](const char* abstate, const char* map, uint32_t mode) {
        StateField r{};
        strncpy(r.abstateName, abstate, sizeof r.abstateName);
        memcpy(r.mapName, Name3(map).fn_Bytes, 12);
        r.mode = mode;
        return r;
    };
    BinaryTableWriter w = BinaryTableWriter::For<StateField>();
    // Mode 1 allows the state only on the listed map, so Haste is refused on Eld and Rou but not
    // on VesN. Mode 0 refuses it only on the listed map, so Shield is refused on Eld but not on
    // Rou.
    w.btw_AddRow(state("Haste", "VesN", 1));
    w.btw_AddRow(state("Shield", "Eld", 0));
    // A state name missing from the dictionary is logged and its row skipped; the load still
    // succeeds.
    w.btw_AddRow(state("Unknown", "Eld", 0));
    ASSERT_TRUE(w.btw_Write((z.tree.Root() / "StateField.orv").string()));
    ASSERT_EQ(z.container->fc_AbstateInFieldLoad(), nullptr);
    FieldMap* vesn = z.container->fc_FindFieldMap("VesN");
    FieldMap* eld = z.container->fc_FindFieldMap("Eld");
    FieldMap* rou = z.container->fc_FindFieldMap("Rou");
    EXPECT_FALSE(FieldContainer::fm_IsRefuseAbstate(vesn, 17));
    EXPECT_TRUE(FieldContainer::fm_IsRefuseAbstate(eld, 17));
    EXPECT_TRUE(FieldContainer::fm_IsRefuseAbstate(rou, 17));
    EXPECT_TRUE(FieldContainer::fm_IsRefuseAbstate(eld, 40));
    EXPECT_FALSE(FieldContainer::fm_IsRefuseAbstate(rou, 40));
    EXPECT_NE(z.tree.AssertLog().find("Unknown abstate[Unknown]"), std::string::npos);

    auto buff = [](const char* map, uint32_t category, const char* abstate) {
        MapBuff r{};
        memcpy(r.mapName, Name3(map).fn_Bytes, 12);
        r.category = category;
        strncpy(r.abstateName, abstate, sizeof r.abstateName);
        return r;
    };
    {
        BinaryTableWriter b = BinaryTableWriter::For<MapBuff>();
        b.btw_AddRow(buff("Eld", 0, "Haste"));
        b.btw_AddRow(buff("Eld", 1, "Shield"));
        ASSERT_TRUE(b.btw_Write((z.tree.Root() / "MapBuff.orv").string()));
        MapBuffDataBox box;
        ASSERT_EQ(box.mbdb_TryLoad(), nullptr) << z.tree.AssertLog();
        // 2 is Eld's number in both tables, and it has the two rows. VesN, number 1, has none and
        // gives null, not an empty list.
        ASSERT_NE(box.mbdb_Rows(2), nullptr);
        EXPECT_EQ(box.mbdb_Rows(2)->size(), 2u);
        EXPECT_EQ(box.mbdb_Rows(1), nullptr);
    }
    // Unlike the refused states, a single wrong name stops this load. Each pass writes the file
    // anew with one bad row and reads it into a fresh box.
    for (auto [row, line] : {std::pair{buff("Nowhere", 0, "Haste"), "MapBuffDataBox::mbdb_Load : Invalid Map Name[Nowhere]"},
                             std::pair{buff("Eld", 0, "Nothing"), "MapBuffDataBox::mbdb_Load : Invalid Abstate Name[Nothing]"}}) {
        BinaryTableWriter b = BinaryTableWriter::For<MapBuff>();
        b.btw_AddRow(row);
        ASSERT_TRUE(b.btw_Write((z.tree.Root() / "MapBuff.orv").string()));
        MapBuffDataBox box;
        EXPECT_STREQ(box.mbdb_TryLoad(), "MapBuffDataBox::mbdb_Load");
        EXPECT_NE(z.tree.AssertLog().find(line), std::string::npos) << line;
    }
    EXPECT_EQ(MapBuffDataBox::mbdb_MapKindToBuffType(0), 0u);
    EXPECT_EQ(MapBuffDataBox::mbdb_MapKindToBuffType(1), 1u);
    // Map kinds 1 and 3 share one buff type, and kind 4 moves down to type 3, so a map kind can't
    // be used directly as a buff type.
    EXPECT_EQ(MapBuffDataBox::mbdb_MapKindToBuffType(3), 1u);
    EXPECT_EQ(MapBuffDataBox::mbdb_MapKindToBuffType(2), 2u);
    EXPECT_EQ(MapBuffDataBox::mbdb_MapKindToBuffType(4), 3u);
}

TEST(FieldMapCounts, PlayersAndMobsOnTheMap) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 400, 400);
    z.Fields({OneMap("Rou", 1)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    FieldMap* m = z.container->fc_FindFieldMap("Rou");
    // Position and mode are set before the object is linked, so it enters the map with its final
    // values. The x values arrive out of order, 10, 300, 200 and 50.
    auto place = [&](uint8_t kind, int32_t x, uint8_t mode) {
        ObjectHandle h = kNoObject;
        OrvelObjectClass::OrvelObject* o = z.manager.som_AllocObject(&h, kind);
        EXPECT_NE(o, nullptr);
        *o->so_GetLocation() = {x, 100};
        o->so_SetMode(mode);
        EXPECT_TRUE(m->fmb_LinkObject(o));
        o->so_SetMarked(true);
    };
    place(ObjectKind::Player, 10, 1);
    place(ObjectKind::Player, 300, 3);  // dead: not counted by the player count
    place(ObjectKind::Player, 200, 6);
    place(ObjectKind::Mob, 50, 1);
    Name3 name;
    int32_t players = -1, mobs = -1;
    // Counts objects by kind whatever their mode, so the dead player is among the 3.
    // fm_CountPlayers leaves that one out and gives 2.
    m->fm_DistrubuteCalculate(&name, &players, &mobs);
    EXPECT_EQ(name, Name3("Rou"));
    EXPECT_EQ(players, 3);
    EXPECT_EQ(mobs, 1);
    EXPECT_EQ(m->fm_CountPlayers(), 2);
}
