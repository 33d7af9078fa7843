// The use-effect table over the sample item table: an id past the table,
// the no-effect class without a skill, the ItemUseEffect rows and their
// load stops, the function keywords; the state items' draws and totals; the
// table conditions and effects of the pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/ItemUseFunction.h"
#include "itemfeature/StateItemDataBox.h"
#include "itemfeature/UseItemTable.h"
#include "itemfeature/UsedItemEffect.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ItemUseRows.h"

namespace {

using namespace UseEffect;
namespace iu = worldgen::itemuse;

// The indexes StateNames answers with. kRage shows up again as the 8 in the recorded text "set 8
// 3".
constexpr uint16_t kPowerUp = 5, kRage = 8;
// Tables are tab-separated text. A test appends its "#record" lines and a closing "#end" to this
// head, and every record must give the item, the show flag and the function keyword in this order.
const std::string kFunctionHead =
    "#table\tItemUseFunction\n#columntype\tstring[32]\tbyte\tstring[20]\n#columnname\tItemIndex\tShow\tFunction\n";

// The two sample states by name.
struct StateNames : abstate::Service {
    // Any other name gets -1. The tests use "StaNowhere" to make a build meet a state that does
    // not exist.
    int32_t asd_FindIndex(const char* name) override {
        if (std::strcmp(name, "StaPowerUp") == 0) return kPowerUp;
        if (std::strcmp(name, "StaRage") == 0) return kRage;
        return -1;
    }
};

// Lays out one raw effect row: the item name at 0, three pairs of a 4-byte kind and a 2-byte value
// at 32, 38 and 44, and the state name at 50. The row starts zeroed, so a name shorter than its
// field ends in a zero byte; an item name longer than 32 bytes would run into the first pair.
ItemUseEffect EffectRowOf(const char* item, std::vector<std::pair<uint32_t, uint16_t>> pairs, const char* state) {
    ItemUseEffect r{};
    std::memcpy(r.raw, item, std::strlen(item));
    const size_t kinds[3] = {32, 38, 44};
    for (size_t i = 0; i < 3; ++i) {
        // Pairs the caller leaves out become kind 10 with value 0. Zeroed bytes would not do,
        // because kind 0 is a real condition, the HP one.
        const std::pair<uint32_t, uint16_t> p = i < pairs.size() ? pairs[i] : std::make_pair(10u, uint16_t(0));
        // Copied bytewise because the kind at offset 38 is not aligned for a 4-byte access.
        std::memcpy(r.raw + kinds[i], &p.first, 4);
        std::memcpy(r.raw + kinds[i] + 4, &p.second, 2);
    }
    std::memcpy(r.raw + 50, state, std::strlen(state));
    return r;
}

// Lays out one raw state row: the item name at 0, the state name at 32, the strength at 64 and the
// rate at 68. Rows with the same item name form one draw, and their rates have to add up to 1000.
StateItem StateRow(const char* item, const char* state, uint32_t strength, uint16_t rate) {
    StateItem r{};
    std::memcpy(r.raw, item, std::strlen(item));
    std::memcpy(r.raw + 32, state, std::strlen(state));
    std::memcpy(r.raw + 64, &strength, 4);
    std::memcpy(r.raw + 68, &rate, 2);
    return r;
}

// Loads the sample item table and installs the state names, which the builds in the tests need to
// turn item and state names into numbers.
class UseTables : public record_test::RecordFixture {
protected:
    void SetUp() override {
        record_test::RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // The load reads the files world.Write() has just made. It returns null on success, so the
        // log is printed only when a file was refused.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        abstate::Install(&names);
    }
    void TearDown() override {
        // The service points at a member of this fixture, so it is taken out before the fixture is
        // destroyed.
        abstate::Install(nullptr);
        record_test::RecordFixture::TearDown();
    }
    databox_test::TestWorld world;
    StateNames names;
};

TEST_F(UseTables, EntriesByClassAndRowAndTheEntryPastTheTable) {
    // Only the potion gets a row. The other entries checked below therefore show what the build
    // gives an item without one.
    const ItemUseEffect rows[] = {EffectRowOf("HPPotion", {{0, 100}}, "-")};
    ASSERT_TRUE(g_UsedItemEffect.uie_Build(rows, 1));
    const UsedItemEntry& potion = g_UsedItemEffect.uie_GetEntry(iu::kPotion);
    EXPECT_EQ(potion.effect, &ByTable());
    ASSERT_NE(potion.row, nullptr);
    EXPECT_EQ(EffectRow::PairOf(*potion.row, 0).value, 100);
    EXPECT_EQ(EffectRow::AbstateOf(*potion.row), EffectRow::kNoAbstate);
    // Class 33 whose info row names no skill: no effect, no skill (its use
    // then answers 1805).
    const UsedItemEntry& pebble = g_UsedItemEffect.uie_GetEntry(iu::kPebble);
    EXPECT_EQ(pebble.effect, &NoEffect());
    EXPECT_EQ(pebble.skill, UsedItemEffect::kNoSkill);
    // Others keep the start value: the base effect and the default row.
    const UsedItemEntry& arrow = g_UsedItemEffect.uie_GetEntry(41);
    EXPECT_EQ(arrow.effect, &DefaultEffect());
    EXPECT_EQ(arrow.row, &g_UsedItemEffect.uie_DefaultRow());
    // The default row does nothing in its last pair either, so reading a pair of an item without a
    // row needs no null check.
    EXPECT_EQ(EffectRow::PairOf(*arrow.row, 2).kind, EffectRow::kNothing);
    // Past the table: entry 0.
    EXPECT_EQ(&g_UsedItemEffect.uie_GetEntry(0xFFFE), &g_UsedItemEffect.uie_GetEntry(0));
}

// The two failing builds come first, so the good one at the end also shows that a failed build
// does not block a later one on the same global table.
TEST_F(UseTables, ABadEffectRowStopsTheBuild) {
    const ItemUseEffect unknownItem[] = {EffectRowOf("NoSuchItem", {{0, 100}}, "-")};
    EXPECT_FALSE(g_UsedItemEffect.uie_Build(unknownItem, 1));
    const ItemUseEffect unknownState[] = {EffectRowOf("HPPotion", {{4, 2}}, "StaNowhere")};
    EXPECT_FALSE(g_UsedItemEffect.uie_Build(unknownState, 1));
    // The same pair as in the failing row before it, so the state name alone makes the difference.
    // The name is stored as its index, 8.
    const ItemUseEffect state[] = {EffectRowOf("HPPotion", {{4, 2}}, "StaRage")};
    ASSERT_TRUE(g_UsedItemEffect.uie_Build(state, 1));
    EXPECT_EQ(EffectRow::AbstateOf(*g_UsedItemEffect.uie_GetEntry(iu::kPotion).row), kRage);
}

TEST_F(UseTables, FunctionKeywordsSetShowAndEffect) {
    // The function table changes entries that already exist, so the effect table is built first,
    // here without any rows.
    ASSERT_TRUE(g_UsedItemEffect.uie_Build(nullptr, 0));
    OrvelScript doc;
    // Pebble has the keyword "-" and show 1; HealFlask has show 0 and a real keyword. The two
    // records together separate the flag from the effect.
    const std::string text = kFunctionHead + "#record\tPebble\t1\t-\n#record\tHealFlask\t0\tAmountHP\n#end\n";
    ASSERT_TRUE(doc.ss_ReadBytes("ItemUseFunction.txt", text.data(), text.size()));
    ASSERT_TRUE(g_ItemUseFunction.iuf_Apply(doc));
    // "-" changes only the show flag.
    EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(iu::kPebble).show, 1);
    EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(iu::kPebble).effect, &NoEffect());
    EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(iu::kFlask).effect, &AmountHP());

    OrvelScript bad;
    // The item is known and the columns are right, so the apply can fail only on the keyword.
    const std::string unknown = kFunctionHead + "#record\tPebble\t0\tFlyAway\n#end\n";
    ASSERT_TRUE(bad.ss_ReadBytes("ItemUseFunction.txt", unknown.data(), unknown.size()));
    EXPECT_FALSE(g_ItemUseFunction.iuf_Apply(bad));
}

