// The play mode's words: what the zone's packets are told as, the commands
// turned into packets, and short packets told as such instead of read past
// their end. And the crowd of generated characters the local world holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/MapLoginPackets.h"
#include "tools/peers/CrowdCharacters.h"
#include "tools/peers/PlayView.h"
#include "world/BriefRecords.h"

namespace {

using peers::Frame;
using peers::PlayView;

constexpr uint16_t Cmd(unsigned dept, unsigned cmd) { return uint16_t(dept << 10 | cmd); }
std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }

constexpr uint16_t kSelf = 7, kBrina = 8, kSlime = 9, kHerb = 10;

std::string LoginAnswer() {
    PROTO_NC_CHAR_MAPLOGIN_ACK a{};
    a.zoneHandle = kSelf;
    a.parameters.maxHP = 300;
    a.parameters.maxSP = 150;
    a.x = 2000, a.y = 1000;
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}
std::string CharacterRecord(uint16_t handle, const char* name, uint8_t cls, uint8_t level) {
    namespace C = BriefRecord::Char;
    std::string r(C::kSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    BriefRecord::Put16(p, C::kHandle, handle);
    BriefRecord::PutText(p, C::kName, C::kNameWidth, name);
    BriefRecord::Put32(p, C::kX, 2040), BriefRecord::Put32(p, C::kY, 1000);
    p[C::kClass] = cls, p[C::kLevel] = level;
    return r;
}
std::string MonsterRecord(uint16_t handle, uint16_t id) {
    namespace M = BriefRecord::Mob;
    std::string r(M::kSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    BriefRecord::Put16(p, M::kHandle, handle), BriefRecord::Put16(p, M::kMobID, id);
    BriefRecord::Put32(p, M::kX, 2300), BriefRecord::Put32(p, M::kY, 1000);
    return r;
}
std::string ItemRecord(uint16_t handle, uint16_t id) {
    namespace I = BriefRecord::Item;
    std::string r(I::kSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    BriefRecord::Put16(p, I::kHandle, handle), BriefRecord::Put16(p, I::kItemID, id);
    BriefRecord::Put32(p, I::kX, 2100), BriefRecord::Put32(p, I::kY, 1010);
    return r;
}
std::string Chat(uint16_t speaker, const std::string& text) {
    return U16(speaker) + char(text.size()) + std::string(3, '\0') + text;
}
// 9/72: attacker, target, flags, shield, damage, HP, sequence, swing, counter.
std::string Swing(uint16_t attacker, uint16_t target, uint8_t flags, uint16_t damage, uint32_t hp) {
    return U16(attacker) + U16(target) + char(flags) + '\0' + U16(damage) + U32(hp) + U16(1) + '\1' + '\1';
}

// A view in play with Brina, a slime and a herb in sight.
PlayView Seeing() {
    PlayView v("Aldric", {{33, {"Slime", 3}}});
    v.Read({Cmd(6, 2), LoginAnswer()});
    v.Read({Cmd(8, 62), U16(100) + U16(200)});
    v.Read({Cmd(7, 7), std::string(1, '\1') + CharacterRecord(kBrina, "Brina", 6, 12)});
    v.Read({Cmd(7, 9), std::string(1, '\1') + MonsterRecord(kSlime, 33)});
    v.Read({Cmd(7, 10), ItemRecord(kHerb, 250)});
    return v;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "|") + l;
    return out;
}

TEST(PlayView, TellsWhatThePacketsShowInWords) {
    PlayView v("Aldric", {{33, {"Slime", 3}}});
    EXPECT_EQ(Joined(v.Read({Cmd(6, 2), LoginAnswer()})),
              "in play as Aldric (handle 7) at 2000 1000, max HP 300, max SP 150");
    struct Case {
        Frame frame;
        std::string said;
    } cases[] = {
        {{Cmd(7, 6), CharacterRecord(kBrina, "Brina", 6, 12)}, "appears: Brina (handle 8), Cleric level 12, at 2040 1000"},
        {{Cmd(7, 6), CharacterRecord(kBrina, "Brina", 6, 12)}, ""},  // already in sight
        {{Cmd(7, 9), std::string(1, '\2') + MonsterRecord(kSlime, 33) + MonsterRecord(11, 34)},
         "appears: Slime (handle 9), monster level 3, at 2300 1000|appears: monster 34 (handle 11), monster, at 2300 1000"},
        {{Cmd(7, 11), std::string(1, '\1') + ItemRecord(kHerb, 250)}, "appears: item 250 (handle 10), dropped item, at 2100 1010"},
        {{Cmd(8, 2), Chat(kBrina, "hello there")}, "Brina says: hello there"},
        {{Cmd(8, 2), Chat(kSelf, "hi")}, "Aldric says: hi"},
        {{Cmd(8, 2), Chat(99, "who")}, "#99 says: who"},
        {{Cmd(8, 17), std::string(1, '\5') + "hello"}, "notice: hello"},
        {{Cmd(9, 72), Swing(kSelf, kSlime, 0, 40, 60)}, "Aldric hits Slime for 40 damage, HP 60"},
        {{Cmd(9, 72), Swing(kSelf, kSlime, 0x04, 0, 60)}, "Aldric misses Slime"},
        {{Cmd(9, 72), Swing(kSelf, kSlime, 0x01, 60, 0)}, "Aldric hits Slime for 60 damage, HP 0|Slime dies"},
        {{Cmd(9, 72), Swing(kSlime, kSelf, 0, 12, 288)}, "Slime hits Aldric for 12 damage, HP 288"},
        {{Cmd(9, 82), U16(1) + U16(kSelf) + '\1' + U16(kSlime) + '\1' + '\1' + U32(25) + U32(0) + U16(3)},
         "skill: Aldric hits Slime for 25 damage, HP 0|Slime dies"},
        {{Cmd(9, 14), U32(250) + U16(1)}, "HP 250/300"},
        {{Cmd(9, 15), U32(140)}, "SP 140/150"},
        {{Cmd(12, 10), U16(250) + U32(3) + U16(833) + U16(kHerb)}, "picked up item 250 x3"},
        {{Cmd(12, 10), U16(0xFFFF) + U32(0) + U16(835) + U16(0xFFFF)}, "pick refused (code 835)"},
        {{Cmd(7, 14), U16(kSlime)}, "leaves: Slime (handle 9)"},
        {{Cmd(7, 14), U16(kSlime)}, ""},  // no longer in sight
        {{Cmd(2, 4), ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(v.Read(c.frame)), c.said) << c.frame.Department() << "/" << c.frame.Number();
}

// Every packet one byte short of what is read (a batch one record short of
// its count) is told as short and read no further.
TEST(PlayView, ShortPacketsAreToldNotRead) {
    const std::vector<Frame> whole = {
        {Cmd(6, 2), LoginAnswer()},
        {Cmd(7, 6), CharacterRecord(kBrina, "Brina", 6, 12)},
        {Cmd(7, 7), std::string(1, '\2') + CharacterRecord(kBrina, "Brina", 6, 12) + CharacterRecord(12, "Cid", 1, 1)},
        {Cmd(7, 8), MonsterRecord(kSlime, 33)},
        {Cmd(7, 11), std::string(1, '\1') + ItemRecord(kHerb, 250)},
        {Cmd(7, 14), U16(kSlime)},
        {Cmd(8, 2), Chat(kBrina, "hello")},
        {Cmd(8, 17), std::string(1, '\5') + "hello"},
        {Cmd(8, 24), U16(kSelf) + U32(1) + U32(2) + U32(3) + U32(4) + U16(100)},
        {Cmd(8, 27), U32(1) + U32(2)},
        {Cmd(9, 2), std::string(30, '\1')},
        {Cmd(9, 14), U32(1)},
        {Cmd(9, 72), Swing(kSelf, kSlime, 0, 40, 60).substr(0, 12)},
        {Cmd(9, 82), U16(1) + U16(kSelf) + '\1' + std::string(14, '\0')},
        {Cmd(12, 10), U16(250) + U32(3) + U16(833) + U16(kHerb)},
    };
    for (const Frame& f : whole) {
        PlayView v = Seeing();
        Frame cut = f;
        cut.body.pop_back();
        const std::string said = Joined(v.Read(cut));
        EXPECT_NE(said.find("short packet"), std::string::npos) << f.Department() << "/" << f.Number() << ": " << said;
        EXPECT_NE(Joined(v.Read({f.command, ""})).find("short packet"), std::string::npos)
            << "an empty body: " << f.Department() << "/" << f.Number();
    }
}

TEST(PlayView, CommandsBecomeTheClientsPackets) {
    PlayView v = Seeing();
    const auto now = PlayView::Clock::now();
    struct Case {
        std::string line;
        std::vector<Frame> packets;
    } cases[] = {
        {"walk 2100 1000", {{Cmd(8, 23), U32(2000) + U32(1000) + U32(2100) + U32(1000)}}},
        // Still under way: the next move starts where the walk has come to.
        {"run 2000 1000", {{Cmd(8, 25), U32(2000) + U32(1000) + U32(2000) + U32(1000)}}},
        {"target 9", {{Cmd(9, 1), U16(kSlime)}}},
        {"target brina", {{Cmd(9, 1), U16(kBrina)}}},
        {"attack", {{Cmd(8, 8), "\2"}, {Cmd(9, 43), ""}}},
        {"attack", {{Cmd(9, 43), ""}}},  // battle mode once
        {"skill 31 Slime", {{Cmd(9, 64), U16(31) + U16(kSlime)}}},
        {"skill 32", {{Cmd(9, 64), U16(32) + U16(kBrina)}}},
        {"say  good day, all ", {{Cmd(8, 1), "\x0dgood day, all"}}},
        {"pick", {{Cmd(12, 9), U16(kHerb)}}},
        {"use 5", {{Cmd(12, 21), "\5\x09"}}},
        {"# a comment", {}},
    };
    for (const Case& c : cases) {
        PlayView::Command got = v.Parse(c.line, now);
        EXPECT_TRUE(got.error.empty()) << c.line << ": " << got.error;
        ASSERT_EQ(got.packets.size(), c.packets.size()) << c.line;
        for (size_t i = 0; i < c.packets.size(); ++i) {
            EXPECT_EQ(got.packets[i].command, c.packets[i].command) << c.line;
            EXPECT_EQ(got.packets[i].body, c.packets[i].body) << c.line;
        }
    }
    EXPECT_EQ(v.Parse("wait 250").step, PlayView::Step::Wait);
    EXPECT_EQ(v.Parse("wait 250").waitMs, 250);
    EXPECT_EQ(v.Parse("quit").step, PlayView::Step::Quit);
    for (const char* bad : {"walk 1", "walk a b", "target Nobody", "skill x", "use 256", "wait -1", "dance", "say"}) {
        PlayView::Command got = v.Parse(bad);
        EXPECT_FALSE(got.error.empty()) << bad;
        EXPECT_TRUE(got.packets.empty()) << bad;
    }
    PlayView before("Aldric", {});
    EXPECT_FALSE(before.Parse("walk 1 2").error.empty()) << "not in play yet";
    EXPECT_FALSE(before.Parse("attack").error.empty()) << "no target";
}

TEST(PlayView, AMoveIsFollowedAndItsArrivalToldOnce) {
    PlayView v = Seeing();
    const auto start = PlayView::Clock::now();
    v.Parse("walk 2100 1000", start);  // 100 units at 100 a second
    int32_t x = 0, y = 0;
    v.Position(start + std::chrono::milliseconds(500), &x, &y);
    EXPECT_EQ(x, 2050);
    EXPECT_TRUE(v.Tick(start + std::chrono::milliseconds(500)).empty());
    EXPECT_EQ(Joined(v.Tick(start + std::chrono::milliseconds(1100))), "you arrive at 2100 1000");
    EXPECT_TRUE(v.Tick(start + std::chrono::milliseconds(1200)).empty());
    // A refusal puts the character where the zone has it.
    EXPECT_EQ(Joined(v.Read({Cmd(8, 27), U32(2010) + U32(1000)})), "move refused: you stand at 2010 1000");
    v.Position(start, &x, &y);
    EXPECT_EQ(x, 2010);
    EXPECT_FALSE(v.NextTick().has_value());
}

TEST(Crowd, CopiesTheStoredCharactersUnderNamesOfTheirOwnInTheArea) {
    peers::CharacterStore base;
    std::string error;
    ASSERT_TRUE(base.Parse("character user=101 char=1001 id=Aldric class=1 level=10 map=Rou x=2000 y=1000 "
                            "skills=3,4\ncharacter user=102 char=1005 id=Brina class=6 level=12 map=Rou x=40 y=80\n",
                           &error))
        << error;
    peers::CharacterStore store = base;
    ASSERT_TRUE(peers::AddCrowd(store, 5, {"RouN", 100, 200, 900, 400}, &error)) << error;
    ASSERT_EQ(store.Characters().size(), 7u);
    for (int i = 1; i <= 5; ++i) {
        const peers::StoredCharacter* c = store.FindByID(peers::CrowdName(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->charNo, 1005u + uint32_t(i));
        EXPECT_EQ(c->userNo, 102u + uint32_t(i));
        EXPECT_EQ(c->classId, i % 2 == 1 ? 1 : 6);
        EXPECT_EQ(c->skills.size(), i % 2 == 1 ? 2u : 0u);
        EXPECT_EQ(c->map, "RouN");
        EXPECT_TRUE(c->x >= 100 && c->x <= 900 && c->y >= 200 && c->y <= 400) << c->x << " " << c->y;
    }
    // A crowd is added once: its names are taken the second time.
    EXPECT_FALSE(peers::AddCrowd(store, 1, {}, &error));
    EXPECT_EQ(store.Characters().size(), 7u);
    // Without an area: a 1,000-unit square around the first stored character.
    ASSERT_TRUE(peers::AddCrowd(base, 3, {}, &error)) << error;
    for (size_t i = 2; i < 5; ++i) {
        const peers::StoredCharacter& c = base.Characters()[i];
        EXPECT_EQ(c.map, "Rou");
        EXPECT_TRUE(c.x >= 1500 && c.x <= 2500 && c.y >= 500 && c.y <= 1500) << c.x << " " << c.y;
    }
}

TEST(Crowd, RefusesWhatItCannotHold) {
    peers::CharacterStore store, empty;
    std::string error;
    ASSERT_TRUE(store.Parse("character user=1 char=1 id=A class=1 level=1 map=Rou x=0 y=0\n", &error));
    for (int n : {0, -1, peers::kMaxCrowd + 1}) {
        EXPECT_FALSE(peers::AddCrowd(store, n, {}, &error)) << n;
        EXPECT_EQ(store.Characters().size(), 1u);
    }
    EXPECT_FALSE(peers::AddCrowd(empty, 1, {}, &error));
    EXPECT_FALSE(peers::AddCrowd(store, 1, {"ThisNameIsTooLong", 0, 0, 1, 1}, &error));
    ASSERT_TRUE(peers::AddCrowd(store, peers::kMaxCrowd, {}, &error)) << error;
    EXPECT_EQ(store.Characters().size(), size_t(peers::kMaxCrowd) + 1);

    peers::CrowdArea area;
    ASSERT_TRUE(peers::ParseCrowdArea("RouN:100,200,7900,2800", &area));
    EXPECT_EQ(area.map, "RouN");
    EXPECT_EQ(area.x1, 7900u);
    for (const char* bad : {"RouN", ":1,2,3,4", "RouN:1,2,3", "RouN:5,2,3,4", "RouN:1,2,3,4x", "TwelveBytes1:1,2,3,4"})
        EXPECT_FALSE(peers::ParseCrowdArea(bad, &area)) << bad;
}

} // namespace
