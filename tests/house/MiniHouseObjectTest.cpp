// The house object: places, reserved places, the kick list, settings and
// load steps, with players whose numbers and states the test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "abstate/AbstateService.h"
#include "foundation/ServerTick.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "player/PlayerService.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using house::MiniHouse;

// Tests who gets into a house, which place they hold and how its settings answer. Two global maps
// stand in for player data: g_houseNumbers gives each object handle a character number, and
// g_reserved lists the handles whose reserved state is active. The fixture installs ops that read
// them, so a test changes a player's state by editing a map. Most tests call Build first, which
// sets the house up with its owner and completes the load steps, and then bring players in through
// so_mh_Enter. TearDown clears both maps, because they outlive a single test.
std::map<uint16_t, uint32_t> g_houseNumbers;
std::set<uint16_t> g_reserved;

struct HouseNumberOps : player::ObjectOps {
    // A handle without an entry answers 0xFFFFFFFF, so an unregistered object cannot pass for one
    // of the test's numbered players.
    uint32_t sp_GetCharNo(const OrvelObject& self) override {
        auto it = g_houseNumbers.find(self.so_OwnHandle());
        return it != g_houseNumbers.end() ? it->second : 0xFFFFFFFFu;
    }
    uint8_t so_GetLevel(const OrvelObject&) override { return 30; }
};

struct ReservedOps : abstate::ObjectOps {
    // Both conditions must hold: any other state index is answered as inactive, even for a handle
    // in g_reserved.
    bool so_IsAbstateActive(const OrvelObject& self, uint16_t index) override {
        return index == house::kStateReserved && g_reserved.count(self.so_OwnHandle()) != 0;
    }
};

class MiniHouseObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is global and may already have been initialized by an earlier test in the
        // same process.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        // The table receives the address of a fixture member, so TearDown has to put nullptr back
        // before the fixture is destroyed.
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &reserved);
        InstallHousePlayerOps();
        ObjectHandle h = kNoObject;
        OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MiniHouse);
        ASSERT_NE(o, nullptr);
        houseHandle = o->so_OwnHandle();
        house = MiniHouse::Of(o);
        ASSERT_NE(house, nullptr);
        owner = NewPlayer(1000);
    }
    // Objects are freed while the ops are still installed, players before the house. The house is
    // freed only if its handle still resolves, and the ops and state makers are removed after
    // that.
    void TearDown() override {
        for (OrvelPlayer* p : players) g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        if (g_OrvelObjectManager.som_GetObject(houseHandle) != nullptr)
            g_OrvelObjectManager.som_FreeObject(houseHandle, 0, 0);
        g_houseNumbers.clear();
        g_reserved.clear();
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::MiniHouse, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
    }

    // Records the number under the new handle and keeps the player for TearDown. A test that frees
    // a player itself must also take it off this list, or it would be freed twice.
    OrvelPlayer* NewPlayer(uint32_t number) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        g_houseNumbers[p->so_OwnHandle()] = number;
        players.push_back(p);
        return p;
    }

    // Built with the settings (no map here: the places and settings are set
    // before the house looks for one) and its five load steps done.
    void Build(uint8_t maxPlayers, const char* password = "") {
        house->so_mh_BuildingMiniHouse(*owner, Name3("MHRoom"), "title", password, maxPlayers, 0, "notice");
        // The second byte marks the part: the load step test uses 1 for a first part, 0 for a
        // middle one and 2 for a last one. The value 3 is both 1 and 2, so a single call completes
        // a box.
        const uint8_t lastPart[3] = {0, 3, 0};
        for (uint8_t t : MiniHouse::kBoxTypes) ASSERT_TRUE(house->so_mh_SaveMHInven(lastPart, 3, t));
        // An empty portal list still counts as the fifth load step, after the boxes.
        house->so_mh_SetPortalList(0, nullptr);
        // A fatal assertion in a helper returns only from the helper, so the calling test carries
        // on after a failure here.
        ASSERT_TRUE(house->so_mh_isReady());
    }

    // Walks the places in rising order and stops before so_mh_GetPlayerEnd, so the result shows
    // the order of places and not the order of entry. An empty place in between would show up as a
    // null pointer.
    std::vector<OrvelPlayer*> Inside() {
        std::vector<OrvelPlayer*> v;
        for (int i = house->smh_FirstPlace(); i < house->so_mh_GetPlayerEnd(); ++i) v.push_back(house->so_mh_GetPlayer(i));
        return v;
    }

    zone_test::ScopedTempDir dir;
    HouseNumberOps numbers;
    ReservedOps reserved;
    uint16_t houseHandle = 0xFFFF;
    MiniHouse* house = nullptr;
    OrvelPlayer* owner = nullptr;
    std::vector<OrvelPlayer*> players;
};

