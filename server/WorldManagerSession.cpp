#include "server/WorldManagerSession.h"

#include <algorithm>
#include <cstring>

#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "server/ClientSession.h"
#include "server/CurrentServerTime.h"
#include "server/LinkHandshake.h"
#include "server/LinkPort.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ServerSessionParsing.h"

using namespace LinkHandlers;

namespace {

constexpr int kTitleCounters = 128;
constexpr int kMaxTitles = 512;
constexpr uint16_t kRestBonusState = 345;

// 6/4 {16-bit field, 255} to the player.
void CharLoginFail(Player& player, uint16_t field, const char* builder) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(6, 4);
    memcpy(p + 2, &field, 2);
    p[4] = char(0xFF);
    AppendReply(player, out, 5, builder);
}

void FailWithValue(const char* text, int value) { g_Assert.ac_AssertFail(text, value); }

void StandEventNPC(NETCOMMAND* packet, int n, bool start, const char* name) {
    if (!PacketHasLength(name, n, 34)) return;
    LinkPort& port = TheLinkPort();
    for (int i = 0; i < port.nst_RowCount(); ++i) {
        const char* row = port.nst_RowName(i);
        if (row == nullptr || memcmp(row, packet + 2, 32) != 0) continue;
        if (start)
            port.nm_StandNPC(row);
        else
            port.nm_StandEndNPC(row);
        return;
    }
}

// The rest bonus in milliseconds (0: none), from the five common
// parameters (seconds) and the time stamp of the player's last rest.
uint32_t RestBonusMs(Player& player, uint32_t stamp) {
    LinkPort& port = TheLinkPort();
    uint32_t c[5];
    port.scp_RestBonus(c);
    const int64_t threshold = c[0], base = c[1], step = c[2], amount = c[3], maximum = int64_t(c[4]) * 1000;
    const int64_t now = int64_t(platform::NowSeconds());
    const int64_t elapsed = now - int64_t(stamp);
    // A step of 0 in the table would divide by zero: no bonus then.
    const bool due = int64_t(stamp) < now && elapsed >= threshold && step > 0;
    uint32_t remain = 0;
    int64_t duration = 0;
    if (port.so_AbstateRemain(player, kRestBonusState, &remain)) {
        int64_t extra = due ? std::min(maximum, ((elapsed - threshold) / step + 1) * amount * 1000) : 0;
        duration = int64_t(remain) + extra;
    } else if (due) {
        duration = std::min(maximum, ((elapsed - threshold) / step * amount + base) * 1000);
    }
    if (duration <= 0) return 0;
    return uint32_t(std::min<int64_t>(maximum, std::min<int64_t>(duration, UINT32_MAX)));
}

struct KickVisit {
    uint32_t userNumber;
};

bool KickFirst(Player& player, void* context) {
    auto* visit = static_cast<KickVisit*>(context);
    LinkPort& port = TheLinkPort();
    if (port.sp_GetUserNo(player) != visit->userNumber) return true;
    Logs::MoreDisconnectLog << "Char From world " << TextLog::endl;
    port.so_banning(player, 1);
    return false;
}

struct QuestVisit {
    const char* data;
    int length;
};

bool QuestResetAll(Player& player, void* context) {
    auto* visit = static_cast<QuestVisit*>(context);
    TheLinkPort().Recv_NC_QUEST_RESET_TIME_CMD(player, visit->data, visit->length);
    return true;
}

} // namespace

void WorldManagerSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "WorldManagerSession::zbs_Parsing", player, g_WorldManagerProtocol);
}

void WorldManagerSession::wms_DummyFunction(WorldManagerSession&, NETCOMMAND* packet, int n) {
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("WorldManagerSession::wms_DummyFunction", detail);
}

void WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ(WorldManagerSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ");
}

void WorldManagerSession::wms_NoOperation(WorldManagerSession&, NETCOMMAND*, int) {}

void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY(WorldManagerSession& session, NETCOMMAND*, int) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY");
    SendConnectionAnswer(session, uint8_t(kKind), "WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY");
}

void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_ACK(WorldManagerSession& session, NETCOMMAND*, int) {
    WorldManagerLinks().sls_SetVerified(session);
    LinkPort& port = TheLinkPort();
    port.fc_MapRegist(session);
    port.Send_NC_GUILD_ZONE_LIST_REQ();
}

void WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 38)) return;
    if (!WorldTime_TakeMessage(packet + 2)) {
        char text[128];
        snprintf(text, sizeof text, "%s : Invalid time", name);
        g_Assert.ac_AssertFail(text, PacketField<int32_t>(packet, 2 + 20));
    }
}

void WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD(WorldManagerSession&, NETCOMMAND*, int) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD");
}

