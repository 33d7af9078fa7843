// The chat-colour item and the map-link scroll over the real zoneserver:
// Aldric's ChatTint is spent by the database's 13824 and his next chat
// carries its colour in both colour bytes; Corwin (level 8) is refused the
// link to Dun01 (levels 10-150) with nothing asked, while Aldric (level 10)
// spends one scroll and lands on WideField01 at its default point; a
// database refusal keeps the scroll and moves no one.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "foundation/ItemDataBox.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ServiceItemRows.h"

namespace chat_colour_link_process_test {

namespace {

using namespace zone_e2e;
namespace si = worldgen::serviceitems;

// Box 9 cells for the two added items. The tint's slot is also sent as a single byte in 12/85, so
// it has to stay within a byte.
constexpr uint16_t kTintSlot = 27, kScrollSlot = 28;
constexpr uint32_t kFieldLink = 6;  // WideField01, levels 5-150
// Where the accepted link must put the player; signed, because the test casts the landing frame's
// coordinates to int32_t before comparing.
constexpr int32_t kFieldX = 8000, kFieldY = 4000;

// Adds a tint and a scroll stack to one character's stored items, then drives the zone through
// that character's client. Each test checks both sides: the codes the client hears and what the
// store still holds.
class ChatColourLinkProcess : public ZoneProcess {
protected:
    // Call this before Enter, so that the items are in the store when the character logs in. A
    // failed ASSERT only leaves this helper, which is why each test checks HasFatalFailure right
    // after it.
    void StartWithItemsOf(int character) {
        StartWithItems();
        if (HasFatalFailure()) return;
        const uint32_t charNo = Character(character).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        // Box, slot, registration number, item id, then the count: one tint, so a single use
        // empties the cell, but two scrolls, so that a use leaves one behind.
        ASSERT_TRUE(items.Add({9, kTintSlot, 0x7E000401, si::kChatTint, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kScrollSlot, 0x7E000402, ScrollID(), {2}}, &error)) << error;
        local_->Items().Put(charNo, items);
    }
    // Finds the scroll's id by its place among the named special items. Ids start at 1 and a null
    // name takes none: with names A, null, scroll, the scroll's id is 2. Gives 0xFFFF when the
    // name is not in the table.
    static uint16_t ScrollID() {
        uint16_t id = 1;
        for (uint32_t k = 0; k < ItemDataBox::kSpecialCount; ++k) {
            const char* name = ItemDataBox::kSpecialNames[k];
            if (!name) continue;
            if (std::string(name) == si::kMapLinkScroll) return id;
            ++id;
        }
        return 0xFFFF;
    }
    // Reads the store, not the client's view. An empty cell gives nullopt, which keeps an item
    // that is gone apart from one with a count.
    std::optional<uint32_t> Lot(int character, uint16_t slot) {
        peers::CharacterItems items =
            local_->Items().Get(Character(character).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return peers::StoredLot(i);
        return std::nullopt;
    }
    // In play once its own chat comes back.
    static bool InPlay(Player& p) {
        // The chat body is a length byte and the text. Matching the speaker's handle in the first
        // two bytes of 8/2 keeps another character's chat from passing as the echo.
        const std::string text = "ready";
        if (!p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text)) return false;
        return p.Until([&](const Frame& f) {
                    return f.command == Command(8, 2) && f.body.size() >= 2 && U16(f.body, 0) == p.handle;
                }, 20000).has_value();
    }
    // 12/104's {code, lowest, highest}.
    static std::optional<std::string> Link(Player& p, uint32_t link) {
        // The link number travels as four raw bytes in the machine's own order; on a little-endian
        // host link 6 is 06 00 00 00.
        std::string body(4, '\0');
        std::memcpy(&body[0], &link, 4);
        if (!p.client->SendScrambled(Command(12, 103), body)) return std::nullopt;
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 104); }, 60000);
        if (!f || f->body.size() != 4) return std::nullopt;
        return f->body;
    }
};