TEST_F(MiniHouseObjectTest, ReservedHoldersFillFromFourDownAndVisitorsFromSix) {
    Build(10);
    OrvelPlayer* a = NewPlayer(1);
    OrvelPlayer* b = NewPlayer(2);
    // The state has to be set before so_mh_Enter, which picks the kind of place from it at that
    // moment.
    g_reserved = {a->so_OwnHandle(), b->so_OwnHandle()};
    EXPECT_EQ(house->so_mh_Enter(a), house::kDone);
    EXPECT_EQ(house->so_mh_Enter(b), house::kDone);
    std::vector<OrvelPlayer*> visitors;
    for (uint32_t n = 10; n < 13; ++n) {
        visitors.push_back(NewPlayer(n));
        EXPECT_EQ(house->so_mh_Enter(visitors.back()), house::kDone);
    }
    // Everyone-loops run over places 3 .. 8.
    EXPECT_EQ(house->smh_FirstPlace(), 3);
    EXPECT_EQ(house->so_mh_GetPlayerEnd(), 9);
    // Places 3 to 8 in order: b came second and took 3, a took 4, the owner sits at 5 and the
    // visitors hold 6, 7 and 8.
    EXPECT_EQ(Inside(), (std::vector<OrvelPlayer*>{b, a, owner, visitors[0], visitors[1], visitors[2]}));
    EXPECT_EQ(house->so_mh_Enter(a), house::kPlayerInside);

    // A sixth holder finds the reserved places full though visitor places are free.
    for (uint32_t n = 3; n < 6; ++n) {
        // These three take places 2, 1 and 0. With a and b that makes five holders, which fills
        // the reserved places.
        OrvelPlayer* r = NewPlayer(n);
        g_reserved.insert(r->so_OwnHandle());
        EXPECT_EQ(house->so_mh_Enter(r), house::kDone);
    }
    OrvelPlayer* sixth = NewPlayer(6);
    g_reserved.insert(sixth->so_OwnHandle());
    EXPECT_EQ(house->so_mh_Enter(sixth), house::kHouseFull);
    // Without the state the same player is treated as a visitor and gets in, so the earlier
    // refusal concerned the reserved places only.
    g_reserved.erase(sixth->so_OwnHandle());
    EXPECT_EQ(house->so_mh_Enter(sixth), house::kDone);
}

TEST_F(MiniHouseObjectTest, LeavingFreesTheHeldPlaceWhateverTheStateSaysNow) {
    Build(10);
    OrvelPlayer* holder = NewPlayer(1);
    OrvelPlayer* gained = NewPlayer(2);
    OrvelPlayer* visitor = NewPlayer(3);
    // The holder gets place 4, while gained and visitor enter without the state and get 6 and 7.
    g_reserved = {holder->so_OwnHandle()};
    ASSERT_EQ(house->so_mh_Enter(holder), house::kDone);
    ASSERT_EQ(house->so_mh_Enter(gained), house::kDone);
    ASSERT_EQ(house->so_mh_Enter(visitor), house::kDone);
    // The holder's state ended inside; the visitor gained one.
    g_reserved = {gained->so_OwnHandle()};
    EXPECT_TRUE(house->so_mh_Out(holder));
    EXPECT_TRUE(house->so_mh_Out(gained));
    // Leaving must go by the place held, not by the current state. The visitor who entered at 7
    // has moved down to 6, so the range from the first place to the end has no gap.
    EXPECT_EQ(Inside(), (std::vector<OrvelPlayer*>{owner, visitor}));
    EXPECT_EQ(house->so_mh_GetReservedCount(), 0);
    for (int place = 0; place < MiniHouse::kPlaces; ++place) {
        EXPECT_NE(house->so_mh_GetPlayer(place), holder);
        EXPECT_NE(house->so_mh_GetPlayer(place), gained);
    }
    // Place 4 was given up by the holder and place 7 was emptied by the move down to 6; both carry
    // the left marker in place of a character number.
    EXPECT_EQ(house->so_mh_GetPlayerRegNum(4), MiniHouse::kLeftNumber);
    EXPECT_EQ(house->so_mh_GetPlayerRegNum(7), MiniHouse::kLeftNumber);
    EXPECT_FALSE(house->so_mh_Out(holder));
    // A player released from the pool is no one's occupant.
    g_OrvelObjectManager.som_FreeObject(visitor->so_OwnHandle(), 0, 0);
    players.pop_back();
    EXPECT_EQ(house->so_mh_GetPlayer(6), nullptr);
}

