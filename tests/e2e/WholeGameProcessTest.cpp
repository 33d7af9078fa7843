// The whole game over the real zoneserver and the local world, with the
// stored characters: a day on the arena (party, guild storage, a quest with
// its kill, a potion, a fight of swings and a skill to a kill and a level,
// the operator's commands and an ordinary player's '&' lines) and an evening in a mini house (its dice table
// rolling the faces a hidden operator fixed). After the logouts the stores
// hold what the clients last saw, and each next login shows it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/DicePlay.h"
#include "tools/peers/GamblePlay.h"
#include "tools/peers/GuildPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/LuaMonster.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/PlayerTexts.h"
#include "tools/worldgen/QuestSample.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/WholeGameRows.h"
#include "world/BriefRecords.h"

namespace whole_game_process_test {

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;
namespace dice = worldgen::dice;
namespace drops = worldgen::drops;
namespace qs = worldgen::questsample;
namespace iu = worldgen::itemuse;
namespace luamob = worldgen::luamob;
namespace gb = worldgen::gamble;
namespace wg = worldgen::wholegame;

constexpr int32_t kWholeBuildX = 3000, kWholeBuildY = 2000;
constexpr uint64_t kWholeTableRegNo = 0xD1CE0097;
constexpr uint64_t kWholeStartMoney = 10000;
// The sample characters by their place in the store.
constexpr int kOwner = 0, kFriendA = 1, kFriendB = 2, kOperator = 8;  // Aldric, Brina, Corwin, Osric
// On the arena: the fighter, his friend, an ordinary player, the operator.
constexpr int kFighter = 0, kPartner = 1, kPlain = 2;
constexpr uint32_t kWholeGuild = 10;
constexpr uint8_t kWholePotionSlot = 0;

std::string WholeLe(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}
uint64_t WholeU64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }
std::string WholeBet(uint32_t kind, uint32_t amount, uint16_t tag) {
    return WholeLe(kind, 4) + WholeLe(amount, 4) + WholeLe(tag, 2);
}

// The handle of the training dummy that stands at the whole session's
// fighting ground, as the client was shown it; 0xFFFF for none yet.
uint16_t WholeDummyIn(const Frame& f) {
    namespace M = BriefRecord::Mob;
    auto at = [&](size_t o) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(f.body.data()) + o;
        const int32_t dx = int32_t(BriefRecord::Get32(r, M::kX)) - wg::kDummyX;
        const int32_t dy = int32_t(BriefRecord::Get32(r, M::kY)) - wg::kDummyY;
        const bool here = BriefRecord::Get16(r, M::kMobID) == worldgen::training::kDummy && dx * dx + dy * dy < 200 * 200;
        return here ? BriefRecord::Get16(r, M::kHandle) : uint16_t(0xFFFF);
    };
    if (f.command == Command(7, 8) && f.body.size() >= size_t(M::kSize)) return at(0);
    if (f.command == Command(7, 9) && !f.body.empty())
        for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * size_t(M::kSize) <= f.body.size(); ++i)
            if (uint16_t h = at(1 + i * M::kSize); h != 0xFFFF) return h;
    return 0xFFFF;
}

// The slime killed by a client that may have been shown it already.
void WholeKillSlime(Player& a, SlimeKill* k) {
    for (const Frame& f : a.got)
        if (uint16_t h = MonsterShown(f, drops::kDropSlime); h != 0xFFFF) k->slime = h;
    if (k->slime == 0xFFFF) {
        KillDropSlime(a, k);
        return;
    }
    KillShownDropSlime(a, k, drops::kSlimeX, drops::kSlimeY);
}

