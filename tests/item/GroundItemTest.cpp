// Ground items: who may loot them (player, party and its loot types, raid,
// quest drops), the dice membership test, placing and showing them with each
// viewer's own may-loot bit, their two deadlines, quest items, and the
// ground-item objects of failed drops going back to their pool.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "combat/CombatObjectState.h"
#include "item/DropIndexCluster.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/PacketContainer.h"
#include "server/GameLogSession.h"
#include "social/SocialService.h"
#include "support/LinkCapture.h"
#include "tools/worldgen/DropTables.h"
#include "world/BehaviourTestSupport.h"
#include "world/DropLocationManager.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
namespace drops = worldgen::drops;

// Every failure line written so far, wherever the map fixture moved the
// current folder.
std::string GroundItemAssertLines(const databox_test::TestWorld& w) {
    // Joins the test world's own failure log with each file in the current folder whose name
    // begins with Assert. A blocked or second map zone can change that folder, so the answer
    // depends on when this is called.
    std::string all = w.FailureLog();
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}


constexpr uint16_t kFlash = 149;  // owner window and lifetime of 0 ms
// The party or raid number that stands for being in none.
constexpr uint16_t kNone = 0xFFFF;

// The clock counts ticks of 100 ms: a window given in milliseconds is divided by 100 before it is
// added. No test sets it back, so expectations must be relative to g_Now and not to 50000.
uint32_t g_Now = 50000;
uint32_t Now() { return g_Now; }

struct Person {
    int32_t charNo;
    uint16_t party;
    uint16_t raid;
};

// Answers for the player objects from a map keyed by object address. Party and raid fall back to
// kNone for a player not entered, but the character number uses at() and throws, so a player whose
// number is read must be entered first.
struct People : player::ObjectOps {
    std::map<const OrvelObject*, Person> of;
    uint32_t sp_GetCharNo(const OrvelObject& o) override { return uint32_t(of.at(&o).charNo); }
    uint16_t so_GetPartyNo(const OrvelObject& o) override { return of.count(&o) ? of.at(&o).party : kNone; }
    uint16_t so_GetRaidNo(const OrvelObject& o) override { return of.count(&o) ? of.at(&o).raid : kNone; }
};

// Holds the groups whose loot types the tests change. An unknown party still has to give a
// reference, so it gets the shared empty record; an unknown raid gives a null pointer.
struct Parties : SocialService {
    std::map<uint16_t, party::PartyRecord> parties;
    std::map<uint16_t, party::CLooting> raids;
    party::PartyRecord& pm_GetParty(uint16_t no) override {
        auto it = parties.find(no);
        return it != parties.end() ? it->second : party::EmptyPartyRecord();
    }
    const party::CLooting* rd_GetLooting(uint16_t no) override {
        auto it = raids.find(no);
        return it != raids.end() ? &it->second : nullptr;
    }
};

// A player wants an item only while the pair of his object and the item id is in the set, so a
// test can change the answer after the item has been dropped.
struct Quests : script::ObjectOps {
    std::set<std::pair<const OrvelObject*, uint16_t>> wants;
    int IsQuestDropItem(const OrvelObject& self, uint16_t id) override { return wants.count({&self, id}) ? 1 : 0; }
};

// Keeps the 7/10 records a player is sent.
struct Briefs : PacketContainerBase {
    std::vector<std::string> items;
    void pcb_Append(OrvelPlayer*, const ProtocolPacket& p) override {
        // The first two bytes are the command word, here 7 * 1024 + 10 = 7178. The copy avoids
        // reading a 16-bit value through a pointer that may not be aligned.
        uint16_t w;
        std::memcpy(&w, p.pp_Data(), 2);
        // The command word is cut off, so offsets in a kept record count from the ground item's
        // handle at 0.
        if (w == (7 << 10 | 10)) items.emplace_back(p.pp_Data() + 2, size_t(p.pp_Length() - 2));
    }
};

// Walks the 3000 handles from 10500 to 13499, where the ground items live, and adds one for each
// handle that has an object. Comparing two counts shows whether a refused drop kept an object.
int CountGroundItems() {
    int n = 0;
    for (uint16_t h = 10500; h < 13500; ++h) n += g_OrvelObjectManager.som_GetObject(h) != nullptr;
    return n;
}

