#include "player/PlayerPacketHandlers.h"
#include "player/LinkCallBack.h"
#include "player/Prison.h"
#include "player/Revive.h"
#include "player/CharacterDataPacketHandlers.h"
#include <algorithm>
#include <cstring>
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/ClientDataFileList.h"
#include "foundation/LogText.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "item/ItemService.h"
#include "player/CharacterTitle.h"
#include "player/StatPoints.h"
#include "player/ClassChange.h"
#include "player/MapLoginPackets.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerServiceImpl.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ClientSession.h"
#include "server/LinkHandshake.h"
#include "server/ProtocolPacket.h"
#include "server/WorldManagerPackets.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelObjectManager.h"
#include "server/ProtocolCommands.h"

namespace {
#pragma pack(push, 1)
// 2/43: where a player's connection comes from.
struct ConnectFromWhereAck {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t from;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ConnectFromWhereAck, 9);
} // namespace

void PlayerGameDBPackets::NC_CHARSAVE_QUEST_DOING_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_ABSTATE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_SKILL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_AUTO_PICK_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}

// 4/78: the body is not read.
void PlayerClientPackets::sp_NC_CHAR_REVIVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    Revive::sp_ReviveReqProcess(player);
}
void PlayerClientPackets::sp_Packet_4_185(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
// 24/1 {title, level, value}.
void PlayerClientPackets::sp_NC_CT_SET_CURRENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                   uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_CT_SET_CURRENT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2 + 4)) return;
    const uint8_t title = PacketField<uint8_t>(packet, 2), level = PacketField<uint8_t>(packet, 3);
    const uint16_t value = PacketField<uint16_t>(packet, 4);
    WithTitles(player, [&](CCharacterTitleZone& t) { t.SetCurrentRequest(title, level, value); });
}

// Where the player's connection comes from, for the player still there.
void PlayerWorldManagerPackets::wms_NC_MISC_CONNECTFROMWHERE_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const ConnectFromWhereAck* in =
        PacketLayout<ConnectFromWhereAck>("WorldManagerSession::wms_NC_MISC_CONNECTFROMWHERE_ACK", packet, n);
    if (in == nullptr)
        return;
    if (OrvelObjectClass::OrvelPlayer* player = LinkHandlers::PresentSameCharacter(in->handle, in->charNo))
        player->sp_SetConnectFrom(in->from);
}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_LINK_FROM_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    LinkCallBack::wms_NC_CHAR_ZONE_LINK_FROM_CMD(packet, n);
}
void PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_END_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    Prison::wms_NC_ZONE_PRISON_END_CMD(packet, n);
}
void PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_GO_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n) {
    Prison::wms_NC_ZONE_PRISON_GO_REQ(session, packet, n);
}

