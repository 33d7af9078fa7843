// Class change: the job change and the promotion the quests ask for, the
// database's answer, the class-change window and the class exchange with
// its checks in order and the order it sends on the item road. The class
// types, the class skills and the inventory are stubs; the items' table is
// the sample one, with a price on a skill book.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "player/ClassChange.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "tests/foundation/DataBoxTestWorld.h"
#include "tests/player/PlayerFixture.h"
#include "world/BriefRecords.h"

namespace {

using namespace player_test;
using ClassChange::Code;

// SetUp writes this price into the row of the sample's skill book. Two of the three class skills
// name that book, so the refund the tests expect is 2 * 1500 = 3000.
constexpr uint32_t kBookPrice = 1500;

// Stands in for the inventory and the road to the database. Each question is answered from a
// public field, so a test breaks one condition by changing one field. Requests are kept in orders
// and records instead of being sent.
struct ClassChangeItems : item::ObjectOps {
    ClassChangeTypes types;
    int equipped = 0;
    bool has = true;
    bool locked = false;
    CellItem cell;
    std::vector<std::string> orders;
    std::vector<ItemRequest> records;
    ClassChangeTypes sp_ClassChangeTypes(const OrvelObjectClass::OrvelObject&, uint8_t) override { return types; }
    // Only box 8 reports the worn items; another box counts as empty, so the equipment refusal
    // fires only if the code under test asks about box 8.
    int ib_CountItems(const OrvelObjectClass::OrvelObject&, uint8_t box) override { return box == 8 ? equipped : 0; }
    // Box 9 has 48 cells, so slot 47 is the last good one and 48 the first that is refused.
    int ib_Capacity(const OrvelObjectClass::OrvelObject&, uint8_t box) override { return box == 9 ? 48 : 30; }
    bool icl_IsLocked(const OrvelObjectClass::OrvelObject&, uint8_t, uint16_t) override { return locked; }
    // An empty cell is reported by false and leaves out untouched. Otherwise the same item is
    // found in whichever slot is asked for.
    bool sp_InventoryCellItem(const OrvelObjectClass::OrvelObject&, uint8_t slot, CellItem* out) override {
        if (!has) return false;
        *out = cell;
        // The cell takes the slot asked for, which is how the order test can find slot 5 again in
        // the request's cell.
        out->slot = slot;
        return true;
    }
    // Plays the item road: it copies the packet, writes a fixed lock index of 33 at the offset the
    // caller named in lockAt, and returns that index. The request is const, so the index goes into
    // the copy, and a wrong lockAt shows up as 33 in the wrong place.
    int32_t sp_ItemDBRequest(OrvelObjectClass::OrvelObject&, const ItemRequest& r) override {
        std::string bytes(reinterpret_cast<const char*>(r.packet), size_t(r.n));
        const uint16_t index = 33;
        memcpy(bytes.data() + r.lockAt, &index, 2);
        orders.push_back(bytes);
        records.push_back(r);
        return index;
    }
};

// Gives out the same list whatever the two numeric arguments are. At most max entries are written
// and the count returned is the count written, so the caller's array is never overrun.
struct ClassChangeSkills : combat::ObjectOps {
    std::vector<ClassSkill> list;
    int sp_ClassSkills(const OrvelObjectClass::OrvelObject&, uint32_t, uint32_t, ClassSkill* out, int max) override {
        int n = 0;
        for (const ClassSkill& s : list)
            if (n < max) out[n++] = s;
        return n;
    }
};

// Holds the one quest answer the exchange asks for. Only the refusal test installs it; the fixture
// leaves the script service alone.
struct ClassChangeQuests : script::ObjectOps {
    bool rewardPending = false;
    bool CQuest_RewardPending(const OrvelObjectClass::OrvelObject&) override { return rewardPending; }
};

// The service tables keep plain pointers to the stubs, which are members of this fixture. SetUp
// installs them after the base fixture has made the player, and TearDown takes them out before the
// members are destroyed.
class ClassChangeTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->sp_MapSinkOpen();  // the play channel of a player whose login completed
        book = 76;  // the sample's active skill book
        // The price has to be in the row before Write, because the item table is then loaded from
        // the files Write leaves under Root.
        for (ItemInfo& row : world.world.itemInfo)
            if (DataBoxField::U16(&row, ItemInfoField::kID) == book) {
                uint8_t* p = reinterpret_cast<uint8_t*>(&row);
                // Offset 211 is not aligned for a 32-bit value, so the price is copied as bytes.
                memcpy(p + 211, &kBookPrice, 4);
            }
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
        // The lookup by name works only on the loaded table. The index found also serves as the
        // item id in the cells and in the order.
        classChangeItem = g_ItemDataBox.idb_IndexFromName(ClassChange::kClassChangeItemName);
        ASSERT_NE(classChangeItem, ItemDataBox::kNoItem);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &skills);
        state->base.level = 30;
        SetClass(1);
        // Mode 1 is the state in which the exchange and the window are accepted; the tests switch
        // to mode 3 to have them refused.
        player->so_SetMode(1);
        items.types = {5, 101, 2};
        items.cell.id = classChangeItem;
        items.cell.key = 0xABCDEF0123456789ull;
        items.cell.lot = 3;
        items.cell.hasEntry = items.cell.hasRows = items.cell.hasAttribute = true;
        // Skills 11 and 30007 name the priced book and 12 names none (0xFFFF). All three must
        // reach the order, but only two count for the refund.
        skills.list = {{11, book}, {12, 0xFFFF}, {30007, book}};
    }
    void TearDown() override {
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerFixture::TearDown();
    }
    // The class sits above the two lowest bits of the shape word: class 6 is stored as 24. The
    // whole word is replaced, so the other bits become zero.
    void SetClass(uint8_t c) { state->shape = uint32_t(c) << 2; }
    // Turns each frame sent to the client into "group/command value": the upper six bits of the
    // first word, its lower ten, then the payload. A 3-byte frame gives its one byte, a 4-byte
    // frame its 16-bit value. Other lengths give 0, so the 13-byte window frame would read "12/96
    // 0".
    std::vector<std::string> Codes() {
        std::vector<std::string> out;
        for (const std::string& f : Sent()) {
            const uint16_t w = Field<uint16_t>(f, 0);
            const unsigned value = f.size() == 3 ? uint8_t(f[2]) : f.size() == 4 ? Field<uint16_t>(f, 2) : 0;
            out.push_back(std::to_string(w >> 10) + "/" + std::to_string(w & 0x3FF) + " " + std::to_string(value));
        }
        return out;
    }

    databox_test::TestWorld world;
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    ClassChangeItems items;
    ClassChangeSkills skills;
    uint16_t book = 0;
    uint16_t classChangeItem = 0;
};

