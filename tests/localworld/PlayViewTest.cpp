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

// Feeds hand-built zone packets to a play view and compares the words it tells, then types command
// lines and compares the packets they become. The byte helpers and record builders make the
// bodies, Seeing gives a view already in play, and ExpectTyped checks one typed line. A view keeps
// state between calls (position, target, objects in sight, open quest or menu, waiting replies),
// so the rows of a table that share one view depend on their order. The crowd tests at the end
// work on a character store and need no view.
constexpr uint16_t Cmd(unsigned dept, unsigned cmd) { return uint16_t(dept << 10 | cmd); }
// Low byte first, so 833 (0x0341) becomes 41 03. The braces make a string of exactly two
// characters, which keeps a zero byte that a C string would stop at.
std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }

// These are handles of objects in sight, not table ids: the slime has handle 9 but monster id 33,
// and the packets below use both.
constexpr uint16_t kSelf = 7, kBrina = 8, kSlime = 9, kHerb = 10;

// The values here come back later: moves start from 2000 1000, and the HP and SP lines show 300
// and 150 as their maximum.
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
    // The record starts out all zero, so the fields not set below have a known value and the body
    // has its full size.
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
    // The slime stands 300 units from the player's 2000 1000, which the walk to it further down
    // counts on.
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
    // The length goes into one byte, so the text must stay under 256 characters. Three zero bytes
    // lie between it and the text.
    return U16(speaker) + char(text.size()) + std::string(3, '\0') + text;
}
// 9/72: attacker, target, flags, shield, damage, HP, sequence, swing, counter.
std::string Swing(uint16_t attacker, uint16_t target, uint8_t flags, uint16_t damage, uint32_t hp) {
    // The body is 16 bytes long, and the HP ends at byte 12, where the short-packet test cuts it.
    return U16(attacker) + U16(target) + char(flags) + '\0' + U16(damage) + U32(hp) + U16(1) + '\1' + '\1';
}

// A view in play with Brina, a slime and a herb in sight.
PlayView Seeing() {
    // Only monster id 33 has a name in this table. Any other id can be told by its number alone,
    // as id 34 is in the first test.
    PlayView v("Aldric", {{33, {"Slime", 3}}});
    // The login answer goes first: it gives the view its own handle and position, and without it a
    // walk is refused as not in play.
    v.Read({Cmd(6, 2), LoginAnswer()});
    // The first number is the walking speed, the 100 units a second that the arrival test reckons
    // with.
    v.Read({Cmd(8, 62), U16(100) + U16(200)});
    v.Read({Cmd(7, 7), std::string(1, '\1') + CharacterRecord(kBrina, "Brina", 6, 12)});
    v.Read({Cmd(7, 9), std::string(1, '\1') + MonsterRecord(kSlime, 33)});
    // 7/10 carries a single item with no count in front, unlike the batches 7/7 and 7/9 above,
    // which begin with a count byte.
    v.Read({Cmd(7, 10), ItemRecord(kHerb, 250)});
    return v;
}

// Puts a bar between lines and gives an empty string for none, so one expected text can stand for
// silence, one line or several.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "|") + l;
    return out;
}

// A typed line and the packets it must send, in order.
struct Typed {
    std::string line;
    std::vector<Frame> packets;
};

void ExpectTyped(PlayView& v, const Typed& c, PlayView::Clock::time_point now) {
    PlayView::Command got = v.Parse(c.line, now);
    EXPECT_TRUE(got.error.empty()) << c.line << ": " << got.error;
    // The packet count is asserted before the loop because the loop indexes got.packets by the
    // expected list. A failed assert leaves only this helper, so the caller goes on with its next
    // row.
    ASSERT_EQ(got.packets.size(), c.packets.size()) << c.line;
    for (size_t i = 0; i < c.packets.size(); ++i) {
        EXPECT_EQ(got.packets[i].command, c.packets[i].command) << c.line;
        EXPECT_EQ(got.packets[i].body, c.packets[i].body) << c.line;
    }
}