TEST_F(ChatColourLinkProcess, TheChatTintColoursTheNextChat) {
    StartWithItemsOf(0);
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(InPlay(p)) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 85), std::string{char(kTintSlot)}));
    std::optional<Frame> used = p.Until([](const Frame& f) { return f.command == Command(12, 86); }, 60000);
    ASSERT_TRUE(used && used->body.size() == 3) << p.Printed();
    EXPECT_EQ(U16(used->body, 0), 13824);
    EXPECT_EQ(uint8_t(used->body[2]), si::kTintColour);
    // The only tint was spent, so the cell is empty rather than holding a count of zero.
    EXPECT_FALSE(Lot(0, kTintSlot).has_value());
    const std::string chat = "tinted";
    ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(chat.size())) + chat));
    std::optional<Frame> shown = p.Until([](const Frame& f) { return f.command == Command(8, 2); }, 60000);
    ASSERT_TRUE(shown && shown->body.size() >= 6) << p.Printed();
    // Bytes 0 and 1 hold the speaker's handle; the two colour bytes are 4 and 5.
    EXPECT_EQ(uint8_t(shown->body[4]), si::kTintColour);
    EXPECT_EQ(uint8_t(shown->body[5]), si::kTintColour);
}

TEST_F(ChatColourLinkProcess, ALevelOutsideTheDestinationsRangeIsRefusedBeforeAnythingIsAsked) {
    StartWithItemsOf(2);
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(2).id);  // Corwin, level 8
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(InPlay(p)) << p.Printed();
    std::optional<std::string> refused = Link(p, si::kDungeonLink);
    ASSERT_TRUE(refused.has_value()) << p.Printed();
    // The refusal carries the destination's level range after the code, one byte for each bound.
    EXPECT_EQ(U16(*refused, 0), 14157);
    EXPECT_EQ(uint8_t((*refused)[2]), si::kDungeonMinLevel);
    EXPECT_EQ(uint8_t((*refused)[3]), si::kDungeonMaxLevel);
    // Past the 32 links: unknown, nothing read beyond them.
    std::optional<std::string> unknown = Link(p, 33);
    ASSERT_TRUE(unknown.has_value()) << p.Printed();
    EXPECT_EQ(U16(*unknown, 0), 14156);
    // Counted after both refusals, so neither the level check nor the unknown link sent 13/201 to
    // the database.
    EXPECT_EQ(DatabaseGot(Command(13, 201)), 0u);
    EXPECT_EQ(Lot(2, kScrollSlot), std::optional<uint32_t>(2));
}

TEST_F(ChatColourLinkProcess, TheScrollIsSpentByTheDatabaseAndMovesThePlayer) {
    StartWithItemsOf(0);
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);  // Aldric, level 10
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(InPlay(p)) << p.Printed();
    // The database's refusal code reaches the client unchanged in 12/104. Link returns only after
    // that answer or its timeout, so the refusal can be lifted straight afterwards for the second
    // try.
    local_->ItemPlay().RefuseWith(14153);
    std::optional<std::string> refused = Link(p, kFieldLink);
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(refused.has_value()) << StartFailure();
    EXPECT_EQ(U16(*refused, 0), 14153);
    EXPECT_EQ(Lot(0, kScrollSlot), std::optional<uint32_t>(2));
    EXPECT_FALSE(p.Saw(Command(6, 9)));

    std::optional<std::string> done = Link(p, kFieldLink);
    ASSERT_TRUE(done.has_value()) << p.Printed();
    EXPECT_EQ(U16(*done, 0), 14152);
    EXPECT_EQ(Lot(0, kScrollSlot), std::optional<uint32_t>(1));
    const auto asked = local_->GameDB().FramesOf(Command(13, 201));
    // The refused try also reached the database, so the accepted one is the second frame,
    // asked[1].
    ASSERT_EQ(asked.size(), 2u);
    // The size counts the two-byte command word, which leaves a 40-byte body; the map's name
    // starts at byte 8 and is 11 characters long.
    EXPECT_EQ(asked[1].frame.body.size() + 2, 42u);
    EXPECT_EQ(asked[1].frame.body.substr(8, 11), "WideField01");
    std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 30000);
    ASSERT_TRUE(landed.has_value()) << p.Printed();
    EXPECT_EQ(int32_t(U32(landed->body, 2)), kFieldX);
    EXPECT_EQ(int32_t(U32(landed->body, 6)), kFieldY);
}

} // namespace

}  // namespace chat_colour_link_process_test