void PlayerPackets_Register() {
    CharacterDataPackets_Register();
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_CLASSCHANGE_ACK, &PlayerGameDBPackets::gds_NC_CHAR_CLASSCHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINTSUC_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINTFAIL_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINTSUC_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINTFAIL_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_REGNUM_VARIFICATION_ACK, &PlayerGameDBPackets::gds_NC_CHAR_REGNUM_VARIFICATION_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_FREESTAT_SET_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_FREESTAT_SET_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_ALL_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_ALL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_QUEST_DOING_ACK, &PlayerGameDBPackets::NC_CHARSAVE_QUEST_DOING_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_ABSTATE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_ABSTATE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_SKILL_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_SKILL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_AUTO_PICK_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_AUTO_PICK_SAVE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_DB_UI_STATE_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MISC_SEED_REQ, &PlayerClientPackets::sp_NC_MISC_SEED_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MISC_SERVERPARAMETER_REQ, &PlayerClientPackets::sp_NC_MISC_SERVERPARAMETER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_USER_NORMALLOGOUT_CMD, &PlayerClientPackets::sp_NC_USER_NORMALLOGOUT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_USER_REGISENUMBER_REQ, &PlayerClientPackets::sp_NC_USER_REGISENUMBER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_USER_USE_BEAUTY_SHOP_CMD, &PlayerClientPackets::sp_NC_USER_USE_BEAUTY_SHOP_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_REVIVE_REQ, &PlayerClientPackets::sp_NC_CHAR_REVIVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINT_REQ, &PlayerClientPackets::sp_NC_CHAR_STAT_INCPOINT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINT_REQ, &PlayerClientPackets::sp_NC_CHAR_STAT_DECPOINT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_LOGOUTREADY_CMD, &PlayerClientPackets::sp_NC_CHAR_LOGOUTREADY_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_LOGOUTCANCEL_CMD, &PlayerClientPackets::sp_NC_CHAR_LOGOUTCANCEL_CMD);
    g_ClientProtocol.pft_Store(4, 185, &PlayerClientPackets::sp_Packet_4_185);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_STEP_ACK, &PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MAP_LOGIN_REQ, &PlayerClientPackets::sp_NC_MAP_LOGIN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MAP_LOGINCOMPLETE_CMD, &PlayerClientPackets::sp_NC_MAP_LOGINCOMPLETE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_CLASS_CHANGE_REQ, &PlayerClientPackets::sp_NC_ITEM_CLASS_CHANGE_REQ);
    g_ClientProtocol.pft_Store(16, 37, &PlayerClientPackets::sp_NC_MISC_DB_UI_STATE_SAVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CT_SET_CURRENT_REQ, &PlayerClientPackets::sp_NC_CT_SET_CURRENT_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_CONNECTFROMWHERE_ACK, &PlayerWorldManagerPackets::wms_NC_MISC_CONNECTFROMWHERE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_REGISTNUMBER_ACK, &PlayerWorldManagerPackets::wms_NC_CHAR_REGISTNUMBER_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_LINK_FROM_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_LINK_FROM_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_ZONE_PRISON_END_CMD, &PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_END_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_ZONE_PRISON_GO_REQ, &PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_GO_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_EVENT_ADD_UPDATE_EVENT_CMD, &PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_EVENT_DEL_EVENT_CMD, &PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK, &PlayerGameDBPackets::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_WHSHANDLEREPAIR_CMD, &PlayerWorldManagerPackets::wms_NC_MISC_WHSHANDLEREPAIR_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD, &PlayerWorldManagerPackets::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_KICKOFFFROMWORLD_CMD, &PlayerWorldManagerPackets::wms_NC_USER_KICKOFFFROMWORLD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_CONNECTCUT2ZONE_CMD, &PlayerWorldManagerPackets::wms_NC_USER_CONNECTCUT2ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARDATA_ACK, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARDATA_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARDATAFAIL_ACK, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARTITLE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARTITLE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SINGLE_OPTION_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_SUPPORT_REWARD_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_SUPPORT_REWARD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CT_CHARTTING_CMD, &PlayerWorldManagerPackets::wms_NC_CT_CHARTTING_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CT_ADD_FRIEND_CMD, &PlayerWorldManagerPackets::wms_NC_CT_ADD_FRIEND_CMD);
}

