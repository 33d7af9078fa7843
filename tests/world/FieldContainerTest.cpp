/*
 * Checks how FieldContainer turns a field list into maps, and how it refuses a list it can't use.
 * A test fills a FieldZone with tables and block files, calls Load, and then asks the container
 * for maps, serials, rows or a packet. Load gives null on success and otherwise the name of the
 * function that stopped it, while the detail goes to the tree's assert log, so failure tests look
 * at both. Everything Load reads has to be written before the call, and settings of z.env such as
 * the zone or the server group have to be changed before it as well.
 */
#include <gtest/gtest.h>

#include "FieldTestSupport.h"
#include "world/FieldListRow.h"

using map_test::FieldZone;
using map_test::OneMap;

namespace {

// Walks the container's list from the successor of the sentinel and stops at the first handle that
// is not below the capacity. The names come out in list order, so the tests that compare whole
// vectors also pin the order in which maps are made. Each name is copied by its length and so does
// not depend on a terminating zero.
std::vector<std::string> MapNames(const FieldContainer& c) {
    std::vector<std::string> names;
    for (ListHandle h = c.l_Successor(c.l_Sentinel()); h < c.l_Capacity(); h = c.l_Successor(h)) {
        FieldMap* m = c.l_GetUsed(h);
        if (!m) break;
        names.emplace_back(m->fm_Name.fn_Bytes, m->fm_Name.fn_Length());
    }
    return names;
}

// Starts from a single-map row and sets the two ends of its number range. The ends are strings
// because their width matters: "01" to "03" makes Dun01, Dun02 and Dun03, with the leading zero
// kept.
FieldListWriter::Field Range(const std::string& name, const std::string& first, const std::string& last, int serial,
                             int zone = 1) {
    FieldListWriter::Field f = OneMap(name, serial, zone);
    f.first = first;
    f.last = last;
    return f;
}

} // namespace

