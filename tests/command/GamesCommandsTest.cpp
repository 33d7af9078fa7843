// The operator's dice-table and slot-machine commands: the order of their
// refusals, a gamble-house table fixed and reweighted through its NPC, and
// the operator's slot-machine code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "command/AmpersandCommand.h"
#include "foundation/BinaryTableWriter.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/GamblePlayer.h"
#include "house/GambleTables.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/TaiSai.h"
#include "player/PlayerService.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using Object = OrvelObjectClass::OrvelObject;

// The replies in the client's code page.
const std::string kFacesRange = "1 ~ 6 \xBB\xE7\xC0\xCC\xC0\xC7 \xB0\xAA\xC0\xBB \xC0\xD4\xB7\xC2\xC7\xD8 \xC1\xD6\xBC\xBC\xBF\xE4.";
// The replies are compared byte for byte, and the escapes keep them independent of the source
// file's encoding. A hex escape swallows any hex digits that follow it, so a plain letter a to f
// or a digit placed directly after one needs a split literal.
const std::string kFixUsage = "111 ~ 666 \xBB\xE7\xC0\xCC\xC0\xC7 \xC1\xD6\xBB\xE7\xC0\xA7\xB8\xA6 \xBA\xD9\xBF\xA9\xBC\xAD \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4.";
const std::string kNoMap = "\xB8\xCA \xC1\xA4\xBA\xB8\xB0\xA1 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";
const std::string kNotInHouse = "\xB9\xCC\xB4\xCF \xC7\xCF\xBF\xEC\xBD\xBA\xBF\xA1 \xB5\xE9\xBE\xEE\xB0\xA1 \xC0\xD6\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9.";
// Answered when the operator has a house handle but no house is found behind it. With the handle
// 0xFFFF the answer is kNotInHouse instead.
const std::string kNoHouse = "\xB9\xCC\xB4\xCF \xC7\xCF\xBF\xEC\xBD\xBA\xBD\xBA \xC1\xA4\xBA\xB8\xB8\xA6 \xC3\xA3\xC0\xBB \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";
const std::string kFixFailed = "\xC1\xD6\xBB\xE7\xC0\xA7 \xBC\xC2\xC6\xC3\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";
// Answered when a change would take away the last weight of a table, which then keeps its weights
// as they were.
const std::string kWeightFailed = "\xC1\xD6\xBB\xE7\xC0\xA7 \xC8\xAE\xB7\xFC \xBC\xC2\xC6\xC3\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";
const std::string kWeightUsage = "111 ~ 666 \xBB\xE7\xC0\xCC\xC0\xC7 \xC1\xD6\xBB\xE7\xC0\xA7, 0~65535 \xBB\xE7\xC0\xCC\xC0\xC7 \xC8\xAE\xB7\xFC\xC0\xBB \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4.";
// Answered when the operator has no target at all. A target that runs no game gets kNoGame.
const std::string kNoTarget = "\xC1\xD6\xBB\xE7\xC0\xA7 \xB0\xD4\xC0\xD3\xB1\xE2\xB8\xA6 \xC5\xAC\xB8\xAF \xC7\xD1 \xC8\xC4 \xBB\xE7\xBF\xEB\xC7\xCF\xBC\xBC\xBF\xE4.";
const std::string kNoGame = "\xC1\xD6\xBB\xE7\xC0\xA7 \xB0\xD4\xC0\xD3\xB1\xE2 \xC1\xA4\xBA\xB8\xB8\xA6 \xC3\xA3\xC0\xBB \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";

// The level is fixed at 100, so a refusal seen in these tests comes from the command itself and
// not from the level check.
struct GamesOperator : player::ObjectOps {
    std::vector<std::string> told;
    uint8_t sp_GetAdminLevel(const Object&) override { return 100; }
    void so_ply_Notice(Object&, const char* text) override { told.push_back(text); }
};

