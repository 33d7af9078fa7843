// Free stat points: the requests' refusals in their order, the set that goes
// to the database and the answers that apply it. The stat-reset item comes
// from the sample item table; the inventory is a stub that records the item
// request and the locks applied or freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerState.h"
#include "player/StatPoints.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "support/LinkCapture.h"
#include "tests/foundation/DataBoxTestWorld.h"
#include "tests/player/PlayerFixture.h"

namespace {

using namespace player_test;
using StatPoints::Code;

// Drives free stat point changes from the client's request to the database's answer. A request is
// checked, sets freeStatLock and sends the whole proposed set of five counters; the counters in
// PlayerState move when the answer comes through FreeStatSetAck, which also releases the lock. An
// increase goes straight over the database link, while a decrease goes through the item service
// because it uses up a reset item. The fixture captures both roads and the client's messages, so
// each test can read what was sent and then play the database's part itself.
constexpr uint8_t kClass = 1;
constexpr uint8_t kLevel = 10;

// Stands in for the inventory. The flags has and refuse steer its replies, and the vectors keep
// what it was asked, in order, until a test clears them.
struct StatPointsItems : item::ObjectOps {
    bool has = false;
    CellItem cell;
    bool refuse = false;
    std::vector<std::string> requests;
    std::vector<ItemRequest> records;
    std::vector<uint16_t> applied, freed;
    int32_t index = 40;

    bool sp_FindInventoryItem(const OrvelObjectClass::OrvelObject&, uint16_t id, CellItem* out) override {
        if (!has || id != cell.id) return false;
        *out = cell;
        return true;
    }
    int32_t sp_ItemDBRequest(OrvelObjectClass::OrvelObject&, const ItemRequest& r) override {
        // A negative index tells the caller that the request was not taken; nothing is recorded
        // then.
        if (refuse) return -1;
        std::string bytes(reinterpret_cast<const char*>(r.packet), size_t(r.n));
        // The lock index is known only once the request is accepted, so it is written into the
        // packet here, at the offset the caller named. Two bytes of the 32-bit index are copied,
        // the width of the packet's field; this takes the low half on a little-endian machine.
        memcpy(bytes.data() + r.lockAt, &index, 2);
        requests.push_back(bytes);
        records.push_back(r);
        return index;
    }
    bool icl_Apply_N_Free(OrvelObjectClass::OrvelObject&, uint16_t i) override { return applied.push_back(i), true; }
    void icl_Free(OrvelObjectClass::OrvelObject&, uint16_t i) override { freed.push_back(i); }
};

class StatPointsTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->sp_MapSinkOpen();  // the play channel of a player whose login completed
        ASSERT_TRUE(world.Write());
        // A null result means the tables loaded; the item lookup below depends on them.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
        resetItem = g_ItemDataBox.idb_IndexFromName(StatPoints::kResetItemName);
        ASSERT_NE(resetItem, ItemDataBox::kNoItem);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
        // The class sits in shape from bit 2 up, so class 1 is stored as 4. It has to match the
        // class given to Owned(), or the player's points would be looked up in another entry.
        state->shape = kClass << 2;
        state->base.level = kLevel;
        Owned(3);
        player->so_SetMode(1);
        items.cell.id = resetItem;
        items.cell.key = 0x1122334455667788ull;
        items.cell.slot = 7;
        items.cell.lot = 1;
        items.cell.hasEntry = items.cell.hasRows = items.cell.hasAttribute = true;
    }
    void TearDown() override {
        // The owned points live in a global table that outlasts the fixture, as does the ops
        // table's pointer to the member items, so both are reset here.
        Owned(0);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerFixture::TearDown();
    }
    static void Owned(uint16_t points) { g_OrvelCommonParameter.scp_SetOwnedFreeStat(kLevel, kClass, points); }
    void Stats(std::initializer_list<uint8_t> v) { std::copy(v.begin(), v.end(), state->base.statPoints); }
    // The refusal codes and answers the client got, as "dept/cmd value".
    std::vector<std::string> Answers() {
        std::vector<std::string> out;
        for (const std::string& f : Sent()) {
            // The first word holds the department in its upper six bits and the command in the
            // lower ten: 4193 is 4 << 10 | 97 and reads "4/97". A frame of four bytes or more is
            // read as a 16-bit value, a shorter one as a single byte. Reading drains the capture,
            // so each call gives what came since the last.
            const uint16_t w = Field<uint16_t>(f, 0);
            const uint32_t value = f.size() >= 4 ? Field<uint16_t>(f, 2) : uint8_t(f[2]);
            out.push_back(std::to_string(w >> 10) + "/" + std::to_string(w & 0x3FF) + " " + std::to_string(value));
        }
        return out;
    }
    // Plays the database's answer. The list must hold five values, since the array is not
    // initialised and a shorter list would leave stray bytes in it.
    void Ack(std::initializer_list<uint8_t> v, uint16_t lock, uint16_t result) {
        uint8_t stats[5];
        std::copy(v.begin(), v.end(), stats);
        StatPoints::FreeStatSetAck(*player, stats, lock, result);
    }

    databox_test::TestWorld world;
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    StatPointsItems items;
    uint16_t resetItem = 0;
};

