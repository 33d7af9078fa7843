// The item subsystem's handlers of the database's and the world manager's
// records: the item-money purchase, the storage's refusal and the client
// ping with its test item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "platform/Clock.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using DB = ItemGameDBPackets;

// Writes to the same call list as ItemOps, which lets a test check the order of calls across both
// interfaces.
struct PlayerOps : IdentityOps {
    void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& self, int v) override { Call(self, "npc " + std::to_string(v)); }
};

struct ItemOps : item::ObjectOps {
    item::PingItem ping;
    bool hasPing = false;
    bool icl_Apply_N_Free(OrvelObjectClass::OrvelObject& self, uint16_t i) override {
        Call(self, "apply " + std::to_string(i));
        // The call is logged either way; applyOk lets a test play a lock index for which nothing
        // was applied.
        return Rec(self).applyOk;
    }
    void icl_Free(OrvelObjectClass::OrvelObject& self, uint16_t i) override { Call(self, "free " + std::to_string(i)); }
    void sp_SetItemMoneyBuyWaiting(OrvelObjectClass::OrvelObject& self, int v) override {
        Call(self, "moneybuywait " + std::to_string(v));
    }
    bool sp_PingItem(const OrvelObjectClass::OrvelObject&, item::PingItem* out) override {
        *out = ping;
        // The item is written out even when the answer is false, so only the return value tells
        // whether there is one.
        return hasPing;
    }
    void sp_PingItemAdvance(OrvelObjectClass::OrvelObject& self) override { Call(self, "pingadvance"); }
};

class ItemRecords : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        platform::SetClock(&clock);
        UsePlayerOps(&ops);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
    }
    void TearDown() override {
        // The clock and both ops objects are members of the fixture, so the global pointers to
        // them must go before it is destroyed.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        platform::SetClock(nullptr);
        RecordFixture::TearDown();
    }

    platform::ManualClock clock;
    PlayerOps ops;
    ItemOps items;
};

TEST_F(ItemRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    // The number beside each handler is its full length; 12 and 92 are the sizes the tests below
    // send as whole packets.
    const ShortCase<GameDBSession> db[] = {
        {&DB::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK, 10},
        {&DB::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK, 12},
        {&DB::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB, 92},
    };
    const ShortCase<WorldManagerSession> wm[] = {
        {&ItemWorldManagerPackets::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD, 58},
        {&ItemWorldManagerPackets::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD, 8},
    };
    ExpectDropped(SendShort(db) + SendShort(wm));
}

TEST_F(ItemRecords, ItemMoneyPurchaseAppliesOrFreesForTheSameCharacterOnly) {
    auto ack = [&](uint16_t handle, uint32_t charNo, uint16_t result) {
        Packet p(12);
        p.Put<uint16_t>(0, MakeCommandWord(13, 178));
        // The lock index. It comes back as the 7 in "apply 7", "free 7" and the lock log.
        p.Put<uint16_t>(2, 7);
        p.Put<uint32_t>(4, charNo);
        p.Put<uint16_t>(8, handle);
        p.Put<uint16_t>(10, result);
        GameDBSession s;
        DB::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(s, p.data(), p.n);
    };
    ack(Handle(alice), 501, 12864);
    // Result 12864 applies the lock and reports 513. Any change to the order of these calls fails
    // the test.
    EXPECT_EQ(Rec(*alice).calls, (std::vector<std::string>{"apply 7", "error 12/4 513", "npc 1", "moneybuywait 0"}));
    Rec(*alice).calls.clear();
    ack(Handle(alice), 501, 1);
    // Result 1 is reported as 12865 and the lock is freed, not applied. Both outcomes end with
    // "npc 1" and "moneybuywait 0", so the player is not left waiting after a refusal.
    EXPECT_EQ(Rec(*alice).calls,
              (std::vector<std::string>{"error 12/4 12865", "free 7", "npc 1", "moneybuywait 0"}));
    Rec(*alice).calls.clear();
    // Another character on the handle, or nobody: nothing happens.
    ack(Handle(alice), 502, 12864);
    // The first packet has the right handle but charNo 502, the second the right charNo but a
    // handle of nobody. Handle and character must both match.
    ack(0xFFF0, 501, 12864);
    EXPECT_TRUE(Rec(*alice).calls.empty());
    EXPECT_TRUE(Rec(*bob).calls.empty());
    // Nothing applied: the lock index goes to the lock log.
    Rec(*alice).applyOk = false;
    ack(Handle(alice), 501, 12864);
    EXPECT_NE(FilesStartingWith("LockIndexLog").find("GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK : 7"),
              std::string::npos);
}

TEST_F(ItemRecords, DatabasePingAnswerAdvancesTheTestItemAndGoesToThePlayer) {
    Packet p(92);
    p.Put<uint16_t>(0, MakeCommandWord(2, 18));
    // Each byte holds its own offset, so a byte the handler changed stands out in the answer. The
    // handle is put in afterwards, or this loop would overwrite it.
    for (int i = 2; i < 92; ++i) p.data()[i] = char(i);
    p.Put<uint16_t>(14, Handle(bob));
    GameDBSession s;
    DB::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(s, p.data(), p.n);
    EXPECT_TRUE(Packets(*bob).empty());  // no test item in cell 0
    items.hasPing = true;
    items.ping.id = 2505;
    // Four different bytes make the order visible: the low byte comes first, as 04 03 02 01.
    clock.SetMonotonic(0x01020304);
    DB::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(s, p.data(), p.n);
    std::vector<std::string> out = Packets(*bob);
    ASSERT_EQ(out.size(), 1u);
    const std::string& r = out[0];
    ASSERT_EQ(r.size(), 92u);
    EXPECT_EQ(std::string(r.data() + 20, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(std::string(r.data() + 24, 4), "\x04\x03\x02\x01");
    // Offset 19 lies just before the two time fields and 91 is the last byte; both must come
    // through unchanged.
    EXPECT_EQ(r[19], char(19));
    EXPECT_EQ(r[91], char(91));
    // The handler ran twice but advanced once: without a test item it neither answers nor
    // advances.
    EXPECT_EQ(Rec(*bob).calls, std::vector<std::string>{"pingadvance"});
}

} // namespace