// A test chooses the operator's target by setting the pointer; null means nothing is targeted.
struct GamesTargeting : combat::ObjectOps {
    Object* target = nullptr;
    Object* so_GetTarget(Object&) override { return target; }
};

// 0xFFFF stands for being in no house.
struct GamesHouseHandle : house::ObjectOps {
    uint16_t house = 0xFFFF;
    uint16_t so_mh_GetMiniHouseHandle(const Object&) override { return house; }
};

// Writes a value at a byte offset of the raw row, with no demand on alignment. The width comes
// from the argument's type, which is why callers cast: uint16_t(50) writes two bytes, while a
// plain 50 would write four and spill into the next field. The caller must keep offset plus size
// inside the row.
template <class Row, class T>
void SetField(Row& row, size_t at, T v) {
    std::memcpy(row.raw + at, &v, sizeof v);
}

// Builds the table file in memory and loads it under the row type's own file name, so a test needs
// no file on disk. ASSERT_TRUE needs a void function, and a failed load leaves only this helper:
// the caller carries on.
template <class Row>
void LoadRows(BinaryDataBox<Row>& box, const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    const std::vector<uint8_t> bytes = w.btw_Bytes();
    ASSERT_TRUE(box.dr_LoadBytes(Row::kFile, bytes.data(), bytes.size()));
}

class GamesCommandsTest : public ::testing::Test {
protected:
    // The three fakes are installed after InstallHousePlayerOps, so theirs are the ops that count,
    // and before the player is allocated.
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallHousePlayerOps();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &targeting);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, &houseHandle);
        op = Alloc(ObjectKind::Player);
        op->so_SetFieldMap(&here);
    }
    // The games go first, then the objects they were attached to, and last the ops, which point
    // into this fixture and must not outlive it.
    void TearDown() override {
        g_GambleHouseManager.ghm_Clear();
        for (Object* o : objects) g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        // The state makers belong to the process-wide object manager, so they are taken out to
        // keep them from touching objects of later tests.
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
    }
    // Records the object so that TearDown frees it; a test must not free it itself. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    Object* Alloc(uint16_t kind) {
        ObjectHandle h = kNoObject;
        Object* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        EXPECT_NE(o, nullptr);
        objects.push_back(o);
        return o;
    }
    // Runs a line straight through the command table, without the chat handler and its length
    // byte, and returns only the notices of this line. An empty result means the command said
    // nothing, which is how these commands report success.
    std::vector<std::string> Run(const std::string& line) {
        ops.told.clear();
        TheAmpersandCommand().ac_Run(*op, line.c_str(), line.size());
        return ops.told;
    }
    // A gamble-house dice table at an NPC whose weights are all 0 but the
    // outcome 1-1-1's.
    CGambleDiceTaiSaiObject* GambleTable() {
        LoadRows(gGBJoinGameMember, {[] {
                     GBJoinGameMember r{};
                     // The same 23 is written to the tax row and passed to ghm_AddGame, so the
                     // three have to be changed together.
                     SetField(r, 0, uint32_t(23));
                     r.raw[5] = 3;
                     return r;
                 }()});
        GBDiceGame game{};
        SetField(game, 0, uint32_t(1000));
        SetField(game, 4, uint16_t(3000));
        SetField(game, 6, uint16_t(2000));
        LoadRows(gGBDiceGame, {game});
        const uint8_t one[3] = {1, 1, 1};
        uint32_t index = 0;
        // The row for 1-1-1 is looked up through the result table's own numbering, so the test
        // does not depend on how outcomes are ordered.
        if (!TaiSaiResultTable::tsrt_DiceToIndex(one, &index)) return nullptr;
        // Three dice have 6 x 6 x 6 = 216 outcomes, one row for each. The rows start at zero and a
        // single one is set to 1, so the table's total weight is 1.
        std::vector<GBDiceRate> rates(216);
        SetField(rates[index], 0, uint32_t(1));
        LoadRows(gGBDiceRate, rates);
        GBTaxRate tax{};
        SetField(tax, 0, uint32_t(23));
        SetField(tax, 4, uint16_t(50));
        LoadRows(g_GambleTables.gt_TaxRate(), {tax});
        LoadRows(g_GambleTables.gt_EventCode(), {});
        g_GambleTaiSaiResult.tsrt_Make(0);
        Object* npc = Alloc(ObjectKind::NPC);
        if (!g_GambleHouseManager.ghm_AddGame(*npc, 23)) return nullptr;
        // The GB_ commands work on the operator's target, so the NPC is targeted here for the test
        // that uses the table.
        targeting.target = npc;
        // The game is found by the NPC's handle cut to 16 bits. A game of another kind makes the
        // cast give null, which the test checks before using the table.
        return dynamic_cast<CGambleDiceTaiSaiObject*>(g_GambleHouseManager.ghm_FindByHandle(uint16_t(npc->so_OwnHandle())));
    }

    FieldMap here{"GamesCmdHere"};
    GamesOperator ops;
    GamesTargeting targeting;
    GamesHouseHandle houseHandle;
    Object* op = nullptr;
    // Pointers borrowed from the object manager, kept only so that TearDown can free them.
    std::vector<Object*> objects;
};