TEST_F(StatPointsTest, IncreaseRefusalsComeInTheirOrder) {
    struct Case {
        const char* what;
        uint16_t owned;
        std::initializer_list<uint8_t> stats;
        uint8_t mode, lock, index;
        const char* answer;
    } cases[] = {
        {"a mode that allows no change", 3, {0, 0, 0, 0, 0}, 3, 0, 0, "4/97 2759"},
        // No point left: refused before the index is looked at.
        {"no point left, bad index", 3, {1, 1, 1, 0, 0}, 1, 0, 9, "4/97 2754"},
        {"no point owned", 0, {0, 0, 0, 0, 0}, 2, 0, 0, "4/97 2754"},
        {"an index past MEN", 3, {0, 0, 0, 0, 0}, 1, 0, 5, "4/97 2755"},
        {"a change pending", 3, {0, 0, 0, 0, 0}, 6, 1, 0, "4/97 2759"},
    };
    // The second case breaks two rules at once, 1 + 1 + 1 points used of 3 and index 9, so its
    // code shows which check comes first. 2759 answers both a mode that forbids the change and a
    // pending one. A refusal must leave the lock as it was: clearing it in the last case would let
    // a second change overtake the first.
    for (const Case& c : cases) {
        Owned(c.owned);
        Stats(c.stats);
        player->so_SetMode(c.mode);
        state->freeStatLock = c.lock;
        StatPoints::sp_NC_CHAR_STAT_INCPOINT_REQ(*player, c.index);
        EXPECT_EQ(Answers(), std::vector<std::string>{c.answer}) << c.what;
        EXPECT_TRUE(db.Sent().empty()) << c.what;
        EXPECT_EQ(state->freeStatLock, c.lock) << c.what;
    }
}

TEST_F(StatPointsTest, AnIncreaseWaitsForTheDatabaseAndOneAtATime) {
    Stats({1, 0, 0, 0, 0});
    StatPoints::sp_NC_CHAR_STAT_INCPOINT_REQ(*player, 2);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    ASSERT_EQ(r.size(), size_t(layout::kFreeStatSetShort));
    EXPECT_EQ(Field<uint16_t>(r, 0), 4 << 10 | 209);
    EXPECT_EQ(Field<uint16_t>(r, 2), uint16_t(player->so_OwnHandle()));
    EXPECT_EQ(Field<uint32_t>(r, 4), 501u);
    EXPECT_EQ(uint8_t(r[8]), 3);  // owned
    // The packet carries the set as it would become, not the step: {1, 0, 0, 0, 0} with index 2
    // raised is {1, 0, 1, 0, 0}.
    EXPECT_EQ(r.substr(9, 5), std::string("\1\0\1\0\0", 5));
    EXPECT_EQ(uint8_t(r[16]), 0);  // no item
    // Nothing changed yet, and a second request waits its turn.
    EXPECT_EQ(state->base.statPoints[2], 0);
    EXPECT_EQ(state->freeStatLock, 1);
    StatPoints::sp_NC_CHAR_STAT_INCPOINT_REQ(*player, 0);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/97 2759"});

    // 0xFFFF stands for no inventory lock, as an increase uses no item. The success answer 4/95
    // then carries the index that grew, 2.
    Ack({1, 0, 1, 0, 0}, 0xFFFF, Code::Success);
    EXPECT_EQ(state->base.statPoints[2], 1);
    EXPECT_EQ(state->freeStatLock, 0);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/95 2"});
    StatPoints::sp_StatRemainSend(*player);
    // Three points owned less the two now used leaves 1.
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/91 1"});
}

TEST_F(StatPointsTest, AnAnswerNeverTakesACounterAboveTheOwnedPoints) {
    // MaxFreeStat is 50 in the sample; the owned points (3) bound a counter.
    struct Case {
        std::initializer_list<uint8_t> stats;
        uint16_t result;
        const char* answer;
    } cases[] = {
        {{4, 0, 0, 0, 0}, Code::Success, "4/97 2754"},
        {{2, 2, 0, 0, 0}, Code::Success, "4/97 2754"},
        {{1, 0, 0, 0, 0}, 9999, "4/97 9999"},
    };
    // {2, 2, 0, 0, 0} has no counter above 3, yet it is refused: the sum, 4, is what may not pass
    // the owned points. A failure result such as 9999 reaches the client unchanged. The lock is
    // freed in each case, or the player could make no further change.
    for (const Case& c : cases) {
        Stats({0, 0, 0, 0, 0});
        state->freeStatLock = 1;
        Ack(c.stats, 0xFFFF, c.result);
        EXPECT_EQ(Answers(), std::vector<std::string>{c.answer});
        EXPECT_EQ(state->base.statPoints[0], 0);
        EXPECT_EQ(state->freeStatLock, 0);
    }
}

