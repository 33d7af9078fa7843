// A character's items over real sockets: the world manager peer takes them
// from the item store and sends them at login (4/46, the money and fame in
// the base record); the zone fills the character's boxes and sends each box
// to the client (4/71) as the store holds it, in parts when it is large.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"

namespace item_login_process_test {

namespace {

using namespace zone_e2e;

class ItemLoginProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
    }
    // The frames of the login up to the answer.
    std::vector<Frame> LoginFrames(const std::string& id) {
        Player p = Enter(id);
        EXPECT_NE(p.handle, 0xFFFF);
        return p.got;
    }
    static std::string Records(const peers::CharacterItems& items, uint8_t box) {
        std::string all;
        for (const peers::StoredItem& i : items.Box(box)) {
            const std::vector<uint8_t> r = i.ListRecord();
            all.append(r.begin(), r.end());
        }
        return all;
    }
};

TEST_F(ItemLoginProcess, TheStoredItemsReachTheClientByteForByte) {
    const peers::StoredCharacter& c = Character(0);
    const std::optional<peers::CharacterItems> items = local_->Items().Get(c.charNo);
    ASSERT_TRUE(items.has_value());
    ASSERT_FALSE(items->Box(9).empty());
    ASSERT_FALSE(items->Box(15).empty());

    std::vector<Frame> got = LoginFrames(c.id);
    std::vector<Frame> boxes;
    const Frame* base = nullptr;
    for (const Frame& f : got) {
        if (f.command == Command(4, 71)) boxes.push_back(f);
        if (f.command == Command(4, 56)) base = &f;
    }
    // Inventory, equipment, mini house, action items: one part each.
    const uint8_t order[] = {9, 8, 12, 15};
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(int(order[i]));
        const std::string records = Records(*items, order[i]);
        ASSERT_GE(boxes[i].body.size(), 3u);
        EXPECT_EQ(uint8_t(boxes[i].body[0]), items->Box(order[i]).size());
        EXPECT_EQ(uint8_t(boxes[i].body[1]), order[i]);
        EXPECT_EQ(uint8_t(boxes[i].body[2]), 1);
        EXPECT_EQ(boxes[i].body.substr(3), records);
    }
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->body.size(), sizeof(layout::CharBaseRecord));
    uint64_t money = 0;
    uint32_t fame = 0;
    memcpy(&money, base->body.data() + offsetof(layout::CharBaseRecord, money), 8);
    memcpy(&fame, base->body.data() + offsetof(layout::CharBaseRecord, fame), 4);
    EXPECT_EQ(money, items->money);
    EXPECT_EQ(fame, items->fame);
}

TEST_F(ItemLoginProcess, AFullInventoryComesInTwoRecordsAndGoesOutInTwoParts) {
    const peers::StoredCharacter& c = Character(1);
    peers::CharacterItems items;
    items.money = 77;
    for (uint16_t slot = 0; slot < 144; ++slot) {
        std::vector<uint8_t> weapon(65, 0);
        weapon[0] = uint8_t(slot % 10);
        weapon[64] = 1;
        ASSERT_TRUE(items.Add({9, slot, 0x1000u + slot, 45, weapon}, nullptr));
    }
    local_->Items().Put(c.charNo, items);

    std::vector<Frame> got = LoginFrames(c.id);
    std::string all;
    int parts = 0, entries = 0;
    for (const Frame& f : got) {
        if (f.command != Command(4, 71) || f.body.size() < 3 || f.body[1] != 9) continue;
        EXPECT_EQ(uint8_t(f.body[2]), parts == 0 ? 1 : 0);
        EXPECT_LE(f.body.size() - 3, 8000u);
        entries += uint8_t(f.body[0]);
        all += f.body.substr(3);
        ++parts;
    }
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(entries, 144);
    EXPECT_EQ(all, Records(items, 9));
}

} // namespace

}  // namespace item_login_process_test