// The return value is the class asked for, or the present class when there is nothing to ask:
// class 3 returns 3 and sends nothing, class 1 returns 2 and sends one request. Byte 8 of the
// request is the new class and byte 9 the level, 30 from SetUp.
TEST_F(ClassChangeTest, AJobChangeAsksForTheNextClassAndAWarriorAsksNothing) {
    SetClass(3);
    EXPECT_EQ(ClassChange::so_ply_FirstJobChange(*player), 3);
    EXPECT_TRUE(db.Sent().empty());
    SetClass(1);
    EXPECT_EQ(ClassChange::so_ply_FirstJobChange(*player), 2);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 10u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), 4 << 10 | 86);
    EXPECT_EQ(Field<uint32_t>(sent[0], 4), 501u);
    EXPECT_EQ(uint8_t(sent[0][8]), 2);
    EXPECT_EQ(uint8_t(sent[0][9]), 30);
    EXPECT_EQ(state->ClassId(), 1);  // nothing before the answer
}

// From class 6 the step to 9 is accepted and the step to 4 is not. The refusal returns false,
// writes a log line and sends no request.
TEST_F(ClassChangeTest, APromotionToAnotherLineIsRefused) {
    SetClass(6);  // a Cleric
    EXPECT_FALSE(ClassChange::sp_ThirdPromote(*player, 77, 4));
    EXPECT_TRUE(db.Sent().empty());
    // The text is matched letter by letter, so it must stay exactly as the log writes it.
    EXPECT_NE(zone_test::AllLogText().find("sp_ThirdPromote : ChassChange to another brench"), std::string::npos);
    EXPECT_TRUE(ClassChange::sp_ThirdPromote(*player, 77, 9));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint8_t(sent[0][8]), 9);
}

