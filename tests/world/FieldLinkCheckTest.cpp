/*
 * Checks who may take a map link, enter an instance dungeon or use a town portal, and what a
 * refused player is told. The fakes keep their state in g_players and g_movers, keyed by object
 * address: a test writes levels, parties and mounts there, makes the call, and reads back the
 * notices, codes and links that were recorded. The fixture clears both maps and installs the fakes
 * before each test, and removes them afterwards because they are its own members. Riding couples
 * the two maps, since a driver answers for everyone on the mover.
 */
#include <gtest/gtest.h>

#include <map>

#include "FieldTestSupport.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"
#include "world/TownPortalData.h"
#include "world/TownPortalRequest.h"
#include "world/WorldTableRows.h"

using map_test::DataTree;
using OrvelObjectClass::OrvelObject;

namespace {

// The fields up to questDoing are what the fakes answer; the vectors after it collect what was
// sent to the player, in order.
struct PlayerInfo {
    uint8_t level = 1;
    // 0xFFFF means that the player has no party or no raid.
    uint16_t party = 0xFFFF, raid = 0xFFFF;
    OrvelObject* mover = nullptr;
    uint32_t lots = 0;
    bool questDoing = false;
    std::vector<std::string> notices;
    std::vector<uint16_t> codes;
    std::vector<std::string> links;
    std::vector<uint16_t> linkData;
};
// Looking up an object with [] creates its record, so a player no test has touched is level 1, on
// foot and without party or raid.
std::map<const OrvelObject*, PlayerInfo> g_players;
// The owner is the driver, and the passengers include the driver. The notices are those sent to
// the mover as a whole, kept apart from the notices of single players.
struct MoverInfo {
    OrvelObject* owner = nullptr;
    std::vector<OrvelObject*> passengers;
    std::vector<std::string> notices;
};
std::map<const OrvelObject*, MoverInfo> g_movers;

class FakePlayers : public player::ObjectOps {
public:
    uint8_t so_GetLevel(const OrvelObject& s) override { return g_players[&s].level; }
    uint16_t so_GetPartyNo(const OrvelObject& s) override { return g_players[&s].party; }
    uint16_t so_GetRaidNo(const OrvelObject& s) override { return g_players[&s].raid; }
    OrvelObject* sp_GetRidingMover(const OrvelObject& s) override { return g_players[&s].mover; }
    // The item number is ignored: lots is the answer for whatever item the code under test asks
    // about.
    uint32_t sp_FindItemFromInventory(const OrvelObject& s, uint16_t) override { return g_players[&s].lots; }
    void so_ply_Notice(OrvelObject& s, const char* text) override { g_players[&s].notices.push_back(text); }
    void so_SendErrorCode(OrvelObject& s, uint16_t command, uint16_t code) override {
        // Each error code has to travel under this one command, 6 * 1024 + 27 = 6171, so the check
        // sits here and not in every test.
        EXPECT_EQ(command, 6 << 10 | 27);
        g_players[&s].codes.push_back(code);
    }
    void so_ply_BriefLink(OrvelObject& s, const Name3& map, int32_t x, int32_t y) override {
        // Map and position are joined into one string, such as "Rou@100,200", so that a test
        // compares a whole link at once.
        g_players[&s].links.push_back(std::string(map.fn_Bytes, map.fn_Length()) + "@" + std::to_string(x) + "," +
                                      std::to_string(y));
    }
    void so_MoverSystem_SetLinkData(OrvelObject& s, const uint16_t handles[14]) override {
        // An array parameter is only a pointer in C++, so the 14 has to be written out here again.
        g_players[&s].linkData.assign(handles, handles + 14);
    }
};
class FakeMovers : public mob::ObjectOps {
public:
    OrvelObject* smv_GetOwner(const OrvelObject& s) override { return g_movers[&s].owner; }
    // Fills the caller's array and returns how many entries are valid. The array has room for
    // kMaxPassengers, so a test may put at most that many riders on a mover.
    int smv_GetPassengers(const OrvelObject& s, OrvelObject* out[kMaxPassengers]) override {
        int n = 0;
        for (OrvelObject* p : g_movers[&s].passengers) out[n++] = p;
        return n;
    }
    void so_smv_PassengerNotice(OrvelObject& s, const char* text) override { g_movers[&s].notices.push_back(text); }
};
class FakeQuests : public script::ObjectOps {
public:
    bool CQuest_IsDoing(const OrvelObject& s, uint16_t) override { return g_players[&s].questDoing; }
};

// Holds the fakes, a container with no maps loaded, three players and a mover. The link checks
// need no loaded field list, only the services and the link record.
class LinkChecks : public ::testing::Test {
protected:
    void SetUp() override {
        g_players.clear();
        g_movers.clear();
        // There is a separate table for each interface, so the player and the script operations
        // can both be installed for the Player kind.
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &players);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &movers);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
    }
    void TearDown() override {
        // The tables outlive the fixture, so they must not keep pointers to fakes that are about
        // to be destroyed.
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        // etc is declared after container and is therefore destroyed first. The container has to
        // let go of the script while both still exist.
        container.fc_SetMessageScript(nullptr);
    }
    // The driver owns the mover; the passengers (driver first) ride it.
    void Ride(OrvelObject& mover, OrvelObject* owner, std::vector<OrvelObject*> riders) {
        // Riding is recorded on both sides: the mover knows its owner and riders, and each rider
        // knows the mover. The code under test may ask either side, so the two must agree.
        g_movers[&mover].owner = owner;
        g_movers[&mover].passengers = riders;
        for (OrvelObject* r : riders) g_players[r].mover = &mover;
    }
    // Writes a script table with the two refusal texts and loads it into etc. It doesn't pass the
    // script to the container; a test does that itself with fc_SetMessageScript and can check the
    // result.
    void Messages(DataTree& tree, const char* levelLimit) {
        tree.Write("Script/ETC.txt", std::string("#table\tScript\n#columntype\tindex\tstring[256]\n"
                                                 "#columnname\tScrIndex\tScrString\n#record\tLevelLimit\t") +
                                         levelLimit + "\n#record\tPartyLimitedField\tNoParties\n#end\n");
        ASSERT_TRUE(etc.ss_TryLoad("SampleWorld", "ETC"));
    }

    FakePlayers players;
    FakeMovers movers;
    FakeQuests quests;
    FieldContainer container;
    OrvelScript etc;
    OrvelObjectClass::OrvelPlayer a, b, c;
    OrvelObjectClass::OrvelMover mover;
    // Zeroed, so the flag that lets parties through is off until a test sets it.
    MapLinkRecord link{};
};