TEST_F(GamesCommandsTest, HouseTableRefusalsComeInTheirOrder) {
    // The number is read as three faces: 123 is 1, 2 and 3, while 160 fails on its 0 and 777 on
    // its 7s. The fix checks words, faces, map and house in that order, so a case with several
    // faults shows which one is reported first.
    struct Case {
        const char* line;
        bool onMap;
        bool inHouse;  // a house handle naming no live house
        std::string told;
    } const cases[] = {
        // Words and faces are read before the operator's place.
        {"&ts_DiceFix", false, false, kFixUsage},
        {"&ts_DiceFix 123 456", false, false, kFixUsage},
        {"&ts_DiceFix 16", false, false, kFacesRange},
        {"&ts_DiceFix 777", false, false, kFacesRange},
        {"&ts_DiceFix 160", true, true, kFacesRange},
        {"&ts_DiceFix 123", false, false, kNoMap},
        {"&ts_DiceFix 123", true, false, kNotInHouse},
        {"&ts_DiceFix 6669", true, true, kNoHouse},
        // The weights ask for the place first, whatever the words.
        {"&ts_DiceProbability", false, false, kNoMap},
        {"&ts_DiceProbability", true, false, kNotInHouse},
        {"&ts_DiceProbability 777 5", true, false, kNotInHouse},
        {"&ts_DiceProbability 1 2 3", true, false, kNotInHouse},
        {"&ts_DiceProbability 123 5", true, true, kNoHouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        op->so_SetFieldMap(c.onMap ? &here : nullptr);
        // The operator's own handle serves as the house handle: it names a live object, but a
        // player and not a house, so the lookup finds nothing.
        houseHandle.house = c.inHouse ? uint16_t(op->so_OwnHandle()) : 0xFFFF;
        // The whole list is compared, so a refusal followed by a second notice would fail as well.
        EXPECT_EQ(Run(c.line), std::vector<std::string>{c.told});
    }
}

TEST_F(GamesCommandsTest, GambleTableRefusalsComeInTheirOrder) {
    // An NPC to which no game was added, so it is a valid target that still ends in kNoGame.
    Object* npc = Alloc(ObjectKind::NPC);
    // The fix checks map, target, words and then the game, so a bare "&GB_DiceFix" gets the usage
    // even at this NPC. The weights look for the game before the words, so their bare form gets
    // kNoGame.
    struct Case {
        const char* line;
        bool onMap;
        Object* target;
        std::string told;
    } const cases[] = {
        {"&GB_DiceFix 123", false, npc, kNoMap},
        {"&GB_DiceFix", true, nullptr, kNoTarget},
        {"&GB_DiceFix", true, npc, kFixUsage},
        {"&GB_DiceFix 12", true, npc, kFacesRange},
        {"&GB_DiceFix 123", true, npc, kNoGame},
        {"&GB_DiceProbability 1 2 3", true, nullptr, kNoTarget},
        // No game is looked for before the words, for the weights after.
        {"&GB_DiceProbability 1 2 3", true, npc, kNoGame},
        {"&GB_DiceProbability", true, npc, kNoGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        op->so_SetFieldMap(c.onMap ? &here : nullptr);
        targeting.target = c.target;
        EXPECT_EQ(Run(c.line), std::vector<std::string>{c.told});
    }
}

TEST_F(GamesCommandsTest, AGambleTableRollsTheFixedFacesAndKeepsAWeightToRollBy) {
    CGambleDiceTaiSaiObject* table = GambleTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Weights().tsw_Total(), 1u);
    EXPECT_EQ(Run("&GB_DiceFix 456"), std::vector<std::string>{});
    // The dice are stored as the byte values 4, 5 and 6, not as digit characters. The length of 3
    // is given because the bytes are not a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table->Dice()), 3), std::string("\4\5\6", 3));

    const std::vector<std::string> none;
    // The steps run on one table and the totals carry over. 65537 is cut to 1, which joins the 1
    // of 1-1-1 for a total of 2. Clearing 1-1-1 leaves the 1 of 6-6-6, and clearing that too is
    // refused because nothing would be left to roll by.
    const struct {
        const char* line;
        std::vector<std::string> told;
        uint32_t total;
    } steps[] = {
        {"&GB_DiceProbability 111 0", {kWeightFailed}, 1},  // the last weight stays
        {"&GB_DiceProbability 111", {kWeightUsage}, 1},
        {"&GB_DiceProbability 117 5", {kFacesRange}, 1},
        {"&GB_DiceProbability 666 65537", none, 2},  // cut to 16 bits
        {"&GB_DiceProbability 111 0", none, 1},      // 6-6-6 still weighs
        {"&GB_DiceProbability 666 0", {kWeightFailed}, 1},
        {"&GB_DiceProbability", none, 1},  // reloaded from the table's rows
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        EXPECT_EQ(Run(s.line), s.told);
        EXPECT_EQ(table->Weights().tsw_Total(), s.total);
    }
    const uint8_t one[3] = {1, 1, 1};
    uint32_t index = 0;
    ASSERT_TRUE(TaiSaiResultTable::tsrt_DiceToIndex(one, &index));
    // The total is 1 both before and after the reload, so it cannot show that anything happened.
    // The weight can: before the last step it lay on 6-6-6, and now it is back on 1-1-1.
    EXPECT_EQ(table->Weights().tsw_Weight(index), 1u);
}

TEST_F(GamesCommandsTest, TheSlotMachineCodeKeepsNineCharactersTerminated) {
    // The cast holds because SetUp allocated this object with the Player kind.
    auto* p = static_cast<OrvelObjectClass::OrvelPlayer*>(op);
    char* code = gamble_player::sp_GetSlotMachineCode(*p);
    ASSERT_NE(code, nullptr);
    // Fills the nine characters and the terminator's place with 'x', so a terminator found
    // afterwards was written by the command.
    std::memset(code, 'x', 10);
    EXPECT_EQ(Run("&godofslotmachine 888888888888"), std::vector<std::string>{});
    EXPECT_STREQ(code, "888888888");
    // The shorter code goes over the longer one. Without a new terminator after "12", the old 8s
    // would still show.
    EXPECT_EQ(Run("&godofslotmachine 12"), std::vector<std::string>{});
    EXPECT_STREQ(code, "12");
    EXPECT_EQ(Run("&enterminihouse 1"), std::vector<std::string>{});
    EXPECT_EQ(Run("&slotmachine 1"), std::vector<std::string>{});
}

} // namespace