TEST_F(ClassChangeTest, TheAnswerAppliesAClassAndClassZeroChangesNothing) {
    // Cleared as a probe: a recalculation of the parameters sets it again, so null afterwards
    // means none took place.
    state->parameters.charClass = nullptr;
    ClassChange::so_ply_ClassChange(*player, 0);
    EXPECT_EQ(state->ClassId(), 1);
    EXPECT_EQ(state->parameters.charClass, nullptr);  // not recalculated
    EXPECT_EQ(Codes(), std::vector<std::string>{"4/89 0"});
    // Even with class 0 both sides hear of the answer: the client gets the 0, the world manager
    // the class the player still has.
    std::vector<std::string> toWM = wm.Sent();
    ASSERT_EQ(toWM.size(), 1u);
    EXPECT_EQ(toWM[0].size(), 11u);
    EXPECT_EQ(Field<uint16_t>(toWM[0], 0), 4 << 10 | 88);
    EXPECT_EQ(uint8_t(toWM[0][10]), 1);  // the unchanged class

    player->sp_BriefRecord()[BriefRecord::Char::kMode] = 1;
    ClassChange::so_ply_ClassChange(*player, 4);
    EXPECT_EQ(state->ClassId(), 4);
    EXPECT_NE(state->parameters.charClass, nullptr);
    EXPECT_EQ(player->sp_BriefRecord()[BriefRecord::Char::kClass], 4);
    // The class is held twice in the brief record, as its own byte and in bits 2 to 6 of the look
    // word. Both have to change together.
    EXPECT_EQ((player->sp_BriefRecord()[BriefRecord::Char::kLookWord] >> 2) & 0x1F, 4);
    const std::vector<std::string> codes = Codes();
    // Only the first frame is fixed here; applying a class may send more after it.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], "4/89 4");
    toWM = wm.Sent();
    ASSERT_EQ(toWM.size(), 1u);
    EXPECT_EQ(uint8_t(toWM[0][10]), 4);
}

// The window frame is 13 bytes: the command word, the partner class at 2, the 64-bit refund at 3
// and the result code at 11. A refusal is a short frame of the command word and the code alone.
TEST_F(ClassChangeTest, TheWindowShowsThePartnerAndTheRefund) {
    ClassChange::sp_OpenClassChangeMenu(*player);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 13u);
    EXPECT_EQ(Field<uint16_t>(sent[0], 0), 12 << 10 | 96);
    EXPECT_EQ(uint8_t(sent[0][2]), 2);
    EXPECT_EQ(Field<uint64_t>(sent[0], 3), 2u * kBookPrice);  // the skill without a book adds nothing
    EXPECT_EQ(Field<uint16_t>(sent[0], 11), Code::Done);
    // A type with three classes has no partner; the window says 0.
    items.types = {13, 0, 0};
    ClassChange::sp_OpenClassChangeMenu(*player);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint8_t(sent[0][2]), 0);
    player->so_SetMode(3);
    ClassChange::sp_OpenClassChangeMenu(*player);
    EXPECT_EQ(Codes(), std::vector<std::string>{"12/96 13953"});
}