TEST_F(UseTables, StateItemsDrawByRateAndMustTotalAThousand) {
    ASSERT_TRUE(g_UsedItemEffect.uie_Build(nullptr, 0));
    // The two rates, 300 and 700, add up to the required 1000.
    const StateItem rows[] = {StateRow("LuckTonic", "StaPowerUp", 1, 300), StateRow("LuckTonic", "StaRage", 2, 700)};
    ASSERT_TRUE(g_StateItemDataBox.sidb_Build(rows, 2));
    EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(iu::kTonic).effect, &ByAbstate());
    const cStateItemDataBox::Item* tonic = g_StateItemDataBox.sidb_Find(iu::kTonic);
    ASSERT_NE(tonic, nullptr);
    // The draw is compared with the running total of the rates, and the limit belongs to the
    // earlier row: with a first rate of 300, draw 300 still gives StaPowerUp and 301 is the first
    // to give StaRage. Draw 999 is the last below the total.
    struct Case {
        uint32_t draw;
        uint16_t state;
    } cases[] = {{0, kPowerUp}, {300, kPowerUp}, {301, kRage}, {999, kRage}};
    for (const Case& c : cases) {
        const cStateItemDataBox::Row* r = cStateItemDataBox::sidb_Draw(*tonic, c.draw);
        ASSERT_NE(r, nullptr) << c.draw;
        EXPECT_EQ(r->abstate, c.state) << c.draw;
    }
    // An item without state rows is answered with null, which callers have to check before they
    // draw.
    EXPECT_EQ(g_StateItemDataBox.sidb_Find(0xFFFF), nullptr);

    // 300 + 699 = 999. One short of the total is enough to refuse the table, since a draw could
    // then fall past the last row.
    const StateItem short999[] = {StateRow("LuckTonic", "StaPowerUp", 1, 300), StateRow("LuckTonic", "StaRage", 1, 699)};
    EXPECT_FALSE(g_StateItemDataBox.sidb_Build(short999, 2));
    // The rate is a full 1000 here, so the refusal comes from the state name and not from the
    // total.
    const StateItem unknown[] = {StateRow("LuckTonic", "StaNowhere", 1, 1000)};
    EXPECT_FALSE(g_StateItemDataBox.sidb_Build(unknown, 1));
}

