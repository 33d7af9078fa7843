// Department 51 over the real zoneserver: ride-on requests that name no
// mover, short bodies and a ride-off while not riding are answered or
// dropped, and the world manager's link data, whole or cut, leaves the zone
// serving. The local world manager keeps a rider's 51/11 and hands it back
// as 51/12 once.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/MoverPlay.h"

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
