// Travel items over the real zoneserver: Aldric reads RecallRou in RouN and
// arrives at its recall point in Rou (6/9), one scroll spent; on a map that
// forbids recall the scroll answers 6/29 7746, the "RecallDisableField"
// notice and 1807, and nothing is spent. He saves a place with SilverWings,
// is recalled away and returns through the wing's portal, the wing still
// his; he saves a place into a slot of GoddessWing, adds a slot with a
// memory feather and flies back by spending a wing stone.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/TravelRows.h"
#include "tools/worldgen/WingRows.h"

namespace wing_process_test {

namespace {

using namespace zone_e2e;
namespace ts = worldgen::travelsample;
namespace ws = worldgen::wingsample;

// Slots within box 9, where the setup puts the items and every lookup here searches. They must
// stay distinct, because a lookup returns the first item found in a slot.
constexpr uint16_t kScrollSlot = 23;
constexpr uint16_t kSilverSlot = 24, kSparrowSlot = 25, kFeatherSlot = 26, kStoneSlot = 27;
// Must differ from the recall point: on the way back only these coordinates tell a return to the
// saved place from another recall, since both lie on the map kRecallMapID.
constexpr int32_t kSavedX = 2300, kSavedY = 1200;

// Builds a wing's attributes as a count byte followed by ten bytes per slot, so 1 slot gives 11
// bytes, 2 give 21 and 5 give 51. The first two bytes of a slot are where a saved map id later
// appears; 0xFFFF there marks a slot with no place.
std::vector<uint8_t> EmptySparrowSlots(uint8_t count) {
    std::vector<uint8_t> form{count};
    for (uint8_t i = 0; i < count; ++i) form.insert(form.end(), {0xFF, 0xFF, 0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0});
    return form;
}

class WingProcess : public ZoneProcess {
protected:
    // Aldric holds two recall scrolls and the wing items, standing at the
    // point of the map.
    void StartWithScrolls(const std::string& map, int32_t x, int32_t y, uint8_t sparrowSlots = 1) {
        // A fatal assertion only leaves this helper, not the test that called it. That is why each
        // test wraps the call and also checks for a skip or failure before entering the game.
        ASSERT_NO_FATAL_FAILURE(Place(0, map, x, y));
        StartWithItems();
        if (HasFatalFailure()) return;
        // Works on a local copy of the character's items; the additions reach the store only
        // through the Put at the end, which has to run before the player enters.
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        // Fields run box, slot, a number unique to each item, item id, attributes. For the
        // stackable items the attribute is the lot: two scrolls, one feather, two wing stones.
        ASSERT_TRUE(items.Add({9, kScrollSlot, 0x7E000001, ts::kRecallScroll, {2}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kSilverSlot, 0x7E000002, ws::kSilverWing, {0}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kSparrowSlot, 0x7E000003, ws::kSparrowWing, EmptySparrowSlots(sparrowSlots)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kFeatherSlot, 0x7E000004, ws::kFeather, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kStoneSlot, 0x7E000005, ws::kWingStone, {2}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    // Reads the item from the peer's store, not from what the client was told, so it shows what
    // was really persisted. An empty slot gives nullopt, which is how a used-up feather is
    // recognised.
    std::optional<peers::StoredItem> Stored(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return i;
        return std::nullopt;
    }
    // The body is exactly two bytes, slot then box. The braces matter: with parentheses,
    // std::string would take the pair as a repeat count and a character. The result only says
    // whether the frame was sent; the outcome comes in a later answer.
    static bool Use(Player& p, uint16_t slot) {
        return p.client->SendScrambled(Command(12, 21), std::string{char(slot), char(9)});
    }
    // The menu's item texts, in order.
    static std::vector<std::string> MenuItems(Player& p) {
        std::optional<Frame> menu = p.Until([](const Frame& f) { return f.command == Command(15, 1); }, 15000);
        std::vector<std::string> texts;
        // The item count sits at offset 141, so a shorter body cannot be read. A missing or short
        // menu yields an empty list, which fails the callers' checks on texts or size.
        if (!menu || menu->body.size() < 142) return texts;
        const size_t count = uint8_t(menu->body[141]);
        // Each entry takes 33 bytes, one leading byte and 32 of text, and the loop stops before an
        // entry the body does not fully hold. Two entries need 142 + 66 = 208 bytes.
        for (size_t i = 0; i < count && 142 + 33 * (i + 1) <= menu->body.size(); ++i) {
            const std::string text = menu->body.substr(142 + 33 * i + 1, 32);
            // Cuts the padding at the first NUL; a text filling all 32 bytes has none, and find's
            // npos then keeps it whole.
            texts.push_back(text.substr(0, text.find('\0')));
        }
        return texts;
    }
    // Waits for the arrival and answers it with 6/3, for tests that go on playing on the new map.
    // The first scroll test ends at the arrival, so it waits for 6/9 itself and sends no reply.
    static std::optional<Frame> Landed(Player& p) {
        std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 15000);
        if (landed) p.client->SendScrambled(Command(6, 3));
        return landed;
    }
    // Read the scroll: to the recall point, away from the saved place.
    void RecalledAway(Player& p) {
        // Spends one of the two scrolls, which tests counting consumption afterwards must allow
        // for.
        ASSERT_TRUE(UseScroll(p));
        std::optional<Frame> away = Landed(p);
        ASSERT_TRUE(away && away->body.size() >= 10) << p.Printed();
        ASSERT_EQ(int32_t(U32(away->body, 2)), ts::kRecallX);
    }
    // Gives nullopt when the stack is gone, so a comparison with a count also fails if the slot
    // has been emptied.
    std::optional<uint32_t> Scrolls() {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == kScrollSlot) return peers::StoredLot(i);
        return std::nullopt;
    }
    static bool UseScroll(Player& p) {
        return p.client->SendScrambled(Command(12, 21), std::string{char(kScrollSlot), char(9)});
    }
    // Returns 0 on a timeout or a short body, a value no test expects, so a missing answer fails
    // the comparison.
    static uint16_t UseCode(Player& p) {
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 22); }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : 0;
    }
};

TEST_F(WingProcess, ARecallScrollSendsItsReaderToTheRecallPoint) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls("Rou", 2300, 1200));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(UseScroll(p));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 15000);
    ASSERT_TRUE(landed && landed->body.size() >= 10) << p.Printed();
    // The arrival body holds the map id at offset 0, x at 2 and y at 6, hence the minimum of ten
    // bytes.
    EXPECT_EQ(U16(landed->body, 0), ts::kRecallMapID);
    EXPECT_EQ(int32_t(U32(landed->body, 2)), ts::kRecallX);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), ts::kRecallY);
    // Two scrolls less the one read. The store is read without waiting, so the spending must
    // already be recorded when the arrival is seen.
    EXPECT_EQ(Scrolls(), std::optional<uint32_t>(1));
}

