/*
 * Gives a test one connected player from the shared object pool, with the world and player
 * services installed and a clock that moves only when the test moves it. SetUp installs the
 * services, takes and connects the player and empties its output; derived fixtures call it before
 * their own setup and call TearDown after their own cleanup. A test then acts on the player and
 * checks the state directly or the frames from Sent, out of which Field reads single values.
 */
#pragma once
// One connected player with the player subsystem's own state and
// operations, under a server tick the test sets. What it is sent is read
// back from its output batch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ServerTick.h"
#include "player/PlayerServiceImpl.h"
#include "server/ClientSession.h"
#include "support/PacketBytes.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldServiceImpl.h"

namespace player_test {

using Player = OrvelObjectClass::OrvelPlayer;

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ServerTick::SetSource(&Tick);
        tick_ = 1000;
        InstallWorldService();
        // The player service has to be in place before PlayerState::Of below asks for the state.
        InstallPlayerService();
        ObjectHandle h = kNoObject;
        player = static_cast<Player*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        ASSERT_NE(player, nullptr);
        player->so_FirstActionAfterSocketConnect();
        player->so_ply_SetClientSession(&session_);
        // Drops whatever connecting wrote, so the first Sent of a test holds only what followed.
        player->sp_OutputBatch().pcb_Clear();
        state = PlayerState::Of(*player);
        ASSERT_NE(state, nullptr);
        state->nCharRegNo = 501;
    }
    void TearDown() override {
        // The session is a member of this fixture while the pool is global, so the player must let
        // go of it.
        player->so_ply_SetClientSession(nullptr);
        g_OrvelObjectManager.som_FreeObject(player->so_OwnHandle(), 0, 0);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        WorldService::Install(nullptr);
        ServerTick::SetSource(nullptr);
    }

    static void SetTick(uint32_t tick) { tick_ = tick; }
    static void Advance(uint32_t ticks) { tick_ += ticks; }
    static uint32_t Now() { return tick_; }

    // The frames sent to the player since the last call.
    std::vector<std::string> Sent() {
        // Reading empties the batch, so a call whose result is ignored serves to discard earlier
        // frames.
        std::vector<std::string> frames = zone_test::BatchFrames(player->sp_OutputBatch());
        player->sp_OutputBatch().pcb_Clear();
        return frames;
    }

    zone_test::ScopedTempDir dir;
    Player* player = nullptr;
    PlayerState* state = nullptr;

private:
    static uint32_t Tick() { return tick_; }
    // Static because Tick is handed over as a plain function pointer. SetUp puts it back to 1000
    // for each test.
    static inline uint32_t tick_ = 0;
    ClientSession session_;
};

template <class T>
T Field(const std::string& frame, size_t at) {
    T v{};
    // A frame too short for the value gives zero instead of a read past its end.
    if (at + sizeof v <= frame.size()) memcpy(&v, frame.data() + at, sizeof v);
    return v;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Matches do not overlap: "aa" is counted once in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

} // namespace player_test
