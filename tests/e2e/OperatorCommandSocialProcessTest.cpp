// Operator commands over the real zoneserver on weddings, raids and guild
// tournaments, past their refusals: two operators propose, answer, reserve
// the hall, marry and enter it by command; operators of a raid the world
// manager made add a player and leave it until it is disbanded, and a party
// becomes a raid by command; a match between two players' guilds starts by
// command, its member is recalled, uses a guild skill and draws an item
// effect, and an operator watches it by command.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "e2e/OperatorLines.h"
#include "e2e/ZoneProcess.h"
#include "foundation/ItemDataBox.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/TournamentPlay.h"
#include "tools/peers/WeddingPlay.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/TournamentRows.h"

namespace operator_command_social_process_test {

namespace {

using namespace zone_e2e;
namespace tw = worldgen::tournament;

// The replies of the raid commands, in the client's code page.
const std::string kSocialRaidMade = "\xB7\xB9\xC0\xCC\xB5\xE5 \xC0\xFC\xC8\xAF \xBC\xBA\xB0\xF8";
const std::string kSocialRaidLeft = "\xB7\xB9\xC0\xCC\xC6\xAE \xC5\xBB\xC5\xF0 \xBC\xBA\xB0\xF8";
const std::string kSocialRaidDisbanded = "\xB7\xB9\xC0\xCC\xB5\xE5 \xC7\xD8\xC3\xBC";

// The worldgen's id of a special item: the special names in order from 1.
uint16_t SocialSpecialItem(uint32_t index) {
    uint16_t id = 1;
    for (uint32_t k = 0; k < ItemDataBox::kSpecialCount; ++k) {
        if (!ItemDataBox::kSpecialNames[k]) continue;
        if (k == index) return id;
        ++id;
    }
    return 0;
}

class OperatorSocialProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        peers::TheWeddingPlay().Reset();
    }
    void TearDown() override {
        peers::TheWeddingPlay().Reset();
        peers::TheTournamentPlay().Reset();
        ZoneProcess::TearDown();
    }
    void Give(uint32_t charNo, uint16_t slot, uint64_t regist, uint16_t item) {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        items.items.push_back({9, slot, regist, item, {1}});
        local_->Items().Put(charNo, items);
    }
    size_t Held(uint32_t charNo, uint16_t id) {
        size_t n = 0;
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            n += i.itemID == id;
        return n;
    }
    // The lot of the player's first stack of the item (its first attribute byte).
    uint32_t Lot(uint32_t charNo, uint16_t id) {
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            if (i.itemID == id) return i.attributes.empty() ? 0u : uint32_t(uint8_t(i.attributes[0]));
        return 0;
    }
    static bool RecordShown(Player& p, uint8_t status) {
        return p.Until([&](const Frame& f) {
            return f.command == Command(4, 129) && f.body.size() == 43 && uint8_t(f.body[8]) == status;
        }, 30000).has_value();
    }
    static std::optional<uint16_t> ProposeCode(Player& p) {
        std::optional<Frame> f = Next(p, Command(8, 82));
        if (!f || f->body.size() < 4) return std::nullopt;
        return U16(f->body, 2);
    }
};

