// The item-feature subsystem's handlers of the database's acknowledgements:
// mover upgrades, random options, class and chat-colour changes, map-link
// scrolls and item mixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item/ItemService.h"
#include "itemfeature/ItemFeaturePacketHandlers.h"
#include "itemfeature/ItemFeatureService.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace record_test;
using DB = ItemFeatureGameDBPackets;

// Stands in for the real item operations: each call is appended as text to the object's record, so
// a test can compare the whole sequence. The apply call returns the record's applyOk, which lets a
// test choose the result without any real inventory.
struct ItemOps : item::ObjectOps {
    bool icl_Apply_N_Free(OrvelObjectClass::OrvelObject& self, uint16_t i) override {
        Call(self, "apply " + std::to_string(i));
        return Rec(self).applyOk;
    }
    void icl_Free(OrvelObjectClass::OrvelObject& self, uint16_t i) override { Call(self, "free " + std::to_string(i)); }
};

struct FeatureOps : itemfeature::ObjectOps {
    void sp_SetMoverUpgradeWaiting(OrvelObjectClass::OrvelObject& self, int v) override {
        Call(self, "moverwait " + std::to_string(v));
    }
};

class ItemFeatureRecords : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &features);
    }
    void TearDown() override {
        // The tables were handed pointers to this fixture's own members, which end with the test,
        // so they must be taken out here or a later call would follow a dead pointer.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }

    ItemOps items;
    FeatureOps features;
};

TEST_F(ItemFeatureRecords, EveryHandlerDropsAPacketShorterThanItsLayout) {
    // Each handler is paired with the length of its layout. The mover upgrade's 117 is the length
    // the next test sends whole and gets answered.
    const ShortCase<GameDBSession> db[] = {
        {&DB::gds_NC_ITEMDB_MOVER_UPGRADE_ACK, 117},
        {&DB::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK, 116},
        {&DB::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK, 12},
        {&DB::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, 12},
        {&DB::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK, 10},
        {&DB::gds_NC_ITEMDB_CLASS_CHANGE_ACK, 12},
        {&DB::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK, 25},
        {&DB::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK, 30},
        {&DB::gds_NC_ITEMDB_MIX_ITEM_ACK, 12},
    };
    ExpectDropped(SendShort(db));
}

TEST_F(ItemFeatureRecords, MoverUpgradeAnswersWithTheAcknowledgementsBytes) {
    Packet p(117);
    p.Put<uint16_t>(0, MakeCommandWord(13, 173));
    p.Put<uint16_t>(2, 3);
    p.Put<uint32_t>(4, 502);
    p.Put<uint16_t>(8, Handle(bob));
    p.Put<uint16_t>(10, 12848);
    p.Put<uint8_t>(12, 0x11);
    p.Put<uint8_t>(13, 0x22);
    p.Put<uint16_t>(14, 0x4433);
    // A ramp of 0 to 100 fills the last 101 bytes (16 + 101 = 117), so a copy that is shifted or
    // cut short shows at its two ends, r[9] and r[109].
    for (int i = 0; i < 101; ++i) p.data()[16 + i] = char(i);
    GameDBSession s;
    DB::gds_NC_ITEMDB_MOVER_UPGRADE_ACK(s, p.data(), p.n);
    std::vector<std::string> out = Packets(*bob);
    ASSERT_EQ(out.size(), 1u);
    const std::string& r = out[0];
    ASSERT_EQ(r.size(), 110u);
    // The bytes go through uint8_t first because a signed char of 0x80 or more would be
    // sign-extended and spoil the combined word.
    EXPECT_EQ(uint16_t(uint8_t(r[0]) | uint8_t(r[1]) << 8), MakeCommandWord(12, 82));
    // The answer carries 12840 although the database sent 12848: the code is translated, not
    // passed on.
    EXPECT_EQ(uint8_t(r[2]) | uint8_t(r[3]) << 8, 12840);
    // The length 5 is given because the leading zero byte would otherwise end the string at once.
    // 0x4433 was stored low byte first, hence 33 before 44.
    EXPECT_EQ(std::string(r.data() + 4, 5), std::string("\x00\x11\x22\x33\x44", 5));
    EXPECT_EQ(r[9], 0);
    EXPECT_EQ(r[109], char(100));
    // The order counts: the cells held under index 3, taken from offset 2 of the packet, are
    // applied before the waiting state is cleared.
    EXPECT_EQ(Rec(*bob).calls, (std::vector<std::string>{"apply 3", "moverwait 0"}));
}

} // namespace