class WholeGameProcess : public ZoneProcess {
protected:
    static void Say(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    // A notice the player is sent, once it comes.
    std::optional<std::string> NoticeFrom(Player& p, const std::string& start, int ms = 30000) {
        std::optional<std::string> b = NextWhere(p, Command(8, 17), [&](const std::string& body) {
            return body.size() > 1 && body.compare(1, start.size(), start) == 0;
        }, ms);
        if (!b) return std::nullopt;
        return b->substr(1, uint8_t((*b)[0]));
    }
    peers::CharacterItems Stored(int i) {
        return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{});
    }
    // The next frame of a command that passes the test: first among those
    // already received since the last one taken, then from the socket.
    std::optional<std::string> NextWhere(Player& p, uint16_t command, const std::function<bool(const std::string&)>& ok,
                                         int ms = 20000) {
        size_t& from = cursor_[{p.handle, command}];
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == command && ok(p.got[i].body)) {
                from = i + 1;
                return p.got[i].body;
            }
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command && ok(f.body); }, ms);
        from = p.got.size();
        if (!f) return std::nullopt;
        return f->body;
    }
    std::optional<std::string> Next(Player& p, uint16_t command, int ms = 20000) {
        return NextWhere(p, command, [](const std::string&) { return true; }, ms);
    }
    std::optional<uint16_t> Code(Player& p, uint16_t command) {
        std::optional<std::string> b = Next(p, command);
        if (!b || b->size() < 2) return std::nullopt;
        return U16(*b, 0);
    }
    bool Landed(Player& p) {
        std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
        return landed && p.client->SendScrambled(Command(6, 3));
    }
    std::optional<uint16_t> Arrive(Player& p) {
        if (!Landed(p) || !p.client->SendScrambled(Command(35, 10))) return std::nullopt;
        return Code(p, Command(35, 11));
    }
    // Asks again while the house still loads its furniture (4511).
    std::optional<uint16_t> Visit(Player& p, uint16_t house) {
        std::optional<uint16_t> code;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!p.client->SendScrambled(Command(35, 16), WholeLe(house, 2) + "pw12")) return std::nullopt;
            code = Code(p, Command(35, 17));
            if (code != std::optional<uint16_t>(4511)) return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return code;
    }
    // The owner builds and arrives; the house's handle.
    uint16_t Build(Player& owner, Player& watcher) {
        std::string body(1, char(5));
        std::string pw(9, '\0'), t(21, '\0'), notice(100, '\0');
        std::memcpy(pw.data(), "pw12", 4);
        std::memcpy(t.data(), "Whole", 5);
        body += pw + t + std::string(1, '\1') + notice;
        EXPECT_TRUE(owner.client->SendScrambled(Command(35, 3), body));
        std::optional<std::string> built = Next(watcher, Command(35, 5), 30000);
        EXPECT_TRUE(built && built->size() >= 4) << watcher.Printed() << LogsOfZone();
        if (!built || built->size() < 4) return 0;
        EXPECT_EQ(Arrive(owner), std::optional<uint16_t>(4481)) << owner.Printed() << LogsOfZone();
        return U16(*built, 2);
    }
    // The money the client was last told (4/51).
    std::optional<uint64_t> ToldMoney(Player& p) {
        std::optional<std::string> b = Next(p, Command(4, 51));
        if (!b || b->size() < 8) return std::nullopt;
        return WholeU64(*b, 0);
    }
    // The owner pauses (1) or unpauses (0) the table; the friend is told.
    void Pause(Player& owner, Player& told, int32_t want) {
        ASSERT_TRUE(owner.client->SendScrambled(Command(43, 19)));
        std::optional<std::string> changed = Next(owner, Command(43, 20));
        ASSERT_TRUE(changed && changed->size() >= 6) << owner.Printed();
        EXPECT_EQ(U16(*changed, 0), 7328);
        EXPECT_EQ(int32_t(U32(*changed, 2)), want);
        ASSERT_TRUE(Next(told, Command(43, 21))) << told.Printed();
    }
    // The character's base record at its login (4/56): level and money.
    static bool LoginBase(const Player& p, uint8_t* level, uint64_t* money) {
        for (const Frame& f : p.got)
            if (f.command == Command(4, 56) && f.body.size() >= sizeof(layout::CharBaseRecord)) {
                *level = uint8_t(f.body[offsetof(layout::CharBaseRecord, level)]);
                std::memcpy(money, f.body.data() + offsetof(layout::CharBaseRecord, money), 8);
                return true;
            }
        return false;
    }
    // Logout ready for all, then the normal logout asked again each second
    // until the zone serves it (8 s of server time after the ready).
    static void LogOut(const std::vector<Player*>& players) {
        for (Player* p : players) ASSERT_TRUE(p->client->SendScrambled(Command(4, 113)));
        for (Player* p : players) {
            bool closed = false;
            for (int i = 0; i < 60 && !closed; ++i) {
                p->client->SendScrambled(Command(3, 24));
                closed = p->client->Peer().WaitClosed(1000);
            }
            ASSERT_TRUE(closed) << p->Printed();
        }
    }
    // In play again, with the base record of the login read.
    Player Again(int i) {
        Player p = Enter(Character(i).id);
        EXPECT_NE(p.handle, 0xFFFF);
        // The record may already have come with the login's frames.
        if (p.handle != 0xFFFF && !p.Saw(Command(4, 56)))
            p.Until([](const Frame& f) { return f.command == Command(4, 56); }, 30000);
        return p;
    }

    // The owner with the build skill and the dice table placed in his
    // mini-game box; owner, friends and operator side by side on Rou, each
    // with the same money.
    void HouseWorld() {
        for (int i : {kOwner, kFriendA, kFriendB, kOperator})
            Place(size_t(i), "Rou", kWholeBuildX + 50 * (i % 4), kWholeBuildY + 40 * (i / 4));
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == kOwner) c.skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
            c.money = kWholeStartMoney;
        }));
        StartWithItems();
        if (HasFatalFailure()) return;
        for (int i : {kFriendA, kFriendB, kOperator}) {
            peers::CharacterItems held = Stored(i);
            held.money = kWholeStartMoney;
            local_->Items().Put(Character(i).charNo, held);
        }
        peers::CharacterItems items = Stored(kOwner);
        items.money = kWholeStartMoney;
        std::vector<uint8_t> a(36, 0);
        a[0] = 1;
        const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800, 0};
        std::memcpy(a.data() + 7, point, sizeof point);
        items.items.push_back(peers::StoredItem{16, 0, kWholeTableRegNo, dice::kTableItem, a});
        local_->Items().Put(Character(kOwner).charNo, items);
    }

    std::map<std::pair<uint16_t, uint16_t>, size_t> cursor_;
};