void WorldManagerSession::wms_NC_MISC_WHSHANDLEREPAIR_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_WHSHANDLEREPAIR_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr || TheLinkPort().sp_IsGone(*p)) return;
    TheLinkPort().so_ply_NC_MISC_WHSHANDLEREPAIR_CMD(*p, PacketField<uint16_t>(packet, 10));
}

void WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 26)) return;
    char charName[20];
    memcpy(charName, packet + 2, sizeof charName);
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayerByName(charName);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD - orvelobject null", 0);
        return;
    }
    port.sp_SetChatBlock(*p, PacketField<uint32_t>(packet, 22));
}

void WorldManagerSession::wms_Packet_2_106(WorldManagerSession&, NETCOMMAND* packet, int n) {
    StandEventNPC(packet, n, true, "WorldManagerSession::wms_Packet_2_106");
}

void WorldManagerSession::wms_Packet_2_107(WorldManagerSession&, NETCOMMAND* packet, int n) {
    StandEventNPC(packet, n, false, "WorldManagerSession::wms_Packet_2_107");
}

void WorldManagerSession::wms_kickoff(uint32_t userNumber) {
    FUNCTION_TRACE("WorldManagerSession::wms_kickoff");
    KickVisit visit{userNumber};
    TheLinkPort().som_ForEachPlayer(&KickFirst, &visit);
}

void WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    if (!PacketHasLength("WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD", n, 12)) return;
    wms_kickoff(PacketField<uint32_t>(packet, 8));
}

void WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    if (!PacketHasLength("WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD", n, 12)) return;
    wms_kickoff(PacketField<uint32_t>(packet, 8));
}

void WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    uint16_t handle = PacketField<uint16_t>(packet, 2);
    Player* p = PresentByHandle(handle);
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK : Invalid Object", handle);
        return;
    }
    LinkPort& port = TheLinkPort();
    port.sp_SetupBriefInfo(*p);
    if (port.sp_GetTutorialInfo(*p) == 0 && !port.sp_UseTutorialMap(*p)) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK : Not Find Empty TutorialMap - CharNo : ",
                      int(port.sp_GetCharNo(*p)));
        CharLoginFail(*p, 12780, name);
    }
    if (!port.so_MapMarking(*p)) {
        port.so_Unmark(*p, 0, 1, 3);
        if (!port.so_MapMarkingAtDefaultCoord(*p)) {
            CharLoginFail(*p, 322, name);
            port.so_ply_ToNormalLoc(*p, 2);
            return;
        }
    }
    port.sp_StoreLoginLocation(*p);
    port.so_allparametercalculate(*p);
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = out.pp_SetProtocol(6, 2);
    memset(o + 2, 0, 242);
    port.so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(*p, o + 2);
    if (AppendReply(*p, out, 244, name)) {
        // Only now may the client confirm its map login (6/3).
        if (ClientSession* s = port.so_ply_GetClientSession(*p)) s->cs_SetMapLoginAnswered(true);
    }
}

void WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    uint16_t handle = PacketField<uint16_t>(packet, 2);
    Player* p = PresentByHandle(handle);
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid Object", handle);
        Logs::ZoneLinktoError.ol_Write("NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid ClientHandle [%d]", handle);
        return;
    }
    CharLoginFail(*p, handle, name);
}

void WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 1039)) return;
    int count = PacketField<uint16_t>(packet, 1037);
    if (count >= kMaxTitles) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD : Too many titles", count);
        return;
    }
    if (!PacketHasLength(name, n, 1039 + 2 * count)) return;
    uint16_t handle = PacketField<uint16_t>(packet, 2);
    Player* p = PresentByHandle(handle);
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD : Invalid Object", handle);
        return;
    }
    LinkPort& port = TheLinkPort();
    uint8_t mode = PacketField<uint8_t>(packet, 8);
    uint8_t type = PacketField<uint8_t>(packet, 9);
    uint8_t element = PacketField<uint8_t>(packet, 10);
    uint16_t value = PacketField<uint16_t>(packet, 11);
    port.ct_ClearState(*p);
    port.ct_SetCurrent(*p, type, element, value);
    for (int i = 0; i < kTitleCounters; ++i)
        if (mode != 0 || port.ct_CounterFlag(i)) port.ct_SetCounter(*p, i, PacketField<uint64_t>(packet, 13 + 8 * i));

    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = out.pp_SetProtocol(4, 73);
    o[2] = char(type);
    o[3] = char(element);
    memcpy(o + 4, &value, 2);
    uint16_t n16 = uint16_t(count);
    memcpy(o + 6, &n16, 2);
    for (int i = 0; i < count; ++i) {
        uint8_t titleType = PacketField<uint8_t>(packet, 1039 + 2 * i);
        uint8_t packed = PacketField<uint8_t>(packet, 1040 + 2 * i);
        uint8_t titleElement = packed & 0x3F;
        uint8_t flags = packed >> 6;
        if (titleType == type && titleElement == element) flags = 3;
        port.ct_SetTitleLevelState(*p, titleType, titleElement, flags);
        port.ct_StoreTitle(*p, i, titleType, titleElement);
        o[8 + 2 * i] = char(titleType);
        o[9 + 2 * i] = char(titleElement | flags << 6);
    }
    port.ct_SetTitleCount(*p, count);
    AppendReply(*p, out, 8 + 2 * count, name);
}

void WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 23)) return;
    uint32_t charNo = PacketField<uint32_t>(packet, 4);
    if (charNo == 0xFFFFFFFFu) return;
    Player* p = PresentByCharNo(charNo);
    if (p == nullptr) return;
    LinkPort& port = TheLinkPort();
    if (PacketField<uint8_t>(packet, 22) != 0) {
        uint32_t ms = RestBonusMs(*p, PacketField<uint32_t>(packet, 12));
        if (ms != 0) port.so_SetAbstateForMs(*p, kRestBonusState, ms);
    }
    port.sp_SetOptions(*p, PacketField<uint8_t>(packet, 16), PacketField<uint8_t>(packet, 17));
    port.sp_SetChatBlock(*p, PacketField<uint32_t>(packet, 18));
}

void WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    uint32_t charNo = PacketField<uint32_t>(packet, 2);
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(charNo);
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD : pPlayer NULL", int(charNo));
        return;
    }
    int32_t type = PacketField<int32_t>(packet, 6);
    switch (type) {
    case 1: break;
    case 2: port.so_SetAbstateByIndex(*p, 728, 1); break;
    case 3: port.so_SetAbstateByIndex(*p, 733, 1); break;
    default: FailWithValue("WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD : Invalid User Type", type); break;
    }
}

void WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 58)) return;
    uint32_t charNo = PacketField<uint32_t>(packet, 4);
    Player* p = SameCharacter(PacketField<uint16_t>(packet, 2), charNo);
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD : pPlayer NULL", int(charNo));
        return;
    }
    TheLinkPort().sp_SetMiniMonInfo(*p, packet + 8, PacketField<uint16_t>(packet, 56));
}

void WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    uint32_t charNo = PacketField<uint32_t>(packet, 4);
    LinkPort& port = TheLinkPort();
    Player* p = port.som_GetPlayer(PacketField<uint16_t>(packet, 2));
    if (p == nullptr) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD : pPlayer NULL", int(charNo));
        return;
    }
    if (port.sp_GetCharNo(*p) != charNo) {
        FailWithValue("WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD : CharNo not match", int(charNo));
        return;
    }
    port.so_ply_SetSellItemInfo(*p, packet + 8, n - 8);
}

void WorldManagerSession::wms_NC_QUEST_RESET_TIME_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_QUEST_RESET_TIME_CMD");
    QuestVisit visit{packet + 2, n - 2};
    TheLinkPort().som_ForEachPlayer(&QuestResetAll, &visit);
}

void WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD - OrvelObject Null", 0);
        return;
    }
    port.Recv_NC_QUEST_RESET_TIME_ZONE_CMD(*p, packet + 2, n - 2);
}

void WorldManagerSession::wms_NC_CT_CHARTTING_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CT_CHARTTING_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    if (Player* p = PresentByHandle(PacketField<uint16_t>(packet, 2))) TheLinkPort().ct_ResetCounter41(*p);
}

void WorldManagerSession::wms_NC_CT_ADD_FRIEND_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CT_ADD_FRIEND_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    if (Player* p = PresentByHandle(PacketField<uint16_t>(packet, 2)))
        TheLinkPort().ct_SetFriendCount(*p, PacketField<uint16_t>(packet, 8));
}

void WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6 + 28)) return;
    LinkPort& port = TheLinkPort();
    Player* p = port.som_FindPlayer(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD - OrvelObject Null", 0);
        return;
    }
    uint16_t handles[14];
    memcpy(handles, packet + 6, sizeof handles);
    port.so_MoverSystem_SetLinkData(*p, handles);
}

void WorldManagerSession::wms_EndOfKQPacket(WorldManagerSession* session, uint32_t questKey) {
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* o = out.pp_SetProtocol(22, 16);
    memcpy(o + 2, &questKey, 4);
    if (SetLength(out, 6, "QuillEventScriptNode::OrvelEndOfKingdomQuest::sa_Step"))
        out.pp_SendPacket(session);
    TheLinkPort().kqcl_Clear(questKey);
}
