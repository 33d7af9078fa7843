// Department 51 over the real zoneserver: ride-on requests that name no
// mover, short bodies and a ride-off while not riding are answered or
// dropped, and the world manager's link data, whole or cut, leaves the zone
// serving. The local world manager keeps a rider's 51/11 and hands it back
// as 51/12 once.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/MoverPlay.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/MoverRows.h"

namespace mover_process_test {

namespace {

using namespace zone_e2e;

// The 63-byte link data of the character: no ride cell, mover 5, owner and
// seat 0 the character itself.
std::string LinkBody(uint32_t charNo) {
    std::string b;
    auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    u32(charNo);
    u32(0xFFFFFFFFu);
    u32(5);
    u32(100);
    u32(charNo);
    b.push_back(0);
    u32(charNo);
    for (int i = 1; i < 10; ++i) u32(0xFFFFFFFFu);
    return b;
}

class MoverProcess : public ZoneProcess {
protected:
    static std::optional<uint16_t> Code(Player& p, uint16_t command, size_t skip = 0) {
        size_t seen = 0;
        std::optional<Frame> f = p.Until([&](const Frame& g) { return g.command == command && seen++ == skip; });
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
};

TEST_F(MoverProcess, RequestsWithoutAMoverAreRefusedAndTheZoneKeepsServing) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    const uint32_t charNo = Character(0).charNo;

    // The player's own handle names no mover.
    std::string req = U16Body(a.handle);
    req.push_back(char(1));
    ASSERT_TRUE(a.client->SendScrambled(Command(51, 1), req));
    EXPECT_EQ(Code(a, Command(51, 3)), std::optional<uint16_t>(12395)) << a.Printed();
    // A cut request is dropped; the ride-off after it is answered: not riding.
    ASSERT_TRUE(a.client->SendScrambled(Command(51, 1), U16Body(a.handle)));
    ASSERT_TRUE(a.client->SendScrambled(Command(51, 5)));
    EXPECT_EQ(Code(a, Command(51, 7)), std::optional<uint16_t>(12417)) << a.Printed();

    // Link data from the world manager, cut and whole, for this character
    // and for nobody.
    const std::string whole = LinkBody(charNo);
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(51, 12), whole.substr(0, 20)}));
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(51, 12), whole}));
    ASSERT_TRUE(local_->SendFromWorldManager(Frame{Command(51, 12), LinkBody(charNo + 77)}));
    ASSERT_TRUE(a.client->SendScrambled(Command(51, 5)));
    EXPECT_EQ(Code(a, Command(51, 7)), std::optional<uint16_t>(12417)) << a.Printed();
}

TEST_F(MoverProcess, AnOwnerSummonsItsWagonAPassengerGetsOnAndTheOwnerFeedsIt) {
    namespace movers = worldgen::movers;
    constexpr uint8_t kTicketSlot = 20, kHaySlot = 21;
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t charNo = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    std::vector<uint8_t> ticket(19, 0);
    ticket[0] = 40;  // hunger
    const uint32_t hp = movers::kHp;
    std::memcpy(ticket.data() + 12, &hp, 4);
    items.items.push_back({9, kTicketSlot, 0x7200000000000001ull, movers::kTicket, ticket});
    items.items.push_back({9, kHaySlot, 0x7200000000000002ull, movers::kHay, {5}});
    local_->Items().Put(charNo, items);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));

    // The ticket's use casts, and at the cast's end the owner sits in seat 0.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kTicketSlot), char(9)}));
    std::optional<Frame> cast = a.Until([](const Frame& f) { return f.command == Command(8, 71); });
    ASSERT_TRUE(cast && cast->body.size() >= 2) << a.Printed();
    EXPECT_EQ(U16(cast->body, 0), movers::kCastMs);
    std::optional<Frame> seated = a.Until([](const Frame& f) { return f.command == Command(51, 2); }, 20000);
    ASSERT_TRUE(seated && seated->body.size() >= 4) << a.Printed();
    const uint16_t wagon = U16(seated->body, 0);
    EXPECT_EQ(seated->body[2], 0);
    EXPECT_EQ(Code(a, Command(51, 10)), std::optional<uint16_t>(40)) << a.Printed();

    // The second player sees the wagon and takes seat 1; the owner is told.
    ASSERT_TRUE(b.Until([&](const Frame& f) { return f.command == Command(7, 26) && f.body.size() >= 2 && U16(f.body, 0) == wagon; }, 20000))
        << b.Printed();
    std::string on = U16Body(wagon);
    on.push_back(char(1));
    ASSERT_TRUE(b.client->SendScrambled(Command(51, 1), on));
    std::optional<Frame> passenger = b.Until([](const Frame& f) { return f.command == Command(51, 2); });
    ASSERT_TRUE(passenger && passenger->body.size() >= 4) << b.Printed();
    EXPECT_EQ(U16(passenger->body, 0), wagon);
    EXPECT_EQ(passenger->body[2], 1);
    // A second ride-on while seated is not allowed now.
    ASSERT_TRUE(b.client->SendScrambled(Command(51, 1), on));
    EXPECT_EQ(Code(b, Command(51, 3)), std::optional<uint16_t>(12394)) << b.Printed();

    // The owner feeds it on the item road: one unit of hay leaves the store
    // (12/22 1792), then the hunger rises. The ticket's save may still hold
    // the lock list (1793): the use is asked again then.
    std::optional<uint16_t> fed;
    for (int tries = 0; tries < 20 && fed != std::optional<uint16_t>(1792); ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(kHaySlot), char(9)}));
        fed = Code(a, Command(12, 22));
        if (fed == std::optional<uint16_t>(1793)) a.Until([](const Frame&) { return false; }, 300);
    }
    EXPECT_EQ(fed, std::optional<uint16_t>(1792)) << a.Printed();
    EXPECT_EQ(Code(a, Command(51, 10)), std::optional<uint16_t>(40 + movers::kFeed)) << a.Printed();
    peers::CharacterItems stored = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    for (const peers::StoredItem& i : stored.items)
        if (i.regNo == 0x7200000000000002ull) { EXPECT_EQ(peers::StoredLot(i), 4u); }

    // The owner rides off: the passenger gets off with it and the wagon goes.
    ASSERT_TRUE(a.client->SendScrambled(Command(51, 5)));
    EXPECT_EQ(Code(a, Command(51, 7)), std::optional<uint16_t>(12416)) << a.Printed();
    EXPECT_TRUE(b.Until([](const Frame& f) { return f.command == Command(51, 6); })) << b.Printed();
}

TEST(MoverLinks, TheWorldManagerKeepsWholeLinkDataAndHandsItBackOnce) {
    peers::MoverLinks links;
    const std::string whole = LinkBody(42);
    EXPECT_FALSE(links.Keep(Frame{Command(51, 12), whole}));
    EXPECT_TRUE(links.Keep(Frame{Command(51, 11), whole.substr(0, 60)}));  // cut: dropped
    EXPECT_FALSE(links.TakeFor(42).has_value());
    EXPECT_TRUE(links.Keep(Frame{Command(51, 11), whole}));
    std::optional<Frame> back = links.TakeFor(42);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->command, Command(51, 12));
    EXPECT_EQ(back->body, whole);
    EXPECT_FALSE(links.TakeFor(42).has_value());
}

} // namespace

}  // namespace mover_process_test