TEST(FieldList, SingleMapsAndNumberedRangesAreMade) {
    FieldZone z;
    // The third value of a row is the view distance read back further down, 600 for Rou and 500
    // for Dun.
    z.MapTable({{"Rou", 1, 600, 100, 200}, {"Dun", 2, 500, 10, 20}});
    z.Block("Rou", 1000, 500);
    // One block file under the base name serves every numbered Dun map; no file is written for
    // Dun01 or the others.
    z.Block("Dun", 400, 400);
    // One single map, three maps from 01 to 03 and four from 08 to 11 make eight. Far belongs to
    // zone 2 and is not made here, yet its name is still known to the container.
    z.Fields({OneMap("Rou", 1), Range("Dun", "01", "03", 2), Range("Dun", "08", "11", 3), OneMap("Far", 4, 2)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    EXPECT_EQ(MapNames(*z.container),
              (std::vector<std::string>{"Rou", "Dun01", "Dun02", "Dun03", "Dun08", "Dun09", "Dun10", "Dun11"}));
    EXPECT_EQ(z.container->fc_GetMadeRows().size(), 8u);

    FieldMap* rou = z.container->fc_FindFieldMap("Rou");
    ASSERT_NE(rou, nullptr);
    EXPECT_EQ(rou->fm_Width, 1000u);
    EXPECT_EQ(rou->fm_Height, 500u);
    EXPECT_EQ(rou->fm_GetViewDistance(), 600u);
    // The whole name has to match; a made map's name at the start of a longer one is not enough.
    EXPECT_EQ(z.container->fc_FindFieldMap("Rou-and-more"), nullptr);
    FieldMap* dun10 = z.container->fc_FindFieldMap("Dun10");
    ASSERT_NE(dun10, nullptr);
    EXPECT_EQ(dun10->fm_GetViewDistance(), 500u);  // the base name's row
    // 04 falls in the gap between the two Dun ranges, which stay separate although they share a
    // base name.
    EXPECT_EQ(z.container->fc_FindFieldMap("Dun04"), nullptr);

    // The name trie holds every map of the server group, the map served
    // elsewhere too, with the row's serial; the address book every zone used.
    EXPECT_EQ(z.container->fc_GetSerialOfName("Dun09"), 3);
    EXPECT_EQ(z.container->fc_GetSerialOfName("Far"), 4);
    EXPECT_EQ(z.env.stored.count(2), 1u);
    // The count equals the maps made here, one less than the nine names the list spells out.
    EXPECT_EQ(z.env.registered.size(), 8u);

    // The bracketed index counts from 0, so the eighth map is [7]. The search for Dun11 includes
    // the newline before it and so also proves that each entry starts a line of its own.
    EXPECT_EQ(z.MapLoad().substr(0, 6), "[0]Rou");
    EXPECT_NE(z.MapLoad().find("\n[7]Dun11/"), std::string::npos) << z.MapLoad();
}

TEST(FieldList, ZoneNinetyNineServesByTheLastDigit) {
    FieldZone z;
    // The zone has to be set before Load, since it decides which maps of a zone 99 row are made.
    z.env.zone = 3;
    z.MapTable({{"Gate", 1, 500, 0, 0}});
    z.Block("Gate", 200, 200);
    // The range spells Gate01 to Gate14. A server of zone 3 takes the numbers ending in 3, so 03
    // and 13 are made and 04 is not.
    z.Fields({Range("Gate", "01", "14", 1, 99)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    EXPECT_EQ(MapNames(*z.container), (std::vector<std::string>{"Gate03", "Gate13"}));
    EXPECT_EQ(z.container->fc_GetSerialOfName("Gate04"), -1);  // never registered here
}

TEST(FieldList, RevivePointsAreCounted) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 200, 200);
    FieldListWriter::Field f = OneMap("Rou", 1);
    f.revive[0][0] = 1, f.revive[0][1] = 1;
    // A point of 0,0 ends the count. The valid point after it at 5,5 is not reached, so the row
    // holds 1 and not 2.
    f.revive[1][0] = 0, f.revive[1][1] = 0;
    f.revive[2][0] = 5, f.revive[2][1] = 5;
    z.Fields({f});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    EXPECT_EQ(z.container->fc_FindFieldMap("Rou")->fm_GetFieldRow()[FieldListRow::kRevivePointCount], 1);
}

TEST(FieldList, FatalInconsistenciesOfTheFieldList) {
    // One way to spoil a valid list: change edits the two rows in place, line is the part of the
    // assert log that must result, and what labels a failed expectation.
    struct Case {
        const char* what;
        std::function<void(std::vector<FieldListWriter::Field>&)> change;
        const char* line;
    };
    // In the checksum lines the bracketed number is the index of the changed row: the check byte
    // of f[0] gives [0] and the flags of f[1] give [1]. A revive point with x 0 but y 500 is an
    // error, unlike 0,0, which only ends the list of points.
    const Case cases[] = {
        {"revive point with x 0", [](auto& f) { f[0].revive[0][0] = 0, f[0].revive[0][1] = 500; },
         "FieldContainer::fc_Load : RegenLocation Wrong[1]"},
        {"check byte", [](auto& f) { f[0].check = 9; }, "FieldContainer::fc_Load : checksum error - Field struct changed[0]"},
        {"flag 107", [](auto& f) { f[1].wing = 2; }, "FieldContainer::fc_Load : checksum error - Field struct changed[1]"},
        {"flag 109", [](auto& f) { f[1].spare = 3; }, "checksum error - Field struct changed[1]"},
        {"duplicate serial", [](auto& f) { f[1].serial = 1; }, "FieldContainer::fc_Load : Duplicate serial[1]"},
    };
    for (const Case& c : cases) {
        // A new zone for each case keeps the container and the assert log free of what the case
        // before left behind.
        FieldZone z;
        z.MapTable({{"Rou", 1, 500, 0, 0}});
        z.Block("Rou", 200, 200);
        z.Block("Eld", 200, 200);
        std::vector<FieldListWriter::Field> fields = {OneMap("Rou", 1), OneMap("Eld", 2)};
        // The rows are valid until this call, so the one edit is the only reason for the load to
        // fail.
        c.change(fields);
        z.Fields(fields);
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_Load") << c.what;
        EXPECT_NE(z.tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << z.tree.AssertLog();
    }
    {
        FieldZone z;  // the server group has no column in the list
        z.env.group = "NoSuchGroup";
        z.Block("Rou", 200, 200);
        z.Fields({OneMap("Rou", 1)});
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_Load");
        EXPECT_NE(z.tree.AssertLog().find("FieldContainer::fc_Load : machine number[1]"), std::string::npos);
    }
    {
        FieldZone z;  // no document at all
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_Load");
        EXPECT_NE(z.tree.AssertLog().find("Error in read field option Field.xls"), std::string::npos);
    }
    {
        FieldZone z;  // a layout that does not reach the check byte
        // Written as raw text because the table has only the Name and Serial columns. A row too
        // short to hold the check byte is reported just like a row with a wrong one.
        z.FieldText("#table\tFieldList\n#columntype\tstring[12]\tbyte\n#columnname\tName\tSerial\n#record\tRou\t1\n#end\n");
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_Load");
        EXPECT_NE(z.tree.AssertLog().find("checksum error - Field struct changed"), std::string::npos);
    }
}

TEST(FieldList, RowsThatMakeNoMapSayWhy) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 200, 200);
    // Each row after Rou fails in its own way: zone 42 has no server, "0A" is not a number, 05
    // comes after 03, and "1" and "10" differ in width. Such rows are logged and skipped, and the
    // load still succeeds with Rou alone.
    z.Fields({OneMap("Rou", 1), OneMap("Lost", 2, 42), Range("Bad", "09", "0A", 3), Range("Back", "05", "03", 4),
              Range("Short", "1", "10", 5)});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    EXPECT_EQ(MapNames(*z.container), (std::vector<std::string>{"Rou"}));
    EXPECT_NE(z.tree.AssertLog().find("FieldContainer::fc_MakeField : No zone server for the map[Lost/42]"),
              std::string::npos)
        << z.tree.AssertLog();
    for (const char* range : {"[Bad09-0A]", "[Back05-03]", "[Short1-10]"})
        EXPECT_NE(z.tree.AssertLog().find(std::string("FieldContainer::fc_Load : Wrong range, no map made") + range),
                  std::string::npos)
            << range;
}

TEST(FieldList, TheFiveHundredThirteenthMapStopsTheLoad) {
    {
        FieldZone z;
        z.Block("M", 100, 100);
        // The container takes 512 maps, indexed 0 to 511, and this range fills it exactly. No map
        // table is written, which does not stop a load.
        z.Fields({Range("M", "001", "512", 1)});
        ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
        EXPECT_EQ(z.container->fc_MapCount(), 512);
        EXPECT_NE(z.MapLoad().find("[511]M512/"), std::string::npos);
    }
    {
        FieldZone z;
        z.Block("M", 100, 100);
        // One map more than fits. The load ends inside fc_MakeField, and the log names M513, the
        // map that found no place.
        z.Fields({Range("M", "001", "513", 1)});
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_MakeField");
        EXPECT_NE(z.tree.AssertLog().find("Too many map[M513]"), std::string::npos);
    }
}

TEST(FieldList, ClientMapIdsAreFoundByCuttingTheName) {
    FieldZone z;
    z.MapTable({{"VesN", 1, 500, 0, 0}});
    z.Block("VesN", 200, 200);
    FieldListWriter::Field f = OneMap("VesN", 7);
    f.mapIDClient = "VesN0";
    z.Fields({f});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    // The stored id is VesN0. VesN02 is not stored, but with its last character cut off it
    // matches, so the row with serial 7 is returned. A name that never matches while it is cut, an
    // empty one and one of 200 characters give null.
    const uint8_t* row = z.container->fc_FindMapIDClient("VesN02");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[FieldListRow::kSerial], 7);
    EXPECT_EQ(z.container->fc_FindMapIDClient("X"), nullptr);
    EXPECT_EQ(z.container->fc_FindMapIDClient(""), nullptr);
    EXPECT_EQ(z.container->fc_FindMapIDClient(std::string(200, 'V').c_str()), nullptr);

    // Reads the byte column with the given name in the row with the given serial. An unknown
    // serial, an unknown column and a column of another type all give -1, so callers can't tell
    // these apart by the result.
    EXPECT_EQ(z.container->FieldList_GetSerial("SampleGroup", 7), 1);
    EXPECT_EQ(z.container->FieldList_GetSerial("SampleGroup", 8), -1);
    EXPECT_EQ(z.container->FieldList_GetSerial("NoColumn", 7), -1);
    EXPECT_EQ(z.container->FieldList_GetSerial("MapIDClient", 7), -1);  // not a byte column
}