TEST(PlayView, TellsWhatThePacketsShowInWords) {
    // A fresh view instead of Seeing, because the login line and the first appearances are
    // themselves under test.
    PlayView v("Aldric", {{33, {"Slime", 3}}});
    EXPECT_EQ(Joined(v.Read({Cmd(6, 2), LoginAnswer()})),
              "in play as Aldric (handle 7) at 2000 1000, max HP 300, max SP 150");
    // The rows run in order on one view. Brina has to appear before her chat can carry her name,
    // while the unseen handle 99 is told as #99. A second appearance or a second leaving says
    // nothing. The slime stays in sight after it dies, so a later blow can tell its death again,
    // until 7/14 takes it away.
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
    // The 7/7 batch says two records and loses the last byte of the second. The swing is first
    // trimmed to 12 bytes, the end of its HP, so the cut leaves 11 and falls inside a field that
    // is told; a byte lost from the full 16 would not touch it.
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
        // A new view for each frame, so that what one packet changed cannot alter how the next is
        // told.
        PlayView v = Seeing();
        Frame cut = f;
        cut.body.pop_back();
        const std::string said = Joined(v.Read(cut));
        EXPECT_NE(said.find("short packet"), std::string::npos) << f.Department() << "/" << f.Number() << ": " << said;
        // The empty body is tried as well, since there even the first field or the count byte is
        // absent.
        EXPECT_NE(Joined(v.Read({f.command, ""})).find("short packet"), std::string::npos)
            << "an empty body: " << f.Department() << "/" << f.Number();
    }
}

