// Monster drops: loading both drop tables with their checks, the rates a
// killer brings, the two rolls, remaining drops, the group filter, the boss
// value's list, the lot multiplier, and what a death puts on the ground.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/OrvelScript.h"
#include "foundation/ServerTick.h"
#include "item/DropIndexCluster.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MobHatchery.h"
#include "mob/MobSpawn.h"
#include "player/PlayerService.h"
#include "tools/worldgen/DropTables.h"
#include "world/BehaviourTestSupport.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace ItemDropFromMob;
using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
namespace drops = worldgen::drops;

// Every failure line written so far, wherever the map fixture moved the
// current folder.
std::string AssertLines(const databox_test::TestWorld& w) {
    // Joins the world's own failure log with each file in the current folder whose name begins
    // with "Assert"; subfolders are not searched. Callers only look for a substring, so text that
    // turns up twice does no harm.
    std::string all = w.FailureLog();
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}


// Values for the coming draws, taken from the front. A test fills it just before the kill it wants
// to steer.
std::deque<uint32_t> g_Draws;
int g_DrawCount = 0;
// The scripted draws, then 0 (every roll passes).
uint32_t Scripted(uint32_t n) {
    // Counted before the queue is looked at, so draws answered with the default 0 count too; the
    // tests use this to see how many rolls a death makes.
    ++g_DrawCount;
    if (g_Draws.empty()) return 0;
    const uint32_t v = g_Draws.front();
    g_Draws.pop_front();
    // Reduced to the caller's range as a real draw would be, so a scripted value at or above n
    // wraps. A scripted 1000 stays 1000 only because the second roll draws from a range larger
    // than 1000.
    return v % n;
}

// Stands in for the player's level and character number. The level is a plain field, so a test can
// change it between kills without making a new killer; 100 is also the character Kill names as the
// owner.
struct Levels : player::ObjectOps {
    uint8_t level = 1;
    uint8_t so_GetLevel(const OrvelObject&) override { return level; }
    uint32_t sp_GetCharNo(const OrvelObject&) override { return 100; }
};

// The last field of every record line of a document replaced (a wrong checksum).
std::string BreakChecksums(std::string text) {
    size_t at = 0;
    while ((at = text.find("#record", at)) != std::string::npos) {
        const size_t end = text.find('\n', at);
        // The last tab before the line's end starts the checksum field, so "a, tab, 77" becomes
        // "a, tab, 12345". The replacement can change the line's length, which is why the newline
        // is searched for again afterwards and end is not reused.
        const size_t tab = text.rfind('\t', end);
        text.replace(tab + 1, end - tab - 1, "12345");
        at = text.find('\n', at);
    }
    return text;
}