TEST_F(WingProcess, AMapThatForbidsRecallRefusesTheScrollAndSpendsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls(ts::kNoRecallMap, 500, 1500));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(UseScroll(p));
    std::optional<Frame> code = p.Until([](const Frame& f) { return f.command == Command(6, 29); }, 15000);
    ASSERT_TRUE(code && code->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(code->body, 0), 7746);
    std::optional<Frame> notice = p.Until([](const Frame& f) { return f.command == Command(8, 17); }, 5000);
    ASSERT_TRUE(notice && !notice->body.empty()) << p.Printed();
    EXPECT_EQ(notice->body.substr(1), "Recall cannot be used here.");
    EXPECT_EQ(UseCode(p), 1807) << p.Printed();
    EXPECT_EQ(Scrolls(), std::optional<uint32_t>(2));
    // The spending of a scroll shows up as one 13/62 at the database, as the silver wing test
    // counts, so zero confirms that no consumption was even requested.
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 0u);
}

TEST_F(WingProcess, TheSilverWingSavesAPlaceAndReturnsThereAndStaysHis) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls("Rou", kSavedX, kSavedY));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);

    // Never saved: no portal in the menu.
    ASSERT_TRUE(Use(p, kSilverSlot));
    EXPECT_EQ(MenuItems(p), (std::vector<std::string>{"Save this place", "Cancel"})) << p.Printed();
    // Picks the first menu entry by its zero-based index. The same byte means saving here and
    // returning later, because the return entry moves to the front once a place is stored.
    ASSERT_TRUE(p.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
    EXPECT_EQ(UseCode(p), 1792) << p.Printed();
    // The store may be updated after the answer reaches the client, so the check polls. Saving
    // grows the attributes from one byte to 11: a flag, the map id, x and y.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::StoredItem> w = Stored(kSilverSlot);
        return w && w->attributes.size() == 11 && w->attributes[0] == 1;
    })) << p.Printed();
    const std::vector<uint8_t> saved = Stored(kSilverSlot)->attributes;
    // Values are stored low byte first: 2300 is 0x08FC, so bytes 3 to 6 hold FC 08 00 00.
    EXPECT_EQ(saved[1] | saved[2] << 8, ts::kRecallMapID);
    EXPECT_EQ(int32_t(saved[3] | saved[4] << 8 | saved[5] << 16 | saved[6] << 24), kSavedX);

    ASSERT_NO_FATAL_FAILURE(RecalledAway(p));
    ASSERT_TRUE(Use(p, kSilverSlot));
    const std::vector<std::string> menu = MenuItems(p);
    ASSERT_EQ(menu.size(), 3u) << p.Printed();
    EXPECT_EQ(menu[0], "Return to the saved place");
    ASSERT_TRUE(p.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
    std::optional<Frame> back = Landed(p);
    ASSERT_TRUE(back && back->body.size() >= 10) << p.Printed();
    EXPECT_EQ(U16(back->body, 0), ts::kRecallMapID);
    EXPECT_EQ(int32_t(U32(back->body, 2)), kSavedX);
    EXPECT_EQ(int32_t(U32(back->body, 6)), kSavedY);
    std::optional<peers::StoredItem> wing = Stored(kSilverSlot);
    ASSERT_TRUE(wing.has_value());
    EXPECT_EQ(wing->itemID, ws::kSilverWing);
    // Only the scroll was consumed.
    EXPECT_EQ(DatabaseGot(Command(13, 62)), 1u);
    EXPECT_EQ(DatabaseGot(Command(13, 63)), 0u);
}