TEST_F(StatPointsTest, ADecreaseNeedsTheResetItemEvenWithPointsLeft) {
    Stats({1, 0, 0, 0, 0});
    items.has = false;
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 0);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/103 2758"});
    items.has = true;
    // Stat 1 stands at 0 and has nothing to give back, which has its own code even with the item
    // at hand.
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 1);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/103 2757"});
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 5);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/103 2755"});
    // A mode that allows no change is ignored without an answer.
    player->so_SetMode(3);
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 0);
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(items.requests.empty());
    EXPECT_EQ(state->freeStatLock, 0);
}

TEST_F(StatPointsTest, TheLastItemOfAStackDeletesItsCellAndALargerStackShrinks) {
    for (uint32_t lot : {1u, 3u}) {
        items.requests.clear();
        items.records.clear();
        items.has = true;
        items.cell.lot = lot;
        Stats({2, 0, 0, 0, 0});
        // No answer is played in this loop, so the lock of the round before has to be cleared by
        // hand.
        state->freeStatLock = 0;
        StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 0);
        ASSERT_EQ(items.requests.size(), 1u);
        const std::string& r = items.requests[0];
        ASSERT_EQ(r.size(), 29u);
        EXPECT_EQ(r.substr(9, 5), std::string("\1\0\0\0\0", 5));
        EXPECT_EQ(Field<uint16_t>(r, 14), 40);  // the road's lock index
        EXPECT_EQ(uint8_t(r[16]), 1);
        // Set when the stack is used up: a lot of 1 leaves 0 and the cell goes, a lot of 3 leaves
        // 2 and the cell stays.
        EXPECT_EQ(uint8_t(r[17]), lot == 1 ? 1 : 0);
        EXPECT_EQ(Field<uint64_t>(r, 18), items.cell.key);
        EXPECT_EQ(Field<uint16_t>(r, 26), resetItem);
        EXPECT_EQ(uint8_t(r[28]), 1);
        ASSERT_EQ(items.records[0].cellCount, 1);
        EXPECT_EQ(items.records[0].cells[0].slot, 7);
        EXPECT_EQ(items.records[0].cells[0].newLot, lot - 1);
        // Names the message for a failure on the item road, the same 4/103 that refuses a
        // decrease.
        EXPECT_EQ(items.records[0].failCommand, 4 << 10 | 103);
        EXPECT_EQ(state->base.statPoints[0], 2);  // nothing before the answer
        EXPECT_EQ(state->freeStatLock, 1);
    }
    // The road refused (no link, no room): nothing is pending.
    items.refuse = true;
    state->freeStatLock = 0;
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(*player, 0);
    // The lock may be held only while an answer is due. Had it stayed set after a refused request,
    // no answer would come to release it.
    EXPECT_EQ(state->freeStatLock, 0);
}

TEST_F(StatPointsTest, ADecreaseAnswerAppliesOrFreesItsLock) {
    Stats({2, 1, 0, 0, 0});
    Sent();
    state->freeStatLock = 1;
    // A failed decrease gives the inventory lock back unused and keeps the counter at 1.
    Ack({2, 0, 0, 0, 0}, 40, 2760);
    EXPECT_EQ(items.freed, std::vector<uint16_t>{40});
    EXPECT_TRUE(items.applied.empty());
    EXPECT_EQ(state->base.statPoints[1], 1);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/103 2760"});

    state->freeStatLock = 1;
    Ack({2, 0, 0, 0, 0}, 41, Code::Success);
    // On success the lock is applied instead, and 4/101 carries the index that fell, 1.
    EXPECT_EQ(items.applied, std::vector<uint16_t>{41});
    EXPECT_EQ(state->base.statPoints[1], 0);
    EXPECT_EQ(state->freeStatLock, 0);
    EXPECT_EQ(Answers(), std::vector<std::string>{"4/101 1"});
}

TEST_F(StatPointsTest, TheOlderAnswersMoveOnePoint) {
    const int32_t lostAndFree = g_OrvelCommonParameter.scp_GetParameter()[OrvelCommonParameter::kLostAndFree];
    // MaxFreeStat is read from bit 8 up, so 50 is stored as 12800. The parameter is global, hence
    // the saved value put back at the end.
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLostAndFree, 50 << 8);  // MaxFreeStat 50
    Stats({0, 0, 0, 0, 0});
    StatPoints::OldIncrease(*player, 4);
    EXPECT_EQ(state->base.statPoints[4], 1);
    StatPoints::OldIncrease(*player, 7);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"4/95 4", "4/97 2755"}));
    // With the total forced to 0 while stat 4 still holds 1, the first decrease would take the
    // total below zero; it has to stop at 0 as the counter does.
    state->base.statPointCounter = 0;
    StatPoints::OldDecrease(*player, 4, 12);
    StatPoints::OldDecrease(*player, 4, 13);  // already 0: stays 0
    EXPECT_EQ(state->base.statPoints[4], 0);
    EXPECT_EQ(state->base.statPointCounter, 0);
    // The second decrease moves nothing, yet its lock is applied too, so no item stays locked.
    EXPECT_EQ(items.applied, (std::vector<uint16_t>{12, 13}));
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLostAndFree, lostAndFree);
}

} // namespace