TEST(FieldList, MapListPacket) {
    FieldZone z;
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 200, 200);
    z.Block("Eld", 200, 200);
    FieldListWriter::Field eld = OneMap("Eld", 2);
    eld.mapListFlag = 1;
    z.Fields({OneMap("Rou", 1), eld});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    uint8_t buffer[64];
    // The packet is a 4-byte head and 14 bytes for each map: one byte, a 12-byte name and one more
    // byte. Two maps give 4 + 28 = 32, with the second entry starting at offset 18.
    ASSERT_EQ(z.container->fc_MapRegist(buffer, sizeof buffer), 4u + 28u);
    // Both words of the head are stored low byte first. The first is 6 * 1024 + 15 = 6159, the
    // second the number of entries.
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 6 << 10 | 15);
    EXPECT_EQ(buffer[2] | buffer[3] << 8, 2);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 5)), "Rou");
    EXPECT_EQ(buffer[17], 1);
    EXPECT_EQ(buffer[18], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 19)), "Eld");
    EXPECT_EQ(buffer[31], 0);
    // 20 bytes can't take the 32 needed. The result is 0, and the log carries the size that would
    // have been required.
    EXPECT_EQ(z.container->fc_MapRegist(buffer, 20), 0u);
    EXPECT_NE(z.tree.AssertLog().find("FieldContainer::fc_MapRegist : Packet Too Long[32]"), std::string::npos);
}

