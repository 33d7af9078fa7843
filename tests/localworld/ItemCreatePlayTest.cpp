// The database peer's rules for items made and broken without a trade,
// played on the item store directly: a creation fills only a free cell with
// a new number, a break takes the item and every content it names or
// nothing, and the card questions leave the store as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/peers/ItemCreatePlay.h"
#include "tools/peers/ItemDBPlay.h"
#include "tools/peers/ItemStore.h"

namespace {

using peers::Frame;

constexpr uint32_t kItemCreatePlayChar = 1001;
// Sent in each request and expected back in its answer.
constexpr uint16_t kHandle = 7;

// Appends the value's bytes in the host's order, without padding. Callers name the type because it
// sets the field's width: Put<uint16_t> of 46 adds two bytes, where a deduced int would usually
// add four.
template <class T>
void Put(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Reads a field at a byte offset. A field that runs past the end gives zero instead of failing, so
// a check for a non-zero value also proves that the body is long enough.
template <class T>
T Le(const std::string& b, size_t at) {
    T v{};
    if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
// Packs the upper number above ten low bits: Word(13, 1) is 13 * 1024 + 1 = 13313. The cells below
// use the same shape, so 9 << 10 | 20 is box 9, slot 20.
constexpr uint16_t Word(uint32_t d, uint32_t c) { return uint16_t(d << 10 | c); }

// 13/1 {handle, charNo, lock, charNo, map 12, x, y, cell 32, regNo 34, id 42,
// 46, attribute form}.
Frame Create(uint16_t cell, uint64_t regNo, uint16_t id, size_t attributes = 4, uint16_t lock = 3) {
    Frame f;
    f.command = Word(13, 1);
    Put<uint16_t>(f.body, kHandle);
    Put<uint32_t>(f.body, kItemCreatePlayChar);
    Put<uint16_t>(f.body, lock);
    Put<uint32_t>(f.body, kItemCreatePlayChar);
    f.body.append(12, 'M');
    Put<uint32_t>(f.body, 10);
    Put<uint32_t>(f.body, 20);
    Put<uint16_t>(f.body, cell);
    Put<uint64_t>(f.body, regNo);
    Put<uint16_t>(f.body, id);
    // The value equals the offset at which the form starts in this body: 44 + 2.
    Put<uint16_t>(f.body, 46);
    f.body.append(attributes, '\x05');
    return f;
}

// 13/106 {handle, charNo, lock, regNo, charNo, id, lot, n, n × 10}; named
// claims n entries and holds only the contents given.
Frame Break(uint64_t regNo, uint16_t id, const std::vector<uint64_t>& contents, int named = -1) {
    Frame f;
    f.command = Word(13, 106);
    Put<uint16_t>(f.body, kHandle);
    Put<uint32_t>(f.body, kItemCreatePlayChar);
    Put<uint16_t>(f.body, 9);
    Put<uint64_t>(f.body, regNo);
    Put<uint32_t>(f.body, kItemCreatePlayChar);
    Put<uint16_t>(f.body, id);
    Put<uint16_t>(f.body, 1);
    Put<uint8_t>(f.body, uint8_t(named < 0 ? contents.size() : size_t(named)));
    for (uint64_t c : contents) {
        Put<uint64_t>(f.body, c);
        Put<uint16_t>(f.body, 0);
    }
    return f;
}

// The test framework builds a new fixture for each test, so a change to the store does not reach
// the next one. The store is declared before play because members are built in that order and play
// is built from it.
class ItemCreatePlayRules : public ::testing::Test {
protected:
    void SetUp() override {
        peers::CharacterItems items;
        std::string error;
        // A line gives box, slot, a registration number of sixteen hex digits, item ID and
        // attribute bytes in hex. The tests use these numbers as 0x11 to 0x14.
        ASSERT_TRUE(items.Parse("item 9 0 0000000000000011 150 0100\n"   // a chest
                                "item 9 1 0000000000000012 41 0200\n"    // its contents
                                "item 9 2 0000000000000013 41 0300\n"
                                "item 9 3 0000000000000014 41 0400\n",
                                &error))
            << error;
        store.Put(kItemCreatePlayChar, items);
        peers::TeachItemCreateRequests(play);
    }
    // The one answer of a request, checked for its head.
    Frame Answer(const Frame& request) {
        peers::ItemDBPlay::Outcome out = play.Handle(1, request);
        EXPECT_TRUE(out.handled);
        EXPECT_EQ(out.answers.size(), 1u);
        if (out.answers.empty()) return {};
        EXPECT_EQ(Le<uint16_t>(out.answers[0].body, 0), kHandle);
        EXPECT_EQ(Le<uint32_t>(out.answers[0].body, 2), kItemCreatePlayChar);
        return out.answers[0];
    }
    // The whole character as text, so one comparison before and after a request shows a change in
    // any item that the text records.
    std::string Stored() { return store.Get(kItemCreatePlayChar).value_or(peers::CharacterItems{}).Text(); }

    peers::ItemStore store;
    peers::ItemDBPlay play{store};
};

// The refused cases run first and must leave the text as it was. Only the last case stores an
// item, so the box checked after the loop holds the four items from SetUp and one more.
TEST_F(ItemCreatePlayRules, ACreationFillsOnlyAFreeCellWithANewNumber) {
    struct Case {
        const char* what;
        Frame request;
        bool stored;
    };
    const Case cases[] = {
        {"a cell that holds an item", Create(9 << 10 | 1, 0x99, 41), false},
        {"a number the character already holds", Create(9 << 10 | 20, 0x12, 41), false},
        {"an attribute form past 101 bytes", Create(9 << 10 | 20, 0x99, 41, 102), false},
        {"a body that stops before the form", [] {
             Frame f = Create(9 << 10 | 20, 0x99, 41);
             // Cuts the 50-byte body one byte before the form's offset of 46, in the middle of the
             // field ahead of it.
             f.body.resize(45);
             return f;
         }(),
         false},
        {"a free cell", Create(9 << 10 | 20, 0x99, 41), true},
    };
    for (const Case& c : cases) {
        const std::string before = Stored();
        const Frame a = Answer(c.request);
        // 13/2 reports the item as made, 13/3 refuses it. Both return the lock index.
        EXPECT_EQ(a.command, Word(13, c.stored ? 2 : 3)) << c.what;
        EXPECT_EQ(Le<uint16_t>(a.body, 6), 3) << c.what;  // the lock index
        if (!c.stored) {
            EXPECT_EQ(Stored(), before) << c.what;
        }
    }
    const std::vector<peers::StoredItem> box = store.Get(kItemCreatePlayChar).value().Box(9);
    ASSERT_EQ(box.size(), 5u);
    // The new item is expected last because slot 20 comes after the occupied slots 0 to 3.
    const peers::StoredItem& made = box.back();
    EXPECT_EQ(made.slot, 20);
    EXPECT_EQ(made.regNo, 0x99u);
    EXPECT_EQ(made.attributes, std::vector<uint8_t>(4, 5));
}

TEST_F(ItemCreatePlayRules, ABreakTakesTheItemAndItsContentsOrNothing) {
    const std::string before = Stored();
    // Number 0x11 exists, but under item ID 150, so a matching number alone is not enough.
    Frame a = Answer(Break(0x11, 41, {0x12}));  // the chest's id is wrong
    EXPECT_EQ(a.command, Word(13, 108));
    EXPECT_EQ(Le<uint16_t>(a.body, 6), 9);
    // A refusal carries a non-zero code here.
    EXPECT_NE(Le<uint16_t>(a.body, 8), 0);
    a = Answer(Break(0x11, 150, {0x12}, 2));  // names two contents, holds one
    EXPECT_EQ(a.command, Word(13, 108));
    EXPECT_EQ(Stored(), before);

    // The chest and the two contents it names go together, 4 - 3 = 1. Item 0x14 was in the chest's
    // box but not in the request, so it stays.
    a = Answer(Break(0x11, 150, {0x12, 0x13}));
    EXPECT_EQ(a.command, Word(13, 107));
    EXPECT_EQ(Le<uint16_t>(a.body, 6), 9);
    const peers::CharacterItems after = store.Get(kItemCreatePlayChar).value();
    ASSERT_EQ(after.Box(9).size(), 1u);
    EXPECT_EQ(after.Box(9)[0].regNo, 0x14u);
}

TEST_F(ItemCreatePlayRules, TheCardQuestionChangesNothingAndTheRebuildReplacesInPlace) {
    // Here the character number comes before the handle, the reverse of 13/1, and the answer keeps
    // that order. That is why this test calls play.Handle itself and does not use Answer. The last
    // word comes back unchanged at offset 8.
    auto info = [](uint64_t regNo) {
        Frame f;
        f.command = Word(13, 168);
        Put<uint32_t>(f.body, kItemCreatePlayChar);
        Put<uint16_t>(f.body, kHandle);
        Put<uint64_t>(f.body, regNo);
        Put<uint16_t>(f.body, Word(49, 7));
        return f;
    };
    const std::string before = Stored();
    // The character holds 0x12 and does not hold 0x77. Both questions get a 13/169 answer.
    for (uint64_t regNo : {uint64_t(0x12), uint64_t(0x77)}) {
        const peers::ItemDBPlay::Outcome out = play.Handle(1, info(regNo));
        ASSERT_EQ(out.answers.size(), 1u);
        const Frame& a = out.answers[0];
        EXPECT_EQ(a.command, Word(13, 169));
        EXPECT_EQ(Le<uint32_t>(a.body, 0), kItemCreatePlayChar);
        EXPECT_EQ(Le<uint16_t>(a.body, 4), kHandle);
        // Covers both rounds at once: the code must be 11008 for the number held and something
        // else for the other.
        EXPECT_EQ(Le<uint16_t>(a.body, 6) == 11008, regNo == 0x12) << regNo;
        EXPECT_EQ(Le<uint16_t>(a.body, 8), Word(49, 7));
    }
    EXPECT_EQ(Stored(), before);

    // 13/170 {charNo, handle, lock, old regNo, charNo, map, x, y, cell 40,
    // new regNo, new id, 54, form}: only the old number in that cell.
    auto rebuild = [](uint16_t cell, uint64_t oldRegNo) {
        Frame f;
        f.command = Word(13, 170);
        Put<uint32_t>(f.body, kItemCreatePlayChar);
        Put<uint16_t>(f.body, kHandle);
        Put<uint16_t>(f.body, 4);
        Put<uint64_t>(f.body, oldRegNo);
        Put<uint32_t>(f.body, kItemCreatePlayChar);
        f.body.append(12, 'M');
        Put<uint32_t>(f.body, 1);
        Put<uint32_t>(f.body, 2);
        Put<uint16_t>(f.body, cell);
        Put<uint64_t>(f.body, 0x55);
        Put<uint16_t>(f.body, 151);
        Put<uint16_t>(f.body, 54);
        f.body.append(2, '\x01');
        return f;
    };
    // Slot 2 holds 0x13, so the old number 0x12 is real but in another cell, and the request must
    // change nothing.
    const peers::ItemDBPlay::Outcome wrong = play.Handle(1, rebuild(9 << 10 | 2, 0x12));
    ASSERT_EQ(wrong.answers.size(), 1u);
    EXPECT_NE(Le<uint16_t>(wrong.answers[0].body, 8), 11072);
    EXPECT_EQ(Stored(), before);
    const peers::ItemDBPlay::Outcome right = play.Handle(1, rebuild(9 << 10 | 1, 0x12));
    ASSERT_EQ(right.answers.size(), 1u);
    EXPECT_EQ(right.answers[0].command, Word(13, 171));
    EXPECT_EQ(Le<uint16_t>(right.answers[0].body, 6), 4);
    EXPECT_EQ(Le<uint16_t>(right.answers[0].body, 8), 11072);
    const peers::CharacterItems after = store.Get(kItemCreatePlayChar).value();
    // Still the second item of the box: the rebuilt item took over slot 1 and was not added at the
    // end.
    EXPECT_EQ(after.Box(9)[1].regNo, 0x55u);
    EXPECT_EQ(after.Box(9)[1].itemID, 151);
}

} // namespace