// Each case starts from a state that would succeed and spoils it. The cases that spoil two things
// fix the order of the checks, since the code returned belongs to the check that comes first.
TEST_F(ClassChangeTest, ExchangeRefusalsComeInTheirOrder) {
    ClassChangeQuests quests;
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
    struct Case {
        const char* what;
        std::function<void()> set;
        uint8_t slot;
        uint16_t code;
    } cases[] = {
        {"dead", [&] { player->so_SetMode(3); }, 0, Code::NotNow},
        {"no partner type", [&] { items.types = {34, 0, 0}; }, 0, Code::NoPartner},
        {"no class type", [&] { items.types = {}; }, 0, Code::NoPartner},
        // Equipment worn is refused before the slot is looked at.
        {"wears equipment, bad slot", [&] { items.equipped = 1; }, 200, Code::WearsEquipment},
        {"bad slot", [] {}, 48, Code::NotNow},
        {"cell locked", [&] { items.locked = true; }, 0, Code::NotNow},
        // A quest reward waiting for the database is looked at before the cell.
        {"quest reward waiting, empty cell", [&] { quests.rewardPending = true, items.has = false; }, 0, Code::NotNow},
        {"empty cell", [&] { items.has = false; }, 0, Code::NoItem},
        {"another item", [&] { items.cell.id = book; }, 0, Code::NoItem},
        {"an empty stack", [&] { items.cell.lot = 0; }, 0, Code::NoItem},
        {"no attribute", [&] { items.cell.hasAttribute = false; }, 0, Code::NoItem},
    };
    // What a case spoils stays spoiled, so everything the cases touch is set back before set runs.
    // A new case that changes another field needs that field restored here too.
    for (const Case& c : cases) {
        player->so_SetMode(1);
        items.types = {5, 101, 2};
        items.equipped = 0;
        items.locked = items.has = false;
        items.has = true;
        items.cell.id = classChangeItem;
        items.cell.lot = 3;
        items.cell.hasAttribute = true;
        quests.rewardPending = false;
        c.set();
        ClassChange::sp_NC_ITEM_CLASS_CHANGE_REQ(*player, c.slot);
        EXPECT_EQ(Codes(), std::vector<std::string>{"12/95 " + std::to_string(c.code)}) << c.what;
        // The orders are not cleared between cases, so one that slipped out would also fail the
        // cases after it.
        EXPECT_TRUE(items.orders.empty()) << c.what;
    }
    // The table must let go of the stub before this function returns, because quests is a local
    // object.
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

// The order is 43 fixed bytes followed by two for each class skill, so three skills make 49. The
// count at 39 tells the reader how many ids follow from 43.
TEST_F(ClassChangeTest, TheExchangeOrderCarriesTheItemTheStatsAndTheClassSkills) {
    // The first and the last of the five stat bytes are set, so a block that is shifted or cut
    // short is noticed.
    state->base.statPoints[0] = 2;
    state->base.statPoints[4] = 1;
    ClassChange::sp_NC_ITEM_CLASS_CHANGE_REQ(*player, 5);
    ASSERT_EQ(items.orders.size(), 1u);
    const std::string& o = items.orders[0];
    ASSERT_EQ(o.size(), 43u + 2 * 3);
    EXPECT_EQ(Field<uint16_t>(o, 0), 13 << 10 | 189);
    EXPECT_EQ(Field<uint32_t>(o, 2), 501u);
    EXPECT_EQ(Field<uint16_t>(o, 6), uint16_t(player->so_OwnHandle()));
    EXPECT_EQ(Field<uint64_t>(o, 8), items.cell.key);
    EXPECT_EQ(Field<uint16_t>(o, 16), classChangeItem);
    EXPECT_EQ(Field<uint32_t>(o, 18), 2u);  // a stack of 3 leaves 2
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first one.
    EXPECT_EQ(o.substr(23, 5), std::string("\2\0\0\0\1", 5));
    EXPECT_EQ(uint8_t(o[28]), 2);
    EXPECT_EQ(Field<uint64_t>(o, 29), 2u * kBookPrice);
    // This is the index the stub wrote, which shows that lockAt pointed to offset 37.
    EXPECT_EQ(Field<uint16_t>(o, 37), 33);
    EXPECT_EQ(Field<uint32_t>(o, 39), 3u);
    EXPECT_EQ(Field<uint16_t>(o, 43), 11);
    EXPECT_EQ(Field<uint16_t>(o, 45), 12);  // no book: sent, not refunded
    EXPECT_EQ(Field<uint16_t>(o, 47), 30007);
    // Locked after it left: the refund as money and the item's cell.
    const auto& r = items.records[0];
    EXPECT_EQ(r.money, 2u * kBookPrice);
    EXPECT_EQ(r.moneySign, 1);
    ASSERT_EQ(r.cellCount, 1);
    EXPECT_EQ(r.cells[0].slot, 5);
    EXPECT_EQ(r.cells[0].newLot, 2u);
    // A failure reported later uses the same command as a direct refusal. Until the database
    // answers the client hears nothing.
    EXPECT_EQ(r.failCommand, 12 << 10 | 95);
    EXPECT_TRUE(Codes().empty());

    // Success: logout at once from now on, and 30 ticks later.
    ClassChange::sp_ClassChanged(*player, Now());
    EXPECT_EQ(state->beautyShop, 1);
    EXPECT_EQ(state->logoutReadyTick, Now());
    EXPECT_TRUE(state->scheduler.ts_LogoutPending());
    EXPECT_EQ(state->scheduler.ts_FireTick(), Now() + ClassChange::kLogoutTicks);
}

// Look 1 is saved, the save of 2 is ignored while 1 is held, and the restore puts 1 back over 3.
// Only the look block is written, and the backup is empty afterwards.
TEST(CharShapeBackupTest, TheFirstSavedLookWinsAndARestoreNeedsOne) {
    uint8_t record[BriefRecord::Char::kSize] = {};
    CharShapeBackup b;
    b.csb_Restore(record);  // nothing held: unchanged
    for (uint8_t v : record) EXPECT_EQ(v, 0);
    record[BriefRecord::Char::kLook] = 1;
    b.csb_Save(record);
    record[BriefRecord::Char::kLook] = 2;
    b.csb_Save(record);
    record[BriefRecord::Char::kLook] = 3;
    record[BriefRecord::Char::kLook - 1] = 9;  // outside the look block
    b.csb_Restore(record);
    EXPECT_EQ(record[BriefRecord::Char::kLook], 1);
    EXPECT_EQ(record[BriefRecord::Char::kLook - 1], 9);
    EXPECT_FALSE(b.csb_IsHeld());
}

} // namespace