// The same with the zone's clock ten times faster: the fight, the potion's
// cast and the logouts take a tenth of the time.
class WholeGameFastProcess : public WholeGameProcess {
protected:
    void SetUp() override {
        WholeGameProcess::SetUp();
        setenv("ZONE_TEST_CLOCK_SPEED", "10", 1);
    }
    void TearDown() override {
        unsetenv("ZONE_TEST_CLOCK_SPEED");
        WholeGameProcess::TearDown();
    }
    static bool StatementIs(const Frame& f, uint32_t code) {
        return f.command == Command(17, 1) && f.body.size() == 103 && U32(f.body, 2) == code;
    }
    static std::string QuestAnswer(uint16_t quest, uint8_t code, uint32_t value) {
        return U16Body(quest) + std::string(1, char(code)) + I32Body(int32_t(value));
    }
    // The monster of that id the client was shown.
    static uint16_t Shown(Player& p, uint16_t id) {
        uint16_t h = 0xFFFF;
        for (const Frame& f : p.got)
            if (uint16_t m = MonsterShown(f, id); m != 0xFFFF) h = m;
        if (h == 0xFFFF) p.Until([&](const Frame& f) { return (h = MonsterShown(f, id)) != 0xFFFF; }, 20000);
        return h;
    }
    std::optional<Frame> Click(Player& p, uint16_t npc, int ms = 10000) {
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16Body(npc)));
        return p.Until([](const Frame& f) { return f.command == Command(17, 1); }, ms);
    }
    bool Holds(int i, uint16_t id) {
        for (const peers::StoredItem& it : Stored(i).items)
            if (it.box == 9 && it.itemID == id) return true;
        return false;
    }
    std::optional<uint32_t> Potions(int i) {
        for (const peers::StoredItem& it : Stored(i).items)
            if (it.box == 9 && it.slot == kWholePotionSlot && it.itemID == iu::kPotion) return peers::StoredLot(it);
        return std::nullopt;
    }
    peers::StoredCharacter Kept(int i) const {
        peers::StoredCharacter c;
        EXPECT_TRUE(local_->StoredNow(Character(i).charNo, &c));
        return c;
    }
    // The fighter, his partner and the ordinary player beside the quest
    // giver and the slime; the operator a little off. The fighter, wounded,
    // is the quest's experience and one point short of his next level; he
    // and the partner are of one guild.
    void ArenaWorld() {
        ASSERT_NO_FATAL_FAILURE(Place(kFighter, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
        ASSERT_NO_FATAL_FAILURE(Place(kPartner, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
        ASSERT_NO_FATAL_FAILURE(Place(kPlain, drops::kMap, drops::kSlimeX - 160, drops::kSlimeY + 150));
        ASSERT_NO_FATAL_FAILURE(Place(kOperator, drops::kMap, drops::kSlimeX - 260, drops::kSlimeY + 150));
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == kFighter) {
                c.exp = worldgen::SampleNeedExp(c.level) - 1 - qs::kRewardExp;
                c.hp = c.hp / 2;  // wounded: the potion is wanted
            }
            if (i == kFighter || i == kPartner) c.guildNo = kWholeGuild;
        }));
        StartWithItems();
        if (HasFatalFailure()) return;
        // The item store just read holds no guild: the guild's storage again.
        peers::GuildPlay::Storage storage;
        storage.money = 5000;
        storage.tokens = 300;
        local_->Guilds().AddGuild(kWholeGuild, storage);
    }
};

TEST_F(WholeGameProcess, TheHouseIsBuiltVisitedAndItsDiceTableRollsTheFacesTheHiddenOperatorFixed) {
    ASSERT_NO_FATAL_FAILURE(HouseWorld());
    Player owner = Enter(Character(kOwner).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    Player a = Enter(Character(kFriendA).id);
    ASSERT_NE(a.handle, 0xFFFF);
    Player b = Enter(Character(kFriendB).id);
    ASSERT_NE(b.handle, 0xFFFF);
    Player op = Enter(Character(kOperator).id);
    ASSERT_NE(op.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, owner.handle); }, 20000)) << a.Printed();

    // Outside a house the operator's fix is refused: the faces first, then
    // the place.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&ts_DiceFix 777"));
    EXPECT_TRUE(NoticeFrom(op, "1 ~ 6 ")) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&ts_DiceFix 456"));
    EXPECT_EQ(NoticeFrom(op, "\xB9\xCC\xB4\xCF"), "\xB9\xCC\xB4\xCF \xC7\xCF\xBF\xEC\xBD\xBA\xBF\xA1 \xB5\xE9\xBE\xEE\xB0\xA1 \xC0\xD6\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9.")
        << op.Printed();

    // The operator hides (a house refuses it): the others are told he is gone.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&hide"));
    ASSERT_TRUE(a.Until([&](const Frame& f) {
        return f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == op.handle;
    }, 30000)) << a.Printed();

    // The house stands; the friends and the hidden operator visit it.
    const uint16_t house = Build(owner, a);
    ASSERT_NE(house, 0);
    for (Player* v : {&a, &b, &op}) {
        ASSERT_EQ(Visit(*v, house), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
        ASSERT_EQ(Arrive(*v), std::optional<uint16_t>(4481)) << v->Printed() << LogsOfZone();
    }

    // Three sit down; the owner pauses so that the bets of a loaded machine
    // all come in. A stakes 1000 on even, B 500 on odd.
    for (Player* p : {&owner, &a, &b}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(43, 1)));
        ASSERT_EQ(Code(*p, Command(43, 2)), std::optional<uint16_t>(7296)) << p->Printed();
    }
    ASSERT_NO_FATAL_FAILURE(Pause(owner, b, 1));
    ASSERT_TRUE(a.client->SendScrambled(Command(43, 26), WholeBet(0, 1000, 1)));
    ASSERT_EQ(Code(a, Command(43, 27)), std::optional<uint16_t>(7344));
    ASSERT_TRUE(b.client->SendScrambled(Command(43, 26), WholeBet(1, 500, 2)));
    ASSERT_EQ(Code(b, Command(43, 27)), std::optional<uint16_t>(7344));

    // The hidden operator fixes 4-5-6: odd, big, 15. No answer on success.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&ts_DiceFix 456"));
    ASSERT_NO_FATAL_FAILURE(Say(op, "&ts_DiceProbability 456"));
    EXPECT_EQ(NoticeFrom(op, "111 ~ 666 "),
              "111 ~ 666 \xBB\xE7\xC0\xCC\xC0\xC7 \xC1\xD6\xBB\xE7\xC0\xA7, 0~65535 \xBB\xE7\xC0\xCC\xC0\xC7 \xC8\xAE\xB7\xFC\xC0\xBB \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4.")
        << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Pause(owner, b, 0));

    // The roll shows the fixed faces; A loses his 1000, B wins 500 less the
    // 5 % fee; the clients are told what the store holds.
    std::optional<std::string> faces = Next(a, Command(43, 38), 30000);
    ASSERT_TRUE(faces) << a.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*faces, 0), 7400);
    EXPECT_EQ(faces->substr(2, 3), std::string("\4\5\6", 3));
    EXPECT_EQ(ToldMoney(a), std::optional<uint64_t>(kWholeStartMoney - 1000));
    EXPECT_EQ(ToldMoney(b), std::optional<uint64_t>(kWholeStartMoney + 475));
    EXPECT_EQ(Stored(kFriendA).money, kWholeStartMoney - 1000);
    EXPECT_EQ(Stored(kFriendB).money, kWholeStartMoney + 475);
    ASSERT_TRUE(Next(b, Command(43, 43))) << b.Printed();
    // The operator's replies reached him alone.
    for (Player* p : {&owner, &a, &b})
        for (const Frame& f : p->got) {
            EXPECT_FALSE(f.command == Command(8, 17) && f.body.find(" ~ ") != std::string::npos) << p->Printed();
        }

    // Everyone logs out; each next login shows the stored money.
    ASSERT_NO_FATAL_FAILURE(LogOut({&a, &b, &op, &owner}));
    for (int i : {kFriendA, kFriendB}) {
        Player again = Again(i);
        uint8_t level = 0;
        uint64_t money = 0;
        ASSERT_TRUE(LoginBase(again, &level, &money)) << again.Printed();
        EXPECT_EQ(money, Stored(i).money);
        EXPECT_EQ(level, Character(i).level);
    }
}

