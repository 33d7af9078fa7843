// Guild renames, friend points, the holy promise's reward and the academy
// commands over the real zoneserver with the local world: a rename agreed
// by the world manager uses the item up and is told (29/177, 29/173 6720)
// while a refused one keeps it; friend points become an item in the first
// free cell, and a refusal frees that cell for the next request; a cen
// reward is looked at and withdrawn into the money; an academy join is
// shown to the players around and a guild buff reaches the guild's members
// and its academy members.
#include <gtest/gtest.h>

#include <optional>
#include <vector>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/SocialPlay.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/GuildTournamentRows.h"

namespace academy_process_test {

namespace {

using namespace zone_e2e;

// The rename item's id in the sample world (entry 30).
constexpr uint16_t kRenameItem = 30;
constexpr uint16_t kRenameSlot = 44, kSpareRenameSlot = 45, kEmptyRenameSlot = 46;
constexpr uint64_t kRenameRegNo = 0x79000001, kSpareRegNo = 0x79000002, kEmptyRegNo = 0x79000003;
constexpr uint32_t kAcademyGuild = 10;

std::string AcademyU32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
uint64_t AcademyU64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

class AcademyProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        peers::TheSocialPlay().Reset();
    }
    void TearDown() override {
        ZoneProcess::TearDown();
        peers::TheSocialPlay().Reset();
    }
    // The first character holds these items and nothing else.
    void GiveItems(std::initializer_list<peers::StoredItem> list, uint64_t money = 1000) {
        peers::CharacterItems items;
        items.money = money;
        std::string error;
        for (const peers::StoredItem& i : list) ASSERT_TRUE(items.Add(i, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    bool Holds(uint64_t regNo) {
        const auto items = local_->Items().Get(Character(0).charNo);
        if (items)
            for (const peers::StoredItem& i : items->items)
                if (i.regNo == regNo) return true;
        return false;
    }
    const peers::StoredItem* At(const peers::CharacterItems& items, uint16_t slot) {
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return &i;
        return nullptr;
    }
    static std::optional<Frame> Next(Player& p, uint16_t command, int ms = 15000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    static uint16_t Code(const std::optional<Frame>& f) { return f && f->body.size() >= 2 ? U16(f->body, 0) : 0; }
    static std::string Rename(uint16_t slot, const char* name) {
        std::string body(1, char(slot));
        std::string n(16, '\0');
        n.replace(0, std::string(name).size(), name);
        return body + n;
    }
};

TEST_F(AcademyProcess, AnAgreedRenameUsesTheItemUpAndARefusedOneKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kAcademyGuild;
    }));
    StartWithItems();
    ASSERT_NO_FATAL_FAILURE(GiveItems(
        {{9, kRenameSlot, kRenameRegNo, kRenameItem, {1}}, {9, kSpareRenameSlot, kSpareRegNo, kRenameItem, {1}},
         {9, kEmptyRenameSlot, kEmptyRegNo, kRenameItem, {0}}}));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // The slot holds no retype item: refused at once, nothing asked.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 180), std::string{char(kRenameSlot), char(2)}));
    EXPECT_EQ(Code(Next(a, Command(29, 181))), 6747) << a.Printed();
    // A slot past the inventory.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(200, "Owls")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6723) << a.Printed();
    // A stack of 0.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(kEmptyRenameSlot, "Owls")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6725) << a.Printed();
    EXPECT_EQ(WorldManagerGot(Command(29, 175)), 0u);

    // Agreed: the item is used up, then the world manager and the client hear of it.
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(kRenameSlot, "Owls")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6720) << a.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 177)) == 1; }));
    const Frame told = local_->WorldManager().FramesOf(Command(29, 177)).front().frame;
    ASSERT_EQ(told.body.size() + 2, 24u);
    EXPECT_EQ(U16(told.body, 0), a.handle);
    EXPECT_EQ(U32(told.body, 2), Character(0).charNo);
    EXPECT_EQ(told.body.substr(6, 4), "Owls");
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !Holds(kRenameRegNo); }));

    // Another world-manager code reaches the client as it is; the item stays.
    peers::TheSocialPlay().SetRenameCode(6730);
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(kSpareRenameSlot, "Bats")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6730) << a.Printed();
    EXPECT_TRUE(Holds(kSpareRegNo));
    EXPECT_EQ(WorldManagerGot(Command(29, 177)), 1u);
}