// The conditions and effects of the pairs on a player whose points the test sets.
struct Points : record_test::IdentityOps {
    // Both points start at their maximum, so neither recovery condition holds until a test lowers
    // one of them.
    int32_t hp = 100, sp = 50;
    uint32_t maxHP = 100, maxSP = 50;
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject&) override { return hp; }
    int32_t so_GetSP(const OrvelObjectClass::OrvelObject&) override { return sp; }
    uint32_t so_GetMaxHP(const OrvelObjectClass::OrvelObject&) override { return maxHP; }
    uint32_t so_GetMaxSP(const OrvelObjectClass::OrvelObject&) override { return maxSP; }
};
// Writes down the recoveries in the order they are called, so a test can check both the amounts
// and the order of the pairs.
struct Heals : combat::ObjectOps {
    std::vector<std::string> done;
    void so_recoverhp(OrvelObjectClass::OrvelObject&, uint32_t a) override { done.push_back("hp " + std::to_string(a)); }
    void so_recoversp(OrvelObjectClass::OrvelObject&, uint32_t a) override { done.push_back("sp " + std::to_string(a)); }
};
// Records the state calls. Both questions are answered with true, so whether a state is set
// depends only on the checks made before these calls.
struct States : abstate::ObjectOps {
    std::vector<std::string> done;
    bool so_smo_CanEnchant(OrvelObjectClass::OrvelObject&, uint16_t, uint32_t) override { return true; }
    bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject&, OrvelObjectClass::OrvelObject*, int index,
                                     uint32_t strength, bool) override {
        // The index and the strength go into one text: StaRage at strength 3 reads "set 8 3".
        done.push_back("set " + std::to_string(index) + " " + std::to_string(strength));
        return true;
    }
    void so_ply_AbstateMatchEquip(OrvelObjectClass::OrvelObject&) override { done.push_back("match"); }
};

