// The card collection over the real zoneserver: Aldric holds a closed card
// of the drop slime. He uses it: the database peer knows it (13/168), the
// zone exchanges it for the opened card (13/170) and the client sees it
// (49/7). He registers it (49/8: the card leaves the store for the album),
// bookmarks it (49/12; a card he does not have is refused without asking),
// claims the reward it earns (49/16; one it does not earn, or the same one
// again, is refused) and looks at his own collection (49/1). A refusing
// database leaves the card where it was. His next login
// brings the stored collection back (4/228, 4/231, 4/234).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <string>

#include "e2e/ZoneProcess.h"
#include "support/PacketBytes.h"
#include "tools/peers/CardPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/CardRows.h"

namespace card_collection_process_test {

namespace {

using namespace zone_e2e;
using zone_test::U64;
namespace cs = worldgen::cardsample;

constexpr uint16_t kCardSlot = 40;
constexpr uint32_t kCardValue = 26012345;
constexpr uint8_t kStar = 2;
// A registration number as the generator makes them (creation type 0).
constexpr uint64_t kCardRegNo = uint64_t(1u << 11 | 1u << 16 | 10u << 20 | 1u << 25) << 32 | (1u << 13 | 40u << 18);

std::string U16Pair(uint16_t a, uint16_t b) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &a, 2);
    std::memcpy(s.data() + 2, &b, 2);
    return s;
}

class CardCollectionProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
        if (HasFatalFailure()) return;
        // The closed card as the slime's draw left it: value, card, star, group.
        const uint32_t charNo = Character(0).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::vector<uint8_t> form(9, 0);
        std::memcpy(form.data(), &kCardValue, 4);
        const uint16_t card = cs::kGoldCardID, group = uint16_t(cs::kSlimeGroup);
        std::memcpy(form.data() + 4, &card, 2);
        form[6] = kStar;
        std::memcpy(form.data() + 7, &group, 2);
        ASSERT_TRUE(items.Add({9, kCardSlot, kCardRegNo, cs::kClosedCard, form}, nullptr));
        local_->Items().Put(charNo, items);
    }
    std::optional<peers::StoredItem> StoredAt(uint8_t box, uint16_t slot) {
        const std::optional<peers::CharacterItems> items = local_->Items().Get(Character(0).charNo);
        if (!items) return std::nullopt;
        for (const peers::StoredItem& i : items->Box(box))
            if (i.slot == slot) return i;
        return std::nullopt;
    }
    // A frame of the command already received or still to come.
    static std::optional<Frame> Seen(Player& p, uint16_t command, int ms = 15000) {
        for (const Frame& f : p.got)
            if (f.command == command) return f;
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static std::optional<Frame> Next(Player& p, uint16_t command, int ms = 15000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    // Logout ready, then the logout; the zone closes the connection (the
    // logout waits out its seconds on the tenfold clock).
    static void LogOut(Player& p) {
        ASSERT_TRUE(p.client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        ASSERT_TRUE(p.client->SendScrambled(Command(3, 24)));
        ASSERT_TRUE(p.client->Peer().WaitClosed(10000));
    }
};

TEST_F(CardCollectionProcess, AClosedCardIsOpenedRegisteredBookmarkedAndRewarded) {
    if (IsSkipped() || HasFatalFailure()) return;
    const peers::StoredCharacter& c = Character(0);
    Player a = Enter(c.id);
    ASSERT_NE(a.handle, 0xFFFF);
    std::optional<Frame> album = Seen(a, Command(4, 228));
    ASSERT_TRUE(album && album->body.size() == 2) << a.Printed();
    EXPECT_EQ(U16(album->body, 0), 0);

    // Opening: 13/168 then 13/170; the cell holds the opened card with the
    // drawn value and star, in the store and on the client.
    std::string use;
    use.push_back(char(kCardSlot));
    use.push_back(char(9));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), use));
    std::optional<Frame> opened = Next(a, Command(49, 7));
    ASSERT_TRUE(opened && opened->body.size() >= 3 + 10) << a.Printed();
    EXPECT_EQ(U16(opened->body, 0), 11136);
    EXPECT_EQ(uint8_t(opened->body[2]), kCardSlot);
    // The item from the second word of its registration number on.
    EXPECT_EQ(U16(opened->body, 3 + 4), cs::kOpenCard);
    std::optional<Frame> used = Seen(a, Command(12, 22));
    ASSERT_TRUE(used.has_value()) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792);
    EXPECT_EQ(DatabaseGot(Command(13, 168)), 1u);
    std::optional<peers::StoredItem> card = StoredAt(9, kCardSlot);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->itemID, cs::kOpenCard);
    ASSERT_GE(card->attributes.size(), 5u);
    uint32_t value = 0;
    std::memcpy(&value, card->attributes.data(), 4);
    EXPECT_EQ(value, kCardValue);
    EXPECT_EQ(card->attributes[4], kStar);

    // A reward the album does not earn yet.
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 16), U16Pair(cs::kAnyCardReward, cs::kRewardItem)));
    std::optional<Frame> early = Next(a, Command(49, 19));
    ASSERT_TRUE(early.has_value()) << a.Printed();
    EXPECT_EQ(U16(early->body, 2), 11180);

    // A database that refuses the registration: its code and the card's
    // number reach the client, the card stays and the cell is free again.
    local_->ItemPlay().RefuseWith(11155);
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 8), std::string(1, char(kCardSlot))));
    std::optional<Frame> notNow = Next(a, Command(49, 11));
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(notNow && notNow->body.size() == 10) << a.Printed();
    EXPECT_EQ(U64(notNow->body, 0), card->regNo);
    EXPECT_EQ(U16(notNow->body, 8), 11155);
    EXPECT_TRUE(StoredAt(9, kCardSlot).has_value());

    // Registering: the card leaves its cell for the album.
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 8), std::string(1, char(kCardSlot))));
    std::optional<Frame> registered = Next(a, Command(49, 11));
    ASSERT_TRUE(registered && registered->body.size() == 10) << a.Printed();
    EXPECT_EQ(uint8_t(registered->body[0]), kCardSlot);
    EXPECT_EQ(U16(registered->body, 1), cs::kGoldCardID);
    EXPECT_EQ(uint8_t(registered->body[3]), kStar);
    EXPECT_EQ(U32(registered->body, 4), kCardValue);
    EXPECT_EQ(U16(registered->body, 8), 11152);
    EXPECT_FALSE(StoredAt(9, kCardSlot).has_value());
    EXPECT_EQ(peers::TheCardPlay().Of(c.charNo).album.size(), 11u);

    // Bookmarks: a card not in the album is refused by the zone alone.
    const size_t marksAsked = DatabaseGot(Command(49, 13));
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 12), U16Pair(3, cs::kSilverCardID)));
    std::optional<Frame> refused = Next(a, Command(49, 15));
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 4), 11169);
    EXPECT_EQ(DatabaseGot(Command(49, 13)), marksAsked);
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 12), U16Pair(3, cs::kGoldCardID)));
    std::optional<Frame> marked = Next(a, Command(49, 15));
    ASSERT_TRUE(marked.has_value()) << a.Printed();
    EXPECT_EQ(U16(marked->body, 0), 3);
    EXPECT_EQ(U16(marked->body, 2), cs::kGoldCardID);
    EXPECT_EQ(U16(marked->body, 4), 11168);

    // Rewards: two gold cards are not there; one card of any class is, once.
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 16), U16Pair(cs::kTwoGoldReward, cs::kRewardItem)));
    std::optional<Frame> unmet = Next(a, Command(49, 19));
    ASSERT_TRUE(unmet.has_value()) << a.Printed();
    EXPECT_EQ(U16(unmet->body, 2), 11180);
    // While the database holds its answer, the same claim is refused at once.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 16), U16Pair(cs::kAnyCardReward, cs::kRewardItem)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(49, 17)) == 1; }));
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 16), U16Pair(cs::kAnyCardReward, cs::kRewardItem)));
    std::optional<Frame> pending = Next(a, Command(49, 19));
    ASSERT_TRUE(pending.has_value()) << a.Printed();
    EXPECT_EQ(U16(pending->body, 2), 11177);
    local_->ItemPlay().Release();
    std::optional<Frame> granted = Next(a, Command(49, 19));
    ASSERT_TRUE(granted.has_value()) << a.Printed();
    EXPECT_EQ(U16(granted->body, 0), cs::kAnyCardReward);
    EXPECT_EQ(U16(granted->body, 2), 11176);
    std::optional<peers::StoredItem> reward = StoredAt(2, 0);
    ASSERT_TRUE(reward.has_value());
    EXPECT_EQ(reward->itemID, cs::kRewardItem);
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 16), U16Pair(cs::kAnyCardReward, cs::kRewardItem)));
    std::optional<Frame> again = Next(a, Command(49, 19));
    ASSERT_TRUE(again.has_value()) << a.Printed();
    EXPECT_EQ(U16(again->body, 2), 11177);
    EXPECT_EQ(DatabaseGot(Command(49, 17)), 1u);

    // Looking at a collection: his own, through the database.
    std::string name(20, '\0');
    std::memcpy(name.data(), c.id.data(), std::min<size_t>(c.id.size(), 20));
    ASSERT_TRUE(a.client->SendScrambled(Command(49, 1), name));
    std::optional<Frame> shownAlbum = Next(a, Command(49, 5));
    ASSERT_TRUE(shownAlbum && shownAlbum->body.size() == 28 + 11) << a.Printed();
    EXPECT_EQ(U16(shownAlbum->body, 26), 1);
    EXPECT_EQ(U16(shownAlbum->body, 28 + 8), cs::kGoldCardID);
    std::optional<Frame> shownMarks = Next(a, Command(49, 6));
    ASSERT_TRUE(shownMarks && shownMarks->body.size() == 28 + 4) << a.Printed();
    EXPECT_EQ(U16(shownMarks->body, 28 + 2), cs::kGoldCardID);

    // Back in: the world manager brings the stored collection.
    ASSERT_NO_FATAL_FAILURE(LogOut(a));
    Player relogged = Enter(c.id);
    ASSERT_NE(relogged.handle, 0xFFFF);
    std::optional<Frame> storedAlbum = Seen(relogged, Command(4, 228));
    ASSERT_TRUE(storedAlbum && storedAlbum->body.size() == 2 + 11) << relogged.Printed();
    EXPECT_EQ(U16(storedAlbum->body, 2 + 8), cs::kGoldCardID);
    EXPECT_EQ(uint8_t(storedAlbum->body[2 + 10]), kStar);
    std::optional<Frame> storedMarks = Seen(relogged, Command(4, 231));
    ASSERT_TRUE(storedMarks && storedMarks->body.size() == 2 + 4) << relogged.Printed();
    std::optional<Frame> storedRewards = Seen(relogged, Command(4, 234));
    ASSERT_TRUE(storedRewards && storedRewards->body.size() == 2 + 2) << relogged.Printed();
    EXPECT_EQ(U16(storedRewards->body, 2), cs::kAnyCardReward);
    // The reward stays taken across the login.
    ASSERT_TRUE(relogged.client->SendScrambled(Command(49, 16), U16Pair(cs::kAnyCardReward, cs::kRewardItem)));
    std::optional<Frame> taken = Next(relogged, Command(49, 19));
    ASSERT_TRUE(taken.has_value()) << relogged.Printed();
    EXPECT_EQ(U16(taken->body, 2), 11177);
}

} // namespace

}  // namespace card_collection_process_test