// Loads a small world of items and monsters and gives each test a logged-in killer on a map, with
// the random draws scripted. The drop tables themselves are left to the tests, which call Load
// with their own rows.
class DropTables : public ::testing::Test {
protected:
    // The order matters: the drop monsters have to be in the world before it is written, the files
    // have to exist before they are loaded, and the monster tables take the resist table as an
    // argument. The killer comes last, once the map and the level source are in place.
    void SetUp() override {
        drops::AddDropMonsters(w.world);
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        ASSERT_TRUE(resists.mrt_TryLoad(w.Path("MobResist.orv").c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad(w.Root().c_str(), resists), nullptr) << w.FailureLog();
        ASSERT_TRUE(zone.loaded);
        map = zone.First();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &levels);
        g_DropDraw = &Scripted;
        g_Draws.clear();
        g_DrawCount = 0;
        killer = zone.Take<OrvelPlayer>(ObjectKind::Player);
        ASSERT_NE(killer, nullptr);
        behaviour_test::LoggedIn(*killer);
        behaviour_test::MapZone::Place(killer, map, 400, 400);
    }
    // Undoes what outlives the fixture: the objects on the ground, the draw function, the loaded
    // drop tables and the installed player operations, which would otherwise point to the
    // destroyed levels member.
    void TearDown() override {
        // The same handle range OnGround counts. Drops are made by the code under test and not
        // taken from the zone, so they are freed here one by one.
        for (uint16_t h = 10500; h < 13500; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
                o->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 99);
            }
        // A test's breeder lives on its stack and is gone by now, so the pointers are cleared
        // before the monsters are freed. Monsters that never got a spawn state are passed over.
        for (OrvelMob* m : mobs)
            if (mob::MobSpawnState* s = mob::MobSpawnState::Of(*m)) s->breeder = nullptr;
        zone.FreeAll();
        g_DropDraw = &WellDropDraw;
        g_DropIndexCluster.dic_Clear();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }

    // Loads the two documents; the exit name, or null.
    DataBoxStop Load(const std::string& lists, const std::string& groups) {
        OrvelScript a, b;
        EXPECT_TRUE(a.ss_ReadBytes("ItemDropTable.txt", lists.data(), lists.size()));
        EXPECT_TRUE(b.ss_ReadBytes("ItemDropGroup.txt", groups.data(), groups.size()));
        return g_DropIndexCluster.dic_LoadDocuments(a, b);
    }
    // Writes the rows out as document text first, so they go through the same parsing and checksum
    // tests as a file.
    DataBoxStop Load(const std::vector<drops::ListRow>& lists, const std::vector<drops::GroupRow>& groups) {
        return Load(drops::DropTableText(lists), drops::DropGroupText(groups));
    }
    // Makes a monster of the given id at (x, 500), or returns null when the zone has none to give.
    // It is remembered in mobs so that TearDown can clear its breeder.
    OrvelMob* Monster(uint16_t id, int32_t x = 500) {
        OrvelMob* m = zone.Take<OrvelMob>(ObjectKind::Mob);
        if (m == nullptr) return nullptr;
        m->sm_SetMobData(id);
        behaviour_test::MapZone::Place(m, map, x, 500);
        mobs.push_back(m);
        return m;
    }
    // Makes the spawn state on first use, so a test can set a breeder or a boss value on a monster
    // fresh from Monster().
    mob::MobSpawnState& State(OrvelMob& m) { return m.so_FeatureStateOrMake<mob::MobSpawnState>(ObjectFeature::Mob); }
    // The ground items of an item id.
    static int OnGround(uint16_t id) {
        // Counts objects and not lots: a stack of several herbs is one. The cast relies on this
        // handle range holding nothing but ground items.
        int n = 0;
        for (uint16_t h = 10500; h < 13500; ++h)
            if (auto* d = static_cast<OrvelDropItem*>(g_OrvelObjectManager.som_GetObject(h)))
                n += d->sdi_Record().ItemID() == id;
        return n;
    }
    // Runs only the drop part of a death; the monster itself stays on the map. Without by, the
    // fixture's player is the killer, and the owner is character 100 in either case.
    void Kill(OrvelMob& m, OrvelObject* by = nullptr, int lots = 1) {
        OrvelMultiTypeHandle owner;
        owner.SetCharacter(100);
        g_DropIndexCluster.dic_ItemDrop(by ? by : killer, m.so_GetMobID(), m, owner, lots);
    }

    databox_test::TestWorld w;
    MobResistTable resists;
    behaviour_test::MapZone zone;
    FieldMap* map = nullptr;
    Levels levels;
    OrvelPlayer* killer = nullptr;
    std::vector<OrvelMob*> mobs;
};

TEST_F(DropTables, TheSampleTablesLoad) {
    ASSERT_EQ(Load(drops::SampleLists(), drops::SampleGroups()), nullptr) << w.FailureLog();
    EXPECT_EQ(g_DropIndexCluster.dic_GroupCount(), 4u);
    DropItemListForSpecies* slime = g_DropIndexCluster.dic_Species(drops::kDropSlime);
    DropItemListForSpecies* boss = g_DropIndexCluster.dic_Species(drops::kDropBoss);
    ASSERT_NE(slime, nullptr);
    ASSERT_NE(boss, nullptr);
    EXPECT_NE(slime->dilfs_List(0), nullptr);
    EXPECT_NE(boss->dilfs_List(0), nullptr);
    EXPECT_NE(boss->dilfs_List(1), nullptr);
    // Lists are held by boss value, and a value without a row has a null list; no other list takes
    // its place.
    EXPECT_EQ(boss->dilfs_List(2), nullptr);
    // The weapons group collects its items by the item group's name, with the row's lot bounds.
    const DropItemListInGroup* weapons = g_DropIndexCluster.dic_FindGroup(MakeGroupName("DropWeapons", 20));
    ASSERT_NE(weapons, nullptr);
    ASSERT_EQ(weapons->dilig_Items().size(), 1u);
    EXPECT_EQ(weapons->dilig_Items()[0].id, drops::kBlade);
    EXPECT_EQ(weapons->dilig_Items()[0].row[60], 1);
}