// Adds recording player operations to the loaded tables, so the effects of a row can be read back
// as text instead of through a real player's points.
class TableEffects : public UseTables {
protected:
    void SetUp() override {
        UseTables::SetUp();
        UsePlayerOps(&points);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &heals);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
    }
    void TearDown() override {
        // The operation tables hold pointers to members of this fixture and outlive it, so both
        // are reset before the base teardown runs.
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        UseTables::TearDown();
    }
    // Rebuilds the global effect table with a single potion row and asks whether the potion may be
    // used. The row stays in the table afterwards, and Effect() works on it.
    uint16_t CanUse(std::vector<std::pair<uint32_t, uint16_t>> pairs, const char* state = "-") {
        const ItemUseEffect rows[] = {EffectRowOf("HPPotion", pairs, state)};
        EXPECT_TRUE(g_UsedItemEffect.uie_Build(rows, 1));
        ItemInventoryCell cell{};
        cell.iic_Item.ir_ItemID = iu::kPotion;
        return ByTable().uib_CanUseItem(*alice, &cell);
    }
    // Applies the row left by the last CanUse(), whatever that call answered. A test can so check
    // that a refused pair also has no effect of its own.
    void Effect() {
        ItemRecord used;
        used.ir_ItemID = iu::kPotion;
        ByTable().uib_Effect(*alice, used, g_UsedItemEffect.uie_GetEntry(iu::kPotion));
    }
    Points points;
    Heals heals;
    States states;
};

TEST_F(TableEffects, ConditionsDecideTheUseAndEveryPairIsApplied) {
    // (0, 100): only while HP is below its maximum; heals 100.
    EXPECT_EQ(CanUse({{0, 100}}), kUseTableRefused);
    points.hp = 40;
    EXPECT_EQ(CanUse({{0, 100}}), kUseDone);
    Effect();
    EXPECT_EQ(heals.done, std::vector<std::string>{"hp 100"});
    // (0, 100), (1, 50): either below its maximum lets it be used, then both heal.
    points.hp = 100, points.sp = 10;
    // The record only grows, so it is emptied before the next expected list is compared whole.
    heals.done.clear();
    EXPECT_EQ(CanUse({{0, 100}, {1, 50}}), kUseDone);
    Effect();
    EXPECT_EQ(heals.done, (std::vector<std::string>{"hp 100", "sp 50"}));
    // Kind 4 sets its state only at strengths 1 to 39: value 40 neither
    // passes nor sets anything.
    points.sp = 50;
    EXPECT_EQ(CanUse({{4, 40}}, "StaRage"), kUseTableRefused);
    Effect();
    EXPECT_TRUE(states.done.empty());
    EXPECT_EQ(CanUse({{4, 3}}, "StaRage"), kUseDone);
    Effect();
    // The equipment match is called once, after the state has been set.
    EXPECT_EQ(states.done, (std::vector<std::string>{"set 8 3", "match"}));
}

// The reach is the smaller of r * 10 / 8 and r + 60, where r is the range plus 50. For range 50, r
// is 100, so 125 wins over 160. A distance equal to the reach still passes.
TEST(ActiveSkillReach, TheAllowanceIsCappedAtTheRadiusPlusSixty) {
    // Range 350: r = 400, r * 10 / 8 = 500 capped at 460.
    struct Case {
        int32_t range;
        // The offsets are 64-bit because 70000 squared is 4,900,000,000, more than 32 bits can
        // hold.
        int64_t dx, dy;
        uint16_t code;
    } const cases[] = {
        {350, 460, 0, item_use::kActiveDone},
        {350, 461, 0, item_use::kActiveRange},
        {350, 0, -460, item_use::kActiveDone},
        // Small ranges: r * 10 / 8 is below r + 60.
        {50, 125, 0, item_use::kActiveDone},
        {50, 126, 0, item_use::kActiveRange},
        // Far points do not wrap in the square.
        {350, 70000, 70000, item_use::kActiveRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item_use::ActiveSkillRangeCheck(c.range, c.dx, c.dy), c.code) << c.range << " " << c.dx;
}

} // namespace