// Fills the caller's buffer and returns it, so that a row can be built inside the call that uses
// it. By default it asks for neither quest nor item: quest 0 and item 0xFFFF mean none. Two-byte
// values are stored low byte first, so quest 300 becomes 0x2C, 0x01.
uint8_t* DungeonRow(uint8_t* row, uint8_t entryKind, uint16_t quest = 0, uint16_t item = 0xFFFF, uint8_t count = 0) {
    std::memset(row, 0, InstanceDungeonRow::kSize);
    std::memcpy(row + InstanceDungeonRow::kMapName, "Crypt", 5);  // a map without a level condition
    row[InstanceDungeonRow::kEntryKind] = entryKind;
    row[InstanceDungeonRow::kQuest] = uint8_t(quest), row[InstanceDungeonRow::kQuest + 1] = uint8_t(quest >> 8);
    row[InstanceDungeonRow::kItemID] = uint8_t(item), row[InstanceDungeonRow::kItemID + 1] = uint8_t(item >> 8);
    row[InstanceDungeonRow::kItemCount] = count;
    return row;
}

} // namespace

TEST_F(LinkChecks, LevelsAndPartiesOnFoot) {
    g_players[&a].level = 40;
    // The results are 0 for passed, 1 for no valid request, 2 for the level and 3 for a party.
    // Both ends of the level range are included: 40 fails 41 to 60 and 20 to 39 but passes 40 to
    // 40.
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 41, 60), 2);
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 20, 39), 2);
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 40, 40), 0);
    g_players[&a].party = 7;
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 1, 99), 3);
    link.bytes[MapLinkRecord::kFlag] = 1;  // parties may take this link
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 1, 99), 0);
    EXPECT_EQ(container.fc_LinkCheckMover(nullptr, &link, 1, 99), 1);
    EXPECT_EQ(container.fc_LinkCheckMover(&a, nullptr, 1, 99), 1);
}

TEST_F(LinkChecks, RidersAreCheckedWithTheirPassengers) {
    g_players[&a].level = 40;
    g_players[&b].level = 20;
    Ride(mover, &a, {&a, &b});
    // The driver's level 40 would do, but the passenger's 20 is below 30, and one unfit rider
    // stops the whole mover.
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 30, 99), 2);
    g_players[&b].level = 35;
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 30, 99), 0);
    // The party rule covers riders too: the driver has no party, and the passenger's alone gives
    // 3.
    g_players[&b].party = 3;
    EXPECT_EQ(container.fc_LinkCheckMover(&a, &link, 30, 99), 3);
    // A passenger asking for the mover's link: 1, and no notice.
    EXPECT_EQ(container.fc_LinkCheckMover(&b, &link, 30, 99), 1);
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&b, 2, 30, 99));
    EXPECT_TRUE(g_players[&b].notices.empty());
    EXPECT_TRUE(g_movers[&mover].notices.empty());
}