class GroundItems : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is replaced before anything is dropped, since the deadlines are reckoned from
        // it at the moment of placing.
        ServerTick::SetSource(&Now);
        drops::AddDropMonsters(w.world);
        // The item has to be added before Write puts the tables on disk, because idb_TryLoad reads
        // them back from there.
        w.world.AddItem(kFlash, "Flash", "Etc", 0, 0, 1);
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        ASSERT_TRUE(zone.loaded);
        // These tables are global and hold plain pointers to members of this fixture, so TearDown
        // has to take them out again before the members are destroyed.
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &people);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
        SocialService::Install(&social);
        map = zone.Find("Field");
        // 0 alone, 1 and 2 in party 7, 3 in party 8, 4 in raid 3, 5 in raid 4, 6 left raid 3.
        const Person people_[] = {{100, kNone, kNone}, {101, 7, kNone}, {102, 7, kNone}, {103, 8, kNone},
                                  {104, 9, 3},         {105, 10, 4},    {106, 9, kNone}};
        // The players stand in a row 10 units apart, player 0 at x 500 and player 6 at x 560, so a
        // drop beside player 0 is in sight of the others.
        for (const Person& p : people_) {
            OrvelPlayer* o = zone.Take<OrvelPlayer>(ObjectKind::Player);
            ASSERT_NE(o, nullptr);
            behaviour_test::LoggedIn(*o);
            behaviour_test::MapZone::Place(o, map, 500 + 10 * int32_t(players.size()), 500);
            people.of[o] = p;
            players.push_back(o);
        }
        // Only party 7 and raid 3 get looting settings. Parties 8, 9 and 10 and raid 4 exist
        // merely as numbers on their players.
        social.parties[7] = {};
        social.raids[3] = {};
    }
    void TearDown() override {
        // Every ground item goes back before the maps do.
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
                // The item is taken off its map before its object is freed, so the map does not
                // keep a reference to an object that went back to the pool.
                o->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 99);
            }
        zone.FreeAll();
        // From here on the globals are cleared, so that no later test calls into this fixture's
        // dead members.
        SocialService::Install(nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ServerTick::SetSource(nullptr);
    }

    ItemRecord Record(uint16_t id) {
        ItemRecord r;
        r.ir_Clear();
        // The eight bytes all differ, so a shifted or shortened copy of the number in a packet
        // would show.
        r.ir_RegNo = 0x1122334455667788ull;
        r.ir_ItemID = id;
        // The lot is written through the attribute class of the item id, since where the amount
        // lies in a record depends on the kind of item.
        ItemAttributeClassContainer::Get()[id].iac_SetLot(r, 1);
        return r;
    }
    // A ground item of the record, owned as given, lying under player 0.
    OrvelDropItem* Drop(uint16_t id, const OrvelMultiTypeHandle& owner, uint8_t quest = 0) {
        // Allocates the object first and then places it, as the two are separate steps. A failed
        // placing is reported with EXPECT, because ASSERT cannot be used in a function that
        // returns a value; the item is returned even then.
        ObjectHandle h = kNoObject;
        auto* item = static_cast<OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
        if (item == nullptr) return nullptr;
        drops_.push_back(h);
        EXPECT_EQ(GroundItem::so_ItemDrop(item, h, players[0], Record(id), owner, quest), GroundItem::kPlaced);
        return item;
    }
    // A looter of -1 names nobody. It matters for the loot types that reserve an item for one
    // member.
    static OrvelMultiTypeHandle Owner(int32_t kind, int32_t id, int32_t looter = -1) {
        OrvelMultiTypeHandle o;
        o.kind = kind, o.id = id, o.looter = looter;
        return o;
    }
    uint16_t Handle(int i) const { return uint16_t(players[size_t(i)]->so_GetHandle()); }

    databox_test::TestWorld w;
    behaviour_test::MapZone zone;
    FieldMap* map = nullptr;
    People people;
    Parties social;
    Quests quests;
    std::vector<OrvelPlayer*> players;
    std::vector<ObjectHandle> drops_;
};