TEST_F(DropTables, LoadFailuresStopTheServer) {
    const std::string lists = drops::DropTableText(drops::SampleLists());
    const std::string groups = drops::DropGroupText(drops::SampleGroups());
    std::vector<drops::GroupRow> crowded = drops::SampleGroups();
    // The sample already has one item in BossGems, so these rows would make 102. The load stops at
    // the 101st, the first one past the limit of 100.
    for (int i = 0; i < 101; ++i) crowded.push_back({"BossGems", "BossCrown", 1, 1});
    struct Case {
        const char* what;
        // Kept as a function so that building the table loads nothing; each load runs inside its
        // own trace, directly before its checks.
        std::function<DataBoxStop()> load;
        const char* exit;
        const char* line;
    };
    const Case cases[] = {
        {"list checksum", [&] { return Load(BreakChecksums(lists), groups); }, "ItemDropFromMob::DropIndexCluster::dic_Load",
         "Checksum error in DropTable where MobID is[0]"},
        {"boss number 100",
         [&] { return Load(std::vector<drops::ListRow>{{"-", "DropBoss", 100, {}, {}}}, drops::SampleGroups()); },
         "ItemDropFromMob::DropItemListForSpecies::dilfs_Store",
         "ItemDropFromMob::DropItemListForSpecies::dilfs_Store : AbstateNum is too big[100]"},
        {"boss number twice",
         [&] {
             return Load(std::vector<drops::ListRow>{{"-", "DropBoss", 7, {}, {}}, {"-", "DropBoss", 7, {}, {}}},
                         drops::SampleGroups());
         },
         "ItemDropFromMob::DropItemListForSpecies::dilfs_Store",
         "ItemDropFromMob::DropItemListForSpecies::dilfs_Store : AbstateNum is duplicate[7]"},
        {"group checksum", [&] { return Load(lists, BreakChecksums(groups)); },
         "ItemDropFromMob::DropIndexCluster::dic_Load", "Checksum error in ItemGroup at[0]"},
        {"the 101st item of a group", [&] { return Load(drops::SampleLists(), crowded); },
         "ItemDropFromMob::DropItemListInGroup::dilig_AppendItem",
         "ItemDropFromMob::DropItemListInGroup::dilig_AppendItem : Too many item[BossGems]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataBoxStop stop = c.load();
        ASSERT_NE(stop, nullptr);
        EXPECT_STREQ(stop, c.exit);
        // The logs pile up from case to case, so this proves something only while each case
        // expects a line that no earlier one wrote.
        EXPECT_NE(AssertLines(w).find(c.line), std::string::npos) << w.FailureLog();
    }
    // Rows of unknown monsters and of unknown groups are passed over; a group
    // of exactly 100 items loads.
    std::vector<drops::ListRow> unknown = drops::SampleLists();
    unknown.push_back({"-", "NoSuchMob", 0, {{"Orphans", 1000, 0, 0, 'r', 1}}, {}});
    std::vector<drops::GroupRow> full = drops::SampleGroups();
    // One sample item and 99 more make exactly 100, the largest group that loads.
    for (int i = 0; i < 99; ++i) full.push_back({"BossGems", "BossCrown", 1, 1});
    full.push_back({"NoSuchGroup", "DropHerb", 1, 1});
    ASSERT_EQ(Load(unknown, full), nullptr) << w.FailureLog();
    // The group was named only in the row of an unknown monster. As that row is passed over whole,
    // the group is never made.
    EXPECT_EQ(g_DropIndexCluster.dic_FindGroup(MakeGroupName("Orphans", 20)), nullptr);
    EXPECT_EQ(g_DropIndexCluster.dic_FindGroup(MakeGroupName("BossGems", 20))->dilig_Items().size(), 100u);
}

TEST_F(DropTables, RatesByLevelPlaceAndConnection) {
    OrvelMob* boss = Monster(drops::kDropBoss);  // level 99
    ASSERT_NE(boss, nullptr);
    struct Case {
        uint8_t level;
        int32_t firstChance;
    };
    // Below the monster: always; ten and more above: never without a bonus.
    const Case cases[] = {{1, 1000}, {98, 1000}, {99, 1000}, {100, 900}, {108, 100}, {109, 0}, {119, -1000}};
    for (const Case& c : cases) {
        levels.level = c.level;
        EXPECT_EQ(DropIndexCluster::dic_Rates(*killer, *boss).firstChance, c.firstChance) << int(c.level);
    }
    levels.level = 1;
    DropRates r = DropIndexCluster::dic_Rates(*killer, *boss);
    EXPECT_EQ(r.bonus, 0);
    EXPECT_EQ(r.placeRate, 1000);
    EXPECT_EQ(r.stateBonus, 0);
    map->fm_SetBonusRate(1000, -20);
    // The place rate, unlike the first chance, is cut at 0: the map's -20 does not come through.
    EXPECT_EQ(DropIndexCluster::dic_Rates(*killer, *boss).placeRate, 0);
    map->fm_SetBonusRate(1000, 1500);
    killer->sp_SetConnectFrom(1);
    // The map's 1500 and another 200 for a player whose connection value is 1.
    EXPECT_EQ(DropIndexCluster::dic_Rates(*killer, *boss).placeRate, 1700);
    killer->sp_SetConnectFrom(0);
    map->fm_SetBonusRate(1000, 1000);
}

// The player's premium drop rate is his own rate record: its distance from
// 1000 is the bonus of both rolls.
struct PremiumRate : itemfeature::ObjectOps {
    // 1000 is neutral: 1500 becomes a bonus of 500 and 200 a bonus of -800.
    uint16_t rate = 1000;
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObject&) override {
        itemfeature::ChargedParameters c;
        c.dropRate = rate;
        return c;
    }
};

