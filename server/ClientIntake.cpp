/*
 * Gives an accepted socket a session and a player, then starts its traffic with the seed frame.
 * Null comes back only when no session could be taken; later failures return the session in the
 * closing state, so the caller must check the state too.
 */
#include "server/ClientIntake.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "platform/NetSocket.h"
#include "player/PlayerService.h"
#include "server/ClientSession.h"
#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketFrame.h"
#include "server/ProtocolCommands.h"
#include "world/WorldService.h"

ClientSession* ClientIntake_Bind(ClientSessionManager& sessions, IOCPWorkerPool& pool, const AcceptedSocket& entry,
                                 uint32_t tick) {
    FUNCTION_TRACE("ZoneServer::zs_connect");
    ZoneBaseSessionManager::Node* node = sessions.zsm_Take(entry.socket, entry.peer);
    if (node == nullptr) {
        // No session has taken over the socket, so it must be closed here or it would leak.
        platform::net::ShutdownBoth(entry.socket);
        platform::net::Close(entry.socket);
        return nullptr;
    }
    auto* session = static_cast<ClientSession*>(node->session);
    session->cs_SetOwner(&sessions);
    session->cs_SetSessionAuthMode(ClientSession::kAuthConnected);
    session->cs_SetMapLoginAnswered(false);
    session->cs_SetConnectTick(tick);
    session->cs_SetNumberCut(0);
    session->cs_ResetGuards();
    // No handle is set until a player is really taken, so the failure path below leaves the
    // session without one.
    session->cs_SetPlayerHandle(ClientSession::kNoPlayer);
    sessions.csm_AddPending(session);
    session->zbs_SetState(ZoneBaseSession::kAccepted);
    session->zbs_SetKind(ClientSession::kClientKind);
    session->zbs_ResetTimes();

    uint16_t handle = ClientSession::kNoPlayer;
    OrvelObjectClass::OrvelPlayer* player = WorldService::Get().som_TakePlayerFor(*session, &handle);
    if (player == nullptr) {
        g_Assert.ac_AssertFail("ZoneServer::zs_connect : OrvelPlayer full", 0);
        session->zbs_SetState(ZoneBaseSession::kClosing);
        return session;
    }
    session->cs_SetPlayerHandle(handle);
    PlayerService& players = PlayerService::Get();
    // The seed is set on the player first, and the same value is then sent to the client.
    uint16_t seed = players.sp_EncSeedSet(*player);
    uint8_t address[4];
    session->cs_GetAddressBytes(address);
    players.sp_SetClientIP(*player, address);

    const uint16_t word = proto::NC_MISC_SEED_ACK.Word();
    // The leading 4 counts the bytes after it: two of command and two of seed, each low byte
    // first. A seed of 0x1234 goes out as 0x34, 0x12.
    const uint8_t seedFrame[5] = {4, uint8_t(word), uint8_t(word >> 8), uint8_t(seed), uint8_t(seed >> 8)};
    // Registration comes before the write, and if it fails the seed is not written at all.
    if (!session->Socket_Register_To_IOCP(pool) || !session->zbs_Write(seedFrame, sizeof seedFrame))
        session->zbs_SetState(ZoneBaseSession::kClosing);
    return session;
}
