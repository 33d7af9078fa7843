// Furniture past its date over real sockets, the zone's clock ten times as
// fast (a box check every 3 seconds): the owner's house holds a placed lamp
// whose date has passed, a lamp still in its time and a chair whose clock
// has not started. The first check starts the chair's clock in the store;
// the lamp's destruction meets a cut database link: the owner is cut and the
// store keeps the lamp. Back in his house, the next check destroys it: the
// owner is told (35/38 4545, 35/39) and the store holds it no more, while
// the lamp in its time stays.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "foundation/PackedDate.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace mini_house_expiry_process_test {

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;

constexpr int32_t kExpiryBuildX = 3000, kExpiryBuildY = 2000;
constexpr uint64_t kExpiryOldLamp = 0x5E70001, kExpiryNewLamp = 0x5E70002, kExpiryChair = 0x5E70003;

uint32_t ExpiryPacked(time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    return PackedDateTime::pdt_FromTm(local).pdt_Value;
}

// A furniture piece placed inside the first furniture area with its use date.
std::vector<uint8_t> ExpiryPlaced(uint32_t useDate) {
    std::vector<uint8_t> a(36, 0);
    a[0] = 1;
    std::memcpy(a.data() + 3, &useDate, 4);
    const float where[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800.0f, 0.0f};
    std::memcpy(a.data() + 7, where, sizeof where);
    return a;
}

uint32_t ExpiryUseDate(const peers::StoredItem& it) {
    uint32_t d = 0;
    if (it.attributes.size() >= 7) std::memcpy(&d, it.attributes.data() + 3, 4);
    return d;
}

class MiniHouseExpiryProcess : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Place(0, "Rou", kExpiryBuildX, kExpiryBuildY);
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
        }));
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = Stored();
        const time_t now = time(nullptr);
        std::string error;
        ASSERT_TRUE(items.Add({13, 0, kExpiryOldLamp, mh::kLamp, ExpiryPlaced(ExpiryPacked(now - 3 * 3600))}, &error))
            << error;
        ASSERT_TRUE(items.Add({13, 1, kExpiryNewLamp, mh::kLamp, ExpiryPlaced(ExpiryPacked(now + 3 * 3600))}, &error))
            << error;
        ASSERT_TRUE(items.Add({3, 0, kExpiryChair, mh::kChair, ExpiryPlaced(0)}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<std::string> Await(Player& p, uint16_t command, int ms = 20000) {
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        if (!f) return std::nullopt;
        return f->body;
    }
    // Logged in where he stands, builds in the zone and arrives in his
    // house. Call under ASSERT_NO_FATAL_FAILURE.
    void BuildAndArrive(Player* owner) {
        *owner = Enter(Character(0).id);
        ASSERT_NE(owner->handle, 0xFFFF);
        std::string body(1, char(5));
        body += std::string(9, '\0') + std::string("Expiry") + std::string(15, '\0') + std::string(1, '\1') +
                std::string(100, '\0');
        // A cut owner's character (and his house beside the spot) stays
        // until his kick-out: the spot is refused (4505) until then.
        std::optional<Frame> cast;
        for (int attempt = 0; attempt < 30; ++attempt) {
            ASSERT_TRUE(owner->client->SendScrambled(Command(35, 3), body));
            cast = owner->Until([](const Frame& f) { return f.command == Command(8, 71) || f.command == Command(35, 4); },
                                20000);
            ASSERT_TRUE(cast) << owner->Printed() << LogsOfZone();
            if (cast->command == Command(8, 71)) break;
            ASSERT_EQ(U16(cast->body, 0), 4505) << owner->Printed();
            owner->Until([](const Frame&) { return false; }, 500);
        }
        ASSERT_EQ(cast->command, Command(8, 71)) << owner->Printed() << LogsOfZone();
        ASSERT_TRUE(Await(*owner, Command(6, 9))) << owner->Printed() << LogsOfZone();
        ASSERT_TRUE(owner->client->SendScrambled(Command(6, 3)));
        ASSERT_TRUE(owner->client->SendScrambled(Command(35, 10)));
        std::optional<std::string> arrived = Await(*owner, Command(35, 11));
        ASSERT_TRUE(arrived && arrived->size() >= 2) << owner->Printed();
        ASSERT_EQ(U16(*arrived, 0), 4481);
    }
};

TEST_F(MiniHouseExpiryProcess, FurniturePastItsDateGoesOnlyWhenTheDatabaseDestroyedIt) {
    // The first destruction closes the database link before it is applied.
    local_->ItemPlay().CloseOn(Command(13, 89), false);
    Player owner;
    ASSERT_NO_FATAL_FAILURE(BuildAndArrive(&owner));
    ASSERT_TRUE(owner.client->Peer().WaitClosed(60000)) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(13, 89)), 1u);
    ASSERT_TRUE(Item(kExpiryOldLamp).has_value());
    EXPECT_FALSE(owner.Saw(Command(35, 39))) << owner.Printed();
    // The chair's clock started in the same check: never ending.
    ASSERT_TRUE(Item(kExpiryChair).has_value());
    EXPECT_EQ(ExpiryUseDate(*Item(kExpiryChair)), PackedDateTime::kNever);

    // Back in his house: the next check destroys the old lamp for good.
    Player again;
    ASSERT_NO_FATAL_FAILURE(BuildAndArrive(&again));
    std::optional<std::string> told = Await(again, Command(35, 38), 30000);
    ASSERT_TRUE(told && told->size() >= 2) << again.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*told, 0), 4545);
    std::optional<std::string> gone = Await(again, Command(35, 39));
    ASSERT_TRUE(gone && gone->size() >= 3) << again.Printed();
    EXPECT_EQ(uint8_t((*gone)[0]), 1);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !Item(kExpiryOldLamp).has_value(); })) << LogsOfZone();
    EXPECT_TRUE(Item(kExpiryNewLamp).has_value());
    EXPECT_TRUE(Item(kExpiryChair).has_value());
    EXPECT_EQ(DatabaseGot(Command(13, 89)), 2u);
}

} // namespace

}  // namespace mini_house_expiry_process_test