TEST_F(MiniHouseObjectTest, TheMaximumSetsTheVisitorLimit) {
    struct Case {
        uint8_t max;
        uint8_t limit;
    } cases[] = {{0, 6}, {1, 6}, {99, 104}, {250, 104}};
    // The limit is the maximum plus 5, after the maximum is brought into 1 to 99. So 0 counts as 1
    // and gives 6, and 250 counts as 99 and gives 104.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.max));
        Build(c.max);
        EXPECT_EQ(house->so_mh_GetMaxPlayer(), c.limit);
    }
    Build(0);
    // With limit 6 there is no visitor place, since those start at 6 and end before the limit.
    EXPECT_EQ(house->so_mh_Enter(NewPlayer(7)), house::kHouseFull);
    Build(250);
    // Visitor places run from 6 to 103, which is 98 of them, so the next visitor is refused.
    for (uint32_t n = 0; n < 98; ++n) ASSERT_EQ(house->so_mh_Enter(NewPlayer(100 + n)), house::kDone);
    EXPECT_EQ(house->so_mh_Enter(NewPlayer(99)), house::kHouseFull);
    EXPECT_EQ(house->so_mh_GetPlayerEnd(), 104);

    // Building again empties the house: the 98 visitors from before no longer count, or the change
    // to 5 below would be refused.
    Build(10);
    for (uint32_t n = 0; n < 4; ++n) ASSERT_EQ(house->so_mh_Enter(NewPlayer(300 + n)), house::kDone);
    // The owner and four visitors make five inside, so 3 is too low while 5 just fits. Unlike
    // building, which adjusts 0 and 250, this call refuses 0 and 100. The accepted 5 gives the
    // limit 5 + 5 = 10.
    EXPECT_EQ(house->so_mh_reSetMaxPlayer(3), house::kMaxPlayerBelowInside);
    EXPECT_EQ(house->so_mh_reSetMaxPlayer(0), house::kMaxPlayerInvalid);
    EXPECT_EQ(house->so_mh_reSetMaxPlayer(100), house::kMaxPlayerInvalid);
    EXPECT_EQ(house->so_mh_reSetMaxPlayer(5), house::kDone);
    EXPECT_EQ(house->so_mh_GetMaxPlayer(), 10);
}

TEST_F(MiniHouseObjectTest, AHouseAdmitsNobodyUntilItsFiveLoadSteps) {
    // Build is not used here because it would finish the load steps that this test takes one at a
    // time.
    house->so_mh_BuildingMiniHouse(*owner, Name3("MHRoom"), "", "", 5, 0, "");
    OrvelPlayer* v = NewPlayer(2);
    EXPECT_EQ(house->so_mh_Enter(v), house::kNotReady);
    // One box in three parts counts once, on its last part.
    const uint8_t first[3] = {0, 1, 0}, middle[3] = {0, 0, 0}, last[3] = {0, 2, 0};
    for (const uint8_t* part : {first, middle, last}) EXPECT_TRUE(house->so_mh_SaveMHInven(part, 3, 3));
    EXPECT_EQ(house->smh_ReadySteps(), 1);
    // Box type 9 is refused, and so is a part of only two bytes for the valid type 13.
    EXPECT_FALSE(house->so_mh_SaveMHInven(last, 3, 9));
    EXPECT_FALSE(house->so_mh_SaveMHInven(last, 2, 13));
    for (uint8_t t : {13, 14, 16}) EXPECT_TRUE(house->so_mh_SaveMHInven(last, 3, t));
    // Four boxes are done, but the portal list is still to come, so the house stays closed.
    EXPECT_EQ(house->so_mh_Enter(v), house::kNotReady);
    house->so_mh_SetPortalList(0, nullptr);
    EXPECT_EQ(house->so_mh_Enter(nullptr), house::kNoPlayer);
    EXPECT_EQ(house->so_mh_Enter(v), house::kDone);
}