// Runs one herb per case through the loot rules and checks the answer twice, as a return value and
// as the bit in the brief record. The viewer is an index into players, while owner ids and looters
// are character, party or raid numbers.
TEST_F(GroundItems, WhoMayLoot) {
    using K = OrvelMultiTypeHandle;
    struct Case {
        const char* what;
        OrvelMultiTypeHandle owner;
        uint8_t quest;
        int partyType;  // party 7's type for grade 0
        int raidType;   // raid 3's type for grade 0
        int viewer;
        bool wanted;  // the viewer's quests want the item
        bool may;
    };
    // With party 7 on type 2 and looter 102, viewer 2 has number 102 and may loot, while viewer 1
    // has number 101 and is refused though he is a member. Viewer 6 has no raid, so his number 106
    // is compared with the owner id: 3 refuses him and 106 lets him in.
    const Case cases[] = {
        {"nobody owns it: anyone, in no party", Owner(K::None, -1), 0, 0, 0, 0, false, true},
        {"its player", Owner(K::Player, 100), 0, 0, 0, 0, false, true},
        {"another player", Owner(K::Player, 100), 0, 0, 0, 1, false, false},
        {"a member of the party", Owner(K::Party, 7), 0, 0, 0, 1, false, true},
        {"a player of another party", Owner(K::Party, 7), 0, 0, 0, 3, false, false},
        {"a player in no party", Owner(K::Party, 7), 0, 0, 0, 0, false, false},
        {"loot type 2: the looter", Owner(K::Party, 7, 102), 0, 2, 0, 2, false, true},
        {"loot type 2: not the looter", Owner(K::Party, 7, 102), 0, 2, 0, 1, false, false},
        {"loot types 1 and 3 let members pick", Owner(K::Party, 7, 102), 0, 3, 0, 1, false, true},
        {"a loot type above 3 refuses", Owner(K::Party, 7), 0, 5, 0, 1, false, false},
        {"a member of the raid", Owner(K::Raid, 3), 0, 0, 0, 4, false, true},
        {"a player of another raid", Owner(K::Raid, 3), 0, 0, 0, 5, false, false},
        {"raid type 2: the looter", Owner(K::Raid, 3, 104), 0, 0, 2, 4, false, true},
        {"raid type 2: not the looter", Owner(K::Raid, 3, 105), 0, 0, 2, 4, false, false},
        {"left the raid: judged by his number", Owner(K::Raid, 3), 0, 0, 0, 6, false, false},
        {"left the raid, the id his number", Owner(K::Raid, 106), 0, 0, 0, 6, false, true},
        {"quest drop wanted by its player", Owner(K::Player, 100), 1, 0, 0, 0, true, true},
        {"quest drop no longer wanted", Owner(K::Player, 100), 1, 0, 0, 0, false, false},
        {"free quest drop: only who wants it", Owner(K::None, -1), 1, 0, 0, 1, true, true},
        {"free quest drop not wanted", Owner(K::None, -1), 1, 0, 0, 3, false, false},
        {"party quest drop ignores type 2", Owner(K::Party, 7, 102), 1, 2, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The types are set anew for each case; otherwise the type 5 of one case would still
        // refuse members in the next ones.
        social.parties[7].looting.type[0] = c.partyType;
        social.raids[3].type[0] = c.raidType;
        // Without the clear, player 0's wish from the wanted case would carry over and let him
        // loot in the case where the quest no longer wants the herb.
        quests.wants.clear();
        if (c.wanted) quests.wants.insert({players[size_t(c.viewer)], drops::kHerb});
        OrvelDropItem* item = Drop(drops::kHerb, c.owner, c.quest);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->so_drpitm_CanLooting(players[size_t(c.viewer)]), c.may);
        // Stores the viewer's answer in the item's one shared brief record, in bit 0x08 of byte
        // 14. The bit therefore holds for the last viewer asked and has to be set again before the
        // record goes to another.
        item->so_drpitm_CanLootingBitSet(players[size_t(c.viewer)]);
        EXPECT_EQ(item->sdi_BriefRecord()[14] & 0x08, c.may ? 0x08 : 0);
    }
    // The case with type 5 must also leave a line in the log, besides refusing the player.
    EXPECT_NE(GroundItemAssertLines(w).find("OrvelMultiTypeHandle::IsCanItemPick Not Find Party Loot Type[0]"),
              std::string::npos);
}

