// The game database peer playing items, on its own over a socket: each
// taught request applied to the shared item store all or nothing and
// answered with its success or failure layout; the modes a test sets
// (refuse with a code, hold answers for a time or until released, close the
// link when a chosen request arrives, before or after applying it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/peers/LocalWorld.h"

namespace item_db_peer_test {

namespace {

using peers::Command;
using peers::Frame;

// Copies a T out of a frame body at byte offset `at`. If the body is too short the result stays
// zero, so a truncated answer shows up as a failed comparison and not as a read past the end.
template <class T>
T ItemDBPeerLe(const std::string& b, size_t at) {
    T v{};
    if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
// Appends the raw bytes of v without padding. Callers name T explicitly because it fixes the
// field's width on the wire: a bare 0x21 would be written as an int.
template <class T>
void Put(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Must match the char= number of the character line in SetUp; the items are stored under it.
constexpr uint32_t kChar = 111;

// Each test gets its own world and link, so each starts from 1000 money, 10 fame and five items.
class ItemDBPeer : public ::testing::Test {
protected:
    void SetUp() override {
        peers::CharacterStore store;
        std::string error;
        ASSERT_TRUE(store.Parse("character user=11 char=111 id=Aldric class=1 level=3 map=Rou x=10 y=20\n", &error));
        world = std::make_unique<peers::LocalWorld>(store);
        // Slots 47, 48, 71 and 72 of box 2 lie just outside and just inside the range 48 to 71
        // that the reward page test asks for.
        peers::CharacterItems items;
        ASSERT_TRUE(items.Parse("money 1000\nfame 10\n"
                                "item 2 47 0000000000000001 41 0100\n"
                                "item 2 48 0000000000000002 41 0200\n"
                                "item 2 71 0000000000000003 41 0300\n"
                                "item 2 72 0000000000000004 41 0400\n"
                                "item 9 0 0000000000000005 41 0500\n",
                                &error))
            << error;
        world->Items().Put(kChar, items);
        ASSERT_TRUE(world->Start("127.0.0.1", {}));
        ASSERT_TRUE(Link());
    }
    // Opens a fresh connection and goes through the greeting: the peer speaks first with 2/1, gets
    // 2/2, and confirms with 2/3. Also used to reconnect after the peer has closed the link.
    bool Link() {
        link = std::make_unique<peers::TcpPeer>();
        if (!link->Connect("127.0.0.1", world->BoundPorts().gameDB)) return false;
        auto ready = link->ReceiveFrame();
        if (!ready || ready->command != Command(2, 1)) return false;
        // The length is given because the body holds zero bytes; without it the string would end
        // at the first one.
        link->SendFrame(Command(2, 2), std::string("\x06\x02\x00\x00\x00\x01\x00", 7));
        auto confirm = link->ReceiveFrame();
        return confirm && confirm->command == Command(2, 3);
    }
    // Only sends the request. The answer stays on the link until Answer reads it, so a test must
    // take it before judging the next one.
    void Money(uint32_t amount, bool add) {
        std::string b;
        Put<uint16_t>(b, 0x21);
        Put<uint32_t>(b, kChar);
        Put<uint32_t>(b, kChar);
        Put<uint32_t>(b, amount);
        Put<uint8_t>(b, add ? 1 : 0);
        link->SendFrame(Command(13, 122), b);
    }
    std::optional<Frame> Answer(int ms = 5000) { return link->ReceiveFrame(ms); }
    uint64_t StoredMoney() { return world->ItemPlay().TotalsOf(kChar).money; }

    // Declared before the link, so it is destroyed after it.
    std::unique_ptr<peers::LocalWorld> world;
    std::unique_ptr<peers::TcpPeer> link;
};

TEST_F(ItemDBPeer, AppliesAllOrNothingAndAnswersWithTheLayoutOfTheOutcome) {
    Money(500, true);
    auto a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 123));
    EXPECT_EQ(ItemDBPeerLe<uint16_t>(a->body, 0), 0x21);
    EXPECT_EQ(ItemDBPeerLe<uint32_t>(a->body, 2), kChar);
    EXPECT_EQ(StoredMoney(), 1500u);
    // More than held: refused, nothing taken.
    Money(2000, false);
    a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 124));
    // The failure layout is handle, character and a two-byte code: 2 + 4 + 2 = 8, with the code at
    // offset 6.
    EXPECT_EQ(a->body.size(), 8u);
    EXPECT_EQ(StoredMoney(), 1500u);
    // A test's refusal code, whatever the request.
    world->ItemPlay().RefuseWith(4321);
    // Adding 1 would otherwise succeed, so only the set code can cause this refusal.
    Money(1, true);
    a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 124));
    EXPECT_EQ(ItemDBPeerLe<uint16_t>(a->body, 6), 4321);
    EXPECT_EQ(StoredMoney(), 1500u);
    const peers::ItemDBPlay::Totals t = world->ItemPlay().TotalsOf(kChar);
    EXPECT_EQ(t.items, 5u);
    // Applied is the 500 added; refused are the 2000 and the request met with 4321.
    EXPECT_EQ(world->ItemPlay().Applied(), 1u);
    EXPECT_EQ(world->ItemPlay().Refused(), 2u);
}