// A day on the arena: four stored characters log in; the fighter and his
// friend form a party and open their guild's storage; the fighter takes the
// quest at its giver, kills the slime (the kill counted), drinks a potion,
// and the completion pays its reward through the database; he fights the
// training dummy with swings and a strike until it dies and its experience
// brings his level; the operator's notice reaches everyone, his summons brings the
// fighter, he reads the fighter's information and makes an item; the
// ordinary player's '&' lines change nothing. On RouN the fighter's word
// pulls the lurker's script, which answers him with a title. Everyone logs
// out: the store holds what the clients last saw, and each next login
// shows it.
TEST_F(WholeGameFastProcess, ADayOnTheArenaFromTheLoginsToTheStoreAndBack) {
    ASSERT_NO_FATAL_FAILURE(ArenaWorld());
    ASSERT_FALSE(HasFatalFailure());
    const uint8_t level = Character(kFighter).level;
    const uint64_t moneyBefore = Stored(kFighter).money;
    const std::optional<uint32_t> potionsBefore = Potions(kFighter);
    ASSERT_TRUE(potionsBefore.has_value());
    const size_t plainItemsBefore = Stored(kPlain).items.size();
    const uint64_t plainMoneyBefore = Stored(kPlain).money;

    Player partner = Enter(Character(kPartner).id);
    ASSERT_NE(partner.handle, 0xFFFF);
    Player fighter = Enter(Character(kFighter).id);
    ASSERT_NE(fighter.handle, 0xFFFF);
    Player plain = Enter(Character(kPlain).id);
    ASSERT_NE(plain.handle, 0xFFFF);
    Player op = Enter(Character(kOperator).id);
    ASSERT_NE(op.handle, 0xFFFF);
    ASSERT_TRUE(partner.Until([&](const Frame& f) { return Shows(f, fighter.handle); }, 20000)) << partner.Printed();

    // A party of two: each is told of the other.
    const uint16_t party = local_->FormParty({Character(kFighter).charNo, Character(kPartner).charNo});
    ASSERT_NE(party, 0xFFFF);
    for (Player* p : {&fighter, &partner})
        ASSERT_TRUE(p->Until([](const Frame& f) { return f.command == Command(14, 50); }, 15000)) << p->Printed();

    // Their guild's storage: both open it; the fighter takes 1,200 out once
    // his grade came, and the partner hears of it.
    uint64_t guildMoney = 0;
    for (Player* p : {&fighter, &partner}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(29, 145)));
        std::optional<std::string> contents = Next(*p, Command(29, 146), 15000);
        ASSERT_TRUE(contents && contents->size() + 2 == 21u) << p->Printed();
        EXPECT_EQ(U16(*contents, 0), 4672);
        guildMoney = WholeU64(*contents, 2);
    }
    ASSERT_GE(guildMoney, 1200u);
    std::optional<std::string> taken;
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_TRUE(fighter.client->SendScrambled(Command(12, 38), WholeLe(1200, 8)));
        taken = Next(fighter, Command(12, 39), 15000);
        ASSERT_TRUE(taken) << fighter.Printed();
        if (U16(*taken, 8) != 5252) break;  // not yet allowed
        fighter.Until([](const Frame&) { return false; }, 100);
    }
    EXPECT_EQ(U16(*taken, 8), 5248) << fighter.Printed();
    EXPECT_EQ(WholeU64(*taken, 0), guildMoney - 1200);
    std::optional<std::string> heard = Next(partner, Command(29, 148), 15000);
    ASSERT_TRUE(heard) << partner.Printed();
    EXPECT_EQ(WholeU64(*heard, 25), guildMoney - 1200);

    // The quest taken at its giver: accepted through the database.
    const uint16_t giver = Shown(fighter, qs::kQuestGiverId);
    ASSERT_NE(giver, 0xFFFF) << fighter.Printed();
    std::optional<Frame> say = Click(fighter, giver);
    ASSERT_TRUE(say && StatementIs(*say, 2)) << fighter.Printed();
    ASSERT_TRUE(fighter.client->SendScrambled(Command(17, 2), QuestAnswer(qs::kQuest, 2, 0)));
    ASSERT_TRUE(fighter.Until([](const Frame& f) { return StatementIs(f, 6); })) << fighter.Printed();
    EXPECT_EQ(DatabaseGot(Command(17, 3)), 1u);

    // The fight: swings until the slime dies; the kill is counted and its
    // claw picked up.
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(WholeKillSlime(fighter, &kill));
    EXPECT_TRUE(fighter.Saw(Command(17, 13)) ||
                fighter.Until([](const Frame& f) { return f.command == Command(17, 13); }, 5000))
        << fighter.Printed();
    std::optional<Frame> claw;
    for (const Frame& f : fighter.got)
        if (GroundItemOf(f, drops::kQuestClaw)) claw = f;
    if (!claw) claw = fighter.Until([](const Frame& f) { return GroundItemOf(f, drops::kQuestClaw); }, 5000);
    ASSERT_TRUE(claw.has_value()) << fighter.Printed();
    ASSERT_EQ(WalkAndPick(fighter, *claw, &kill.ax, &kill.ay), 833) << fighter.Printed();

    // A potion drunk: the store holds one fewer.
    ASSERT_TRUE(fighter.client->SendScrambled(Command(12, 21), std::string{char(kWholePotionSlot), char(9)}));
    std::optional<std::string> drunk = Next(fighter, Command(12, 22), 15000);
    ASSERT_TRUE(drunk && drunk->size() >= 2) << fighter.Printed();
    ASSERT_EQ(U16(*drunk, 0), 1792);
    EXPECT_EQ(Potions(kFighter), std::optional<uint32_t>(*potionsBefore - 1));

    // Back at the giver: the reward through the database, and the level.
    ASSERT_TRUE(fighter.client->SendScrambled(Command(8, 5),
                                              RunBody(kill.ax, kill.ay, qs::kGiverX + 60, qs::kGiverY)));
    fighter.Until([](const Frame&) { return false; }, 1500);
    const uint64_t moneyAtEnd = local_->ItemPlay().TotalsOf(Character(kFighter).charNo).money;
    say = Click(fighter, giver);
    ASSERT_TRUE(say && StatementIs(*say, 2)) << fighter.Printed();
    ASSERT_TRUE(fighter.client->SendScrambled(Command(17, 17), U16Body(qs::kQuest) + I32Body(qs::kBladeReward)));
    ASSERT_TRUE(fighter.client->SendScrambled(Command(17, 2), QuestAnswer(qs::kQuest, 2, 0)));
    ASSERT_TRUE(fighter.Until([](const Frame& f) { return StatementIs(f, 10); })) << fighter.Printed();
    EXPECT_EQ(DatabaseGot(Command(17, 26)), 1u);
    EXPECT_EQ(local_->ItemPlay().TotalsOf(Character(kFighter).charNo).money, moneyAtEnd + qs::kRewardMoney);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Holds(kFighter, drops::kBlade) && !Holds(kFighter, drops::kQuestClaw); }));
    // The reward's experience leaves him a point short of the level.
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return Kept(kFighter).exp + 1 == worldgen::SampleNeedExp(level); }, 30000))
        << Kept(kFighter).exp;
    for (const Frame& f : fighter.got) EXPECT_NE(f.command, Command(9, 12)) << fighter.Printed();

    // The fight: a run to the training dummy, swings, a strike between
    // them, swings again until it dies. The client is shown the strike's
    // damage, the kill's experience and the level.
    uint16_t dummy = 0xFFFF;
    for (const Frame& f : fighter.got)
        if (uint16_t h = WholeDummyIn(f); h != 0xFFFF) dummy = h;
    if (dummy == 0xFFFF) fighter.Until([&](const Frame& f) { return (dummy = WholeDummyIn(f)) != 0xFFFF; }, 20000);
    ASSERT_NE(dummy, 0xFFFF) << fighter.Printed();
    ASSERT_TRUE(fighter.client->SendScrambled(Command(8, 5), RunBody(qs::kGiverX + 60, qs::kGiverY, wg::kDummyX - 50,
                                                                     wg::kDummyY)));
    fighter.Until([](const Frame&) { return false; }, 3000);
    ASSERT_TRUE(fighter.client->SendScrambled(Command(8, 8), std::string(1, char(2))));
    ASSERT_TRUE(fighter.client->SendScrambled(Command(9, 1), U16Body(dummy)));
    ASSERT_TRUE(fighter.Until([&](const Frame& f) {
        return f.command == Command(9, 2) && f.body.size() >= 3 && U16(f.body, 1) == dummy;
    }, 30000)) << fighter.Printed();
    auto hitDummy = [&](const Frame& f) {
        return f.command == Command(9, 72) && f.body.size() >= 12 && U16(f.body, 2) == dummy && U16(f.body, 6) > 0;
    };
    bool swung = false;
    for (int attempt = 0; attempt < 10 && !swung; ++attempt) {
        ASSERT_TRUE(fighter.client->SendScrambled(Command(9, 43)));
        swung = fighter.Until(hitDummy, 5000).has_value();
    }
    ASSERT_TRUE(swung) << fighter.Printed();
    // The strike, cast again after a miss or a refusal: the damage it did as
    // the fighter's 9/82 {serial, caster, n, {target, flags, damage, hp}}.
    auto struck = [&](const Frame& f) {
        if (f.command != Command(9, 82) || f.body.size() < 5 || U16(f.body, 2) != fighter.handle) return false;
        for (size_t i = 0; i < uint8_t(f.body[4]) && 5 + (i + 1) * 14 <= f.body.size(); ++i) {
            const size_t at = 5 + i * 14;
            if (U16(f.body, at) == dummy && (uint8_t(f.body[at + 2]) & 0x04) == 0 && U32(f.body, at + 4) > 0) return true;
        }
        return false;
    };
    bool strikeHit = false;
    for (int attempt = 0; attempt < 10 && !strikeHit; ++attempt) {
        ASSERT_TRUE(fighter.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kStrike) + U16Body(dummy)));
        strikeHit = fighter.Until(struck, 5000).has_value();
    }
    ASSERT_TRUE(strikeHit) << fighter.Printed();
    // Swings again until the level comes; the kill's experience before it.
    const size_t fightFrom = fighter.got.size();
    std::optional<Frame> up;
    for (int attempt = 0; attempt < 20 && !up; ++attempt) {
        ASSERT_TRUE(fighter.client->SendScrambled(Command(9, 43)));
        up = fighter.Until([](const Frame& f) { return f.command == Command(9, 12); }, 5000);
    }
    ASSERT_TRUE(up && !up->body.empty()) << fighter.Printed();
    EXPECT_EQ(uint8_t(up->body[0]), level + 1);
    // The killing swing may be told after the experience it brought.
    auto killed = [&](const Frame& f) {
        return (f.command == Command(9, 74) && f.body.size() >= 2 && U16(f.body, 0) == dummy) ||
               (f.command == Command(9, 72) && f.body.size() >= 12 && U16(f.body, 2) == dummy && U32(f.body, 8) == 0);
    };
    bool died = false, gained = false;
    for (size_t i = fightFrom; i < fighter.got.size(); ++i) died = died || killed(fighter.got[i]);
    if (!died) died = fighter.Until(killed, 15000).has_value();
    std::string hits;  // the dummy's HP after each swing, for the failure message
    for (size_t i = fightFrom; i < fighter.got.size(); ++i) {
        if (fighter.got[i].command == Command(9, 72) && fighter.got[i].body.size() >= 12)
            hits += " " + std::to_string(U16(fighter.got[i].body, 2)) + ":" + std::to_string(U32(fighter.got[i].body, 8));
        const Frame& f = fighter.got[i];
        gained = gained || (f.command == Command(9, 11) && f.body.size() >= 4 && int32_t(U32(f.body, 0)) > 0);
    }
    EXPECT_TRUE(died) << "dummy " << dummy << ", hits" << hits;
    EXPECT_TRUE(gained) << fighter.Printed();
    ASSERT_TRUE(fighter.client->SendScrambled(Command(9, 50)));

    // The operator: his notice reaches every player of the map; his summons
    // brings the fighter beside him; the fighter's information; an item.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&z wholegame hello"));
    for (Player* p : {&fighter, &partner, &plain})
        EXPECT_EQ(NoticeFrom(*p, "wholegame"), "wholegame hello") << p->Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&psummon " + Character(kFighter).id));
    const size_t opBefore = op.got.size();
    ASSERT_TRUE(Landed(fighter)) << fighter.Printed();
    bool seen = false;
    for (size_t i = opBefore; i < op.got.size(); ++i) seen = seen || Shows(op.got[i], fighter.handle);
    EXPECT_TRUE(seen || op.Until([&](const Frame& f) { return Shows(f, fighter.handle); }, 20000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&charinform"));
    EXPECT_EQ(NoticeFrom(op, "Target"), "Target needed");
    ASSERT_TRUE(op.client->SendScrambled(Command(9, 1), U16Body(fighter.handle)));
    ASSERT_TRUE(op.Until([](const Frame& f) { return f.command == Command(9, 2); }, 30000)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&charinform"));
    std::optional<std::string> name = NoticeFrom(op, "Name : ");
    ASSERT_TRUE(name) << op.Printed();
    EXPECT_NE(name->find(Character(kFighter).id), std::string::npos) << *name;
    const size_t opItems = Stored(kOperator).items.size();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&makeitem DropHerb"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Stored(kOperator).items.size() > opItems; }, 30000))
        << op.Printed();

    // The ordinary player's lines change nothing: no notice, no item.
    ASSERT_NO_FATAL_FAILURE(Say(plain, "&z not from you"));
    ASSERT_NO_FATAL_FAILURE(Say(plain, "&makeitem DropHerb"));
    ASSERT_NO_FATAL_FAILURE(Say(plain, "&getmoney 100000"));
    ASSERT_NO_FATAL_FAILURE(Say(plain, "wholegame plain words"));
    ASSERT_TRUE(partner.Until([&](const Frame& f) {
        return f.command == Command(8, 2) && f.body.find("wholegame plain words") != std::string::npos;
    }, 30000)) << partner.Printed();
    for (Player* p : {&fighter, &partner, &op})
        for (const Frame& f : p->got)
            EXPECT_FALSE(f.command == Command(8, 17) && f.body.find("not from you") != std::string::npos);

    // To RouN: the operator goes beside the lurker and summons the fighter,
    // whose word there pulls the lurker's script: it grants him a title,
    // told to him and to the database.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&linkto " + std::string(luamob::kMap) + " " +
                                        std::to_string(luamob::kLurkerX + 150) + " " + std::to_string(luamob::kLurkerY)));
    ASSERT_TRUE(Landed(op)) << op.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(op, "&psummon " + Character(kFighter).id));
    ASSERT_TRUE(Landed(fighter)) << fighter.Printed();
    ASSERT_TRUE(fighter.Until([&](const Frame& f) { return MonsterShown(f, luamob::kLurker) != 0xFFFF; }, 20000))
        << fighter.Printed();
    ASSERT_NO_FATAL_FAILURE(Say(fighter, luamob::kTitleWord));
    EXPECT_TRUE(fighter.Until([](const Frame& f) {
        return f.command == Command(24, 4) && f.body.size() >= 2 && uint8_t(f.body[0]) == luamob::kTitle;
    }, 20000)) << fighter.Printed() << LogsOfZone();
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] {
        for (const auto& r : local_->GameDB().FramesOf(Command(24, 5)))
            if (r.frame.body.size() == 8 && U32(r.frame.body, 2) == Character(kFighter).charNo) return true;
        return false;
    }));

    // Everyone logs out.
    const uint64_t fighterMoney = local_->ItemPlay().TotalsOf(Character(kFighter).charNo).money;
    ASSERT_NO_FATAL_FAILURE(LogOut({&fighter, &partner, &plain, &op}));

    // The stores hold what the clients last saw.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Kept(kFighter).level == level + 1; }, 30000));
    const peers::StoredCharacter kept = Kept(kFighter);
    EXPECT_TRUE(kept.questsDoing.empty());
    EXPECT_FALSE(kept.questsDone.empty());
    EXPECT_EQ(Stored(kFighter).money, fighterMoney);
    EXPECT_EQ(fighterMoney, moneyBefore + 1200 + qs::kRewardMoney);  // the guild's money and the reward
    EXPECT_EQ(Potions(kFighter), std::optional<uint32_t>(*potionsBefore - 1));
    EXPECT_TRUE(Holds(kFighter, drops::kBlade));
    EXPECT_EQ(local_->Guilds().StorageOf(kWholeGuild).money, guildMoney - 1200);
    EXPECT_EQ(Stored(kPlain).items.size(), plainItemsBefore);
    EXPECT_EQ(Stored(kPlain).money, plainMoneyBefore);
    EXPECT_EQ(DatabaseGot(Command(13, 56)), 0u);

    // Each next login shows them.
    Player again = Again(kFighter);
    uint8_t shownLevel = 0;
    uint64_t shownMoney = 0;
    ASSERT_TRUE(LoginBase(again, &shownLevel, &shownMoney)) << again.Printed();
    EXPECT_EQ(shownLevel, level + 1);
    EXPECT_EQ(shownMoney, fighterMoney);
    // Where he logged out: beside the lurker on RouN.
    EXPECT_NE(Shown(again, luamob::kLurker), 0xFFFF) << again.Printed();
}

