#include "server/LinkHandshake.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/TextLog.h"
#include "server/LinkPort.h"
#include "server/ProtocolPacket.h"
#include "server/ServerInfo.h"
#include "server/ZoneServer.h"

void SendConnectionAnswer(ZoneBaseSession& session, uint8_t peerKind, const char* handlerName) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(2, 2);
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    p[2] = 0;
    p[3] = char(peerKind);
    p[4] = char(ServerInfo::kZoneServer);
    p[5] = char(own.world);
    p[6] = char(own.zone);
    uint16_t sum = uint16_t(uint8_t(p[3]) + uint8_t(p[4]));
    memcpy(p + 7, &sum, 2);
    if (!LinkHandlers::SetLength(out, 9, handlerName))
        return;
    out.pp_SendPacket(&session);
}

namespace LinkHandlers {

Player* SameCharacter(uint16_t handle, uint32_t charNo) {
    LinkPort& port = TheLinkPort();
    Player* p = port.som_GetPlayer(handle);
    return p != nullptr && port.sp_GetCharNo(*p) == charNo ? p : nullptr;
}

Player* PresentByHandle(uint16_t handle) {
    LinkPort& port = TheLinkPort();
    Player* p = port.som_GetPlayer(handle);
    return p != nullptr && !port.sp_IsGone(*p) ? p : nullptr;
}

Player* PresentByCharNo(uint32_t charNo) {
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(charNo);
    return p != nullptr && !port.sp_IsGone(*p) ? p : nullptr;
}

void Apply(Player& player, uint16_t lockIndex, const char* handler) {
    if (!TheLinkPort().icl_Apply_N_Free(player, lockIndex))
        Logs::LockIndexLog << handler << " : " << int(lockIndex) << TextLog::endl;
}

bool SetLength(ProtocolPacket& packet, int n, const char* builder) {
    if (packet.pp_SetPacketLen(n))
        return true;
    char text[256];
    snprintf(text, sizeof text, "%s : Packet Too Long", builder);
    g_Assert.ac_AssertFail(text, n);
    return false;
}

bool AppendReply(Player& player, ProtocolPacket& packet, int n, const char* builder) {
    if (!SetLength(packet, n, builder))
        return false;
    TheLinkPort().pcb_Append(player, packet);
    return true;
}

} // namespace LinkHandlers
