// What players answer of themselves, over the real zoneserver: a third
// login leaves the first two on each other's screens (the arrival's ghost
// ban compares real names); a chat-blocked player's chat comes back to
// himself alone. Shouts carry the speaker's name, and too low or too soon
// are refused; the sample sword's WC shows in the parameter reports.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/EquipItems.h"

namespace players_in_play_process_test {

namespace {

using namespace zone_e2e;
namespace equip = worldgen::equipsample;

std::string Text(const std::string& text) { return std::string(1, char(text.size())) + text; }

bool ChatFrom(const Frame& f, uint16_t handle, const std::string& text) {
    return f.command == Command(8, 2) && f.body.size() >= 6 + text.size() && U16(f.body, 0) == handle &&
           f.body.compare(6, text.size(), text) == 0;
}
// 8/31: the 20-byte name, flags, length, text.
bool ShoutOf(const Frame& f, const std::string& text) {
    return f.command == Command(8, 31) && f.body.size() >= 22 + text.size() && f.body.compare(22, text.size(), text) == 0;
}
std::string ShoutName(const Frame& f) { return std::string(f.body.c_str(), strnlen(f.body.data(), 20)); }

class PlayersInPlay : public ZoneProcess {
protected:
    // A chat, and its echo back to the speaker.
    static bool Chat(Player& p, const std::string& text) {
        return p.client->SendScrambled(Command(8, 1), Text(text)) &&
               p.Until([&](const Frame& f) { return ChatFrom(f, p.handle, text); }, 15000).has_value();
    }
    // Frames the player gets until its own marker chat comes back.
    static std::vector<Frame> UpToMarker(Player& p, const std::string& marker) {
        const size_t from = p.got.size();
        EXPECT_TRUE(Chat(p, marker)) << p.Printed();
        return std::vector<Frame>(p.got.begin() + long(from), p.got.end());
    }
};

TEST_F(PlayersInPlay, AThirdLoginKeepsTheFirstTwoOnEachOthersScreens) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();
    Player c = Enter(Character(2).id);
    ASSERT_NE(c.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, c.handle); }, 20000).has_value()) << a.Printed();

    // Nobody was taken off: the first two still hear each other.
    ASSERT_TRUE(Chat(a, "hello")) << a.Printed();
    EXPECT_TRUE(b.Until([&](const Frame& f) { return ChatFrom(f, a.handle, "hello"); }, 15000)) << b.Printed();
    ASSERT_TRUE(Chat(b, "hi")) << b.Printed();
    EXPECT_TRUE(a.Until([&](const Frame& f) { return ChatFrom(f, b.handle, "hi"); }, 15000)) << a.Printed();
    EXPECT_FALSE(a.Saw(Command(6, 5))) << a.Printed();
    EXPECT_FALSE(b.Saw(Command(6, 5))) << b.Printed();

}

TEST_F(PlayersInPlay, ShoutsCarryTheNameAndTooSoonOrTooLowAreRefused) {
    // A shout needs a level above the world's setting (9): Brina at 8 is
    // refused, Corwin at 11 heard.
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 1) c.level = 8;
        if (i == 2) c.level = 11;
    }));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();
    Player c = Enter(Character(2).id);
    ASSERT_NE(c.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, c.handle); }, 20000).has_value()) << a.Printed();

    // Nobody was taken off: the first two still hear each other.
    ASSERT_TRUE(Chat(a, "hello")) << a.Printed();
    EXPECT_TRUE(b.Until([&](const Frame& f) { return ChatFrom(f, a.handle, "hello"); }, 15000)) << b.Printed();
    ASSERT_TRUE(Chat(b, "hi")) << b.Printed();
    EXPECT_TRUE(a.Until([&](const Frame& f) { return ChatFrom(f, b.handle, "hi"); }, 15000)) << a.Printed();
    EXPECT_FALSE(a.Saw(Command(6, 5))) << a.Printed();
    EXPECT_FALSE(b.Saw(Command(6, 5))) << b.Printed();

    // Corwin's shout reaches both with his name.
    ASSERT_TRUE(c.client->SendScrambled(Command(8, 30), Text("first shout")));
    for (Player* p : {&a, &b}) {
        std::optional<Frame> s = p->Until([](const Frame& f) { return ShoutOf(f, "first shout"); }, 15000);
        ASSERT_TRUE(s.has_value()) << p->Printed();
        EXPECT_EQ(ShoutName(*s), Character(2).id);
    }
    // His second inside the delay and Brina's are refused: the marker chats
    // that follow them come first.
    ASSERT_TRUE(c.client->SendScrambled(Command(8, 30), Text("second shout")));
    ASSERT_TRUE(b.client->SendScrambled(Command(8, 30), Text("low shout")));
    ASSERT_TRUE(Chat(c, "after c"));
    ASSERT_TRUE(Chat(b, "after b"));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return ChatFrom(f, c.handle, "after c"); }, 15000)) << a.Printed();
    ASSERT_TRUE(a.Until([&](const Frame& f) { return ChatFrom(f, b.handle, "after b"); }, 15000)) << a.Printed();
    for (const Frame& f : a.got) {
        EXPECT_FALSE(ShoutOf(f, "second shout"));
        EXPECT_FALSE(ShoutOf(f, "low shout"));
    }
}