TEST_F(GroundItems, AnItemTheTableDoesNotKnowNobodyMayLoot) {
    OrvelDropItem* item = Drop(drops::kHerb, Owner(OrvelMultiTypeHandle::None, -1));
    ASSERT_NE(item, nullptr);
    // The item is placed as a herb and its id overwritten afterwards, because placing refuses an
    // id without a row. The id is stored low byte first, so 0x77 and 0x00 read as 0x0077.
    item->sdi_Record().item[0] = 0x77;  // id 0x0077: no row
    item->sdi_Record().item[1] = 0x00;
    EXPECT_FALSE(item->so_drpitm_CanLooting(players[0]));
    // There is no player to read here, and the answer must still be a plain refusal.
    EXPECT_FALSE(item->so_drpitm_CanLooting(nullptr));
}

// Membership is looser than the right to loot. An item owned by player 100 counts player 3 as a
// member, though he could not pick it up, and an item nobody owns counts only those who are in
// some group.
TEST_F(GroundItems, DiceMembership) {
    using K = OrvelMultiTypeHandle;
    struct Case {
        const char* what;
        OrvelMultiTypeHandle owner;
        int player;
        bool member;
    };
    const Case cases[] = {
        {"nobody's item, a player in no group", Owner(K::None, -1), 0, false},
        {"nobody's item, a party member", Owner(K::None, -1), 1, true},
        {"the raid's member", Owner(K::Raid, 3), 4, true},
        {"another raid's member", Owner(K::Raid, 3), 5, false},
        {"the party's member", Owner(K::Party, 7), 2, true},
        {"another party's member", Owner(K::Party, 7), 3, false},
        {"a player's item: anyone", Owner(K::Player, 100), 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.owner.IsMember(Handle(c.player)), c.member);
    }
    // A handle with no player behind it is no member, even where a player's item would accept
    // anyone.
    EXPECT_FALSE(Owner(K::Player, 100).IsMember(12345));
}

TEST_F(GroundItems, PlacedItemsShowEachViewerHisOwnBit) {
    Briefs mine, theirs;
    // The sinks go in before the drop, as the records are sent while the item is being placed.
    // They are taken out right after it, because they point to locals of this test.
    players[0]->sp_SetMapSink(&mine);
    players[3]->sp_SetMapSink(&theirs);
    OrvelDropItem* item = Drop(drops::kHerb, Owner(OrvelMultiTypeHandle::Player, 100));
    ASSERT_NE(item, nullptr);
    players[0]->sp_SetMapSink(nullptr);
    players[3]->sp_SetMapSink(nullptr);
    ASSERT_EQ(mine.items.size(), 1u);
    ASSERT_EQ(theirs.items.size(), 1u);
    // Offsets used here: the item's handle at 0, its id at 2, its x at 4, the dropper's handle at
    // 12 and the flag byte at 14.
    const auto* b = reinterpret_cast<const uint8_t*>(mine.items[0].data());
    EXPECT_EQ(BriefRecord::Get16(b, 0), item->so_GetHandle());
    EXPECT_EQ(BriefRecord::Get16(b, 2), drops::kHerb);
    EXPECT_EQ(BriefRecord::Get16(b, 12), players[0]->so_GetHandle());
    EXPECT_EQ(int32_t(BriefRecord::Get32(b, 4)), item->so_GetLocationX());
    EXPECT_EQ(b[14], 0x08);
    // The same item went to player 3 without the bit, so the record was adjusted for each receiver
    // and not built once for both.
    EXPECT_EQ(uint8_t(theirs.items[0][14]), 0);
    // Beside the dropper, on his map, the item's deadlines from its server row.
    EXPECT_EQ(item->so_GetFieldMap(), map);
    EXPECT_EQ(item->sdi_DropMap(), map->fm_Name);
    // The bound is 67600, the square of 260. The exact cell is left open, since placing may move
    // on from a cell that cannot take the item.
    EXPECT_LE(item->so_DistanceSquare(players[0]), 26u * 26u * 100u);
    EXPECT_EQ(item->sdi_OwnerOnlyUntil(), g_Now + drops::kOwnerWindowMs / 100);
    EXPECT_EQ(item->sdi_LifeUntil(), g_Now + drops::kLifetimeMs / 100);
}