TEST_F(OperatorSocialProcess, OperatorsProposeAnswerReserveMarryAndEnterTheHallByCommand) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) { c.adminLevel = i < 2 ? 100 : 0; }));
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t aldric = Character(0).charNo, brina = Character(1).charNo;
    const uint16_t proposal = SocialSpecialItem(24), invitation = SocialSpecialItem(25),
                   preparation = SocialSpecialItem(26);
    Give(aldric, 40, 0x0123456789ABCDEFull, proposal);
    Give(aldric, 41, 0x0F00000000000000ull | aldric, preparation);
    Give(brina, 41, 0x0F00000000000000ull | brina, preparation);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 30000)) << b.Printed();
    ASSERT_TRUE(RecordShown(a, 0)) << a.Printed();

    // The proposal reaches her with his text; an answer other than "1" refuses.
    ASSERT_NO_FATAL_FAILURE(Type(a, "&propose NoSuchOne hello"));
    ASSERT_NO_FATAL_FAILURE(Type(a, "&propose " + Character(1).id + " \"Will you?\""));
    std::optional<Frame> asked = Next(b, Command(8, 80));
    ASSERT_TRUE(asked && asked->body.size() == 39) << b.Printed();
    EXPECT_EQ(U16(asked->body, 0), a.handle);
    EXPECT_EQ(asked->body.substr(2, 10), std::string("Will you?\0", 10));
    ASSERT_NO_FATAL_FAILURE(Type(b, "&proposeres " + Character(0).id + " yes"));
    EXPECT_EQ(ProposeCode(a), std::optional<uint16_t>(4810)) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(4, 131)), 0u);

    // Asked again and answered "1": engaged through the database, the item spent.
    ASSERT_NO_FATAL_FAILURE(Type(a, "&propose " + Character(1).id + " again"));
    ASSERT_TRUE(Next(b, Command(8, 80))) << b.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(b, "&proposeres " + Character(0).id + " 1"));
    EXPECT_EQ(ProposeCode(a), std::optional<uint16_t>(4800)) << a.Printed();
    EXPECT_TRUE(RecordShown(a, 1)) << a.Printed();
    EXPECT_TRUE(RecordShown(b, 1)) << b.Printed();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Held(aldric, proposal) == 0; }));
    EXPECT_EQ(DatabaseGot(Command(4, 131)), 1u);
    std::vector<std::string> told = NoticesSince(a, 0);
    EXPECT_NE(std::find(told.begin(), told.end(), "Failed : Cannot find character"), told.end());

    // The hall reserved by command: both told, invitations for each.
    ASSERT_NO_FATAL_FAILURE(Type(a, "&reserve"));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> reserved = Next(*p, Command(8, 84));
        ASSERT_TRUE(reserved && reserved->body.size() >= 2) << p->Printed();
        EXPECT_EQ(U16(reserved->body, 0), 4864);
    }
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Held(aldric, invitation) == 1 && Held(brina, invitation) == 1; }));
    // A guest asking to enter is told the hall is reserved.
    ASSERT_NO_FATAL_FAILURE(Type(b, "&enterready"));
    ASSERT_TRUE(Next(b, Command(8, 87))) << b.Printed();

    // The wedding by command: the database's request, then both married.
    ASSERT_NO_FATAL_FAILURE(Type(a, "&wedding NoSuchOne"));
    ASSERT_NO_FATAL_FAILURE(Type(a, "&wedding " + Character(1).id));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 145)) == 1; }, 30000));
    const std::string wed = local_->GameDB().FramesOf(Command(4, 145)).front().frame.body;
    ASSERT_EQ(wed.size() + 2, 12u);
    EXPECT_EQ(U16(wed, 0), a.handle);
    EXPECT_EQ(U32(wed, 2), aldric);
    EXPECT_EQ(U32(wed, 6), brina);
    EXPECT_TRUE(RecordShown(a, 2)) << a.Printed();
    EXPECT_TRUE(RecordShown(b, 2)) << b.Printed();

    // Entering as a guest spends an invitation and brings her to the hall.
    ASSERT_NO_FATAL_FAILURE(Type(b, "&enter"));
    std::optional<Frame> moved = Next(b, Command(6, 9));
    ASSERT_TRUE(moved) << b.Printed();
    EXPECT_EQ(int32_t(U32(moved->body, 2)), 558);
    EXPECT_EQ(int32_t(U32(moved->body, 6)), 154);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Lot(brina, invitation) == 14; })) << Lot(brina, invitation);
    EXPECT_EQ(Lot(aldric, invitation), 15u);
}

