// Leaving a mini house while its dice table waits for or shows a result: a
// seated player's move-out waits for the end of the game with its
// destination; an unseated one, or any player while no game is rolled,
// leaves at once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/ServerTick.h"
#include "house/DiceTaiSai.h"
#include "house/DiceTaiSaiHouseCalls.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/HouseTableRows.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseTables.h"
#include "item/PlayerMoney.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "support/TempDir.h"

namespace {

using namespace record_test;

// Tests whether a player who wants to leave a mini house goes at once or waits for the dice game.
// The fixture writes a game table and a rate table to disk, loads them, allocates a house, puts a
// dice table item in one of its furniture boxes and opens the dice table from that item. The test
// then asks DiceTaiSai_DeferMoveOut before and after a roll and reads the outcome from the dice
// record kept in the player's house state. The tables are loaded first because the opened item
// carries the number of the game row.
uint32_t g_diceLeaveNow = 1000;
uint32_t DiceLeaveNow() { return g_diceLeaveNow; }

struct DiceLeaveLevelOps : IdentityOps {
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return 30; }
};

// Writes the lowest n bytes of v, least significant first, whatever the host's byte order. With
// kTable, 884 or 0x0374, and n 2, at[0] becomes 0x74 and at[1] becomes 0x03.
void DiceLeavePut(uint8_t* at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) at[i] = uint8_t(v >> (8 * i));
}

class MiniHouseDiceLeaveTest : public RecordFixture {
protected:
    static constexpr uint16_t kTable = 884;

    void SetUp() override {
        RecordFixture::SetUp();
        // The source returns g_diceLeaveNow, which no step changes, so the tick stays at 1000 and
        // no wait can run out between two calls.
        ServerTick::SetSource(&DiceLeaveNow);
        UsePlayerOps(&levels_);
        InstallHousePlayerOps();
        g_MiniHouseTaiSaiResult.tsrt_Make(0);
        // The fifteen rates rise in steps of 50, from 100 at index 0 to 800 at index 14.
        for (int i = 0; i < 15; ++i) g_MiniHouseTaiSaiDividend.tsd_SetRate(i, uint16_t(100 + 50 * i));
        DiceGame row{};
        // This number must equal the ir_ItemID given to the furniture item below, so that the item
        // and the game row belong together.
        DiceLeavePut(row.raw, kTable, 2);
        DiceLeavePut(row.raw + 12, 100000, 4);
        DiceLeavePut(row.raw + 16, 3000, 2);
        DiceLeavePut(row.raw + 18, 2000, 2);
        BinaryTableWriter games = BinaryTableWriter::For<DiceGame>();
        games.btw_AddRow(row);
        ASSERT_TRUE(games.btw_Write(DiceGame::kFile));
        BinaryTableWriter rates = BinaryTableWriter::For<DiceRate>();
        // Every rate row gets the same value 1 in its first four bytes, so no row is favoured over
        // another.
        for (int i = 0; i < 216; ++i) {
            DiceRate r{};
            DiceLeavePut(r.raw, 1, 4);
            rates.btw_AddRow(r);
        }
        ASSERT_TRUE(rates.btw_Write(DiceRate::kFile));
        ASSERT_TRUE(gMiniHouseDiecGame.bdb_TryReadData(DiceGame::kFile));
        ASSERT_TRUE(gMiniHouseDiceRate.bdb_TryReadData(DiceRate::kFile));
        ASSERT_TRUE(house::DiceWeights_Load());

        ObjectHandle h = kNoObject;
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MiniHouse);
        ASSERT_NE(o, nullptr);
        houseHandle_ = uint16_t(o->so_OwnHandle());
        house_ = house::MiniHouse::Of(o);
        ASSERT_NE(house_, nullptr);
        ItemInventoryCell* cell = house_->so_mh_GetFurnitureBox(16)->ib_MutableCell(0);
        cell->iic_Item.ir_ItemID = kTable;
        cell->iic_Item.ir_RegNo = 0xD1CE;
        cell->iic_Item.ir_Attr[0] = 1;
        ASSERT_TRUE(house_->smh_Dice().so_mh_DiceTaiSai_Open(&cell->iic_Item, 0));
        // Both players are tied to the house by handle alone; neither goes through so_mh_Enter.
        // Bob gets the same setup as Alice, so the seat at the dice table is what tells them apart
        // later.
        for (Player* p : {alice, bob}) {
            HousePlayerState::Of(*p)->miniHouse = houseHandle_;
            p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
            PlayerMoney::sp_SetMoney(*p, 100000);
        }
        outside_.mlr_SetMap(Name3("Rou"));
        outside_.mlr_SetPoint(2000, 1000);
    }
    // The house goes first, while its ops and state makers are still installed. The tick source is
    // cleared last, after the base fixture has finished its own teardown.
    void TearDown() override {
        g_OrvelObjectManager.som_FreeObject(houseHandle_, 0, 0);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::MiniHouse, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
        RecordFixture::TearDown();
        ServerTick::SetSource(nullptr);
    }
    house::DiceBetRecord& Record(Player* p) { return HousePlayerState::Of(*p)->dice; }

    DiceLeaveLevelOps levels_;
    zone_test::ScopedTempDir dir_;
    uint16_t houseHandle_ = 0;
    house::MiniHouse* house_ = nullptr;
    MapLinkRecord outside_{};
};

TEST_F(MiniHouseDiceLeaveTest, OnlyASeatedPlayerOfARolledTableWaitsWithHisDestination) {
    house::DiceTable& table = house_->smh_Dice();
    ASSERT_EQ(table.so_mh_DiceTaiSai_Enter(alice), house::kJoinDone);
    // No game rolled: everyone leaves at once.
    EXPECT_FALSE(house::DiceTaiSai_DeferMoveOut(*house_, *alice, outside_));
    EXPECT_EQ(Record(alice).moveOutPending, 0);

    house::DiceBet bet{0, 100};
    // The roll needs a bet and the timer step before it. The asserts on kRolled and state 2 stop
    // the test here if the game did not start, because the checks below would otherwise prove
    // nothing.
    ASSERT_EQ(table.so_mh_DiceTaiSai_Betting(alice, &bet), house::kBetDone);
    table.so_mh_DiceTaiSai_BroadSetTimer(&bet, 0);
    ASSERT_EQ(table.so_mh_DiceTaiSai_DiceRoll(), house::kRolled);
    ASSERT_EQ(table.so_mh_DiceTaiSai_GetState(), 2);
    // Not seated: he goes now, nothing kept.
    EXPECT_FALSE(house::DiceTaiSai_DeferMoveOut(*house_, *bob, outside_));
    EXPECT_EQ(Record(bob).moveOutPending, 0);
    // Seated: he waits, with where he goes.
    EXPECT_TRUE(house::DiceTaiSai_DeferMoveOut(*house_, *alice, outside_));
    EXPECT_EQ(Record(alice).moveOutPending, 1);
    EXPECT_EQ(Record(alice).moveOutMap, Name3("Rou"));
    EXPECT_EQ(Record(alice).moveOutX, 2000);
    EXPECT_EQ(Record(alice).moveOutY, 1000);
    // A seat left behind in another house counts for nothing.
    HousePlayerState::Of(*alice)->miniHouse = 0xFFFF;
    // Only the house handle changed; Alice's dice record still holds her pending move-out. The
    // seat check must therefore compare the house as well as the record.
    EXPECT_FALSE(house::so_ply_DiceTaiSai_IsSeated(*alice));
}

} // namespace