TEST_F(GroundItems, AnItemWithADropLogRowIsReportedToTheGameLog) {
    // The capture has to stand before the first drop, or the reports would not be caught. The herb
    // goes first, so a single captured packet proves that it was not reported.
    zone_test::LinkCapture<GameLogSession> log(GameLogLinks());
    // The sample world logs drops of item 101; the herbs have no row.
    Drop(drops::kHerb, Owner(OrvelMultiTypeHandle::None, -1));
    OrvelDropItem* item = Drop(101, Owner(OrvelMultiTypeHandle::None, -1));
    ASSERT_NE(item, nullptr);
    const std::vector<std::string> sent = log.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto* r = reinterpret_cast<const uint8_t*>(sent[0].data());
    // The size is the sum of the fields: 2 for the command, 2 for the id, 2 for the lot, 8 for the
    // registration number, 2 for the character number, 12 for the map name and 4 each for x and y,
    // which makes 36.
    ASSERT_EQ(sent[0].size(), 36u);
    // The command word is 1024 + 920 = 1944, built like the other packets from a group shifted by
    // ten bits and a number below 1024.
    EXPECT_EQ(BriefRecord::Get16(r, 0), 1 << 10 | 920);
    EXPECT_EQ(BriefRecord::Get16(r, 2), 101);
    EXPECT_EQ(BriefRecord::Get16(r, 4), 1);
    uint64_t regNo;
    std::memcpy(&regNo, r + 6, 8);
    EXPECT_EQ(regNo, 0x1122334455667788ull);
    EXPECT_EQ(BriefRecord::Get16(r, 14), 100);  // the dropping player's character number
    EXPECT_EQ(std::memcmp(r + 16, map->fm_Name.fn_Bytes, 12), 0);
    EXPECT_EQ(int32_t(BriefRecord::Get32(r, 28)), item->so_GetLocationX());
    EXPECT_EQ(int32_t(BriefRecord::Get32(r, 32)), item->so_GetLocationY());
}

// One allocated object serves for three refusals with different causes: a dropper on no map, an id
// without a row, and a target that is not a ground item. The last has its own result, so a caller
// can tell it from a failed placing.
TEST_F(GroundItems, RefusedDrops) {
    ObjectHandle h = kNoObject;
    auto* item = static_cast<OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
    ASSERT_NE(item, nullptr);
    drops_.push_back(h);
    // Taken from the pool but never placed, so he has no map.
    OrvelPlayer* away = zone.Take<OrvelPlayer>(ObjectKind::Player);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(GroundItem::so_ItemDrop(item, h, away, Record(drops::kHerb), Owner(3, -1), 0), GroundItem::kFailed);
    EXPECT_EQ(GroundItem::so_ItemDrop(item, h, players[0], Record(0x77), Owner(3, -1), 0), GroundItem::kFailed);
    EXPECT_EQ(GroundItem::so_ItemDrop(players[1], h, players[0], Record(drops::kHerb), Owner(3, -1), 0),
              GroundItem::kNotGroundItem);
    const std::string log = GroundItemAssertLines(w);
    EXPECT_NE(log.find("OrvelObjectClass::OrvelDropItem::so_ItemDrop : Dropper have no map[0]"), std::string::npos);
    EXPECT_NE(log.find("OrvelObjectClass::OrvelDropItem::so_ItemDrop : No Item Data[0]"), std::string::npos);
    EXPECT_NE(log.find("OrvelObjectClass::OrvelObject::so_ItemDrop[0]"), std::string::npos);
}