TEST_F(ItemDBPeer, HeldAnswersWaitForTheirTimeOrTheRelease) {
    // -1 holds answers until Release; a positive value, as below, is a time in milliseconds.
    world->ItemPlay().HoldAnswers(-1);
    Money(5, true);
    EXPECT_FALSE(Answer(300));
    EXPECT_EQ(StoredMoney(), 1005u);  // applied, only the answer waits
    world->ItemPlay().Release();
    auto a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 123));
    world->ItemPlay().HoldAnswers(50);
    Money(5, true);
    a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 123));
}

TEST_F(ItemDBPeer, ClosesTheLinkOnTheChosenRequestBeforeOrAfterApplyingIt) {
    struct Case {
        bool afterApplying;
        uint64_t money;
    } cases[] = {{false, 1000}, {true, 1100}};
    // Both cases share one store, so order matters: the first leaves 1000, the second adds its 100
    // before closing.
    for (const Case& c : cases) {
        world->ItemPlay().CloseOn(Command(13, 122), c.afterApplying);
        Money(100, true);
        EXPECT_TRUE(link->WaitClosed());
        EXPECT_EQ(StoredMoney(), c.money);
        // The closed link is of no use to the next case or to the request after the loop.
        ASSERT_TRUE(Link());
    }
    // Only the one request: the next is answered.
    Money(1, true);
    auto a = Answer();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->command, Command(13, 123));
}

TEST_F(ItemDBPeer, ARewardPageIsAnsweredWithTheItemsOfItsSlots) {
    std::string b;
    Put<uint16_t>(b, 0x21);
    Put<uint32_t>(b, kChar);
    Put<uint8_t>(b, 2);
    Put<uint32_t>(b, kChar);
    Put<uint8_t>(b, 1);
    // First and last slot of the page, both included.
    Put<uint16_t>(b, 48);
    Put<uint16_t>(b, 71);
    link->SendFrame(Command(4, 153), b);
    auto a = Answer();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->command, Command(4, 154));
    EXPECT_EQ(ItemDBPeerLe<uint16_t>(a->body, 11), 4608);
    ASSERT_EQ(uint8_t(a->body[15]), 2);
    // Slots 48 and 71, each {length, location, registration number, id, lot}.
    EXPECT_EQ(ItemDBPeerLe<uint16_t>(a->body, 17), uint16_t(2 << 10 | 48));
    // A record takes 1 + 2 + 8 + 2 + 2 = 15 bytes here.
    EXPECT_EQ(ItemDBPeerLe<uint16_t>(a->body, 17 + 15), uint16_t(2 << 10 | 71));
    // The fame save is kept.
    std::string fame;
    Put<uint32_t>(fame, kChar);
    Put<uint32_t>(fame, 77);
    link->SendFrame(Command(4, 112), fame);
    // No answer is read for this save, so the store is polled until the fame moves from 10 to 77.
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return world->ItemPlay().TotalsOf(kChar).fame == 77; }));
}

} // namespace

}  // namespace item_db_peer_test
