#include "server/ClientIntake.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "platform/NetSocket.h"
#include "server/ClientPlayerPort.h"
#include "server/ClientSession.h"
#include "server/ClientSessionManager.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketFrame.h"

ClientSession* ClientIntake_Bind(ClientSessionManager& sessions, IOCPWorkerPool& pool, const AcceptedSocket& entry,
                                 uint32_t tick) {
    FUNCTION_TRACE("ZoneServer::zs_connect");
    ZoneBaseSessionManager::Node* node = sessions.zsm_Take(entry.socket, entry.peer);
    if (node == nullptr) {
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
    session->cs_SetPlayerHandle(ClientSession::kNoPlayer);
    sessions.csm_AddPending(session);
    session->zbs_SetState(ZoneBaseSession::kAccepted);
    session->zbs_SetKind(ClientSession::kClientKind);
    session->zbs_ResetTimes();

    ClientPlayerPort& port = TheClientPlayerPort();
    uint16_t handle = ClientSession::kNoPlayer;
    OrvelObjectClass::OrvelPlayer* player = port.cpp_AllocPlayer(&handle);
    if (player == nullptr) {
        g_Assert.ac_AssertFail("ZoneServer::zs_connect : OrvelPlayer full", 0);
        session->zbs_SetState(ZoneBaseSession::kClosing);
        return session;
    }
    port.cpp_FirstActionAfterSocketConnect(*player);
    port.cpp_SetClientSession(*player, session);
    session->cs_SetPlayerHandle(handle);
    uint16_t seed = port.cpp_EncSeedSet(*player);
    uint8_t address[4];
    session->cs_GetAddressBytes(address);
    port.cpp_SetClientIP(*player, address);

    const uint16_t word = MakeCommandWord(2, 7);
    const uint8_t seedFrame[5] = {4, uint8_t(word), uint8_t(word >> 8), uint8_t(seed), uint8_t(seed >> 8)};
    if (!session->Socket_Register_To_IOCP(pool) || !session->zbs_Write(seedFrame, sizeof seedFrame))
        session->zbs_SetState(ZoneBaseSession::kClosing);
    return session;
}