TEST_F(DropTables, APlayersOwnDropRateIsTheBonus) {
    OrvelMob* boss = Monster(drops::kDropBoss);  // level 99
    ASSERT_NE(boss, nullptr);
    PremiumRate premium;
    // The table keeps a pointer to an object on this test's stack, and TearDown resets only the
    // player operations. Nothing from here to the uninstall below may leave the test early, so the
    // checks in between are EXPECTs.
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &premium);
    struct Case {
        uint16_t rate;
        uint8_t level;
        int32_t bonus, firstChance;
    };
    // Ten levels above the monster a bonus still opens the first roll.
    const Case cases[] = {{1000, 1, 0, 1000}, {1500, 1, 500, 1500}, {1500, 109, 500, 500}, {200, 100, -800, 100}};
    for (const Case& c : cases) {
        premium.rate = c.rate;
        levels.level = c.level;
        const DropRates r = DropIndexCluster::dic_Rates(*killer, *boss);
        EXPECT_EQ(r.bonus, c.bonus) << c.rate;
        // The bonus is added to the level's share: at level 109 that is 0 + 500 = 500, and at
        // level 100 with rate 200 it is 900 - 800 = 100.
        EXPECT_EQ(r.firstChance, c.firstChance) << c.rate;
        EXPECT_EQ(DropIndexCluster::dic_Threshold(1000, r), 1000 + c.bonus) << c.rate;
    }
    // A monster killer keeps the shared default, whatever the players' rates.
    premium.rate = 3000;
    // The premium rates are installed for the player kind only, so a monster as killer has no
    // bonus.
    EXPECT_EQ(DropIndexCluster::dic_Rates(*boss, *boss).bonus, 0);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
    levels.level = 1;
}