TEST_F(LinkChecks, TheDestinationsLevelCondition) {
    DataTree tree;
    FieldLvCondition row{};
    std::strcpy(row.mapName, "Cave");
    row.minLevel = 10;
    row.maxLevel = 20;
    BinaryTableWriter w = BinaryTableWriter::For<FieldLvCondition>();
    w.btw_AddRow(row);
    ASSERT_TRUE(w.btw_Write((tree.Root() / "FieldLvCondition.orv").string()));
    ASSERT_EQ(g_FieldLvConditionDataBox.flcdb_TryLoad(), nullptr);
    g_players[&a].level = 25;
    // fc_LinkCheck takes no levels. It finds them in the level condition table by the name of the
    // link's map, here 10 to 20 with both ends included.
    link.mlr_SetMap(Name3("Cave"));
    EXPECT_EQ(container.fc_LinkCheck(&a, &link), 2);
    g_players[&a].level = 20;
    EXPECT_EQ(container.fc_LinkCheck(&a, &link), 0);
    link.mlr_SetMap(Name3("Open"));  // no condition: no level limit
    g_players[&a].level = 200;
    EXPECT_EQ(container.fc_LinkCheck(&a, &link), 0);
}

TEST_F(LinkChecks, InstanceDungeonEntry) {
    uint8_t row[InstanceDungeonRow::kSize];
    // Both are written only on some results, so the test sets them to -1 in advance to see whether
    // a call has filled them.
    int32_t number = -1, kind = -1;
    // Kind 4 takes the raid even when the player is also in a party.
    g_players[&a].party = 5;
    g_players[&a].raid = 9;
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 4), &number, &kind), 0);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(kind, 3);
    number = kind = -1;
    // Kind 2 is for a party, and a player who is also in a raid is refused. Once the raid is gone
    // the same row lets party 5 in.
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2), &number, &kind), 4);  // a party, not a raid
    g_players[&a].raid = 0xFFFF;
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2), &number, &kind), 0);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(kind, 0);
    number = kind = -1;
    // Kind 3 needs a raid. The player now has only a party and gets 5.
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 3), &number, &kind), 5);
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 0), &number, &kind), 1);  // preset -1 stays
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 7), &number, &kind), 1);
    // A quest that is not in progress gives the same 4 as the wrong kind of group, so the code
    // alone doesn't tell which of them failed.
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2, 300), &number, &kind), 4);  // quest not in progress
    g_players[&a].questDoing = true;
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2, 300), &number, &kind), 0);
    g_players[&a].lots = 2;
    // The row wants 3 of the item and the player holds 2, which gives 6. Holding exactly 3 is
    // enough.
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2, 300, 77, 3), &number, &kind), 6);
    g_players[&a].lots = 3;
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, DungeonRow(row, 2, 300, 77, 3), &number, &kind), 0);
    EXPECT_EQ(container.fc_InstanceLinkCheck(&a, nullptr, &number, &kind), 1);
}

TEST_F(LinkChecks, RefusalNotices) {
    DataTree tree;
    Messages(tree, "Level %d to %d only");
    ASSERT_EQ(container.fc_SetMessageScript(&etc), nullptr);
    // True means that nothing was refused, and then no notice is sent. Codes 2 and 3 have texts of
    // their own, while 1 and the unknown 7 are refused silently, which leaves two notices from
    // five calls.
    EXPECT_TRUE(container.fc_LinkRefuseNotice(&a, 0, 1, 2));
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 2, 10, 20));
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 3, 10, 20));
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 1, 10, 20));
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 7, 10, 20));
    EXPECT_EQ(g_players[&a].notices, (std::vector<std::string>{"Level 10 to 20 only", "NoParties"}));
    // A driver's notice goes to every passenger.
    Ride(mover, &a, {&a, &b});
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 3, 0, 0));
    EXPECT_EQ(g_movers[&mover].notices, (std::vector<std::string>{"NoParties"}));
}