TEST_F(OperatorSocialProcess, RaidMembersAddAndLeaveByCommandUntilTheRaidIsDisbanded) {
    // A, B, C and E are operators; D and E stay out of the world manager's raid.
    ASSERT_NO_FATAL_FAILURE(
        EditCharacters([](size_t i, peers::StoredCharacter& c) { c.adminLevel = i < 3 || i == 4 ? 100 : 0; }));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player a, b, c, d, e;
    Player* all[] = {&a, &b, &c, &d, &e};
    for (size_t i = 0; i < 5; ++i) {
        *all[i] = Enter(Character(int(i)).id);
        ASSERT_NE(all[i]->handle, 0xFFFF);
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == i + 1; }));
    }
    // Outside a raid the command does nothing.
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    size_t from = a.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&outraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    EXPECT_EQ(NoticesSince(a, from), std::vector<std::string>{"Admin level is 100"});

    // The world manager's raid of three; D is added by command.
    const uint16_t party = local_->FormParty({Character(0).charNo, Character(1).charNo, Character(2).charNo});
    ASSERT_NE(party, 0xFFFF);
    ASSERT_NE(local_->MakeRaid(party), 0xFFFF);
    for (Player* p : {&a, &b, &c})
        ASSERT_TRUE(p->Until([](const Frame& f) { return f.command == Command(44, 35); }, 30000)) << p->Printed();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&inraid " + Character(3).id));
    // A leaves: three stay (D counted), so B leaving leaves two and C's
    // leave disbands the raid.
    from = a.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&outraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    EXPECT_EQ(NoticesSince(a, from), (std::vector<std::string>{kSocialRaidLeft, "Admin level is 100"}));
    from = b.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(b, "&outraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(b));
    EXPECT_EQ(NoticesSince(b, from), (std::vector<std::string>{kSocialRaidLeft, "Admin level is 100"}));
    from = c.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(c, "&outraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(c));
    EXPECT_EQ(NoticesSince(c, from),
              (std::vector<std::string>{kSocialRaidLeft, kSocialRaidDisbanded, "Admin level is 100"}));
    // Gone: a second leave finds no raid.
    from = c.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(c, "&outraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(c));
    EXPECT_EQ(NoticesSince(c, from), std::vector<std::string>{"Admin level is 100"});

    // A party of two becomes a raid by command.
    const uint16_t pair = local_->FormParty({Character(4).charNo, Character(3).charNo});
    ASSERT_NE(pair, 0xFFFF);
    ASSERT_TRUE(e.Until([&](const Frame& f) { return f.command == Command(14, 51); }, 30000)) << e.Printed();
    ASSERT_NO_FATAL_FAILURE(Settled(e));
    from = e.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(e, "&makeraid"));
    ASSERT_NO_FATAL_FAILURE(Settled(e));
    EXPECT_EQ(NoticesSince(e, from), (std::vector<std::string>{kSocialRaidMade, "Admin level is 100"}));
}

TEST_F(OperatorSocialProcess, AMatchBetweenTwoPlayersGuildsStartsByCommandAndItsMemberPlaysIt) {
    for (size_t i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Place(i, tw::kGatherMap, 1500 + int32_t(i) * 20, 1500));
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        c.adminLevel = i == 1 ? 0 : 100;
        c.guildNo = i == 0 ? 10 : i == 1 ? 20 : 0;
    }));
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Player a = Enter(Character(0).id), b = Enter(Character(1).id), watcher = Enter(Character(2).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NE(b.handle, 0xFFFF);
    ASSERT_NE(watcher.handle, 0xFFFF);

    // Without a match the skill is refused; a name of nobody starts nothing.
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    size_t from = a.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&useguildskill 0"));
    ASSERT_NO_FATAL_FAILURE(Type(a, "&startGT " + Character(0).id + " NoSuchOne 3"));
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    EXPECT_EQ(NoticesSince(a, from), (std::vector<std::string>{"Fail ac_UseGuildSkill", "Fail CreateGuildtournamentSystem",
                                                               "Admin level is 100"}));
    EXPECT_EQ(WorldManagerGot(Command(29, 198)), 0u);

    // The match of guilds 10 and 20: the world manager is asked for each.
    from = a.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&startGT " + Character(0).id + " " + Character(1).id + " 3"));
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    EXPECT_EQ(NoticesSince(a, from), (std::vector<std::string>{"CreateGuildtournamentStart", "Admin level is 100"}));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(29, 198)) == 2; }, 30000));
    const auto guilds = local_->WorldManager().FramesOf(Command(29, 198));
    EXPECT_EQ(U32(guilds[0].frame.body, 1) + U32(guilds[1].frame.body, 1), 30u);

    // The operator takes the offer and lands on the match map as team A.
    ASSERT_TRUE(Since(a, from, Command(29, 155))) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(29, 156), std::string(1, char(1))));
    std::optional<Frame> landed = Next(a, Command(6, 9));
    ASSERT_TRUE(landed) << a.Printed();
    EXPECT_EQ(U16(landed->body, 0), tw::kMapID);
    ASSERT_TRUE(a.client->SendScrambled(Command(6, 3)));
    std::optional<Frame> info = Next(a, Command(29, 131));
    ASSERT_TRUE(info) << a.Printed();
    EXPECT_EQ(U32(info->body, 0), 10u);
    EXPECT_EQ(U32(info->body, 4), 20u);

    // On the match map: the skill request is the match's to answer, and an
    // item effect is drawn for him.
    from = a.got.size();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&useguildskill 0"));
    ASSERT_TRUE(Next(a, Command(29, 208))) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(a, "&gtieffect 1"));
    std::optional<Frame> effect = Next(a, Command(29, 240));
    ASSERT_TRUE(effect && effect->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(effect->body, 0), 1);
    ASSERT_NO_FATAL_FAILURE(Settled(a));
    const std::vector<std::string> told = NoticesSince(a, from);
    EXPECT_NE(std::find(told.begin(), told.end(), "Soccess ac_UseGuildSkill"), told.end());

    // An operator of no guild watches the match by command and leaves again.
    ASSERT_NO_FATAL_FAILURE(Type(watcher, "&observerlinkto 0"));
    std::optional<Frame> observe = Next(watcher, Command(29, 216));
    ASSERT_TRUE(observe && observe->body.size() >= 2) << watcher.Printed();
    EXPECT_EQ(U16(observe->body, 0), 6976);
    std::optional<Frame> watching = Next(watcher, Command(6, 9));
    ASSERT_TRUE(watching) << watcher.Printed();
    EXPECT_EQ(U16(watching->body, 0), tw::kMapID);
    ASSERT_TRUE(watcher.client->SendScrambled(Command(6, 3)));
    ASSERT_TRUE(Next(watcher, Command(29, 221))) << watcher.Printed();
    ASSERT_NO_FATAL_FAILURE(Type(watcher, "&observerout"));
    std::optional<Frame> back = Next(watcher, Command(6, 9));
    ASSERT_TRUE(back) << watcher.Printed();
    EXPECT_NE(U16(back->body, 0), tw::kMapID);
}

} // namespace

}  // namespace operator_command_social_process_test
