// The charge of a worn costume weapon and shield: spent by attacks, told and
// saved at every tenth, and the break at 0: the client told, the item's
// destruction asked of the database (the cell empties only on its success)
// and the game-log record written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/CostumeCharge.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using Loc = ItemCellLocation;

constexpr uint16_t kBlade = 67;    // costume weapon (class 26)
constexpr uint16_t kBuckler = 78;  // costume shield (class 37)

using zone_test::U16;
using zone_test::U32;
using zone_test::U64;

// Keeps the frames whose first word is the given department and command, in sending order. They
// stay whole, so offsets into a result count from the command word and the payload starts at 2.
std::vector<std::string> OfCommand(const std::vector<std::string>& frames, uint32_t dept, uint32_t cmd) {
    std::vector<std::string> out;
    for (const std::string& f : frames)
        if (U16(f, 0) == MakeCommandWord(dept, cmd)) out.push_back(f);
    return out;
}

class CostumeCharge : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(2);
    }
    ItemInventoryCell& Equip(int slot) { return *PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(slot); }
    // Overwrites the cell with a fresh record whose first four attribute bytes hold the charge, so
    // loops can call it again after a charge has run out or the item is gone.
    void Wear(int slot, uint16_t id, uint32_t charge, uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        std::memcpy(r.ir_Attr, &charge, 4);
        Equip(slot).iic_Store(r);
    }
    // Takes the packets gathered for alice and clears the batch, so each call returns only what
    // came since the one before.
    std::vector<std::string> Client() {
        std::vector<std::string> f = Packets(*alice);
        alice->sp_OutputBatch().pcb_Clear();
        return f;
    }
    // Feeds the database's answer straight to its handler. The word at 8 is copied from the
    // request, which ties the answer to it; 501 is the same number the log record carries for
    // alice.
    void DestroyAnswer(const std::string& request, uint16_t result) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, 90));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, 501);
        a.Put<uint16_t>(8, U16(request, 8));
        a.Put<uint16_t>(10, result);
        ItemReloc::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
    }

    databox_test::TestWorld world;
};

TEST_F(CostumeCharge, NoticesAndSavesComeAtEveryTenthAndUnlimitedStaysQuiet) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct Case {
        uint32_t charge;
        bool notify;
        int notices, saves;
    } cases[] = {
        {21, false, 1, 1},  // 20: told and saved
        {12, false, 0, 0},
        {12, true, 1, 0},   // told on demand, saved only at a tenth
        {100000001, true, 0, 0},
    };
    for (const Case& c : cases) {
        Wear(13, kBlade, c.charge, 0xB1);
        costume::Decrease(*alice, costume::Weapon, c.notify);
        // An unlimited charge is counted down as well: 100000001 becomes 100000000, a multiple of
        // ten, and still nothing is told or saved, even with notify set.
        EXPECT_EQ(costume::Charge(*alice, costume::Weapon), c.charge - 1);
        EXPECT_EQ(int(OfCommand(Client(), 12, 55).size()), c.notices) << c.charge;
        // Sent() returns the frames since its last call, so the save made for 21 is not counted
        // again for 12.
        EXPECT_EQ(int(OfCommand(db.Sent(), 13, 143).size()), c.saves) << c.charge;
    }
}

TEST_F(CostumeCharge, TheLastChargeBreaksTheCostumeOnlyWhenTheDatabaseConfirms) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    zone_test::LinkCapture<GameLogSession> log(GameLogLinks());
    // The refusal 2946 comes first and leaves the spent shield in its cell; Wear then puts a new
    // one with charge 1 over it for the pass that succeeds with 2945.
    for (uint16_t refusalThenSuccess : {uint16_t(2946), uint16_t(2945)}) {
        Wear(29, kBuckler, 1, 0xC0FFEE);
        // Goes from 1 to 0 with notify off, so the notice comes from reaching 0. The shield has
        // its own commands, 102 for the notice and 200 for the save, where the weapon uses 55 and
        // 143.
        costume::Decrease(*alice, costume::Shield, false);
        const std::vector<std::string> client = Client();
        ASSERT_EQ(OfCommand(client, 12, 102).size(), 1u);
        EXPECT_EQ(U32(OfCommand(client, 12, 102)[0], 2), 0u);
        const std::vector<std::string> broken = OfCommand(client, 12, 56);
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_EQ(broken[0].size(), 4u);
        EXPECT_EQ(U16(broken[0], 2), Loc::icl_Make(ItemBoxType::Equipment, 29));

        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(OfCommand(sent, 13, 200).size(), 1u) << "the save of 0";
        const std::vector<std::string> destroy = OfCommand(sent, 13, 89);
        ASSERT_EQ(destroy.size(), 1u);
        EXPECT_EQ(U64(destroy[0], 25), 0xC0FFEEu);
        EXPECT_FALSE(Equip(29).iic_Item.ir_IsEmpty()) << "nothing leaves before the answer";
        EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(Loc::icl_Make(ItemBoxType::Equipment, 29)));

        const std::vector<std::string> logged = OfCommand(log.Sent(), 1, 530);
        // Written at the break and not at the answer, so a refused destruction has its log record
        // too.
        ASSERT_EQ(logged.size(), 1u);
        ASSERT_EQ(logged[0].size(), 34u);
        EXPECT_EQ(U32(logged[0], 2), 501u);
        EXPECT_EQ(U64(logged[0], 6), 0xC0FFEEu);
        EXPECT_EQ(int32_t(U32(logged[0], 26)), alice->so_GetLocation()->x);
        EXPECT_EQ(int32_t(U32(logged[0], 30)), alice->so_GetLocation()->y);

        DestroyAnswer(destroy[0], refusalThenSuccess);
        // Both results release the lock, but only 2945 empties the cell; after 2946 the shield
        // stays there with charge 0.
        EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 0);
        EXPECT_EQ(Equip(29).iic_Item.ir_IsEmpty(), refusalThenSuccess == 2945);
        // A spent costume is spent no further and breaks only once.
        costume::Decrease(*alice, costume::Shield, true);
        EXPECT_TRUE(OfCommand(db.Sent(), 13, 89).empty());
        // Drops whatever the extra decrease told the client, or the next pass would count it among
        // its own frames.
        Client();
    }
}

TEST_F(CostumeCharge, ACellHeldByAnotherRequestIsNotDestroyed) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    Wear(13, kBlade, 1, 0xD1);
    ItemDB::LockListOf(*alice)->icl_OnlyLock(0, ItemBoxType::Equipment, 13);
    costume::Decrease(*alice, costume::Weapon, false);
    // The client still hears of the break; only the destruction request is held back by the lock,
    // and the costume stays in its cell.
    EXPECT_EQ(OfCommand(Client(), 12, 56).size(), 1u);
    EXPECT_TRUE(OfCommand(db.Sent(), 13, 89).empty());
    EXPECT_FALSE(Equip(13).iic_Item.ir_IsEmpty());
    EXPECT_EQ(costume::Charge(*alice, costume::Weapon), 0u) << "it refuses every swing";
}

} // namespace