TEST_F(LinkChecks, TheLevelLimitTextMayHoldOnlyTheTwoLevels) {
    // The text is used as a printf format with two integers. It may use fewer than two, or change
    // flags and width, and "%%" takes no argument. A third conversion, a "*" width, "%s", "%n",
    // "%f" or "%ld" would need an argument that is missing or of another type.
    for (const char* good : {"Level %d~%d", "%u%%", "", "%05hd and %-3x", "100%% sure"})
        EXPECT_TRUE(FieldContainer::fc_IsLevelFormat(good)) << good;
    for (const char* bad : {"%s", "%d %d %d", "%n", "%*d", "%ld", "%f", "tail %"})
        EXPECT_FALSE(FieldContainer::fc_IsLevelFormat(bad)) << bad;
    DataTree tree;
    Messages(tree, "Level %s");
    EXPECT_STREQ(container.fc_SetMessageScript(&etc), "FieldContainer::fc_SetMessageScript");
    EXPECT_NE(tree.AssertLog().find("LevelLimit is not a format of two levels[Level %s]"), std::string::npos);
    // The refusal still stands after the text was rejected; the player simply gets an empty
    // notice.
    EXPECT_FALSE(container.fc_LinkRefuseNotice(&a, 2, 10, 20));  // no text rather than a bad one
    EXPECT_EQ(g_players[&a].notices, (std::vector<std::string>{""}));
}

TEST_F(LinkChecks, TownPortals) {
    DataTree tree;
    // Builds a zeroed table row, so the bytes of the name after its end are zero and strcpy leaves
    // a terminated string.
    auto portal = [](uint8_t index, uint8_t level, const char* map, uint32_t x, uint32_t y) {
        TownPortal r{};
        r.index = index, r.minLevel = level, r.x = x, r.y = y;
        std::strcpy(r.mapName, map);
        return r;
    };
    BinaryTableWriter w = BinaryTableWriter::For<TownPortal>();
    w.btw_AddRow(portal(1, 0, "Rou", 100, 200));
    w.btw_AddRow(portal(5, 30, "RouN", 300, 400));
    ASSERT_TRUE(w.btw_Write((tree.Root() / "TownPortal.orv").string()));
    ASSERT_EQ(g_TownPortalData.tpd_TryLoad(), nullptr);
    const uint8_t one = 1, five = 5, nine = 9;

    a.so_SetMode(3);  // dead: refused whatever the index
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &nine, 1), TownPortalCode::kBadState);
    a.so_SetMode(1);
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &nine, 1), TownPortalCode::kNoPortal);
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &one, 0), 0);  // no index: nothing answered
    // One code for the bad state and one for the unknown index. The request without an index added
    // nothing.
    EXPECT_EQ(g_players[&a].codes, (std::vector<uint16_t>{0x19C2, 0x19C3}));
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &one, 1), TownPortalCode::kGranted);
    EXPECT_EQ(g_players[&a].links, (std::vector<std::string>{"Rou@100,200"}));

    // A driver of level 40 with a passenger of level 20: refused, nobody moves.
    g_players[&a].level = 40;
    g_players[&b].level = 20;
    a.so_SetMode(6);
    Ride(mover, &a, {&a, &b});
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &five, 1), TownPortalCode::kLowLevel);
    // The single link is the earlier one to Rou. Levels are checked for all riders before anyone
    // is sent, so the driver doesn't leave alone.
    EXPECT_EQ(g_players[&a].links.size(), 1u);
    EXPECT_TRUE(g_players[&b].links.empty());
    // 30 is exactly the portal's lowest level, and that is enough.
    g_players[&b].level = 30;
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(a, &five, 1), TownPortalCode::kGranted);
    EXPECT_EQ(g_players[&b].links, (std::vector<std::string>{"RouN@300,400"}));
    EXPECT_EQ(g_players[&a].links.back(), "RouN@300,400");
    ASSERT_EQ(g_players[&b].linkData.size(), 14u);
    // Every rider gets the same 14 handles: the riders in order with the driver first, and 0xFFFF
    // in the unused places. This list says who belongs on the mover after the link.
    EXPECT_EQ(g_players[&b].linkData[0], a.so_GetHandle());
    EXPECT_EQ(g_players[&b].linkData[1], b.so_GetHandle());
    EXPECT_EQ(g_players[&b].linkData[2], 0xFFFF);
    EXPECT_EQ(g_players[&a].linkData, g_players[&b].linkData);
    // A passenger's request does nothing.
    b.so_SetMode(1);
    EXPECT_EQ(sp_NC_MAP_TOWNPORTAL_REQ(b, &five, 1), 0);
}