// The threshold is the entry's rate times the sum of bonus, place rate and state bonus, divided by
// 1000. The second field, the first chance, takes no part: a row with 1000 there and a place rate
// of 1000 gives the rate unchanged.
TEST_F(DropTables, TheSecondRollsThresholdNeverOverflows) {
    struct Case {
        uint32_t rate;
        DropRates rates;
        int64_t t;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    // In the fifth row three times the largest int32 times the largest uint32 is about 2.8e19,
    // past a signed 64-bit value, though the quotient fits again; hence the 128-bit arithmetic.
    // The last row shows that a negative threshold is kept and not cut at 0.
    const Case cases[] = {
        {1000, {0, 1000, 1000, 0}, 1000},
        {1000000, {0, 1000, 1000, 0}, 1000000},
        {1000, {-1000, 0, 1000, 0}, 0},
        {999, {0, 0, 1000, 1}, 999},  // 999 x 1001 / 1000, truncated
        {0xFFFFFFFFu, {big, 0, big, big}, int64_t(__int128(0xFFFFFFFFu) * (3 * __int128(big)) / 1000)},
        {0xFFFFFFFFu, {std::numeric_limits<int32_t>::min(), 0, 0, 0},
         -(int64_t(0xFFFFFFFFu) * 2147483648LL / 1000)},
    };
    for (const Case& c : cases) EXPECT_EQ(DropIndexCluster::dic_Threshold(c.rate, c.rates), c.t) << c.rate;
}

TEST_F(DropTables, RollsAndRemainingDrops) {
    // The last number of an entry is how many drops remain: 3 runs out, 0xFFFF never does and 0
    // gives none from the start. The fourth entry differs by its kind 'x', which is neither rolled
    // nor dropped.
    const std::vector<drops::ListRow> lists = {{"-",
                                                "DropBoss",
                                                0,
                                                {{"Three", 1000, 0, 0, 'r', 3},
                                                 {"Endless", 1000, 0, 0, 'r', 0xFFFF},
                                                 {"Never", 1000, 0, 0, 'r', 0},
                                                 {"Kinded", 1000, 0, 0, 'x', 0xFFFF}},
                                                {}}};
    const std::vector<drops::GroupRow> groups = {{"Three", "BossGem", 1, 1},
                                                 {"Endless", "BossCrown", 1, 1},
                                                 {"Never", "DropHerb", 1, 1},
                                                 {"Kinded", "DropBlade", 1, 1}};
    ASSERT_EQ(Load(lists, groups), nullptr) << w.FailureLog();
    for (int death = 0; death < 5; ++death) {
        OrvelMob* boss = Monster(drops::kDropBoss, 500 + 40 * death);
        ASSERT_NE(boss, nullptr);
        g_DrawCount = 0;
        Kill(*boss);
        // Each entry of kind 'r' draws both rolls, an exhausted one too; a
        // drop draws once more for its new item.
        const int dropped = (death < 3) + 1;
        // Three entries of kind 'r' make 6 rolls. Deaths 0 to 2 drop a gem and a crown, 8 draws in
        // all; from death 3 on only the crown is left, which makes 7.
        EXPECT_EQ(g_DrawCount, 3 * 2 + dropped) << death;
    }
    // The remaining count belongs to the loaded table and not to a monster, so five separate
    // bosses share the three gems.
    EXPECT_EQ(OnGround(drops::kBossGem), 3);
    EXPECT_EQ(OnGround(drops::kBossCrown), 5);
    EXPECT_EQ(OnGround(drops::kHerb), 0);
    EXPECT_EQ(OnGround(drops::kBlade), 0);
}

TEST_F(DropTables, RateAThousandDropsBelowAThousandOnly) {
    const std::vector<drops::ListRow> lists = {{"-", "DropBoss", 0, {{"Gems", 1000, 0, 0, 'r', 0xFFFF}}, {}}};
    ASSERT_EQ(Load(lists, {{"Gems", "BossGem", 1, 1}}), nullptr) << w.FailureLog();
    struct Case {
        uint32_t first, second;
        bool drops;
    };
    // With a first chance of 1000 a draw of 999 still passes. With a threshold of 1000 the second
    // draw passes at 999 and fails at 1000, so a roll must be below its limit and not equal to it.
    const Case cases[] = {{0, 999, true}, {0, 1000, false}, {999, 0, true}};
    int expected = 0;
    for (const Case& c : cases) {
        OrvelMob* boss = Monster(drops::kDropBoss, 500 + 40 * int32_t(mobs.size()));
        // Only the two rolls are scripted; the draw for the new item finds the queue empty and
        // gets 0.
        g_Draws = {c.first, c.second};
        Kill(*boss);
        expected += c.drops;
        EXPECT_EQ(OnGround(drops::kBossGem), expected) << c.second;
    }
    // Ten levels above the monster the first roll never passes.
    levels.level = 109;
    // The first chance is 0 here, so even the default draw of 0 is not below it.
    Kill(*Monster(drops::kDropBoss, 900));
    EXPECT_EQ(OnGround(drops::kBossGem), expected);
    // Nor does anything drop for a monster's killer.
    levels.level = 1;
    OrvelMob* other = Monster(drops::kDropSlime, 950);
    // The killer is a monster this time, and the level is back at 1, so the level difference
    // cannot be what stops the drop.
    Kill(*Monster(drops::kDropBoss, 1000), other);
    EXPECT_EQ(OnGround(drops::kBossGem), expected);
}

TEST_F(DropTables, GroupFilterAndBossValue) {
    const std::vector<drops::ListRow> lists = {
        {drops::kSlimeGroup, "DropSlime", 0, {{"Herbs", 1000000, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "DropBoss", 0, {{"Gems", 1000000, 0, 0, 'r', 0xFFFF}}, {}},
    };
    ASSERT_EQ(Load(lists, {{"Herbs", "DropHerb", 1, 1}, {"Gems", "BossGem", 1, 1}}), nullptr) << w.FailureLog();
    MobRegenClass::MobBreederGroup group;
    // The filter is compared with the name of the breeder's group, so this copies the very name
    // the slime's row carries.
    std::strncpy(group.name, drops::kSlimeGroup, sizeof group.name);
    MobRegenClass::MobBreeder breeder;
    // Both objects live on this test's stack; TearDown clears the monsters' pointers to them.
    breeder.group = &group;

    OrvelMob* loose = Monster(drops::kDropSlime, 500);
    Kill(*loose);  // bred by nobody: its group is "-"
    EXPECT_EQ(OnGround(drops::kHerb), 0);
    OrvelMob* bred = Monster(drops::kDropSlime, 600);
    State(*bred).breeder = &breeder;
    Kill(*bred);
    EXPECT_EQ(OnGround(drops::kHerb), 1);

    // A boss value without a list drops nothing, though the list of 0 exists.
    for (uint32_t value : {2u, 100u}) {
        OrvelMob* boss = Monster(drops::kDropBoss, 700 + int32_t(value));
        State(*boss).bossValue = value;
        State(*boss).breeder = &breeder;
        Kill(*boss);
    }
    EXPECT_EQ(OnGround(drops::kBossGem), 0);
    OrvelMob* plain = Monster(drops::kDropBoss, 900);
    State(*plain).breeder = &breeder;  // a "-" filter takes any group
    Kill(*plain);
    EXPECT_EQ(OnGround(drops::kBossGem), 1);
}

TEST_F(DropTables, TheLotIsMultipliedAndCutToTheItemsMaximum) {
    ASSERT_EQ(Load(drops::SampleLists(), drops::SampleGroups()), nullptr) << w.FailureLog();
    const DropItemListInGroup* herbs = g_DropIndexCluster.dic_FindGroup(MakeGroupName("DropHerbs", 20));
    ASSERT_NE(herbs, nullptr);
    OrvelMob* slime = Monster(drops::kDropSlime);
    struct Case {
        int multiplier;
        uint32_t lot;
    };
    // The fifth herb lot is still under the herb's maximum of 50, while 100 lots are cut to it.
    // The largest int shows that the product cannot wrap round to a small lot before the cut.
    const Case cases[] = {{1, drops::kHerbLot}, {5, 5u * drops::kHerbLot}, {100, 50}, {std::numeric_limits<int>::max(), 50}};
    for (const Case& c : cases) {
        ItemRecord r;
        // Makes the record directly from the group's first item, with no roll and nothing put on
        // the ground, so only the lot is under test.
        ASSERT_TRUE(herbs->dilig_MakeItem(0, *slime, c.multiplier, 0, 0, &r));
        EXPECT_EQ(ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_GetLot(r), c.lot) << c.multiplier;
        // How an item came to be is packed into its registration number, and a drop must be marked
        // as dropped there.
        EXPECT_EQ(ItemRegNo_Split(r.ir_RegNo).creationType, uint32_t(ItemCreation::Dropped));
    }
    // The sample slime always drops a stack of herbs and a blade beside it, for its killer.
    Kill(*slime);
    EXPECT_EQ(OnGround(drops::kHerb), 1);
    EXPECT_EQ(OnGround(drops::kBlade), 1);
}

// What the item-use subsystem adds to a dropped item: its random options by
// the set its server row names, and the upgrade level drawn from the
// entry's bounds, cut to the item's limit.
struct NewItemCalls {
    std::string setKey;
    bool block = false;
    std::vector<int> levels;
};
// Global because the hooks below capture nothing and need a place to leave what they were given.
NewItemCalls g_NewItem;

TEST_F(DropTables, ADroppedItemTakesItsRandomOptionsAndItsUpgradeLevel) {
    ASSERT_EQ(Load(drops::SampleLists(), drops::SampleGroups()), nullptr) << w.FailureLog();
    const DropItemListInGroup* blades = g_DropIndexCluster.dic_FindGroup(MakeGroupName("DropWeapons", 20));
    const DropItemListInGroup* herbs = g_DropIndexCluster.dic_FindGroup(MakeGroupName("DropHerbs", 20));
    ASSERT_NE(blades, nullptr);
    ASSERT_NE(herbs, nullptr);
    ItemCreate::TheHooks().rollRandomOption = [](const uint8_t* key, uint8_t* block) {
        // The key is read as at most 32 bytes, since a key filling the field need not end in a
        // zero.
        g_NewItem.setKey.assign(reinterpret_cast<const char*>(key), strnlen(reinterpret_cast<const char*>(key), 32));
        g_NewItem.block = block != nullptr;
        block[0] = 3;  // one option
        return true;
    };
    // Records the level asked for and leaves the item as it is, so the test sees the level after
    // the cut.
    ItemCreate::TheHooks().forcedUpgrade = [](ItemRecord&, uint8_t level, uint8_t*) {
        g_NewItem.levels.push_back(level);
        return true;
    };
    OrvelMob* slime = Monster(drops::kDropSlime);
    ItemRecord r;
    // Equal bounds leave a single level to draw, so 4 is certain whatever the draw gives.
    ASSERT_TRUE(blades->dilig_MakeItem(0, *slime, 1, 4, 4, &r));
    EXPECT_EQ(g_NewItem.setKey, drops::kBladeOptions);
    // The 3 the hook wrote is read back from the finished record, so the block it was given ends
    // up in the item.
    EXPECT_EQ(ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_GetRandomOption(r)[0], 3);
    // The blade's limit is the sample's; a level above it is cut.
    ASSERT_TRUE(blades->dilig_MakeItem(0, *slime, 1, 200, 200, &r));
    EXPECT_EQ(g_NewItem.levels, (std::vector<int>{4, drops::kBladeUpgradeLimit}));
    // A herb's kind keeps no option block: no roll.
    g_NewItem = {};
    ASSERT_TRUE(herbs->dilig_MakeItem(0, *slime, 1, 0, 0, &r));
    EXPECT_FALSE(g_NewItem.block);
    // The hooks are shared by the whole process and would go on recording in later tests.
    ItemCreate::TheHooks() = {};
    g_NewItem = {};
}

}  // namespace