TEST_F(MiniHouseObjectTest, KickListRefusesAtTheDoor) {
    Build(30);
    OrvelPlayer* v = NewPlayer(2);
    ASSERT_EQ(house->so_mh_Enter(v), house::kDone);
    EXPECT_EQ(house->so_mh_KickOut(77), house::kNotInside);
    // Kicking puts the number on the list but does not remove the player: a second kick finds him
    // listed, and so_mh_Out still succeeds afterwards.
    EXPECT_EQ(house->so_mh_KickOut(2), house::kDone);
    EXPECT_EQ(house->so_mh_KickOut(2), house::kAlreadyKicked);
    EXPECT_TRUE(house->so_mh_Out(v));
    EXPECT_EQ(house->so_mh_Enter(v), house::kKicked);
    EXPECT_EQ(house->so_mh_KickOutCancel(77), house::kNotOnKickList);
    EXPECT_EQ(house->so_mh_KickOutCancel(2), house::kDone);
    EXPECT_EQ(house->so_mh_Enter(v), house::kDone);
    // Twenty entries fill the list.
    for (uint32_t n = 0; n < 20; ++n) {
        OrvelPlayer* p = NewPlayer(500 + n);
        // Each one has to be inside first, because so_mh_KickOut answers kNotInside for a number
        // it does not find there.
        ASSERT_EQ(house->so_mh_Enter(p), house::kDone);
        ASSERT_EQ(house->so_mh_KickOut(500 + n), house::kDone);
    }
    // Player 2 is inside again and was taken off the list, so neither of the other refusals
    // applies and the full list is what answers.
    EXPECT_EQ(house->so_mh_KickOut(2), house::kKickListFull);
}

TEST_F(MiniHouseObjectTest, PasswordsOfAtMostSevenCharacters) {
    Build(5, "abc");
    EXPECT_EQ(house->so_mh_isPasswordFree(), 0);
    EXPECT_TRUE(house->so_mh_CheckPassword("abc", 9));
    EXPECT_FALSE(house->so_mh_CheckPassword("abd", 9));
    EXPECT_FALSE(house->so_mh_CheckPassword(nullptr, 0));
    // A text that runs to the end of the packet is compared only so far.
    EXPECT_FALSE(house->so_mh_CheckPassword("abcdef", 2));
    struct Case {
        const char* text;
        uint16_t code;
        uint8_t freeAfter;
    } cases[] = {
        {"abc", house::kPasswordChanged, 0},     {"1234567", house::kPasswordChanged, 0},
        {"12345678", house::kPasswordTooLong, 0}, {"", house::kPasswordRemoved, 1},
        {"", house::kPasswordChanged, 1},         {"xyz", house::kPasswordSet, 0},
    };
    // The cases run in order on the same house, each starting from the password the one before
    // left. The eight-character text is refused and the old password stays. The first empty text
    // removes it, the second finds none to remove and answers kPasswordChanged, and "xyz" then
    // counts as newly set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(house->so_mh_reSetPassword(c.text, 20), c.code);
        EXPECT_EQ(house->so_mh_isPasswordFree(), c.freeAfter);
    }
    EXPECT_TRUE(house->so_mh_CheckPassword("xyz", 9));
    // Twenty characters are the longest title. The refused one of twenty-one leaves the stored
    // title as it was.
    EXPECT_EQ(house->so_mh_reSetTitle("12345678901234567890", 30), house::kDone);
    EXPECT_EQ(house->so_mh_reSetTitle("123456789012345678901", 30), house::kTitleTooLong);
    EXPECT_STREQ(house->so_mh_GetTitle(), "12345678901234567890");
    const char longNotice[101] = {};
    EXPECT_EQ(house->so_mh_reSetNotify(101, longNotice, 101), house::kNoticeTooLong);
    // The stated length 5 is more than the two bytes supplied, and the notice ends up as just
    // those two.
    EXPECT_EQ(house->so_mh_reSetNotify(5, "hi", 2), house::kDone);
    EXPECT_STREQ(house->smh_Notice(), "hi");
}

TEST_F(MiniHouseObjectTest, EachFurnitureTakesOneActionPerTwentyTicks) {
    Build(5);
    EXPECT_TRUE(house->so_mh_CheckActionInterval(7, 100));
    // Exactly 20 ticks after the last action is still too early; the difference has to be greater.
    // The refused try does not restart the wait, or tick 121 would fail as well.
    EXPECT_FALSE(house->so_mh_CheckActionInterval(7, 120));
    EXPECT_TRUE(house->so_mh_CheckActionInterval(7, 121));
    // One index is skipped because furniture 7 already has an entry, so the loop brings the total
    // to kActionTimes.
    for (uint16_t k = 0; k < MiniHouse::kActionTimes; ++k)
        if (k != 7) {
            ASSERT_TRUE(house->so_mh_CheckActionInterval(uint16_t(1000 + k), 200));
        }
    EXPECT_TRUE(house->so_mh_CheckActionInterval(7, 300));
    // Furniture 9999 has no entry and finds no room for one, so it is refused, while 7 can still
    // act through the entry it holds.
    EXPECT_FALSE(house->so_mh_CheckActionInterval(9999, 300));
}

} // namespace