namespace {

using namespace LinkHandlers;
using Player = OrvelObjectClass::OrvelPlayer;

#pragma pack(push, 1)
// 4/283: the tutorial's free-stat reset.
struct FreeStatInitAck {
    uint16_t command;
    uint32_t charNo;
    uint16_t result;
};
// 2/37: the world manager's handle of a player repaired.
struct WHSHandleRepairCmd {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t unused[2];
    uint16_t wmsHandle;
};
// 2/101: a chat block by character name.
struct SpammerChatBanCmd {
    uint16_t command;
    Name5 charName;
    uint32_t seconds;
};
// 3/22 and 3/25: a user's players removed.
struct UserCutCmd {
    uint16_t command;
    uint8_t unused[6];
    uint32_t userNumber;
};
// A world-manager record naming a player by handle only.
struct HandleCmd {
    uint16_t command;
    uint16_t handle;
};
struct TitlePair {
    uint8_t type;
    uint8_t packed; // element in bits 0-5, the level state in bits 6-7
};
// 4/73: the titles to the client (the pairs follow).
struct CharTitleAnswer {
    uint16_t command;
    uint8_t type;
    uint8_t element;
    uint16_t value;
    uint16_t count;
};
// 4/211: the character's options, the last rest and the chat block.
struct SingleOptionCmd {
    uint16_t command;
    uint8_t unused[2];
    uint32_t charNo;
    uint8_t unused2[4];
    uint32_t restStamp;
    uint8_t option1;
    uint8_t option2;
    uint32_t chatBlock;
    uint8_t restBonus;
};
// 4/288: the support reward of the user's type.
struct SupportRewardCmd {
    uint16_t command;
    uint32_t charNo;
    int32_t userType;
};
// 24/7: the friend count of the title counters.
struct AddFriendCmd {
    uint16_t command;
    uint16_t handle;
    uint8_t unused[4];
    uint16_t friends;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(FreeStatInitAck, 8);
ZONE_PACKET_LAYOUT(WHSHandleRepairCmd, 12);
ZONE_PACKET_LAYOUT(SpammerChatBanCmd, 26);
ZONE_PACKET_LAYOUT(UserCutCmd, 12);
ZONE_PACKET_LAYOUT(HandleCmd, 4);
ZONE_PACKET_LAYOUT(TitlePair, 2);
ZONE_PACKET_LAYOUT(CharTitleAnswer, 8);
ZONE_PACKET_LAYOUT(SingleOptionCmd, 23);
ZONE_PACKET_LAYOUT(SupportRewardCmd, 10);
ZONE_PACKET_LAYOUT(AddFriendCmd, 10);

// The free-stat reset's refusal: the player is cut with it.
enum class FreeStatInitResult : uint16_t { Refused = 12781 };
// The user types of the support reward and the states they give.
enum class SupportUserType : int32_t { Plain = 1, Second = 2, Third = 3 };
constexpr uint16_t kSecondUserState = 728;
constexpr uint16_t kThirdUserState = 733;
// The rest bonus state and the common parameters it is made of (seconds):
// threshold, base, step, amount and maximum.
constexpr uint16_t kRestBonusState = 345;
constexpr int kRestBonusParameters = 9;
constexpr int kTitleCounters = 128;
constexpr int kMaxTitles = 512;
constexpr uint8_t kCurrentTitleState = 3;
constexpr uint8_t kMaxTitleLevel = 3;
// The titles to the client (no name of its own).
constexpr ProtocolCommand kCharTitleAnswer{DEPT_CHAR, 73};

void CharLoginFail(Player& player, uint16_t code, const char* builder) {
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_MAP_LOGINFAIL_ACK>(proto::NC_MAP_LOGINFAIL_ACK)) {
        o->errorCode = code;
        o->fileIndex = layout::kNoFileIndex;
        AppendReply(player, out, builder);
    }
}

// The rest bonus in milliseconds (0: none), from the five common
// parameters (seconds) and the time stamp of the player's last rest.
uint32_t RestBonusMs(Player& player, uint32_t stamp) {
    const int32_t* c = g_OrvelCommonParameter.scp_GetParameter() + kRestBonusParameters;
    const int64_t threshold = c[0], base = c[1], step = c[2], amount = c[3], maximum = int64_t(c[4]) * 1000;
    const int64_t now = int64_t(platform::NowSeconds());
    const int64_t elapsed = now - int64_t(stamp);
    // A step of 0 in the table would divide by zero: no bonus then.
    const bool due = int64_t(stamp) < now && elapsed >= threshold && step > 0;
    uint32_t remain = 0;
    int64_t duration = 0;
    if (abstate::ObjectOps::Of(player).so_AbstateRemain(player, kRestBonusState, &remain)) {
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
    if (player::ObjectOps::Of(player).sp_GetUserNo(player) != visit->userNumber) return true;
    Logs::MoreDisconnectLog << "Char From world " << TextLog::endl;
    player.so_banning(1);
    return false;
}

} // namespace

void PlayerGameDBPackets::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK";
    FUNCTION_TRACE(name);
    const FreeStatInitAck* in = PacketLayout<FreeStatInitAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = PresentByCharNo(in->charNo);
    if (p == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    if (in->result == uint16_t(FreeStatInitResult::Refused))
        p->so_Disconnect(in->result, 0, 0);
    else
        ops.so_ply_InitFreeStat(*p);
    ops.sp_ClearFreeStatWaiting(*p);
}

void PlayerWorldManagerPackets::wms_NC_MISC_WHSHANDLEREPAIR_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_WHSHANDLEREPAIR_CMD";
    FUNCTION_TRACE(name);
    const WHSHandleRepairCmd* in = PacketLayout<WHSHandleRepairCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* p = PresentSameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    player::ObjectOps::Of(*p).so_ply_NC_MISC_WHSHANDLEREPAIR_CMD(*p, in->wmsHandle);
}