TEST(FieldList, InstanceDungeonTutorialAndTournamentTables) {
    FieldZone z;
    ASSERT_TRUE(worldgen::DataBoxWorld::Sample().Write(z.tree.Root()));
    // The item table has to be loaded before the field list, because the dungeon row names LongBow
    // and the load turns that name into an item index.
    ASSERT_EQ(g_ItemDataBox.idb_TryLoad(), nullptr);
    z.MapTable({{"Rou", 1, 500, 0, 0}});
    z.Block("Rou", 200, 200);
    // Both rows share the key CaveA and the map Cave and differ in level, 2 here and 1 in the next
    // row. That is why the lookups below take a level to tell them apart.
    FieldListWriter::InstanceDungeon a{"CaveA", 1, 1, "Cave", "-", 2, 3, 0, "LongBow", 1};
    FieldListWriter::InstanceDungeon b{"CaveA", 0, 2, "Cave", "-", 1, 0, 0, "-", 0};
    z.Fields({OneMap("Rou", 1)}, {a, b}, {{"Tut", 5, "TutFilm"}}, {{"GT1", 1}, {"GT0", 0}});
    ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
    EXPECT_EQ(z.env.clusters, (std::vector<std::string>{"Cave/1"}));  // only the dungeon hosted here
    EXPECT_EQ(z.env.tutorialClusters, 1);
    EXPECT_EQ(z.env.films, (std::vector<std::string>{"TutFilm"}));
    const uint8_t* byKey = z.container->fc_FindInstanceDungeonByKey(Name5("CaveA"), 2);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(byKey[InstanceDungeonRow::kIDNo], 1);
    EXPECT_EQ(byKey[InstanceDungeonRow::kItemID] | byKey[InstanceDungeonRow::kItemID + 1] << 8,
              g_ItemDataBox.idb_IndexFromName("LongBow"));
    // Level 1 selects the second row. Its item is "-", which is stored as 0xFFFF for no item.
    const uint8_t* none = z.container->fc_FindInstanceDungeonByMapLevel(Name3("Cave"), 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[InstanceDungeonRow::kItemID] | none[InstanceDungeonRow::kItemID + 1] << 8, 0xFFFF);
    // Without a level the lookup returns the very row that level 1 gives, although the row of
    // level 2 comes first in the table.
    EXPECT_EQ(z.container->fc_FindInstanceDungeon(Name5("CaveA")), z.container->fc_FindInstanceDungeonByKey(Name5("CaveA"), 1));
    EXPECT_EQ(z.container->fc_FindInstanceDungeonByMap(Name3("Nope")), nullptr);
    // The result is the number from the tutorial row, and 0 stands for a map that is not a
    // tutorial map.
    EXPECT_EQ(z.container->fc_IsTutorialMap(Name3("Tut")), 5);
    EXPECT_EQ(z.container->fc_IsTutorialMap(Name3("Rou")), 0);
    ASSERT_NE(z.container->fc_GetGuildTournamentRow(1), nullptr);
    EXPECT_EQ(z.container->fc_GetGuildTournamentRow(2), nullptr);
}

