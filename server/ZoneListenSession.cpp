#include "server/ZoneListenSession.h"

#include <cstring>

#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerSessionParsing.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneRing.h"
#include "server/ZoneRingPackets.h"

void ZoneListenSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "ZoneListenSession::zbs_Parsing", player, g_ZoneListenProtocol);
}

void ZoneListenSession::zls_DummyFunction(ZoneListenSession&, NETCOMMAND* packet, int) {
    uint16_t word = PacketCommandWord(packet);
    g_Assert.ac_AssertFail("ZoneListenSession::zls_DummyFunction", word >> 10, word & 0x3ff);
}

void ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ(ZoneListenSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ");
}

void ZoneListenSession::zls_NoOperation(ZoneListenSession&, NETCOMMAND*, int) {}

namespace {

using Player = ZoneRingPort::Player;
using ZoneRing::Where;

// Length check, then the forwarding rule; kStray for a short packet too.
Where Arrive(const char* handler, const NETCOMMAND* packet, int n, int need) {
    if (!PacketHasLength(handler, n, need)) return ZoneRing::kStray;
    return ZoneRing::zr_Where(handler, uint8_t(packet[2]));
}

Name5 NameAt(const NETCOMMAND* p, int offset) {
    Name5 name;
    memcpy(name.fn_Bytes, p + offset, 20);
    return name;
}

// The named player when it is here and in game.
Player* InGameHere(const Name5& name, RingPlace* place) {
    ZoneRingPort& port = ZoneRingPort::Get();
    Player* p = port.som_FindPlayerByName(name);
    return p != nullptr && port.so_GetPlace(*p, false, place) ? p : nullptr;
}

} // namespace

bool ZoneListenSession::zls_IsFromThisZone(uint8_t originZone) {
    return originZone >= ZoneRing::kFirstForeignOrigin || originZone == g_ZoneIPContainer.zipc_OwnMachine();
}

OrvelObjectClass::OrvelPlayer* ZoneListenSession::zls_GetOriginPlayer(const NETCOMMAND* packet) {
    ZoneRing::RingHead head = ZoneRing::zr_ReadHead(packet);
    ZoneRingPort& port = ZoneRingPort::Get();
    Player* p = port.som_GetPlayer(head.originHandle);
    return p != nullptr && port.sp_GetCharNo(*p) == head.originCharNo ? p : nullptr;
}

void ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG";
    Where where = Arrive(name, packet, n, RingLength::kLinkTestBase);
    if (where == ZoneRing::kStray) return;
    int count = uint8_t(packet[9]);
    int length = RingLength::kLinkTestBase + 16 * count;
    if (!PacketHasLength(name, n, length)) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    if (length + 16 >= ProtocolPacket::kMaxSendLength || count >= 255) {
        g_Assert.ac_AssertFail("ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG : Packet Too Long", length);
        return;
    }
    char* p = out.pp_Data();
    memmove(p, packet, size_t(length));
    memcpy(p + length, g_ZoneIPContainer.zipc_GetNextIP().fn_Bytes, 16);
    p[9] = char(count + 1);
    length += 16;
    if (where == ZoneRing::kInRing) {
        ZoneRing::zr_Send(length);
        return;
    }
    Player* asker = zls_GetOriginPlayer(p);
    if (asker == nullptr) return;
    ZoneRingPort& port = ZoneRingPort::Get();
    char text[64];
    snprintf(text, sizeof text, "%d mechines travel complete", count + 1);
    port.so_ply_Notice(*asker, text);
    // The notices are made from a copy: a notice may build in the shared buffer.
    char ips[256][17];
    for (int i = 0; i <= count; ++i) {
        memcpy(ips[i], p + 10 + 16 * i, 16);
        ips[i][16] = 0;
    }
    for (int i = 0; i <= count; ++i) port.so_ply_Notice(*asker, ips[i]);
}

void ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_RNG", packet, n, RingLength::kPlayerSearch);
    if (where == ZoneRing::kInRing) {
        RingPlace place;
        Name5 name = NameAt(packet, 9);
        if (InGameHere(name, &place))
            ZoneRing_SendFound(105, RingLength::kPlayerFound, packet, place, name, -1);
        else
            ZoneRing::zr_PassOn(packet, RingLength::kPlayerSearch);
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketFindPlayer.zrpb_Faulure(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_RNG", packet, n, RingLength::kPlayerFound);
    if (where == ZoneRing::kInRing) {
        ZoneRing::zr_PassOn(packet, RingLength::kPlayerFound);
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketFindPlayer.zrpb_Success(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_PLAYERSUMMON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERSUMMON_RNG", packet, n, RingLength::kPlayerSummon);
    if (where == ZoneRing::kInRing) {
        RingPlace place;
        if (Player* found = InGameHere(NameAt(packet, 9), &place))
            g_ZoneRingPacketSummonPlayer.zrpb_Success(found, packet, n);
        else
            ZoneRing::zr_PassOn(packet, RingLength::kPlayerSummon);
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketSummonPlayer.zrpb_Faulure(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_KICKPLAYEROUT_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where =
        Arrive("ZoneListenSession::zls_NC_CHAR_KICKPLAYEROUT_RNG", packet, n, RingLength::kKickPlayerOut);
    if (where == ZoneRing::kInRing) {
        RingPlace place;
        Name5 name = NameAt(packet, 10);
        if (Player* found = InGameHere(name, &place)) {
            ZoneRingPort::Get().so_Disconnect(*found, ZoneRingPacketKickPlayerOut::kKickReason);
            ProtocolPacket& out = ProtocolPacket::pp_Shared();
            char head[7];
            memcpy(head, packet + 2, 7);
            memset(out.pp_Data(), 0, RingLength::kPlayerBanned);
            char* p = out.pp_SetProtocol(4, 108);
            memcpy(p + 2, head, 7);
            memcpy(p + 9, name.fn_Bytes, 20);
            ZoneRing::zr_Send(RingLength::kPlayerBanned);
        } else {
            ZoneRing::zr_PassOn(packet, RingLength::kKickPlayerOut);
        }
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketKickPlayerOut.zrpb_Faulure(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_PLAYERBANNED_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERBANNED_RNG", packet, n, RingLength::kPlayerBanned);
    if (where == ZoneRing::kInRing) {
        ZoneRing::zr_PassOn(packet, RingLength::kPlayerBanned);
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketKickPlayerOut.zrpb_Success(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG", packet, n,
                         RingLength::kSearchByNormalUser);
    if (where == ZoneRing::kInRing) {
        RingPlace place;
        Name5 name = NameAt(packet, 9);
        if (Player* found = InGameHere(name, &place)) {
            int allowed = ZoneRingPort::Get().sp_MapSearchCheck(*found) ? 1 : 0;
            ZoneRing_SendFound(174, RingLength::kFoundByNormalUser, packet, place, name, allowed);
        } else {
            ZoneRing::zr_PassOn(packet, RingLength::kSearchByNormalUser);
        }
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Faulure(asker, packet, n);
    }
}

void ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    Where where = Arrive("ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG", packet, n,
                         RingLength::kFoundByNormalUser);
    if (where == ZoneRing::kInRing) {
        ZoneRing::zr_PassOn(packet, RingLength::kFoundByNormalUser);
    } else if (where == ZoneRing::kAtOrigin) {
        if (Player* asker = zls_GetOriginPlayer(packet))
            g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Success(asker, packet, n);
    }
}

namespace {
void BonusArrived(const char* handler, ZoneRingPacketBase& kind, NETCOMMAND* packet, int n) {
    // Back at its origin the packet has been applied everywhere: dropped.
    if (Arrive(handler, packet, n, RingLength::kBonus) != ZoneRing::kInRing) return;
    char copy[RingLength::kBonus];
    memcpy(copy, packet, sizeof copy);
    ZoneRing::zr_PassOn(packet, RingLength::kBonus);
    kind.zrpb_Success(nullptr, copy, RingLength::kBonus);
}
} // namespace

void ZoneListenSession::zls_NC_MAP_EXPBONUS_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    BonusArrived("ZoneListenSession::zls_NC_MAP_EXPBONUS_RNG", g_ZoneRingPacketExpBonus, packet, n);
}

void ZoneListenSession::zls_NC_MAP_ITEMBONUS_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    BonusArrived("ZoneListenSession::zls_NC_MAP_ITEMBONUS_RNG", g_ZoneRingPacketItemBonus, packet, n);
}
