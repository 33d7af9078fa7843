// The whole game over the real zoneserver and the local world, with the
// stored characters: an owner builds his mini house on Rou and two friends
// visit; they sit at its dice table and bet, while a hidden operator in the
// house fixes the faces of the roll; the database settles the game and
// everyone logs out. The store then holds the money the clients were last
// told, and each next login shows it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/DicePlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;
namespace dice = worldgen::dice;

constexpr int32_t kWholeBuildX = 3000, kWholeBuildY = 2000;
constexpr uint64_t kWholeTableRegNo = 0xD1CE0097;
constexpr uint64_t kWholeStartMoney = 10000;
// The sample characters by their place in the store.
constexpr int kOwner = 0, kFriendA = 1, kFriendB = 2, kOperator = 8;  // Aldric, Brina, Corwin, Osric

std::string WholeLe(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}
uint64_t WholeU64(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }
std::string WholeBet(uint32_t kind, uint32_t amount, uint16_t tag) {
    return WholeLe(kind, 4) + WholeLe(amount, 4) + WholeLe(tag, 2);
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
        if (p.handle != 0xFFFF)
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

} // namespace