// The gamble house with the database link cut after it applied a coin
// purchase: the buyer is cut and the store holds the whole change. Another
// gambler buys once the link is back and plays the dice table, whose faces an
// operator fixed by targeting it (a slot machine's NPC refuses); the next
// roll's settlement loses its link and cuts him. The next logins show the
// money and coins the store holds.
TEST_F(WholeGameFastProcess, ACutDatabaseLinkInTheGambleHouseLeavesStoreAndClientsAgreeing) {
    constexpr int kBuyer = 0, kGambler = 1;
    ASSERT_NO_FATAL_FAILURE(Place(kBuyer, gb::kMap, gb::kExchangeX, gb::kExchangeY + 100));
    ASSERT_NO_FATAL_FAILURE(Place(kGambler, gb::kMap, gb::kExchangeX + 60, gb::kExchangeY + 100));
    ASSERT_NO_FATAL_FAILURE(Place(kOperator, gb::kMap, gb::kDiceX - 150, gb::kDiceY));
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    constexpr uint64_t kMoney = 5000;
    for (int i : {kBuyer, kGambler}) {
        peers::CharacterItems items = Stored(i);
        items.money = kMoney;
        local_->Items().Put(Character(i).charNo, items);
        peers::GamblePlay::Coins start;
        start.previousMap = "Rou";
        peers::TheGamblePlay().Set(Character(i).charNo, start);
    }
    auto coins = [&](int i) { return peers::TheGamblePlay().Of(Character(i).charNo).coins; };
    auto toldCoins = [](const Player& p) {
        std::optional<uint64_t> v;
        for (const Frame& f : p.got)
            if (f.command == Command(47, 4) && f.body.size() >= 8) v = WholeU64(f.body, 0);
        return v;
    };
    auto atExchange = [&](Player& p) {
        ASSERT_TRUE(Next(p, Command(4, 222), 30000)) << p.Printed();
        const uint16_t exchange = Shown(p, worldgen::npcsample::kShopkeeperId);
        ASSERT_NE(exchange, 0xFFFF) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 10), U16Body(exchange)));
        ASSERT_TRUE(Next(p, Command(8, 28))) << p.Printed();
    };
    auto buy = [&](Player& p, uint64_t n) {
        EXPECT_TRUE(p.client->SendScrambled(Command(47, 15), WholeLe(n, 8)));
        return Code(p, Command(47, 16));
    };

    Player op = Enter(Character(kOperator).id);
    ASSERT_NE(op.handle, 0xFFFF);
    Player buyer = Enter(Character(kBuyer).id);
    ASSERT_NE(buyer.handle, 0xFFFF);
    Player g = Enter(Character(kGambler).id);
    ASSERT_NE(g.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(atExchange(buyer));
    ASSERT_NO_FATAL_FAILURE(atExchange(g));

    // The purchase's link cut after the database applied it: the buyer is
    // cut, the store holds both sides of it.
    local_->ItemPlay().CloseOn(Command(47, 17), true);
    ASSERT_TRUE(buyer.client->SendScrambled(Command(47, 15), WholeLe(100, 8)));
    ASSERT_TRUE(buyer.client->Peer().WaitClosed(30000)) << buyer.Printed() << LogsOfZone();
    EXPECT_EQ(coins(kBuyer), 100u);
    EXPECT_EQ(Stored(kBuyer).money, kMoney - 100 * gb::kCoinPrice);

    // The gambler buys once the link is back.
    std::optional<uint16_t> bought;
    for (int attempt = 0; attempt < 30 && bought != std::optional<uint16_t>(10248); ++attempt) {
        bought = buy(g, 100);
        if (bought != std::optional<uint16_t>(10248)) g.Until([](const Frame&) { return false; }, 500);
    }
    ASSERT_EQ(bought, std::optional<uint16_t>(10248)) << g.Printed();
    EXPECT_EQ(toldCoins(g), std::optional<uint64_t>(100)) << g.Printed();

    // The operator's dice commands by their target: the slot machine hosts
    // no dice, the dice table takes 6-6-6.
    const uint16_t slot = Shown(op, gb::kSlotMob), table = Shown(op, gb::kDiceMob);
    ASSERT_NE(slot, 0xFFFF) << op.Printed();
    ASSERT_NE(table, 0xFFFF) << op.Printed();
    for (uint16_t target : {slot, table}) {
        ASSERT_TRUE(op.client->SendScrambled(Command(9, 1), U16Body(target)));
        ASSERT_TRUE(Next(op, Command(9, 2), 30000)) << op.Printed();
        ASSERT_NO_FATAL_FAILURE(Say(op, "&GB_DiceFix 666"));
        if (target == slot) {
            EXPECT_EQ(NoticeFrom(op, "\xC1\xD6\xBB\xE7\xC0\xA7 \xBC\xC2"),
                      "\xC1\xD6\xBB\xE7\xC0\xA7 \xBC\xC2\xC6\xC3\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.")
                << op.Printed();
        }
    }

    // He sits at the table and stakes 10 coins on big: 6-6-6 loses it.
    ASSERT_TRUE(g.client->SendScrambled(Command(47, 23), U16Body(table)));
    std::optional<std::string> where = Next(g, Command(47, 24));
    ASSERT_TRUE(where && where->size() >= 9) << g.Printed();
    ASSERT_EQ(U16(*where, 0), 9728);
    ASSERT_TRUE(g.client->SendScrambled(Command(47, 100), U16Body(table) + std::string{(*where)[8], char(1)}));
    ASSERT_EQ(Code(g, Command(47, 101)), std::optional<uint16_t>(9744)) << g.Printed();
    ASSERT_TRUE(g.client->SendScrambled(Command(47, 113), WholeLe(2, 4) + WholeLe(10, 4) + WholeLe(1, 2)));
    ASSERT_EQ(Code(g, Command(47, 114)), std::optional<uint16_t>(9776)) << g.Printed();
    std::optional<std::string> result = Next(g, Command(47, 123), 30000);
    ASSERT_TRUE(result && result->size() >= 5) << g.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*result, 0), 9840);
    EXPECT_EQ(result->substr(2, 3), std::string("\6\6\6", 3));
    ASSERT_TRUE(Next(g, Command(47, 128))) << g.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return coins(kGambler) == 90u; })) << coins(kGambler);
    EXPECT_EQ(toldCoins(g), std::optional<uint64_t>(90)) << g.Printed();

    // The next roll's settlement has its link cut after the database applied
    // it: the gambler is cut, and the store holds the settled coins.
    ASSERT_NO_FATAL_FAILURE(Say(op, "&GB_DiceFix 666"));
    local_->ItemPlay().CloseOn(Command(47, 120), true);
    std::optional<uint16_t> staked;
    for (int attempt = 0; attempt < 30 && staked != std::optional<uint16_t>(9776); ++attempt) {
        ASSERT_TRUE(g.client->SendScrambled(Command(47, 113), WholeLe(2, 4) + WholeLe(10, 4) + WholeLe(1, 2)));
        staked = Code(g, Command(47, 114));
        if (staked != std::optional<uint16_t>(9776)) g.Until([](const Frame&) { return false; }, 500);
    }
    ASSERT_EQ(staked, std::optional<uint16_t>(9776)) << g.Printed();
    ASSERT_TRUE(g.client->Peer().WaitClosed(30000)) << g.Printed() << LogsOfZone();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return coins(kGambler) == 80u; })) << coins(kGambler);

    // Each next login shows the money the store holds, and the coins stay.
    for (int i : {kBuyer, kGambler}) {
        Player again = Again(i);
        ASSERT_NE(again.handle, 0xFFFF);
        uint8_t level = 0;
        uint64_t money = 0;
        ASSERT_TRUE(LoginBase(again, &level, &money)) << again.Printed();
        EXPECT_EQ(money, Stored(i).money);
        std::optional<uint64_t> loginCoins;
        for (const Frame& f : again.got)
            if (f.command == Command(4, 222) && f.body.size() >= 16) loginCoins = WholeU64(f.body, 0);
        if (!loginCoins) {
            std::optional<Frame> told = again.Until([](const Frame& f) { return f.command == Command(4, 222); }, 30000);
            if (told && told->body.size() >= 16) loginCoins = WholeU64(told->body, 0);
        }
        EXPECT_EQ(loginCoins, std::optional<uint64_t>(coins(i))) << again.Printed();
    }
    EXPECT_EQ(coins(kBuyer), 100u);
    EXPECT_EQ(coins(kGambler), 80u);
}

} // namespace

}  // namespace whole_game_process_test