// An open trade board is busy bit 2: the rename is refused with 6721 before
// the world manager is asked, even on a map that allows items; once the
// board closes the same request goes through.
TEST_F(AcademyProcess, ARenameDuringATradeIsRefusedAsBusy) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kAcademyGuild;
    }));
    StartWithItems();
    ASSERT_NO_FATAL_FAILURE(GiveItems({{9, kRenameSlot, kRenameRegNo, kRenameItem, {1}}}));
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 0));
    ASSERT_TRUE(a.client->SendScrambled(Command(19, 1), U16Body(b.handle)));
    ASSERT_TRUE(Next(b, Command(19, 2))) << b.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(19, 6)));
    ASSERT_TRUE(Next(a, Command(19, 9))) << a.Printed();

    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(kRenameSlot, "Owls")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6721) << a.Printed();
    EXPECT_EQ(WorldManagerGot(Command(29, 175)), 0u);

    ASSERT_TRUE(a.client->SendScrambled(Command(19, 10)));  // the board closes for both
    ASSERT_TRUE(Next(a, Command(19, 11))) << a.Printed();
    ASSERT_TRUE(Next(b, Command(19, 12))) << b.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 172), Rename(kRenameSlot, "Owls")));
    EXPECT_EQ(Code(Next(a, Command(29, 173))), 6720) << a.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return !Holds(kRenameRegNo); }));
}

TEST_F(AcademyProcess, FriendPointsBecomeAnItemAndARefusalFreesTheCell) {
    StartWithItems();
    ASSERT_NO_FATAL_FAILURE(GiveItems({}));
    const uint32_t charNo = Character(0).charNo;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    ASSERT_TRUE(a.client->SendScrambled(Command(21, 33)));
    std::optional<Frame> done = Next(a, Command(21, 34));
    ASSERT_TRUE(done) << a.Printed();
    ASSERT_EQ(done->body.size() + 2, 9u);
    EXPECT_EQ(U16(done->body, 0), 14016);
    EXPECT_EQ(U16(done->body, 2), 0x2400);  // the first free cell
    EXPECT_EQ(peers::TheSocialPlay().FriendPoints(charNo),
              peers::SocialPlay::kStartPoints - worldgen::socialrows::kFriendUsePoint);
    auto items = local_->Items().Get(charNo);
    ASSERT_TRUE(items);
    const peers::StoredItem* made = At(*items, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->itemID == 40 || made->itemID == 41) << made->itemID;  // HPPotion or Arrow

    // Too few points: the database refuses and the cell it was meant for is
    // free again for the next request.
    peers::TheSocialPlay().SetFriendPoints(charNo, 5);
    ASSERT_TRUE(a.client->SendScrambled(Command(21, 33)));
    std::optional<Frame> refused = Next(a, Command(21, 34));
    ASSERT_TRUE(refused) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), peers::SocialPlay::kFriendPointShort);
    const uint16_t refusedCell = U16(refused->body, 2);
    peers::TheSocialPlay().SetFriendPoints(charNo, 50);
    ASSERT_TRUE(a.client->SendScrambled(Command(21, 33)));
    std::optional<Frame> again = Next(a, Command(21, 34));
    ASSERT_TRUE(again) << a.Printed();
    EXPECT_EQ(U16(again->body, 0), 14016);
    EXPECT_EQ(U16(again->body, 2), refusedCell);
    EXPECT_EQ(peers::TheSocialPlay().FriendPoints(charNo), 40u);
}