TEST_F(GroundItems, AFailedPlacingGivesTheObjectBack) {
    // Taken before the second zone is built and compared while that zone is still alive, so only
    // the two failed drops can change it.
    const int before = CountGroundItems();
    {
        // A map blocked everywhere: no cell takes the item.
        behaviour_test::MapZone blocked(
            {{"Blocked", 2, 200, 200, [](MapFileWriter::BlockBitmap& b) { b.BlockAll(); }}},
            {map_test::OneMap("Blocked", 2)});
        ASSERT_TRUE(blocked.loaded);
        FieldMap* wall = blocked.Find("Blocked");
        ASSERT_NE(wall, nullptr);
        OrvelPlayer* dropper = blocked.Take<OrvelPlayer>(ObjectKind::Player);
        ASSERT_NE(dropper, nullptr);
        behaviour_test::MapZone::Place(dropper, wall, 100, 100);
        // SetPlayer reads the character number, which throws for a player who is not entered here.
        people.of[dropper] = {200, kNone, kNone};
        OrvelMultiTypeHandle owner;
        owner.SetPlayer(dropper);
        EXPECT_EQ(owner.id, 200);
        // Both ways of dropping allocate an object before they look for a cell, so when no cell is
        // free they have to hand it back. Otherwise each failed drop would use up one of the
        // pool's handles.
        EXPECT_FALSE(GroundItem::so_IsDropping(*dropper, Record(drops::kHerb), owner));
        EXPECT_FALSE(GroundItem::sp_QuestItemGet(*dropper, drops::kQuestClaw, *dropper));
        EXPECT_EQ(CountGroundItems(), before);
        // The blocked map's folder holds the lines while it lasts.
        const std::string log = GroundItemAssertLines(w);
        EXPECT_NE(log.find("OrvelObjectClass::OrvelObject::so_IsDropping : Drop mark fail[0]"), std::string::npos);
        EXPECT_NE(log.find("OrvelObjectClass::OrvelPlayer::sp_QuestItemGet : Drop mark fail[0]"), std::string::npos);
        blocked.FreeAll();
    }
    // Building the second zone made its maps the current ones. The fixture's container is put back
    // so that TearDown works on maps that still exist.
    ZoneFields_Set(zone.z.container.get());
}

TEST_F(GroundItems, QuestItemsBelongToTheKillerAndOnlyWhileWanted) {
    const int before = CountGroundItems();
    // The owner becomes the first player, number 101, and not the third argument, player 0 with
    // number 100.
    ASSERT_TRUE(GroundItem::sp_QuestItemGet(*players[1], drops::kQuestClaw, *players[0]));
    EXPECT_FALSE(GroundItem::sp_QuestItemGet(*players[1], 0x77, *players[0]));
    ASSERT_EQ(CountGroundItems(), before + 1);
    OrvelDropItem* item = nullptr;
    // The call only answers yes or no, so the new item is looked up by its id among the
    // ground-item handles.
    for (uint16_t h = 10500; h < 13500 && item == nullptr; ++h)
        if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
            auto* d = static_cast<OrvelDropItem*>(o);
            if (d->sdi_Record().ItemID() == drops::kQuestClaw) item = d;
        }
    ASSERT_NE(item, nullptr);
    drops_.push_back(item->so_GetHandle());
    EXPECT_EQ(item->so_drpitm_IsQuestDrop(), 1);
    EXPECT_TRUE(item->so_drpitm_IsIndividualType());
    EXPECT_EQ(item->sdi_GetOwner(), 101);
    ItemRecord r;
    std::memcpy(&r, item->so_itemview(), sizeof r);
    EXPECT_EQ(ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_GetLot(r), 1u);
    EXPECT_EQ(ItemRegNo_Split(r.ir_RegNo).creationType, uint32_t(ItemCreation::Reward));
    // The quest is asked at the time of looting and not stored at the drop: the owner himself is
    // refused until the wish is entered, and allowed straight after.
    EXPECT_FALSE(item->so_drpitm_CanLooting(players[1]));
    quests.wants.insert({players[1], drops::kQuestClaw});
    EXPECT_TRUE(item->so_drpitm_CanLooting(players[1]));
}

// Both deadlines equal the tick of the drop. The owner window ends once the clock reaches its
// deadline, but the lifetime ends only when the clock has passed it, so at tick T the item is open
// to everybody and at T + 1 it is gone.
TEST_F(GroundItems, DeadlinesOfZeroOpenAtOnceAndVanishOnceTheClockMovesOn) {
    OrvelDropItem* item = Drop(kFlash, Owner(OrvelMultiTypeHandle::Player, 100));
    ASSERT_NE(item, nullptr);
    const ObjectHandle h = item->so_GetHandle();
    uint16_t index = 0;
    // so_Routine takes the index within the pool and not the handle, so the handle is decoded
    // first.
    oh_Decode(h, &index);
    // The window has run out by the clock already, but the owner is only dropped by the item's
    // round, so player 3 is still refused here.
    EXPECT_FALSE(item->so_drpitm_CanLooting(players[3]));
    item->so_Routine(nullptr, index);
    // Free for everybody from the first round, still lying there.
    EXPECT_TRUE(item->sdi_Owner().IsNone());
    EXPECT_TRUE(item->so_drpitm_CanLooting(players[3]));
    ASSERT_EQ(g_OrvelObjectManager.som_GetObject(h), item);
    ++g_Now;
    item->so_Routine(nullptr, index);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
    // The pool keeps the memory of a freed object, so the pointer can still be read. Its record
    // must be emptied, or the next user of the object could see the old item.
    EXPECT_EQ(item->sdi_Record().ItemID(), 0xFFFF);
}

