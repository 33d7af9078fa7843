// Items made by an operator over the real zoneserver: "&makeitem" typed in
// chat asks the database peer to create the item in the first free cell;
// once it agrees the item is the player's (he can drop it). Players without
// the right, unknown names and the database's refusal create nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DropTables.h"

namespace item_create_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U64;
namespace drops = worldgen::drops;

constexpr uint8_t kOperatorLevel = 100;

class ItemCreateProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The first character is an operator; both stand on the arena, apart
        // from the drop slime.
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.adminLevel = kOperatorLevel;
            if (i == 1) c.adminLevel = 0;
        });
        Place(0, drops::kMap, drops::kSlimeX - 900, drops::kSlimeY + 300);
        Place(1, drops::kMap, drops::kSlimeX - 900, drops::kSlimeY + 400);
        StartWithItems();
    }
    static void Say(Player& p, const std::string& text) {
        std::string body(1, char(text.size()));
        body += text;
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), body));
    }
    size_t CreateRequests() { return local_->GameDB().FramesOf(Command(13, 1)).size(); }
    // The n-th creation request the database peer got, once it came.
    std::optional<std::string> CreateRequest(size_t n, int ms = 10000) {
        if (!peers::ServerPeer::WaitFor([&] { return CreateRequests() > n; }, ms)) return std::nullopt;
        return local_->GameDB().FramesOf(Command(13, 1))[n].frame.body;
    }
    // The stored item of the character at an inventory slot.
    std::optional<peers::StoredItem> Stored(uint32_t charNo, uint16_t slot) {
        const std::optional<peers::CharacterItems> items = local_->Items().Get(charNo);
        if (!items) return std::nullopt;
        for (const peers::StoredItem& i : items->Box(9))
            if (i.slot == slot) return i;
        return std::nullopt;
    }
};

TEST_F(ItemCreateProcess, AnOperatorsItemIsCreatedInHisFirstFreeCellAndIsHis) {
    const peers::StoredCharacter& c = Character(0);
    Player a = Enter(c.id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(Say(a, "&makeitem DropHerb"));
    std::optional<std::string> r = CreateRequest(0);
    ASSERT_TRUE(r) << a.Printed();
    // {handle, charNo, lock, charNo, map, x, y, cell, regNo, id, 46, form}
    ASSERT_GE(r->size(), 46u);
    EXPECT_EQ(U16(*r, 0), a.handle);
    EXPECT_EQ(U32(*r, 2), c.charNo);
    EXPECT_EQ(U32(*r, 8), c.charNo);
    EXPECT_EQ(std::string(r->c_str() + 12), drops::kMap);
    const uint16_t cell = U16(*r, 32);
    EXPECT_EQ(cell >> 10, 9);
    EXPECT_EQ(U16(*r, 42), drops::kHerb);
    EXPECT_EQ(U16(*r, 44), 46);
    // The herb comes as a whole stack of its row (50).
    ASSERT_EQ(r->size(), 46u + 2);
    EXPECT_EQ(U16(*r, 46), 50);
    const uint16_t slot = cell & 0x3FF;
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Stored(c.charNo, slot).has_value(); }));
    EXPECT_EQ(Stored(c.charNo, slot)->itemID, drops::kHerb);

    // The zone holds it too: a herb of that cell can be dropped (asked,
    // confirmed) and lies on the ground. The cell may still wait for the
    // database's answer: then the drop is refused and asked again.
    std::string drop(6, '\0');
    const uint32_t count = 1;
    std::memcpy(drop.data(), &cell, 2);
    std::memcpy(drop.data() + 2, &count, 4);
    std::optional<Frame> asked;
    for (int attempt = 0; attempt < 20 && !(asked && U16(asked->body, 0) == 769); ++attempt) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 7), drop));
        asked = a.Until([](const Frame& f) { return f.command == Command(12, 8); });
    }
    ASSERT_TRUE(asked && U16(asked->body, 0) == 769) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
    std::optional<Frame> down = a.Until([](const Frame& f) { return GroundItemOf(f, drops::kHerb); });
    EXPECT_TRUE(down.has_value()) << a.Printed();
}

TEST_F(ItemCreateProcess, RefusedOrUnallowedCreationsLeaveNothing) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const peers::StoredCharacter& c = Character(0);
    // A player without the operator's level, and an unknown item: no request.
    ASSERT_NO_FATAL_FAILURE(Say(b, "&makeitem DropHerb"));
    ASSERT_NO_FATAL_FAILURE(Say(a, "&makeitem NoSuchItem"));
    EXPECT_FALSE(CreateRequest(0, 1500)) << a.Printed();

    // The database refuses: the store is unchanged and the cell stays free,
    // so the next creation asks for that same cell.
    local_->ItemPlay().RefuseWith(777);
    ASSERT_NO_FATAL_FAILURE(Say(a, "&makeitem DropBlade"));
    std::optional<std::string> refused = CreateRequest(0);
    ASSERT_TRUE(refused) << a.Printed();
    const uint16_t cell = U16(*refused, 32);
    local_->ItemPlay().RefuseWith(0);
    std::optional<std::string> again;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(Say(a, "&makeitem DropBlade"));
        again = CreateRequest(1 + size_t(attempt), 3000);
        ASSERT_TRUE(again) << a.Printed();
        if (U16(*again, 32) == cell) break;  // the refusal's answer had reached the zone
    }
    EXPECT_EQ(U16(*again, 32), cell);
    EXPECT_NE(U64(*again, 34), U64(*refused, 34));  // a new item each time
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Stored(c.charNo, cell & 0x3FF).has_value(); }));
    EXPECT_EQ(Stored(c.charNo, cell & 0x3FF)->regNo, U64(*again, 34));
}

} // namespace

}  // namespace item_create_process_test