void PlayerWorldManagerPackets::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD";
    FUNCTION_TRACE(name);
    const SpammerChatBanCmd* in = PacketLayout<SpammerChatBanCmd>(name, packet, n);
    if (in == nullptr) return;
    Name5 charName = in->charName;
    Player* p = g_OrvelObjectManager.som_FindPlayer(charName);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD - orvelobject null", 0);
        return;
    }
    player::ObjectOps::Of(*p).sp_SetChatBlock(*p, in->seconds);
}

void PlayerWorldManagerPackets::wms_kickoff(uint32_t userNumber) {
    FUNCTION_TRACE("WorldManagerSession::wms_kickoff");
    KickVisit visit{userNumber};
    WorldService::Get().som_ForEachPlayer(&KickFirst, &visit);
}

void PlayerWorldManagerPackets::wms_NC_USER_KICKOFFFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const UserCutCmd* in = PacketLayout<UserCutCmd>("WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD", packet, n);
    if (in != nullptr) wms_kickoff(in->userNumber);
}

void PlayerWorldManagerPackets::wms_NC_USER_CONNECTCUT2ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const UserCutCmd* in = PacketLayout<UserCutCmd>("WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD", packet, n);
    if (in != nullptr) wms_kickoff(in->userNumber);
}

void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_ZONE_CHARDATAFAIL_ACK>(name, packet, n);
    if (in == nullptr) return;
    Player* p = PresentByHandle(in->zoneHandle);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid Object", in->zoneHandle);
        Logs::ZoneLinktoError.ol_Write("NC_CHAR_ZONE_CHARDATAFAIL_ACK : Invalid ClientHandle [%d]", in->zoneHandle);
        return;
    }
    CharLoginFail(*p, in->zoneHandle, name);
}

void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARTITLE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_ZONE_CHARTITLE_CMD>(name, packet, n);
    if (in == nullptr) return;
    int count = in->count;
    if (count >= kMaxTitles) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD : Too many titles", count);
        return;
    }
    if (!PacketHasLength(name, n, int(sizeof *in) + int(sizeof(TitlePair)) * count)) return;
    // The block names its character: another character on the handle takes nothing.
    Player* p = PresentSameCharacter(in->zoneHandle, in->nCharRegNo);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD : Invalid Object", in->zoneHandle);
        return;
    }
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    PlayerService& titles = PlayerService::Get();
    ops.ct_ClearState(*p);
    // A current title outside the 128 x 4 levels is no title.
    uint8_t currentType = in->currentType, currentElement = in->currentElement;
    uint16_t currentValue = in->currentValue;
    if (currentType >= kTitleCounters || currentElement > kMaxTitleLevel) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD : Invalid current title",
                               currentType << 8 | currentElement);
        currentType = currentElement = 0;
        currentValue = 0xFFFF;
    }
    ops.ct_SetCurrent(*p, currentType, currentElement, currentValue);
    for (int i = 0; i < kTitleCounters; ++i) {
        if (in->mode == 0 && !titles.ct_CounterFlag(i)) continue;
        ops.ct_SetCounter(*p, i, in->counters[i]);
    }

    PacketBuilder<sizeof(CharTitleAnswer) + sizeof(TitlePair) * kMaxTitles + 8> out;
    CharTitleAnswer* o = out.pp_Layout<CharTitleAnswer>(kCharTitleAnswer);
    if (o == nullptr) return;
    o->type = currentType;
    o->element = currentElement;
    o->value = currentValue;
    o->count = uint16_t(count);
    const auto* pairs = reinterpret_cast<const TitlePair*>(reinterpret_cast<const uint8_t*>(packet) + sizeof *in);
    auto* outPairs = reinterpret_cast<TitlePair*>(out.pp_Data() + sizeof *o);
    for (int i = 0; i < count; ++i) {
        uint8_t element = pairs[i].packed & 0x3F;
        uint8_t flags = pairs[i].packed >> 6;
        if (pairs[i].type == currentType && element == currentElement) flags = kCurrentTitleState;
        ops.ct_SetTitleLevelState(*p, pairs[i].type, element, flags);
        ops.ct_StoreTitle(*p, i, pairs[i].type, element);
        outPairs[i] = {pairs[i].type, uint8_t(element | flags << 6)};
    }
    ops.ct_SetTitleCount(*p, count);
    AppendReply(*p, out, int(sizeof *o) + int(sizeof(TitlePair)) * count, name);
}

