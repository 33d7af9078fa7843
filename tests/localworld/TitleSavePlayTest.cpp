// The database peer's keeping of a weapon's records, played on the item
// store directly: 23/9 sets the licence slot's count under the weapon's own
// high bits, 13/156 its gem entries, neither answered; a soul-stone purchase
// hands the stones bought on only when the money was there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/peers/GatherPlay.h"
#include "tools/peers/ItemDBPlay.h"
#include "tools/peers/ItemStore.h"

namespace {

using peers::Frame;

// Drives the item play with hand-built request frames and reads the outcome back from the store
// and from the answers. Before each test the fixture puts one blade and 100 money in the store
// under one character, then teaches the play the title saves and the soul stones. A request passes
// through play.Handle, which changes the store, and the tests fetch the weapon afresh to see the
// bytes. Stones that were paid for arrive through the callback in the fixture's own list.
constexpr uint32_t kTitleSaveChar = 1001;
constexpr uint16_t kTitleSaveHandle = 7;
constexpr uint64_t kBlade = 0x4501;
constexpr uint16_t kMob = 180;

// Callers name T themselves, because the type fixes the field's width in the packed body; a plain
// literal would go in as a four-byte int.
template <class T>
void Append(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// The copy allows odd offsets such as 15 and 51. The caller must pass a vector that reaches at +
// sizeof v, since nothing here checks it.
template <class T>
T At(const std::vector<uint8_t>& b, size_t at) {
    T v{};
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
// The lower number has ten bits, so it must stay under 1024: 23/9 becomes 23 * 1024 + 9 = 23561.
constexpr uint16_t TitleWord(uint32_t d, uint32_t c) { return uint16_t(d << 10 | c); }

Frame Head(uint16_t command, uint64_t regNo) {
    Frame f;
    f.command = command;
    Append<uint16_t>(f.body, kTitleSaveHandle);
    Append<uint32_t>(f.body, kTitleSaveChar);
    Append<uint64_t>(f.body, regNo);
    return f;
}
Frame KillCount(uint64_t regNo, uint16_t mob, uint32_t count) {
    Frame f = Head(TitleWord(23, 9), regNo);
    Append<uint16_t>(f.body, mob);
    Append<uint32_t>(f.body, count);
    return f;
}

class TitleSavePlay : public ::testing::Test {
protected:
    void SetUp() override {
        // A blade licensed for kMob in its second slot, 9 kills under flag
        // bits, no stones.
        std::vector<uint8_t> a(65, 0);
        // The three licence slots take six bytes each, with the monster number first, at 7, 13 and
        // 19. All start as 0xFFFF, and the next line then gives the second one its monster.
        for (int t = 0; t < 3; ++t) a[size_t(7 + 6 * t)] = a[size_t(8 + 6 * t)] = 0xFF;
        a[13] = uint8_t(kMob), a[14] = uint8_t(kMob >> 8);
        // The low part is the count of 9 and the top bits are the weapon's own, so a save of 10
        // must leave 0xA000000A.
        const uint32_t word = 0xA0000009u;
        std::memcpy(a.data() + 15, &word, 4);
        // Three gem entries of three bytes start at 48, 51 and 54: a two-byte number, here 0xFFFF,
        // and one byte after it.
        for (int s = 0; s < 3; ++s) a[size_t(48 + 3 * s)] = a[size_t(49 + 3 * s)] = 0xFF;
        peers::CharacterItems items;
        items.money = 100;
        std::string error;
        ASSERT_TRUE(items.Add({8, 12, kBlade, 45, a}, &error)) << error;
        store.Put(kTitleSaveChar, items);
        peers::TeachTitleSaves(play);
        peers::TeachSoulStones(play, [this](uint32_t charNo, uint8_t kind, uint16_t count) {
            bought.push_back({charNo, kind, count});
        });
    }
    // Looks the weapon up again on each call, so a vector kept from before a request can be
    // compared with the state after it. It is empty when the character or the weapon is not found.
    std::vector<uint8_t> Blade() {
        for (const peers::StoredItem& i : store.Get(kTitleSaveChar).value_or(peers::CharacterItems{}).items)
            if (i.regNo == kBlade) return i.attributes;
        return {};
    }
    void Unanswered(const Frame& f) {
        const peers::ItemDBPlay::Outcome out = play.Handle(1, f);
        EXPECT_TRUE(out.handled);
        EXPECT_TRUE(out.answers.empty());
    }

    struct Bought {
        uint32_t charNo;
        uint8_t kind;
        uint16_t count;
        bool operator==(const Bought&) const = default;
    };
    peers::ItemStore store;
    // Built on the store, so it has to be declared after it.
    peers::ItemDBPlay play{store};
    std::vector<Bought> bought;
};

TEST_F(TitleSavePlay, TheKillCountAndTheGemsStayWithTheWeapon) {
    Unanswered(KillCount(kBlade, kMob, 10));
    EXPECT_EQ(At<uint32_t>(Blade(), 15), 0xA000000Au) << "the count under the weapon's own bits";
    // Another monster, another weapon: nothing changes.
    const std::vector<uint8_t> before = Blade();
    // Monster 181 is in none of the three slots, and the next request names a weapon the character
    // does not hold. Both still count as handled.
    Unanswered(KillCount(kBlade, kMob + 1, 20));
    Unanswered(KillCount(0x9999, kMob, 20));
    EXPECT_EQ(Blade(), before);

    Frame gems = Head(TitleWord(13, 156), kBlade);
    gems.body.push_back(0);
    // After the leading zero byte come three entries, low byte first: 75 with 7, then twice 0xFFFF
    // with 0.
    for (uint8_t b : {uint8_t(75), uint8_t(0), uint8_t(7), uint8_t(0xFF), uint8_t(0xFF), uint8_t(0), uint8_t(0xFF),
                      uint8_t(0xFF), uint8_t(0)})
        gems.body.push_back(char(b));
    Unanswered(gems);
    EXPECT_EQ(At<uint16_t>(Blade(), 48), 75);
    EXPECT_EQ(Blade()[50], 7);
    EXPECT_EQ(At<uint16_t>(Blade(), 51), 0xFFFF);
}

TEST_F(TitleSavePlay, BoughtStonesAreHandedOnOnlyWithTheMoney) {
    auto buy = [](uint8_t kind, uint16_t count, uint32_t price) {
        Frame f;
        f.command = TitleWord(13, 65);
        Append<uint16_t>(f.body, kTitleSaveHandle);
        Append<uint32_t>(f.body, kTitleSaveChar);
        Append<uint32_t>(f.body, kTitleSaveChar);
        Append<uint8_t>(f.body, kind);
        Append<uint16_t>(f.body, count);
        Append<uint32_t>(f.body, price);
        Append<uint32_t>(f.body, 0);
        Append<uint16_t>(f.body, 4);
        return f;
    };
    // The price of 500 is more than the 100 held, so the callback must stay silent.
    peers::ItemDBPlay::Outcome out = play.Handle(1, buy(1, 5, 500));
    ASSERT_EQ(out.answers.size(), 1u);
    EXPECT_EQ(out.answers[0].command, TitleWord(13, 67)) << "too little money";
    EXPECT_TRUE(bought.empty());
    out = play.Handle(1, buy(1, 5, 50));
    ASSERT_EQ(out.answers.size(), 1u);
    EXPECT_EQ(out.answers[0].command, TitleWord(13, 66));
    EXPECT_EQ(bought, (std::vector<Bought>{{kTitleSaveChar, 1, 5}}));
    // The price is for the whole purchase: 100 - 50 = 50. Taken per stone, five would cost 250 and
    // be refused.
    EXPECT_EQ(store.Get(kTitleSaveChar)->money, 50u);
}

} // namespace