TEST_F(WingProcess, TheSparrowWingSavesAPlaceGainsASlotAndFliesBackForAWingStone) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls("Rou", kSavedX, kSavedY));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    // Saving is answered by 6/21 and flying by 6/23, both with a code in the first two bytes; 0
    // stands for no usable answer.
    auto wingAnswer = [&p](uint16_t command) {
        std::optional<Frame> f = p.Until([command](const Frame& g) { return g.command == command; }, 15000);
        return f && f->body.size() >= 2 ? U16(f->body, 0) : 0;
    };

    // Slot 1 does not exist yet; slot 0 takes the place.
    ASSERT_TRUE(p.client->SendScrambled(Command(6, 20), std::string(1, '\1')));
    EXPECT_EQ(wingAnswer(Command(6, 21)), 4420) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(6, 20), std::string(1, '\0')));
    EXPECT_EQ(wingAnswer(Command(6, 21)), 4417) << p.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::StoredItem> w = Stored(kSparrowSlot);
        // An empty one-slot wing already has 11 bytes, so the size alone proves nothing; the map
        // id changing from 0xFFFF shows the save.
        return w && w->attributes.size() == 11 && (w->attributes[1] | w->attributes[2] << 8) == ts::kRecallMapID;
    })) << p.Printed();

    // The feather adds an empty slot.
    ASSERT_TRUE(Use(p, kFeatherSlot));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::StoredItem> w = Stored(kSparrowSlot);
        // One count byte plus two slots of ten bytes makes 21.
        return w && w->attributes.size() == 21 && w->attributes[0] == 2;
    })) << p.Printed();
    EXPECT_FALSE(Stored(kFeatherSlot).has_value());

    ASSERT_NO_FATAL_FAILURE(RecalledAway(p));
    // An empty slot is no destination and costs nothing.
    ASSERT_TRUE(p.client->SendScrambled(Command(6, 22), std::string(1, '\1')));
    EXPECT_EQ(wingAnswer(Command(6, 23)), 4420) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(6, 22), std::string(1, '\0')));
    EXPECT_EQ(wingAnswer(Command(6, 23)), 4417) << p.Printed();
    ASSERT_TRUE(p.Until([](const Frame& f) { return f.command == Command(12, 26); }, 15000)) << p.Printed();
    std::optional<Frame> back = Landed(p);
    ASSERT_TRUE(back && back->body.size() >= 10) << p.Printed();
    EXPECT_EQ(int32_t(U32(back->body, 2)), kSavedX);
    EXPECT_EQ(int32_t(U32(back->body, 6)), kSavedY);
    std::optional<peers::StoredItem> stones = Stored(kStoneSlot);
    ASSERT_TRUE(stones.has_value());
    // Two stones less one: this single count covers both attempts, so the refused flight to the
    // empty slot cannot have cost a stone.
    EXPECT_EQ(peers::StoredLot(*stones), 1u);
}

TEST_F(WingProcess, AFeatherStopsAtFiveSlotsAndAnOpenMenuKeepsTheWingQuiet) {
    ASSERT_NO_FATAL_FAILURE(StartWithScrolls("Rou", kSavedX, kSavedY, 5));
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(Use(p, kFeatherSlot));
    EXPECT_EQ(UseCode(p), 1817) << p.Printed();
    EXPECT_EQ(peers::StoredLot(*Stored(kFeatherSlot)), 1u);

    ASSERT_TRUE(Use(p, kSilverSlot));
    // Two entries, as no place was saved. The menu is deliberately left unanswered so that it is
    // still open for the next use.
    ASSERT_EQ(MenuItems(p).size(), 2u) << p.Printed();
    // A second use while the menu is open shows nothing: the feather's
    // answer comes first.
    ASSERT_TRUE(Use(p, kSilverSlot));
    // The full wing makes this refusal predictable, so it serves as a marker: once its 1817
    // arrives, a menu caused by the earlier use would already be among the received commands.
    ASSERT_TRUE(Use(p, kFeatherSlot));
    EXPECT_EQ(UseCode(p), 1817) << p.Printed();
    size_t menus = 0;
    // Adds 1 for each menu frame received in the whole session, so the expected total is just the
    // first menu.
    for (uint16_t c : p.Commands()) menus += c == Command(15, 1);
    EXPECT_EQ(menus, 1u) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 73)), 0u);
}

} // namespace

}  // namespace wing_process_test