void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD";
    FUNCTION_TRACE(name);
    const SingleOptionCmd* in = PacketLayout<SingleOptionCmd>(name, packet, n);
    if (in == nullptr || in->charNo == 0xFFFFFFFFu) return;
    Player* p = PresentByCharNo(in->charNo);
    if (p == nullptr) return;
    if (in->restBonus != 0) {
        uint32_t ms = RestBonusMs(*p, in->restStamp);
        if (ms != 0) abstate::ObjectOps::Of(*p).so_SetAbstateForMs(*p, kRestBonusState, ms);
    }
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    ops.sp_SetOptions(*p, in->option1, in->option2);
    // Option byte A: the saved automatic pick-up flag.
    if (PlayerState* s = PlayerState::Of(*p))
        s->autoPick = p->sp_BriefRecord()[BriefRecord::Char::kAutoPickUp] = in->option1 != 0;
    ops.sp_SetChatBlock(*p, in->chatBlock);
}

void PlayerWorldManagerPackets::wms_NC_CHAR_SUPPORT_REWARD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD";
    FUNCTION_TRACE(name);
    const SupportRewardCmd* in = PacketLayout<SupportRewardCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* p = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD : pPlayer NULL", int(in->charNo));
        return;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*p);
    switch (SupportUserType(in->userType)) {
    case SupportUserType::Plain: break;
    case SupportUserType::Second: states.so_SetAbstateByIndex(*p, kSecondUserState, 1); break;
    case SupportUserType::Third: states.so_SetAbstateByIndex(*p, kThirdUserState, 1); break;
    default:
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD : Invalid User Type", in->userType);
        break;
    }
}

void PlayerWorldManagerPackets::wms_NC_CT_CHARTTING_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CT_CHARTTING_CMD";
    FUNCTION_TRACE(name);
    const HandleCmd* in = PacketLayout<HandleCmd>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = PresentByHandle(in->handle)) player::ObjectOps::Of(*p).ResetCounter41(*p);
}

void PlayerWorldManagerPackets::wms_NC_CT_ADD_FRIEND_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CT_ADD_FRIEND_CMD";
    FUNCTION_TRACE(name);
    const AddFriendCmd* in = PacketLayout<AddFriendCmd>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = PresentByHandle(in->handle)) player::ObjectOps::Of(*p).ct_SetFriendCount(*p, in->friends);
}

// --- map login ---

namespace {

// A client whose data files differ from the server's is refused with this
// code and cut with the second.
constexpr uint16_t kDataFileMismatch = 327;
constexpr int kDisconnectDataFail = 1678;
// The seed counter runs 1 .. 498, 0.
constexpr uint16_t kSeedCycle = 499;

std::string CharIDText(const char (&id)[layout::kCharIDSize]) { return LogEscapeField(id, sizeof id); }

} // namespace

uint16_t PlayerClientPackets::s_SeedCounter = 0;

