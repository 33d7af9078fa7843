#include "server/GameDBSession.h"

#include <cstring>

#include "foundation/SingleData.h"
#include "server/LinkHandshake.h"
#include "server/LinkPort.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"
#include "server/WorldManagerSession.h"

using namespace LinkHandlers;

namespace {

// 12/82, the mover upgrade's answer: code, then the ack's bytes.
void MoverReply(Player& player, uint16_t code, const uint8_t head[3], const char* tail, uint16_t word,
                const char* builder) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(12, 82);
    memcpy(p + 2, &code, 2);
    memcpy(p + 4, head, 3);
    memcpy(p + 7, &word, 2);
    memcpy(p + 9, tail, 101);
    AppendReply(player, out, 110, builder);
}

void ResultReply(Player& player, uint32_t department, uint32_t command, uint16_t result, const char* builder) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(department, command);
    memcpy(p + 2, &result, 2);
    AppendReply(player, out, 4, builder);
}

// The common form of 13/178, 13/180 and 13/206: lock, character, handle, result.
struct LockedAck {
    uint16_t lock;
    uint32_t charNo;
    uint16_t handle;
    uint16_t result;
};
bool ReadLockedAck(const char* name, NETCOMMAND* packet, int n, LockedAck* out) {
    if (!PacketHasLength(name, n, 12)) return false;
    out->lock = PacketField<uint16_t>(packet, 2);
    out->charNo = PacketField<uint32_t>(packet, 4);
    out->handle = PacketField<uint16_t>(packet, 8);
    out->result = PacketField<uint16_t>(packet, 10);
    return true;
}

uint16_t FriendBroadcastItemID() {
    static const uint16_t id = g_SingleData.sd_Get("FriendBroadcastItemID");
    return id;
}

} // namespace

void GameDBSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "GameDBSession::zbs_Parsing", player, g_GameDBProtocol);
}

void GameDBSession::gds_DummyFunction(GameDBSession&, NETCOMMAND* packet, int n) {
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("GameDBSession::gds_DummyFunction", detail);
}

void GameDBSession::wms_NC_MISC_HEARTBEAT_REQ(GameDBSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "GameDBSession::wms_NC_MISC_HEARTBEAT_REQ");
}

void GameDBSession::gds_NoOperation(GameDBSession&, NETCOMMAND*, int) {}

void GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY(GameDBSession& session, NETCOMMAND*, int) {
    FUNCTION_TRACE("GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY");
    SendConnectionAnswer(session, uint8_t(kKind), "GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY");
}

void GameDBSession::gds_NC_MISC_S2SCONNECTION_ACK(GameDBSession& session, NETCOMMAND*, int) {
    GameDBLinks().sls_SetVerified(session);
    TheLinkPort().smjpr_RankingReq();
}

void GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = PresentByHandle(PacketField<uint16_t>(packet, 2));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    port.so_SendErrorCode(*p, 15, 7, PacketField<uint16_t>(packet, 8));
    port.sp_ClearStorageOpenWaiting(*p);
}

void GameDBSession::NC_CHAR_TUTORIAL_STEP_SAVE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::NC_CHAR_TUTORIAL_STEP_SAVE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 11)) return;
    Player* p = PresentByCharNo(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    TheLinkPort().fm_ScriptEventTutorialStep(*p, PacketField<uint8_t>(packet, 10));
}

void GameDBSession::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    Player* p = PresentByCharNo(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    if (PacketField<uint16_t>(packet, 6) == 12781)
        port.so_Disconnect(*p, 12781);
    else
        port.so_ply_InitFreeStat(*p);
    port.sp_ClearFreeStatWaiting(*p);
}

void GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 117)) return;
    uint16_t lock = PacketField<uint16_t>(packet, 2);
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 8), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    uint16_t code = 12844;
    if (PacketField<uint16_t>(packet, 10) == 12848) {
        Apply(*p, lock, name);
        code = 12840;
    } else {
        port.icl_Free(*p, lock);
    }
    const uint8_t head[3] = {0, PacketField<uint8_t>(packet, 12), PacketField<uint8_t>(packet, 13)};
    MoverReply(*p, code, head, packet + 16, PacketField<uint16_t>(packet, 14), name);
    port.sp_SetMoverUpgradeWaiting(*p, 0);
}

void GameDBSession::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 116)) return;
    uint16_t lock = PacketField<uint16_t>(packet, 2);
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 8), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    uint16_t code = 12844;
    if (PacketField<uint16_t>(packet, 10) == 12856) {
        Apply(*p, lock, name);
        code = 12840;
    } else {
        port.icl_Free(*p, lock);
    }
    const uint8_t head[3] = {1, 0, PacketField<uint8_t>(packet, 12)};
    MoverReply(*p, code, head, packet + 15, PacketField<uint16_t>(packet, 13), name);
    port.sp_SetMoverUpgradeWaiting(*p, 0);
}

void GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK";
    FUNCTION_TRACE(name);
    LockedAck ack;
    if (!ReadLockedAck(name, packet, n, &ack)) return;
    Player* p = SameCharacter(ack.handle, ack.charNo);
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    if (ack.result == 12864) {
        Apply(*p, ack.lock, name);
        port.so_SendErrorCode(*p, 12, 4, 513);
    } else {
        port.so_SendErrorCode(*p, 12, 4, 12865);
        port.icl_Free(*p, ack.lock);
    }
    port.so_ply_NpcReaction(*p, 1);
    port.sp_SetItemMoneyBuyWaiting(*p, 0);
}

void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK";
    FUNCTION_TRACE(name);
    LockedAck ack;
    if (!ReadLockedAck(name, packet, n, &ack)) return;
    Player* p = SameCharacter(ack.handle, ack.charNo);
    if (p == nullptr) return;
    if (ack.result == 12872)
        Apply(*p, ack.lock, name);
    else
        TheLinkPort().icl_Free(*p, ack.lock);
    ResultReply(*p, 12, 98, ack.result, name);
}

void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK";
    FUNCTION_TRACE(name);
    LockedAck ack;
    if (!ReadLockedAck(name, packet, n, &ack)) return;
    Player* p = SameCharacter(ack.handle, ack.charNo);
    if (p == nullptr) return;
    if (ack.result == 12881)
        Apply(*p, ack.lock, name);
    else
        TheLinkPort().icl_Free(*p, ack.lock);
    ResultReply(*p, 12, 108, ack.result, name);
}

void GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(GameDBSession&, NETCOMMAND* packet,
                                                                               int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 8), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    TheLinkPort().so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(*p, packet + 2, n - 2);
}

void GameDBSession::gds_NC_ITEMDB_CLASS_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CLASS_CHANGE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    uint16_t lock = PacketField<uint16_t>(packet, 8);
    uint16_t result = PacketField<uint16_t>(packet, 10);
    if (result == 13952) {
        Apply(*p, lock, name);
        port.sp_ClassChanged(*p, g_ServerClock.tick);
    } else {
        port.icl_Free(*p, lock);
    }
    port.so_SendErrorCode(*p, 12, 95, result);
}

void GameDBSession::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 25)) return;
    Player* p = PresentByCharNo(PacketField<uint32_t>(packet, 6));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    uint16_t result = PacketField<uint16_t>(packet, 2);
    uint16_t lock = PacketField<uint16_t>(packet, 4);
    if (result == 13824) {
        Apply(*p, lock, name);
        port.so_ply_ChatColorInfoApply(*p, packet + 2, n - 2);
    } else {
        port.icl_Free(*p, lock);
    }
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = out.pp_SetProtocol(12, 86);
    memcpy(o + 2, &result, 2);
    o[4] = packet[24];
    AppendReply(*p, out, 5, name);
}

void GameDBSession::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 30)) return;
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    uint16_t lock = PacketField<uint16_t>(packet, 2);
    uint16_t result = PacketField<uint16_t>(packet, 28);
    if (result != 14152) {
        port.icl_Free(*p, lock);
        port.sp_SendMapLinkTryResult(*p, result, 0, 0);
        return;
    }
    uint16_t coolId = PacketField<uint16_t>(packet, 22);
    uint32_t coolMs = PacketField<uint32_t>(packet, 24);
    port.sp_SetCoolTime(*p, coolId, coolMs);
    port.so_ply_NewSkillCoolTime(*p, coolId, coolMs / 1000);
    port.sp_SendMapLinkTryResult(*p, result, 0, 0);
    Apply(*p, lock, name);
    char map[12];
    memcpy(map, packet + 10, sizeof map);
    port.so_LinkToMapStart(*p, map);
}

void GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    uint16_t lock = PacketField<uint16_t>(packet, 8);
    uint16_t result = PacketField<uint16_t>(packet, 10);
    if (result == 14272) {
        Apply(*p, lock, name);
    } else {
        port.icl_Free(*p, lock);
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK : pDBAck->nError != ERR_MIX_ITEM_NOERR",
                               result);
    }
    ResultReply(*p, 12, 106, result, name);
}

void GameDBSession::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 17)) return;
    Player* p = PresentByCharNo(PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    uint16_t result = PacketField<uint16_t>(packet, 8);
    uint16_t itemId = PacketField<uint16_t>(packet, 10);
    uint16_t word = PacketField<uint16_t>(packet, 12);
    uint16_t lock = PacketField<uint16_t>(packet, 14);
    uint8_t flag = PacketField<uint8_t>(packet, 16);
    if (result == 14016) {
        Apply(*p, lock, name);
        if (itemId == FriendBroadcastItemID()) {
            ProtocolPacket& out = ProtocolPacket::pp_Shared();
            char* o = out.pp_SetProtocol(21, 35);
            memcpy(o + 2, port.sp_GetCharName(*p), 20);
            if (SetLength(out, 22, name))
                WorldManagerLinks().sls_SendPacket(out);
        }
    } else {
        port.icl_Free(*p, lock);
    }
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = out.pp_SetProtocol(21, 34);
    memcpy(o + 2, &result, 2);
    memcpy(o + 4, &word, 2);
    memcpy(o + 6, &itemId, 2);
    o[8] = char(flag);
    AppendReply(*p, out, 9, name);
}