TEST_F(AcademyProcess, AFullInventoryIsRefusedAndNothingIsAsked) {
    StartWithItems();
    peers::CharacterItems items;
    items.money = 1000;
    std::string error;
    for (uint16_t slot = 0; slot < 48; ++slot)
        ASSERT_TRUE(items.Add({9, slot, 0x7A000000u + slot, 40, {1}}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.client->SendScrambled(Command(21, 33)));
    std::optional<Frame> refused = Next(a, Command(21, 34));
    ASSERT_TRUE(refused) << a.Printed();
    EXPECT_EQ(refused->body, std::string("\xC4\x36") + std::string(5, '\0'));  // 14020, nothing else
    EXPECT_EQ(DatabaseGot(Command(13, 191)), 0u);
    EXPECT_EQ(peers::TheSocialPlay().FriendPoints(Character(0).charNo), peers::SocialPlay::kStartPoints);
}

TEST_F(AcademyProcess, ACenRewardIsShownAndWithdrawnAndAnotherCodePaysNothing) {
    StartWithItems();
    ASSERT_NO_FATAL_FAILURE(GiveItems({}, 1000));
    const uint32_t charNo = Character(0).charNo;
    peers::TheSocialPlay().SetCenReward(charNo, 5000);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    ASSERT_TRUE(a.client->SendScrambled(Command(37, 60)));
    std::optional<Frame> shown = Next(a, Command(37, 61));
    ASSERT_TRUE(shown) << a.Printed();
    ASSERT_EQ(shown->body.size() + 2, 12u);
    EXPECT_EQ(U16(shown->body, 0), peers::SocialPlay::kRewardShown);
    EXPECT_EQ(AcademyU64(shown->body, 2), 5000u);

    ASSERT_TRUE(a.client->SendScrambled(Command(37, 64)));
    std::optional<Frame> money = Next(a, Command(4, 51));
    ASSERT_TRUE(money) << a.Printed();
    EXPECT_EQ(AcademyU64(money->body, 0), 6000u);
    std::optional<Frame> paid = Next(a, Command(37, 65));
    ASSERT_TRUE(paid) << a.Printed();
    EXPECT_EQ(U16(paid->body, 0), 7272);
    EXPECT_EQ(AcademyU64(paid->body, 2), 5000u);

    peers::TheSocialPlay().SetCenReward(charNo, 300);
    peers::TheSocialPlay().SetWithdrawCode(7273);
    ASSERT_TRUE(a.client->SendScrambled(Command(37, 64)));
    std::optional<Frame> refused = a.Until(
        [](const Frame& f) { return f.command == Command(37, 65) || f.command == Command(4, 51); }, 15000);
    ASSERT_TRUE(refused) << a.Printed();
    EXPECT_EQ(refused->command, Command(37, 65));
    EXPECT_EQ(U16(refused->body, 0), 7273);
    EXPECT_EQ(AcademyU64(refused->body, 2), 300u);
}

TEST_F(AcademyProcess, AnAcademyJoinIsShownAndTheGuildBuffReachesMembersAndAcademy) {
    namespace S = worldgen::abstates;
    for (size_t i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(Place(i, worldgen::battlemaps::kArena, 1500 + int32_t(i) * 60, 1500));
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kAcademyGuild;
    }));
    Start();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 70)) == 1; }));
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(a, 0, b, 1));
    Player c = Enter(Character(2).id);
    ASSERT_NE(c.handle, 0xFFFF);
    ASSERT_TRUE(c.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << c.Printed();

    // B joins guild 10's academy: C, beside him, is shown it.
    ASSERT_TRUE(local_->SendFromWorldManager(
        Frame{Command(38, 118), AcademyU32(kAcademyGuild) + AcademyU32(Character(1).charNo)}));
    ASSERT_TRUE(c.Until([&](const Frame& f) {
        return f.command == Command(4, 150) && f.body.size() == 6 && U16(f.body, 0) == b.handle &&
               U32(f.body, 2) == kAcademyGuild;
    }, 15000)) << c.Printed();

    // The guild buff of guild 10: A (a member) and B (of its academy) get it, C not.
    std::string name(32, '\0');
    name.replace(0, std::string(S::kBuff.name).size(), S::kBuff.name);
    ASSERT_TRUE(local_->SendFromWorldManager(
        Frame{Command(38, 122), name + AcademyU32(1) + AcademyU32(kAcademyGuild)}));
    auto informed = [](const Frame& f) {
        return f.command == Command(9, 41) && f.body.size() == 8 && U32(f.body, 0) == S::kBuff.index;
    };
    EXPECT_TRUE(a.Until(informed, 15000)) << a.Printed();
    EXPECT_TRUE(b.Until(informed, 15000)) << b.Printed();
    EXPECT_FALSE(c.Until(informed, 1000)) << c.Printed();

    // The master buff: two entries for C, only the first counts; he is told,
    // the players beside him are not shown it.
    std::string first(32, '\0'), second(32, '\0');
    first.replace(0, std::string(S::kKeptOverDeath.name).size(), S::kKeptOverDeath.name);
    second.replace(0, std::string(S::kDebuff.name).size(), S::kDebuff.name);
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{
        Command(38, 123), AcademyU32(2) + first + AcademyU32(Character(2).charNo) + second +
                              AcademyU32(Character(2).charNo)}));
    std::vector<uint32_t> told;
    c.Until([&](const Frame& f) {
        if (f.command == Command(9, 41) && f.body.size() == 8) told.push_back(U32(f.body, 0));
        return false;
    }, 2000);
    EXPECT_EQ(told, (std::vector<uint32_t>{S::kKeptOverDeath.index})) << c.Printed();
    EXPECT_FALSE(b.Until([&](const Frame& f) {
        return f.command == Command(9, 39) && f.body.size() >= 6 && U16(f.body, 0) == c.handle;
    }, 500)) << b.Printed();
}

} // namespace

}  // namespace academy_process_test