TEST_F(PlayersInPlay, AChatBlockedPlayersChatComesBackToHimAlone) {
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();
    // 2/101 from the world manager: the name, then a chat-block value.
    std::string ban(20, '\0');
    std::memcpy(ban.data(), Character(0).id.data(), Character(0).id.size());
    ban += I32Body(600);
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(2, 101), ban}));
    // The block arrives on another link: once a's chat misses b it stays so.
    // Few attempts: five chats inside three seconds are a flood.
    bool blocked = false;
    for (int attempt = 0; attempt < 3 && !blocked; ++attempt) {
        const std::string text = "blocked? " + std::to_string(attempt);
        ASSERT_TRUE(Chat(a, text)) << "the speaker hears himself" << a.Printed();
        blocked = true;
        for (const Frame& f : UpToMarker(b, "marker " + std::to_string(attempt)))
            if (ChatFrom(f, a.handle, text)) blocked = false;
    }
    EXPECT_TRUE(blocked) << b.Printed();
    const std::string last = "still blocked";
    ASSERT_TRUE(Chat(a, last)) << a.Printed();
    for (const Frame& f : UpToMarker(b, "last marker")) EXPECT_FALSE(ChatFrom(f, a.handle, last));
}

// 4/53: count, then {code, 32-bit value}: the value of a code, if reported.
std::optional<int32_t> Reported(const Frame& f, uint8_t code) {
    if (f.command != Command(4, 53) || f.body.empty()) return std::nullopt;
    const size_t count = uint8_t(f.body[0]);
    for (size_t i = 0; i < count && 1 + 5 * (i + 1) <= f.body.size(); ++i)
        if (uint8_t(f.body[1 + 5 * i]) == code) return I32(f.body, 2 + 5 * i);
    return std::nullopt;
}

TEST_F(PlayersInPlay, TheSampleSwordRaisesWCAndTakingItOffLowersIt) {
    constexpr uint8_t kSwordSlot = 10, kWeaponSlot = 12;
    constexpr uint8_t kWCmin = 6, kWCmax = 7;  // the report's codes of WC
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    std::vector<uint8_t> weapon(65, 0);
    for (int t = 0; t < 3; ++t) weapon[size_t(7 + 6 * t)] = weapon[size_t(8 + 6 * t)] = 0xFF;
    weapon[25] = weapon[26] = 0xFF;
    for (int s = 0; s < 3; ++s) weapon[size_t(48 + 3 * s)] = weapon[size_t(49 + 3 * s)] = weapon[size_t(50 + 3 * s)] = 0xFF;
    weapon[64] = 1;
    std::string error;
    ASSERT_TRUE(items.Add({9, kSwordSlot, 0x7300000000000001ull, equip::kSword, weapon}, &error)) << error;
    local_->Items().Put(charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // The WC of the next reports that tell both values; with `from`, the
    // first whose minimum differs from it (the login's own report, and a
    // recalculation of something else, come before an equip's).
    using WC = std::map<uint8_t, int32_t>;
    auto nextReport = [&](const WC* from) {
        WC values;
        a.Until([&](const Frame& f) {
            for (uint8_t code : {kWCmin, kWCmax})
                if (std::optional<int32_t> v = Reported(f, code)) values[code] = *v;
            return values.size() == 2 && (from == nullptr || values.at(kWCmin) != from->at(kWCmin));
        }, 20000);
        return values;
    };
    const WC before = nextReport(nullptr);
    ASSERT_EQ(before.size(), 2u) << "the login's report" << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 15), std::string(1, char(kSwordSlot))));
    const WC worn = nextReport(&before);
    ASSERT_EQ(worn.size(), 2u) << a.Printed();
    // Bare hands count a tenth of the strength; the sword counts it whole
    // and adds its own 12 to 18.
    EXPECT_GE(worn.at(kWCmin) - before.at(kWCmin), 12);
    EXPECT_EQ(worn.at(kWCmax) - worn.at(kWCmin), 18 - 12);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 18), std::string{char(kWeaponSlot), char(kSwordSlot)}));
    const WC bare = nextReport(&worn);
    ASSERT_EQ(bare.size(), 2u) << a.Printed();
    EXPECT_EQ(bare, before);
}

} // namespace

}  // namespace players_in_play_process_test