TEST(PlayView, CommandsBecomeTheClientsPackets) {
    PlayView v = Seeing();
    // One instant serves the whole table, so no ground is covered between the walk and the run:
    // the run starts at 2000 1000, not at 2100.
    const auto now = PlayView::Clock::now();
    // Order matters here too. Targeting Brina replaces the slime, so "skill 32" without a name
    // goes to Brina, even though "skill 31 Slime" came in between. The first attack sends 8/8
    // before 9/43, and the second sends 9/43 alone. The chat text loses its outer spaces and is
    // then 13 bytes long, the 0x0d in front. "pick" names nothing and takes the herb in sight.
    const Typed cases[] = {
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
    for (const Typed& c : cases) ExpectTyped(v, c, now);
    EXPECT_EQ(v.Parse("wait 250").step, PlayView::Step::Wait);
    EXPECT_EQ(v.Parse("wait 250").waitMs, 250);
    EXPECT_EQ(v.Parse("quit").step, PlayView::Step::Quit);
    // A refused line must give an error and no packet at all, so nothing half-built can be sent.
    // "use 256" is one more than the single byte in its packet can hold.
    for (const char* bad : {"walk 1", "walk a b", "target Nobody", "skill x", "use 256", "wait -1", "dance", "say"}) {
        PlayView::Command got = v.Parse(bad);
        EXPECT_FALSE(got.error.empty()) << bad;
        EXPECT_TRUE(got.packets.empty()) << bad;
    }
    // This view never read a login answer. The walk is well formed, so its refusal comes from the
    // missing position and not from the text.
    PlayView before("Aldric", {});
    EXPECT_FALSE(before.Parse("walk 1 2").error.empty()) << "not in play yet";
    EXPECT_FALSE(before.Parse("attack").error.empty()) << "no target";
}

TEST(PlayView, AMoveIsFollowedAndItsArrivalToldOnce) {
    PlayView v = Seeing();
    const auto start = PlayView::Clock::now();
    v.Parse("walk 2100 1000", start);  // 100 units at 100 a second
    int32_t x = 0, y = 0;
    // Half a second at 100 units a second is 50 units, so x is 2000 + 50.
    v.Position(start + std::chrono::milliseconds(500), &x, &y);
    EXPECT_EQ(x, 2050);
    EXPECT_TRUE(v.Tick(start + std::chrono::milliseconds(500)).empty());
    // The 100 units take one second. Nothing is told at 500 ms, the arrival is told at the first
    // tick past 1000 ms, and a later tick is silent.
    EXPECT_EQ(Joined(v.Tick(start + std::chrono::milliseconds(1100))), "you arrive at 2100 1000");
    EXPECT_TRUE(v.Tick(start + std::chrono::milliseconds(1200)).empty());
    // A refusal puts the character where the zone has it.
    EXPECT_EQ(Joined(v.Read({Cmd(8, 27), U32(2010) + U32(1000)})), "move refused: you stand at 2010 1000");
    // The time asked for is the start of the old walk. The answer is still 2010, because the
    // refusal ended that walk.
    v.Position(start, &x, &y);
    EXPECT_EQ(x, 2010);
    // With no move under way there is no arrival to wait for, hence no next tick.
    EXPECT_FALSE(v.NextTick().has_value());
}

// A quest statement (17/1): {quest, code, without-NPC, arguments}.
std::string Statement(uint16_t quest, uint32_t code, uint32_t first, uint16_t npcOrCode) {
    // The fields fill 2 + 4 + 1 + 4 + 4 + 2 = 17 bytes, and zeros bring the body to its fixed 103.
    // The last argument is a monster id when a line is spoken (33 gives Slime) and a result code
    // when the quest is refused (3086).
    std::string s = U16(quest) + U32(code) + '\0' + U32(first) + U32(0) + U16(npcOrCode);
    return s + std::string(103 - s.size(), '\0');
}
std::string HouseRecord(uint16_t handle, const char* owner) {
    namespace H = BriefRecord::MiniHouse;
    std::string r(H::kSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    BriefRecord::Put16(p, H::kHandle, handle);
    // The owner's name lies at byte 14 in a field of 20 bytes. It is the name that "house visit
    // brina" is matched against, whatever the case of its letters.
    BriefRecord::PutText(p, 14, 20, owner);
    BriefRecord::Put32(p, H::kX, 3000), BriefRecord::Put32(p, H::kY, 2000);
    return r;
}

// Dialogs, menus, houses and the dice games told, each from its packet, and
// the packets the commands for them send; what a table answers by itself.
TEST(PlayView, QuestsMenusHousesAndDiceInWords) {
    PlayView v = Seeing();
    // The question is padded to 128 bytes, and the fields after it bring the count of choices to
    // offset 141. A choice takes 33 bytes, its answer number and 32 of text, so two of them end
    // the body at 208.
    std::string menu = std::string("Go to RouN?") + std::string(128 - 11, '\0') + '\1' + U16(kSlime) + U32(0) + U32(0) +
                       U16(0) + '\2' + '\0' + "Yes" + std::string(29, '\0') + '\1' + "No" + std::string(30, '\0');
    // One view reads these in order. The first money or coin total is told alone, and the next one
    // also shows the change: 9475 - 9000 = +475 and 90 - 100 = -10. The 47/24 row says nothing but
    // leaves a reply, which is checked after the loop.
    struct Case {
        Frame frame;
        std::string said;
    } cases[] = {
        {{Cmd(17, 1), Statement(1, 2, 4, 33)}, "Slime says line 4 of quest 1 (answer [N] to go on)"},
        {{Cmd(17, 1), Statement(1, 6, 1, 0)}, "quest 1 taken"},
        {{Cmd(17, 13), std::string(1, '\1') + U16(33) + U16(1)}, "quest 1: Slime killed"},
        {{Cmd(17, 18), U16(1)}, "quest 1: choose a reward first (reward N), then talk again"},
        {{Cmd(17, 1), Statement(1, 10, 1, 0)}, "quest 1 done: its reward is yours"},
        {{Cmd(17, 1), Statement(1, 0, 10, 3086)}, "quest 1: refused (code 3086)"},
        {{Cmd(15, 1), menu}, "Slime asks: Go to RouN?|  0: Yes|  1: No|(answer N to choose)"},
        {{Cmd(8, 28), U16(33)}, "Slime opens its menu"},
        {{Cmd(7, 19), HouseRecord(9500, "Brina")}, "appears: house of Brina (handle 9500), at 3000 2000"},
        {{Cmd(35, 17), U16(4511)}, "the house is still being set up: visit again"},
        {{Cmd(35, 11), U16(4481) + std::string(140, '\0')}, "you are in the house"},
        {{Cmd(43, 2), U16(7296) + std::string(48, '\0')}, "you sit at the dice table"},
        {{Cmd(43, 27), U16(7353) + U16(1)}, "bet refused (code 7353)"},
        {{Cmd(43, 38), U16(7400) + "\4\5\6"}, "dice: 4 5 6"},
        {{Cmd(4, 51), U32(9000) + U32(0)}, "money: 9000"},
        {{Cmd(4, 51), U32(9475) + U32(0)}, "money: 9475 (+475)"},
        {{Cmd(47, 4), U32(100) + U32(0)}, "coins: 100"},
        {{Cmd(47, 4), U32(90) + U32(0)}, "coins: 90 (-10)"},
        {{Cmd(47, 24), U16(9728) + U16(kSlime) + U32(1) + '\3'}, ""},
        {{Cmd(47, 123), U16(9840) + "\6\6\6"}, "dice: 6 6 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(v.Read(c.frame)), c.said) << c.frame.Department() << "/" << c.frame.Number();
    // The table named the seat: the client takes it by itself, once.
    std::vector<Frame> replies = v.TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, Cmd(47, 100));
    // The handle 9 and the seat 3 are taken from the 47/24 packet.
    EXPECT_EQ(replies[0].body, U16(kSlime) + '\3' + '\1');
    // TakeReplies hands the waiting packets over and empties the list, so taking a seat is not
    // sent twice.
    EXPECT_TRUE(v.TakeReplies().empty());
    for (const Frame& f : {Frame{Cmd(17, 1), Statement(1, 2, 4, kSlime)}, Frame{Cmd(15, 1), menu},
                           Frame{Cmd(35, 5), std::string(60, '\0')}, Frame{Cmd(43, 38), U16(7400) + "\4\5"},
                           Frame{Cmd(17, 13), std::string(1, '\2') + U16(33) + U16(1)}}) {
        Frame cut = f;
        // The cut menu keeps 207 of its 208 bytes and so lacks the end of its second choice. The
        // 17/13 body promises two entries and holds one, so it is short even before the cut.
        cut.body.pop_back();
        EXPECT_NE(Joined(v.Read(cut)).find("short packet"), std::string::npos) << f.Department() << "/" << f.Number();
    }
}

TEST(PlayView, TheGamesCommandsBecomeTheClientsPackets) {
    PlayView v = Seeing();
    // The house must be in sight before the table runs: "house visit" finds it there by its owner
    // or its handle, and both forms send handle 9500.
    v.Read({Cmd(7, 19), HouseRecord(9500, "Brina")});
    EXPECT_FALSE(v.Parse("answer").error.empty()) << "nothing asked yet";
    EXPECT_FALSE(v.Parse("reward 3").error.empty()) << "no quest yet";
    // This statement opens quest 1, the number that "reward" and "answer" put in their packets.
    // Without it both are refused, as the two lines above show.
    v.Read({Cmd(17, 1), Statement(1, 2, 4, kSlime)});
    // The text fields have fixed widths filled up with zeros: 9 bytes for the password, 21 for the
    // title and 100 for the notice.
    std::string notice(100, '\0'), password = "pw12" + std::string(5, '\0'), title = "Dice" + std::string(17, '\0');
    // The last row walks towards an object instead of a point. The slime is at 2300 and the walk
    // ends at 2280, so it stops 20 units short of it.
    const Typed cases[] = {
        {"talk Slime", {{Cmd(8, 10), U16(kSlime)}}},
        {"reward 3", {{Cmd(17, 17), U16(1) + U32(3)}}},
        {"answer", {{Cmd(17, 2), U16(1) + '\2' + U32(0)}}},
        {"house build pw12 Dice", {{Cmd(35, 3), "\5" + password + title + '\1' + notice}}},
        {"house visit brina pw12", {{Cmd(35, 16), U16(9500) + "pw12"}}},
        {"house visit 9500 pw12", {{Cmd(35, 16), U16(9500) + "pw12"}}},
        {"house leave", {{Cmd(35, 24), ""}}},
        {"dice sit", {{Cmd(43, 1), ""}}},
        {"dice bet 1 500", {{Cmd(43, 26), U32(1) + U32(500) + U16(1)}}},
        {"dice pause", {{Cmd(43, 19), ""}}},
        {"coins buy 100", {{Cmd(47, 15), U32(100) + U32(0)}}},
        {"gamble sit Slime", {{Cmd(47, 23), U16(kSlime)}}},
        {"gamble bet 2 10", {{Cmd(47, 113), U32(2) + U32(10) + U16(2)}}},
        {"gamble leave", {{Cmd(47, 2), ""}}},
        {"walk Slime", {{Cmd(8, 23), U32(2000) + U32(1000) + U32(2280) + U32(1000)}}},
    };
    const auto now = PlayView::Clock::now();
    for (const Typed& c : cases) ExpectTyped(v, c, now);
    // The house moved into is entered once the move is done; what was in
    // sight stays behind.
    v.Read({Cmd(6, 9), U16(31) + U32(5800) + U32(4000)});
    EXPECT_TRUE(v.Objects().empty());
    int32_t x = 0, y = 0;
    v.Position(PlayView::Clock::now(), &x, &y);
    EXPECT_EQ(x, 5800);
    EXPECT_EQ(y, 4000);
    std::vector<Frame> replies = v.TakeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, Cmd(35, 10));
    // A second move to a map adds no reply, so 35/10 is sent for the first one alone.
    v.Read({Cmd(6, 9), std::string(12, '\0')});
    EXPECT_TRUE(v.TakeReplies().empty());
    // A menu's answer.
    v.Read({Cmd(15, 1), std::string(141, '\0') + '\0'});
    PlayView::Command chosen = v.Parse("answer 1");
    ASSERT_EQ(chosen.packets.size(), 1u);
    EXPECT_EQ(chosen.packets[0].command, Cmd(15, 2));
    EXPECT_EQ(chosen.packets[0].body, "\1");
    for (const char* bad : {"answer", "house build toolongpassword", "house visit Nobody pw", "dice bet 52 10",
                            "dice bet 0 0", "gamble sit Nobody", "coins buy -1", "house"}) {
        PlayView::Command got = v.Parse(bad);
        EXPECT_FALSE(got.error.empty()) << bad;
        EXPECT_TRUE(got.packets.empty()) << bad;
    }
    // The help text comes back through the error field, so a caller that prints errors shows it as
    // well.
    EXPECT_NE(v.Parse("help").error.find("house build"), std::string::npos);
}

TEST(Crowd, CopiesTheStoredCharactersUnderNamesOfTheirOwnInTheArea) {
    peers::CharacterStore base;
    std::string error;
    ASSERT_TRUE(base.Parse("character user=101 char=1001 id=Aldric class=1 level=10 map=Rou x=2000 y=1000 "
                            "skills=3,4\ncharacter user=102 char=1005 id=Brina class=6 level=12 map=Rou x=40 y=80\n",
                           &error))
        << error;
    // The crowd goes into a copy. The base keeps its two characters for the case without an area
    // below.
    peers::CharacterStore store = base;
    ASSERT_TRUE(peers::AddCrowd(store, 5, {"RouN", 100, 200, 900, 400}, &error)) << error;
    ASSERT_EQ(store.Characters().size(), 7u);
    for (int i = 1; i <= 5; ++i) {
        const peers::StoredCharacter* c = store.FindByID(peers::CrowdName(i));
        ASSERT_NE(c, nullptr) << i;
        // Numbers go on from the highest stored ones: the first copy gets character 1006 after
        // 1005 and user 103 after 102.
        EXPECT_EQ(c->charNo, 1005u + uint32_t(i));
        EXPECT_EQ(c->userNo, 102u + uint32_t(i));
        // The copies take the stored characters in turn. Odd ones follow Aldric with class 1 and
        // two skills, even ones follow Brina with class 6 and none.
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
    // New characters are added behind the two stored ones, so they have indexes 2 to 4. Aldric
    // stands at 2000 1000, which gives 1500 to 2500 and 500 to 1500. The copy of Brina is placed
    // there too, though she stands at 40 80.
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
    // Both ends of the range are tried, and the store must still hold its one character after a
    // refusal.
    for (int n : {0, -1, peers::kMaxCrowd + 1}) {
        EXPECT_FALSE(peers::AddCrowd(store, n, {}, &error)) << n;
        EXPECT_EQ(store.Characters().size(), 1u);
    }
    // With no stored character there is nobody to copy.
    EXPECT_FALSE(peers::AddCrowd(empty, 1, {}, &error));
    EXPECT_FALSE(peers::AddCrowd(store, 1, {"ThisNameIsTooLong", 0, 0, 1, 1}, &error));
    // The largest crowd still fits after the refusals, so they used up no names. The stored
    // character stands at 0 0, where half of a square around him would lie below zero, and the
    // crowd must be placed in full all the same.
    ASSERT_TRUE(peers::AddCrowd(store, peers::kMaxCrowd, {}, &error)) << error;
    EXPECT_EQ(store.Characters().size(), size_t(peers::kMaxCrowd) + 1);

    peers::CrowdArea area;
    ASSERT_TRUE(peers::ParseCrowdArea("RouN:100,200,7900,2800", &area));
    EXPECT_EQ(area.map, "RouN");
    // The numbers are read as near x, near y, far x, far y, so x1 is the third one.
    EXPECT_EQ(area.x1, 7900u);
    // Refused are a missing area, a missing name, three numbers, a far x below the near x (5 and
    // 3), trailing text, and a map name of 12 characters.
    for (const char* bad : {"RouN", ":1,2,3,4", "RouN:1,2,3", "RouN:5,2,3,4", "RouN:1,2,3,4x", "TwelveBytes1:1,2,3,4"})
        EXPECT_FALSE(peers::ParseCrowdArea(bad, &area)) << bad;
}

} // namespace