void PlayerClientPackets::sp_NC_MAP_LOGIN_REQ(Player& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MAP_LOGIN_REQ";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_MAP_LOGIN_REQ>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* state = PlayerState::Of(player);
    if (state == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    ops.sp_ClearBeautyShopFlag(player);
    const std::string id = CharIDText(in->charID);

    // The digests come before the mode: a wrong client is cut whatever it is doing.
    // The list compares as many digests as the request carries, no more.
    static_assert(ClientDataFileList::kEntryCount == layout::kClientDataDigests &&
                  kDigestTextLength == size_t(layout::kDigestTextSize));
    const int bad = g_ClientDataFileList.cdfl_Compare(&in->digests[0][0]);
    if (bad >= 0) {
        Logs::ZoneLinktoError.ol_Write("sp_NC_MAP_LOGIN_REQ : DataFail [CharID=%s]", id.c_str());
        PacketBuilder<16> out;
        if (auto* o = out.pp_Layout<layout::NC_MAP_LOGINFAIL_ACK>(proto::NC_MAP_LOGINFAIL_ACK)) {
            o->errorCode = kDataFileMismatch;
            o->fileIndex = uint8_t(bad);
            AppendReply(player, out, name);
        }
        player.so_Disconnect(kDisconnectDataFail, 1, 0);
        return;
    }
    if (player.so_GetMode() != 0) {
        Logs::ZoneLinktoError.ol_Write("sp_NC_MAP_LOGIN_REQ : Invalid Mode [CharID=%s]", id.c_str());
        return;
    }

    PacketBuilder<64> out;
    if (auto* o = out.pp_Layout<layout::NC_CHAR_REGISTNUMBER_REQ>(proto::NC_CHAR_REGISTNUMBER_REQ)) {
        o->zoneHandle = uint16_t(player.so_OwnHandle());
        o->unused = 0xFFFFFFFFu;
        o->nWMSHandle = in->nWMSHandle;
        memcpy(o->charID, in->charID, sizeof o->charID);
        WorldManagerLinks().sls_SendPacket(out);
    }

    // Fresh data follows: nothing of an earlier login may stay.
    item::ObjectOps::Of(player).sp_ResetItemsForLogin(player);
    memcpy(state->charID, in->charID, sizeof state->charID);
    state->shapeBackup.csb_Clear();
    state->tentLeaveArmed = false;
    ops.sp_ClearChatColors(player);
    state->awaitingRegistNumber = true;
}

void PlayerClientPackets::sp_NC_MISC_SEED_REQ(Player& player, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MISC_SEED_REQ";
    FUNCTION_TRACE(name);
    player::ObjectOps::Of(player).sp_ClearBeautyShopFlag(player);
    if (player.so_GetMode() != 0) return;
    // Only answered: the session keeps descrambling with the seed of its connection.
    s_SeedCounter = uint16_t(s_SeedCounter + 1 >= kSeedCycle ? 0 : s_SeedCounter + 1);
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_MISC_SEED_ACK>(proto::NC_MISC_SEED_ACK)) {
        o->seed = s_SeedCounter;
        AppendReply(player, out, name);
    }
}

void PlayerWorldManagerPackets::wms_NC_CHAR_REGISTNUMBER_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_REGISTNUMBER_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_REGISTNUMBER_ACK>(name, packet, n);
    if (in == nullptr) return;
    const layout::RegistNumberRecord record = in->record;
    Player* p = PresentByHandle(in->zoneHandle);
    const PlayerState* state = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // Only the player that sent 4/75 and has not had its answer takes it:
    // a late or stray record never touches whoever now holds the handle.
    if (state == nullptr || !state->awaitingRegistNumber) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_REGISTNUMBER_ACK : Invalid player", 0);
        Logs::ZoneLinktoError.ol_Write("NC_CHAR_REGISTNUMBER_ACK : Invalid Player [CharID=%s]",
                                       CharIDText(record.charID).c_str());
        return;
    }
    player::ObjectOps::Of(*p).so_SetRegistNumber(*p, record);
}

// --- stat points ---

