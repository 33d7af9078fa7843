// The player's connection state behind the player service: kept per player,
// reset by a new connection, and refused (with a log line) for a player
// whose pool made none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player/PlayerService.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "support/RecordHandlerFixture.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelPlayer;

class PlayerConnection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        ObjectHandle h = kNoObject;
        player = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        g_OrvelObjectManager.som_FreeObject(player->so_OwnHandle(), 0, 0);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
    }

    zone_test::ScopedTempDir dir;
    OrvelPlayer* player = nullptr;
};

TEST_F(PlayerConnection, APlayerWithoutItsStateIsRefusedAndLogged) {
    PlayerServiceImpl service;
    EXPECT_EQ(service.sp_ScrambleState(*player), nullptr);
    EXPECT_TRUE(service.sp_IsBanned(*player));
    EXPECT_EQ(service.sp_LogNumbers(player).characterNumber, -1);
    service.sp_SetBanned(*player, 1670);  // nothing to mark: no shared state takes it
    EXPECT_NE(record_test::FilesStartingWith("Assert").find("PlayerState::Of : No player state"),
              std::string::npos);
}

TEST_F(PlayerConnection, TheStateIsKeptPerPlayerAndResetByANewConnection) {
    InstallPlayerService();
    PlayerService& service = PlayerService::Get();
    ASSERT_NE(service.sp_ScrambleState(*player), nullptr);
    uint16_t seed = service.sp_EncSeedSet(*player);
    EXPECT_EQ(service.sp_ScrambleState(*player)->current, seed);
    EXPECT_EQ(service.sp_ScrambleState(*player)->start, seed);
    EXPECT_FALSE(service.sp_IsBanned(*player));
    service.sp_SetBanned(*player, 0);
    EXPECT_TRUE(service.sp_IsBanned(*player));
    player->so_FirstActionAfterSocketConnect();
    EXPECT_FALSE(service.sp_IsBanned(*player));
    EXPECT_EQ(record_test::FilesStartingWith("Assert").find("No connection state"), std::string::npos);
}

// Broadcasts read the banned mark from the player's copy of it: after every
// way the state's mark changes or the state itself goes, the copy answers as
// the state does.
TEST_F(PlayerConnection, BroadcastsSeeTheBannedMarkAsTheStateHoldsIt) {
    InstallPlayerService();
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    auto agrees = [&](const char* after) {
        SCOPED_TRACE(after);
        const auto* s = player->so_FeatureState<PlayerState>(ObjectFeature::Player);
        EXPECT_EQ(ops.sp_IsDisconnected(*player), s == nullptr || bool(s->banned));
    };
    // The state is made by the first question, the copy with it.
    agrees("nothing yet");
    EXPECT_FALSE(ops.sp_IsDisconnected(*player));
    PlayerService::Get().sp_SetBanned(*player, 0);
    agrees("a ban");
    EXPECT_TRUE(ops.sp_IsDisconnected(*player));
    player->so_FirstActionAfterSocketConnect();
    agrees("a new connection's fresh state");
    EXPECT_FALSE(ops.sp_IsDisconnected(*player));
    PlayerState::Of(*player)->banned = true;
    agrees("a mark set on the state");
    // A state made outside the pool keeps no copy; the old one's goes with it.
    player->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    agrees("a state put in its place");
    EXPECT_FALSE(ops.sp_IsDisconnected(*player));
    PlayerState::Of(*player)->banned = true;
    agrees("a mark on that state");
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
    agrees("no state at all");
    EXPECT_TRUE(ops.sp_IsDisconnected(*player));
}

} // namespace