TEST(FieldList, BrokenSideTablesStopTheLoad) {
    using FieldListWriter::GuildTournament;
    using FieldListWriter::InstanceDungeon;
    // One broken table or one refusing environment per case. Numbers have to stay below the count
    // of rows: GTMapNo 1 is too large here with a single row, while the test above accepts it with
    // two.
    struct Case {
        const char* what;
        std::vector<InstanceDungeon> dungeons;
        std::vector<GuildTournament> tournaments;
        bool acceptClusters, playFilms;
        const char* line;
    } cases[] = {
        {"IDNo", {{"K", 2, 0, "Cave"}}, {}, true, true, "Error in InstanceDungeonInfo : Too large IDNo[2]"},
        {"duplicate IDNo", {{"K", 0, 0, "Cave"}, {"L", 0, 0, "Cave"}}, {}, true, true,
         "Error in InstanceDungeonInfo : duplicate IDNo[0]"},
        {"item", {{"K", 0, 0, "Cave", "-", 0, 0, 0, "NoSuchThing", 1}}, {}, true, true,
         "FieldContainer::fc_Load : Wrong Item ID[NoSuchThing]"},
        {"dungeon check", {{"K", 0, 0, "Cave", "-", 0, 0, 0, "-", 0, 4}}, {}, true, true,
         "Checksum error in table InstanceDungeonInfo(Field.txt)[0]"},
        {"cluster", {{"K", 0, 1, "Cave"}}, {}, false, true, "FieldContainer::fc_Load : Cannot add Instance dungeon cluster[0]"},
        {"GTMapNo", {}, {{"G", 1}}, true, true, "Error in GuildTournamentMap : Too large GTMapNo[1]"},
        {"duplicate GTMapNo", {}, {{"G", 0}, {"H", 0}}, true, true, "Error in GuildTournamentMap : duplicate GTMapNo[0]"},
        {"GT check", {}, {{"G", 0, 3}}, true, true, "Checksum error in table GuildTournamentMap(Field.txt)[0]"},
        {"films", {}, {}, true, false, "FieldContainer::fc_Load : Fail to play tutorial script[0]"},
    };
    for (const Case& c : cases) {
        FieldZone z;
        z.MapTable({{"Rou", 1, 500, 0, 0}});
        z.Block("Rou", 200, 200);
        // The environment can refuse clusters or films even when the tables are valid. Only the
        // cluster case puts its dungeon in zone 1, the zone served here, so that a cluster is
        // really asked for.
        z.env.acceptClusters = c.acceptClusters;
        z.env.playFilms = c.playFilms;
        // The tutorial row is part of every case, which gives the films case something to play.
        z.Fields({OneMap("Rou", 1)}, c.dungeons, {{"Tut", 1, "T"}}, c.tournaments);
        EXPECT_STREQ(z.Load(), "FieldContainer::fc_Load") << c.what;
        EXPECT_NE(z.tree.AssertLog().find(c.line), std::string::npos) << c.what << ": " << z.tree.AssertLog();
    }
}