TEST_F(GroundItems, RestartedDeadlinesAndATakenItemGoesAtItsNextRound) {
    OrvelDropItem* item = Drop(drops::kHerb, Owner(OrvelMultiTypeHandle::Player, 100));
    ASSERT_NE(item, nullptr);
    // 200 ticks are 20 seconds, enough to tell restarted deadlines from those set at the drop.
    g_Now += 200;
    item->sd_DropTimeReStart();
    EXPECT_EQ(item->sdi_OwnerOnlyUntil(), g_Now + drops::kOwnerWindowMs / 100);
    EXPECT_EQ(item->sdi_LifeUntil(), g_Now + drops::kLifetimeMs / 100);
    const ObjectHandle h = item->so_GetHandle();
    uint16_t index = 0;
    oh_Decode(h, &index);
    // Picking up empties the record but leaves the object in place: the registration number turns
    // to 0xFF bytes and the id to 0xFFFF.
    EXPECT_EQ(item->so_itempicked(), 0xFFFF);
    const uint8_t* view = static_cast<const uint8_t*>(item->so_itemview());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view[i], 0xFF);
    EXPECT_EQ(view[10], 0);
    // The clock has not moved since the restart, so the lifetime is not over. The item goes
    // because its record is empty.
    item->so_Routine(nullptr, index);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
    // Without an item row the deadlines stay and the restart is logged.
    item->sd_DropTimeReStart();
    EXPECT_NE(GroundItemAssertLines(w).find("OrvelDropItem::sd_DropTimeReStart : No Item Data[0]"), std::string::npos);
}

TEST_F(GroundItems, ScriptsDropOnlySoundRecords) {
    EXPECT_TRUE(GroundItem::IsSoundRecord(Record(drops::kHerb)));
    EXPECT_FALSE(GroundItem::IsSoundRecord(Record(0x77)));
    ItemRecord empty;
    empty.ir_Clear();
    EXPECT_FALSE(GroundItem::IsSoundRecord(empty));
    // Counting around both calls shows that the refused record leaves no object behind and the
    // good one adds exactly one.
    const int before = CountGroundItems();
    OrvelMultiTypeHandle nobody;
    EXPECT_FALSE(GroundItem::so_IsDroppingFromScript(*players[0], Record(0x77), nobody));
    EXPECT_EQ(CountGroundItems(), before);
    EXPECT_TRUE(GroundItem::so_IsDroppingFromScript(*players[0], Record(drops::kHerb), nobody));
    EXPECT_EQ(CountGroundItems(), before + 1);
}

// The script's drop: a draw against the per-million rate first, then the
// item by its index name beside the dropper, for the looter.
uint32_t g_ScriptDraw = 0;
// The remainder keeps the draw below n, as a real draw would be. For a draw out of a million,
// 999999 is the highest value possible.
uint32_t ScriptDraw(uint32_t n) { return g_ScriptDraw % n; }

