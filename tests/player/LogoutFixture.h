#pragma once
// One player in the world (mode 1) with the leaving steps at hand: the
// client's logout packets, one routine's poll and whether its object is
// gone, under a server tick the test sets.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "player/PlayerPacketHandlers.h"

namespace player_test {

using PCP = PlayerClientPackets;

inline uint16_t Word(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

class LogoutTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        handle = player->so_OwnHandle();
        session = player->so_ply_GetClientSession();
        state->nWMSHandle = 77;
        player->so_SetMode(1);
    }

    void Send(void (*handler)(Player&, NETCOMMAND*, int, uint16_t), uint16_t word, int n = 2) {
        zone_test::ExactPacket p(n);
        p.Put<uint16_t>(0, word);
        handler(*player, reinterpret_cast<NETCOMMAND*>(p.data()), p.n, 0);
    }
    void Ready() { Send(&PCP::sp_NC_CHAR_LOGOUTREADY_CMD, Word(4, 113)); }
    void Cancel() { Send(&PCP::sp_NC_CHAR_LOGOUTCANCEL_CMD, Word(4, 114)); }
    void Normal() { Send(&PCP::sp_NC_USER_NORMALLOGOUT_CMD, Word(3, 24)); }
    // One routine's poll: true ends the routine.
    bool Poll() { return player::ObjectOps::Of(*player).sp_TimeScheduler(*player); }
    bool Gone() { return g_OrvelObjectManager.som_GetObject(handle) == nullptr; }
    // Polls once a tick until the player is gone; the ticks it took (limit: never).
    uint32_t TicksUntilGone(uint32_t limit = 400) {
        for (uint32_t t = 0; t <= limit; ++t, Advance(1)) {
            Poll();
            if (Gone()) return t;
        }
        return UINT32_MAX;
    }

    uint16_t handle = 0;
    ClientSession* session = nullptr;
};

} // namespace player_test
