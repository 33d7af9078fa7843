// The item database road over real sockets: the reward inventory's page is
// asked of the database peer (4/153) and filled from its answer (4/154)
// into the client's 12/45.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"

namespace item_db_process_test {

namespace {

using namespace zone_e2e;

class ItemDBProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
    }
};

TEST_F(ItemDBProcess, RewardPageTwoAsksForSlots48To71AndFillsFromTheAnswer) {
    const peers::StoredCharacter& c = Character(0);
    peers::CharacterItems items = local_->Items().Get(c.charNo).value_or(peers::CharacterItems{});
    const peers::CharacterItems before = items;
    std::string error;
    // Slots just outside the page and two inside it; the id of a stack of the
    // world's own inventory item, so the zone knows its kind.
    ASSERT_FALSE(before.Box(9).empty());
    const peers::StoredItem sample = before.Box(9).front();
    for (uint16_t slot : {47, 48, 71, 72}) {
        peers::StoredItem i = sample;
        i.box = 2;
        i.slot = slot;
        i.regNo = 0x7000 + slot;
        ASSERT_TRUE(items.Add(i, &error)) << error;
    }
    local_->Items().Put(c.charNo, items);

    Player p = Enter(c.id);
    ASSERT_NE(p.handle, 0xFFFF);
    std::string page;
    page.push_back(2);
    page.push_back(0);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 44), page));
    std::optional<Frame> got = p.Until([](const Frame& f) {
        return f.command == Command(12, 45) || f.command == Command(12, 46);
    });
    ASSERT_TRUE(got) << p.Printed();
    ASSERT_EQ(got->command, Command(12, 45));
    ASSERT_GE(got->body.size(), 1u);
    EXPECT_EQ(uint8_t(got->body[0]), 2);
    // The records: {length, location 2 << 10 | cell, item form}, cells 0 and 1.
    ASSERT_GE(got->body.size(), 4u);
    EXPECT_EQ(U16(got->body, 2), uint16_t(2 << 10 | 0));

    auto asked = local_->GameDB().FramesOf(Command(4, 153));
    ASSERT_EQ(asked.size(), 1u);
    const std::string& b = asked[0].frame.body;
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(U16(b, 0), p.handle);
    EXPECT_EQ(uint8_t(b[6]), 2);
    EXPECT_EQ(U16(b, 12), 48);
    EXPECT_EQ(U16(b, 14), 71);
}

} // namespace

}  // namespace item_db_process_test