TEST_F(GroundItems, AScriptsDropPassesItsRateThenGoesToItsLooter) {
    ItemDropFromMob::g_DropDraw = &ScriptDraw;
    // A looter of -1 falls back to the dropper's killer, here player 2, which gives owner 102 in
    // that case.
    CombatObjectState::Of(*players[0]).killer = Handle(2);
    struct Case {
        const char* what;
        const char* item;
        uint16_t dropper;
        int32_t looter;
        uint32_t rate, draw;
        int answer;
        int32_t owner;  // character number, -1 nobody
        const char* line;
    };
    // The draw must be below the rate: 999999 passes 1000000, but 500 does not pass 500. A rate of
    // -1 becomes 4294967295 as an unsigned number and so passes any draw. The answer is 1 for a
    // drop, 0 for a lost draw and -1 for an error, and the owner is only compared when it is 1.
    const Case cases[] = {
        {"always", "DropHerb", Handle(0), Handle(1), 1000000, 999999, 1, 101, nullptr},
        {"the rate not above the draw", "NoSuchItem", Handle(0), Handle(1), 500, 500, 0, 0, nullptr},
        {"a negative rate", "DropHerb", Handle(0), Handle(3), uint32_t(-1), 999999, 1, 103, nullptr},
        {"the killer as looter", "DropHerb", Handle(0), -1, 1000000, 0, 1, 102, nullptr},
        {"no such looter", "DropHerb", Handle(0), 13000, 1000000, 0, 1, -1, nullptr},
        {"no such item", "NoSuchItem", Handle(0), Handle(1), 1000000, 0, -1, 0, "cDropItem : Item Not Found[NoSuchItem]"},
        {"no dropper", "DropHerb", 13001, Handle(1), 1000000, 0, -1, 0, "cDropItem : Null pDropper[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ScriptDraw = c.draw;
        // Items of earlier cases stay on the ground, so the handles in use are noted first and the
        // new item is the one whose handle is not among them.
        std::set<uint16_t> before;
        for (uint16_t h = 10500; h < 13500; ++h)
            if (g_OrvelObjectManager.som_GetObject(h) != nullptr) before.insert(h);
        EXPECT_EQ(GroundItem::cDropItem(c.item, c.dropper, c.looter, c.rate, false), c.answer);
        EXPECT_EQ(CountGroundItems(), int(before.size()) + (c.answer == 1));
        if (c.line != nullptr) {
            EXPECT_NE(GroundItemAssertLines(w).find(c.line), std::string::npos);
        }
        if (c.answer != 1) continue;
        OrvelDropItem* newest = nullptr;
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h); o != nullptr && before.count(h) == 0)
                newest = static_cast<OrvelDropItem*>(o);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->sdi_Record().ItemID(), drops::kHerb);
        EXPECT_EQ(newest->sdi_Owner().kind == OrvelMultiTypeHandle::None ? -1 : newest->sdi_Owner().id, c.owner);
    }
    // The refused rate looked no name up: one "Item Not Found" only.
    const std::string lines = GroundItemAssertLines(w);
    // The first and the last match being the same means the line occurs once. The lost draw also
    // named NoSuchItem, so a second line would show that the name was looked up before the draw.
    EXPECT_EQ(lines.find("cDropItem : Item Not Found"), lines.rfind("cDropItem : Item Not Found"));
    // The draw function is global, so the real one goes back for the tests that follow.
    ItemDropFromMob::g_DropDraw = &ItemDropFromMob::WellDropDraw;
}

}  // namespace

namespace {

// The drop rings the placement walks: ring 1 is the six neighbours one step
// (25 units) away; a ring built past its capacity stops the server.
TEST(GroundItemDropRings, RingOneIsTheSixNeighboursOneStepAway) {
    DropLocationManager m;
    m.dlm_home(1);
    for (int i = 0; i < 6; ++i) {
        // Reset on each pass, because dlm_Getloc moves the point it is given.
        LocationRecord p{1000, 1000};
        ASSERT_TRUE(m.dlm_Getloc(&p, 25));
        const int64_t dx = p.x - 1000, dy = p.y - 1000;
        // The square of 25 is 625, and the margin allows for whole-number coordinates. A neighbour
        // at 60 degrees lies at about (12.5, 21.7); cut to (12, 21) it gives 144 + 441 = 585,
        // which is 40 off.
        EXPECT_NEAR(double(dx * dx + dy * dy), 625.0, 60.0) << i;
        // The sixth place is the last of the ring, so the step after it is left out.
        if (i < 5) {
            EXPECT_TRUE(m.dlm_next());
        }
    }
}

TEST(GroundItemDropRingsDeathTest, ARingPastItsCapacityStopsTheServer) {
    // The fast style forks and runs the statement at once in the child, without starting the test
    // program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            DropLoc::SameDistanceCluster ring;
            ring.sdc_Init(5);
            ring.sdc_Setdelta(1024, 0);
        },
        "");
}

}  // namespace
