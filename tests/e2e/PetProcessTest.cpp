// Pets over the real zoneserver: a pet item used from the inventory starts
// the summon cast (12/22 1792, 8/71), the pet comes into a second
// client's sight and its owner names it through the database peer; short
// pet packets leave the zone serving; a logout with a pet out saves its
// tendency once, through the character save.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/PetPlay.h"

namespace pet_process_test {

namespace {

using namespace zone_e2e;

constexpr int32_t kRegist = 7001;

// The character's pet item in inventory slot 0: an unnamed pet the
// database already keeps.
void GivePetTo(peers::LocalWorld& local, uint32_t charNo) {
    std::vector<uint8_t> attr(26, 0);
    std::memcpy(attr.data(), &kRegist, 4);
    std::memset(attr.data() + 4, 0xFF, 4);
    peers::CharacterItems items;
    ASSERT_TRUE(items.Add({9, 0, 0x7001, 163, attr}, nullptr));
    local.Items().Put(charNo, items);
    peers::ThePetPlay().Put(kRegist, {charNo, "", 0, 0});
}

class PetProcess : public ZoneProcess {
protected:
    void GivePet(uint32_t charNo) { GivePetTo(*local_, charNo); }
};

// Logging out takes a few seconds of server time: the clock runs faster.
class PetLogoutProcess : public FastClockProcess {};

TEST_F(PetProcess, APetItemSummonsAPetTheOwnerNamesThroughTheDatabase) {
    Start();
    ASSERT_NO_FATAL_FAILURE(GivePet(Character(0).charNo));
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));

    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    std::optional<Frame> used = a.Until([](const Frame& f) { return f.command == Command(12, 22); });
    ASSERT_TRUE(used && used->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1792);
    EXPECT_EQ(U16(used->body, 2), 163);  // the item in use
    EXPECT_EQ(used->body[4], 9);
    std::optional<Frame> cast = a.Until([](const Frame& f) { return f.command == Command(8, 71); });
    ASSERT_TRUE(cast && cast->body.size() >= 2) << a.Printed();
    // The cast ends: the pet comes into the second client's sight.
    ASSERT_TRUE(b.Until([](const Frame& f) { return f.command == Command(7, 28); }, 20000).has_value()) << b.Printed();

    // The database knows the pet without a name: the owner is asked (not a
    // new pet), agrees and names it; the name reaches the database (53/3)
    // and comes back (53/8), and the second client sees it (53/19).
    std::optional<Frame> ask = a.Until([](const Frame& f) { return f.command == Command(53, 5); }, 20000);
    ASSERT_TRUE(ask && ask->body.size() >= 7) << a.Printed();
    const uint16_t pet = U16(ask->body, 0);
    EXPECT_EQ(ask->body[6], 0);
    std::string agree = U16Body(13504) + U16Body(pet);
    ASSERT_TRUE(a.client->SendScrambled(Command(53, 6), agree));
    std::string name = U16Body(pet) + std::string("Mittens");
    name.resize(2 + 16, '\0');
    ASSERT_TRUE(a.client->SendScrambled(Command(53, 7), name));
    std::optional<Frame> named = a.Until([](const Frame& f) { return f.command == Command(53, 8); });
    ASSERT_TRUE(named && named->body.size() >= 6) << a.Printed();
    EXPECT_EQ(U16(named->body, 0), 13520);
    std::optional<Frame> shown = b.Until([](const Frame& f) { return f.command == Command(53, 19); });
    ASSERT_TRUE(shown && shown->body.size() >= 18) << b.Printed();
    EXPECT_EQ(U16(shown->body, 0), pet);
    EXPECT_EQ(shown->body.substr(2, 7), "Mittens");
    std::optional<peers::StoredPet> stored = peers::ThePetPlay().Get(kRegist);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Mittens");
}

// The pet's tendency reaches the database once, with the logout's save; the
// resummon block is not sent, since the character links nowhere.
TEST_F(PetLogoutProcess, ALogoutWithAPetOutSavesItsTendencyOnceThroughTheSave) {
    Start();
    ASSERT_NO_FATAL_FAILURE(GivePetTo(*local_, Character(0).charNo));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
    // The pet is out once its load answer came: the owner is asked its name.
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(53, 5); }, 20000)) << a.Printed();
    EXPECT_EQ(DatabaseGot(Command(53, 1)), 0u);

    ASSERT_TRUE(a.client->SendScrambled(Command(4, 113)));
    // Past the 8 s of server time after which the normal logout is served.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(a.client->SendScrambled(Command(3, 24)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(3, 49)) == 1; }));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(53, 1)) >= 1; }));
    EXPECT_TRUE(a.client->Peer().WaitClosed(10000));
    EXPECT_EQ(DatabaseGot(Command(53, 1)), 1u);
    EXPECT_EQ(WorldManagerGot(Command(16, 51)), 0u);
    const Frame saved = local_->GameDB().FramesOf(Command(53, 1)).front().frame;
    ASSERT_EQ(saved.body.size() + 2, 10u);
    EXPECT_EQ(U16(saved.body, 0), a.handle);
    EXPECT_EQ(U32(saved.body, 2), uint32_t(kRegist));
}

// A character saved while his pet summon skill still had ten minutes to
// cool logs in: the pet item waits that time out (12/22 and 53/17 with
// 13403), no summon cast starts and the item stays free, so a second use
// answers the same.
TEST_F(PetProcess, ThePetItemWaitsOutTheSummonCoolTimeTheSaveCarried) {
    constexpr uint16_t kSummonPetSkill = 92;  // "UseSumPup"
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.skills.push_back(peers::StoredSkill{kSummonPetSkill, 600, 0, 0, 0xFFFFFFFFu});
    }));
    Start();
    ASSERT_NO_FATAL_FAILURE(GivePet(Character(0).charNo));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    for (int use = 0; use < 2; ++use) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(0), char(9)}));
        std::optional<Frame> used = a.Until([](const Frame& f) { return f.command == Command(12, 22); });
        ASSERT_TRUE(used && used->body.size() >= 5) << a.Printed();
        EXPECT_EQ(U16(used->body, 0), 13403) << "use " << use;
        EXPECT_EQ(U16(used->body, 2), 163);
        EXPECT_EQ(used->body[4], 9);
    }
    EXPECT_TRUE(a.Saw(Command(53, 17))) << a.Printed();
    EXPECT_FALSE(a.Saw(Command(8, 71))) << "no summon cast";
}

TEST_F(PetProcess, ShortPetPacketsLeaveTheZoneServing) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    for (uint16_t command : {6, 7, 9})
        ASSERT_TRUE(a.client->SendScrambled(Command(53, command), std::string(1, char(1))));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string(1, char(0))));
    // The zone still answers: an empty cell used.
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 21), std::string{char(5), char(9)}));
    std::optional<Frame> used = a.Until([](const Frame& f) { return f.command == Command(12, 22); });
    ASSERT_TRUE(used && used->body.size() >= 5) << a.Printed();
    EXPECT_EQ(U16(used->body, 0), 1795);
}

} // namespace

}  // namespace pet_process_test
