// The character save calls the pet and ride saves once each, at their place
// among the records: the tendency with the database save, the mover's link
// data and the pet's resummon block with the hand-over to the world manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/CharacterSaver.h"
#include "player/PlayerFixture.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"

namespace {

using namespace player_test;

// The department lies above the ten bits of the command, so 53/1 is 53 * 1024 + 1 = 54273.
uint16_t W(int department, int command) { return uint16_t(department << 10 | command); }

// A two-byte record of the word on the link.
template <class Session>
void Mark(ServerLinkSet<Session>& links, int department, int command) {
    PacketBuilder<8> p;
    p.pp_SetProtocol(uint32_t(department), uint32_t(command));
    // The length of 2 is the command word alone, so a mark has no body and is recognised by its
    // word.
    p.pp_SetPacketLen(2);
    links.sls_SendPacket(p);
}

// Reduces each captured frame to its command word, keeping the order of sending, which is what the
// tests compare.
std::vector<uint16_t> Words(const std::vector<std::string>& frames) {
    std::vector<uint16_t> out;
    for (const std::string& f : frames) out.push_back(Field<uint16_t>(f, 0));
    return out;
}

// Each hook leaves its own record where it is called.
struct Hooks : mob::ObjectOps {
    void sp_RideAndPetSave2DB(OrvelObjectClass::OrvelObject&) override { Mark(GameDBLinks(), 53, 1); }
    // Leaves two records, first the link data's and then the resummon block's, so the test can
    // check their order as well as their place.
    void sp_RideAndPetSave2World(OrvelObjectClass::OrvelObject&) override {
        Mark(WorldManagerLinks(), 51, 11);
        Mark(WorldManagerLinks(), 16, 51);
    }
};

// Marks the item lists that are sent next to the pet records. They serve as landmarks for where
// the pet hooks were called.
struct Lists : item::ObjectOps {
    void sp_SaveUseItemMinimonInfo_DB(OrvelObjectClass::OrvelObject&) override { Mark(GameDBLinks(), 16, 53); }
    void sp_SaveUseItemMinimonInfo_World(OrvelObjectClass::OrvelObject&, uint16_t) override {
        Mark(WorldManagerLinks(), 16, 54);
    }
    void so_ply_SendSellItemInfo_World(OrvelObjectClass::OrvelObject&, uint16_t) override {
        Mark(WorldManagerLinks(), 16, 55);
    }
};

class PetSave : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The hooks are fixture members put into global tables, so TearDown has to take both out
        // before the fixture is destroyed.
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &hooks);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &lists);
        // Mode 1 is a character on the map. With mode 0 the saver sends nothing, as the last test
        // shows.
        player->so_SetMode(1);
    }
    void TearDown() override {
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerFixture::TearDown();
    }
    Hooks hooks;
    Lists lists;
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    zone_test::LinkCapture<GameLogSession> log{GameLogLinks()};
};

TEST_F(PetSave, TheDatabaseSaveSendsThePetsTendencyOnceBeforeTheMinimonList) {
    // The light and the full save must both carry the tendency. Reading the capture also empties
    // it, so the count of one in the second round is that round's own.
    for (bool light : {false, true}) {
        g_WholeSaver.ws_save2DB(*player, light, light ? WholeSaver::kPeriodic : WholeSaver::kLogout);
        const std::vector<uint16_t> words = Words(db.Sent());
        EXPECT_EQ(std::count(words.begin(), words.end(), W(53, 1)), 1) << light;
        // An assertion that ends the test, because the next line indexes from the end and needs
        // two words.
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[words.size() - 2], W(53, 1)) << light;
        EXPECT_EQ(words.back(), W(16, 53)) << light;
    }
    EXPECT_TRUE(wm.Sent().empty());
    log.Sent();
}

TEST_F(PetSave, TheHandOverSendsTheLinkDataAndTheResummonBlockOnceBeforeTheLastLists) {
    g_WholeSaver.ws_save2worldmanager(*player);
    const std::vector<uint16_t> words = Words(wm.Sent());
    EXPECT_EQ(std::count(words.begin(), words.end(), W(51, 11)), 1);
    EXPECT_EQ(std::count(words.begin(), words.end(), W(16, 51)), 1);
    ASSERT_GE(words.size(), 6u);
    const std::vector<uint16_t> tail(words.end() - 6, words.end());
    // 16/33 and 16/50 come from the saver itself and the other four from the hooks. The pet's two
    // records therefore have to sit between records of the saver, with the two item lists closing
    // the hand-over.
    EXPECT_EQ(tail, (std::vector<uint16_t>{W(16, 33), W(51, 11), W(16, 51), W(16, 50), W(16, 54), W(16, 55)}));
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(PetSave, NothingIsSavedForACharacterOffTheMap) {
    // Off the map nothing may leave on any of the three links, the log included, whichever of the
    // two saves is called.
    player->so_SetMode(0);
    g_WholeSaver.ws_save2DB(*player, false, WholeSaver::kLogout);
    g_WholeSaver.ws_save2worldmanager(*player);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_TRUE(wm.Sent().empty());
    EXPECT_TRUE(log.Sent().empty());
}

} // namespace