namespace {

// The quest script commands' answers the player's quest state receives.
struct QuestAnswers : script::ObjectOps {
    // One entry for each answer, as "quest command value".
    std::vector<std::string> got;
    void Recv_NC_QUEST_SCRIPT_CMD_ACK(OrvelObjectClass::OrvelObject&, uint16_t quest, uint8_t command,
                                      int32_t value) override {
        got.push_back(std::to_string(quest) + " " + std::to_string(command) + " " + std::to_string(value));
    }
};

// The quest is answered as soon as the request has left, with "77 3 1" for quest 77, while the
// class itself still waits for the database. A refused promotion gives no answer.
TEST_F(ClassChangeTest, APromotionAnswersItsQuestAndARefusalLeavesItWaiting) {
    QuestAnswers quests;
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
    SetClass(6);
    EXPECT_FALSE(ClassChange::sp_ThirdPromote(*player, 77, 4));
    EXPECT_TRUE(quests.got.empty()) << "another line: no answer";
    EXPECT_TRUE(ClassChange::sp_ThirdPromote(*player, 77, 9));
    EXPECT_EQ(quests.got, (std::vector<std::string>{"77 3 1"}));
    EXPECT_EQ(state->ClassId(), 6) << "the class waits for the database";
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

// The script passes a double, so the value has to be checked before it becomes a 16-bit handle.
// Cut down, own + 0.5 would name the player and 70000 would become 4464. 0xFFFE fits the range but
// names no object.
TEST_F(ClassChangeTest, TheScriptOpensTheWindowOnlyForANumberNamingAPlayer) {
    const double own = double(player->so_OwnHandle());
    struct Case {
        const char* what;
        bool isNumber;
        double handle;
        int results;
    } cases[] = {
        {"not a number", false, own, 0},
        {"a fraction", true, own + 0.5, 0},
        {"negative", true, -1, 0},
        {"past the handles", true, 70000, 0},
        {"no object", true, 0xFFFE, 0},
        {"the player", true, own, 1},
    };
    // The return value is the number of results handed to the script, and here it equals the
    // number of window frames sent: 1 for the player, 0 otherwise.
    for (const Case& c : cases) {
        EXPECT_EQ(ClassChange::cClassChangeOpen(c.isNumber, c.handle), c.results) << c.what;
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), size_t(c.results)) << c.what;
        if (c.results == 1) {
            EXPECT_EQ(Field<uint16_t>(sent[0], 0), 12 << 10 | 96);
        }
    }
}

} // namespace