namespace {

// The player a database answer about one character names: by handle, with
// that character number, not leaving; each miss is logged.
Player* AckPlayer(const char* name, uint16_t handle, uint32_t charNo) {
    WorldService& world = WorldService::Get();
    Player* p = world.som_GetPlayer(handle);
    char text[256];
    if (p == nullptr) {
        snprintf(text, sizeof text, "%s : Player Object NULL", name);
        g_Assert.ac_AssertFail(text, handle);
        return nullptr;
    }
    if (player::ObjectOps::Of(*p).sp_GetCharNo(*p) != charNo) {
        snprintf(text, sizeof text, "%s : CharNo ", name);
        g_Assert.ac_AssertFail(text, int(charNo));
        return nullptr;
    }
    if (world.so_IsGone(*p)) {
        snprintf(text, sizeof text, "%s : orvel empty", name);
        g_Assert.ac_AssertFail(text, handle);
        return nullptr;
    }
    return p;
}

} // namespace

void PlayerClientPackets::sp_NC_CHAR_STAT_INCPOINT_REQ(Player& player, NETCOMMAND* packet, int n, uint16_t) {
    if (!PacketHasLength("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_INCPOINT_REQ", n, 3)) return;
    StatPoints::sp_NC_CHAR_STAT_INCPOINT_REQ(player, PacketField<uint8_t>(packet, 2));
}

void PlayerClientPackets::sp_NC_CHAR_STAT_DECPOINT_REQ(Player& player, NETCOMMAND* packet, int n, uint16_t) {
    if (!PacketHasLength("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_STAT_DECPOINT_REQ", n, 3)) return;
    StatPoints::sp_NC_CHAR_STAT_DECPOINT_REQ(player, PacketField<uint8_t>(packet, 2));
}

void PlayerGameDBPackets::gds_NC_CHAR_FREESTAT_SET_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_FREESTAT_SET_DB_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_FREESTAT_SET_DB_ACK>(name, packet, n);
    if (in == nullptr) return;
    Player* p = AckPlayer(name, in->handle, in->charNo);
    if (p == nullptr) return;
    const uint8_t stats[StatPoints::kStats] = {in->stats[0], in->stats[1], in->stats[2], in->stats[3], in->stats[4]};
    StatPoints::FreeStatSetAck(*p, stats, in->lockIndex, in->result);
}

void PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_STAT_POINTSUC_DB_ACK>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = AckPlayer(name, in->handle, in->charNo)) StatPoints::OldIncrease(*p, in->stat);
}

void PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_STAT_POINTSUC_DB_ACK>(name, packet, n);
    if (in == nullptr || !PacketHasLength(name, n, int(sizeof *in) + 2)) return;
    if (Player* p = AckPlayer(name, in->handle, in->charNo))
        StatPoints::OldDecrease(*p, in->stat, PacketField<uint16_t>(packet, int(sizeof *in)));
}

void PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_STAT_INCPOINTFAIL_DB_ACK>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = AckPlayer(name, in->handle, in->charNo))
        player::ObjectOps::Of(*p).so_SendErrorCode(*p, ProtocolCommand{DEPT_CHAR, 97}.Word(), in->code);
}

void PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_STAT_DECPOINTFAIL_DB_ACK>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = AckPlayer(name, in->handle, in->charNo))
        player::ObjectOps::Of(*p).so_SendErrorCode(*p, ProtocolCommand{DEPT_CHAR, 103}.Word(), in->code);
}

// --- class change ---

// A handle that is gone, or another character on it: dropped.
void PlayerGameDBPackets::gds_NC_CHAR_CLASSCHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_CLASSCHANGE_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_CLASSCHANGE_ACK>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = SameCharacter(in->handle, in->charNo)) ClassChange::so_ply_ClassChange(*p, in->classId);
}

void PlayerClientPackets::sp_NC_ITEM_CLASS_CHANGE_REQ(Player& player, NETCOMMAND* packet, int n, uint16_t) {
    if (!PacketHasLength("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ", n, 3)) return;
    ClassChange::sp_NC_ITEM_CLASS_CHANGE_REQ(player, PacketField<uint8_t>(packet, 2));
}
