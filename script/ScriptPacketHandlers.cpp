/*
 * Passes packets from the game database, the clients and the world manager to the script features
 * that act on them. Kingdom-quest and created-item packets go straight on to their feature's own
 * function. The tutorial step and the quest reset times are unpacked here and reach a player
 * through script::ObjectOps, after a lookup by character number or in a walk over the players. The
 * dispatch tables lead to these handlers, so ScriptPackets_Register has to run before such packets
 * are expected. The handlers here keep nothing of their own between packets.
 */
#include "script/ScriptPacketHandlers.h"
#include "script/CreateItemListAnswers.h"
#include "script/KQRewardPay.h"
#include "script/KingdomQuest.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/ScriptService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"
#include "server/ProtocolCommands.h"

// The session stops at this point: the item-list code gets just the packet and its length, for
// success and failure alike.
void ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { create_item_list::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(packet, n); }
void ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { create_item_list::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(packet, n); }
void ScriptGameDBPackets::gds_NC_KQ_REWARDSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { KQRewardPay::gds_NC_KQ_REWARDSUC_ACK(packet, n); }
void ScriptGameDBPackets::gds_NC_KQ_REWARDFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { KQRewardPay::gds_NC_KQ_REWARDFAIL_ACK(packet, n); }

// The player comes from the dispatcher, and the trailing 16-bit argument is dropped. The cast
// keeps the command word in front, so sp_EntryResponse sees the packet from offset 0 and n counts
// those two bytes.
void ScriptClientPackets::sp_NC_KQ_ENTRYRESPONCE_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { KingdomQuest::sp_EntryResponse(player, reinterpret_cast<const uint8_t*>(packet), n); }

void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_MAKE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // wms_Make takes a pointer to a flag, so a local one is handed over. Its value is not read
    // afterwards.
    bool answered = false;
    KingdomQuest::wms_Make(reinterpret_cast<const uint8_t*>(packet), n, &answered);
}
// Like its neighbours, this passes the whole packet, command word included. The quest reset
// handlers further down differ: they skip two bytes and pass n - 2.
void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_START_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) { KingdomQuest::wms_Start(reinterpret_cast<const uint8_t*>(packet), n); }
void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_DESTROY_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) { KingdomQuest::wms_Destroy(reinterpret_cast<const uint8_t*>(packet), n); }
void ScriptWorldManagerPackets::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) { KingdomQuest::wms_LinkToForceByBan(reinterpret_cast<const uint8_t*>(packet), n); }
void ScriptWorldManagerPackets::wms_Packet_22_59(WorldManagerSession&, NETCOMMAND* packet, int n) { KingdomQuest::wms_DropPlayer(reinterpret_cast<const uint8_t*>(packet), n); }

// Each row joins a command to a handler, and the handler's struct must match the table, because
// the first argument differs: a session for the database and world manager tables, a player for
// the client table. A new handler needs its row here as well as its declaration, or its table
// never learns of it.
void ScriptPackets_Register() {
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEITEMLISTSUC_ACK, &ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEITEMLISTFAIL_ACK, &ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_SET_INFO_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_SET_INFO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_CLEAR_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_CLEAR_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_GIVE_UP_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_GIVE_UP_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_READ_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_READ_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_DONE_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_DONE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_KQ_REWARDSUC_ACK, &ScriptGameDBPackets::gds_NC_KQ_REWARDSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_KQ_REWARDFAIL_ACK, &ScriptGameDBPackets::gds_NC_KQ_REWARDFAIL_ACK);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_SCRIPT_CMD_ACK, &ScriptClientPackets::sp_NC_QUEST_SCRIPT_CMD_ACK);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_GIVE_UP_REQ, &ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_CLIENT_SCENARIO_DONE_REQ, &ScriptClientPackets::sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_SELECT_START_REQ, &ScriptClientPackets::sp_NC_QUEST_SELECT_START_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD, &ScriptClientPackets::sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_START_REQ, &ScriptClientPackets::sp_NC_QUEST_START_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_READ_REQ, &ScriptClientPackets::sp_NC_QUEST_READ_REQ);
    g_ClientProtocol.pft_Store(proto::NC_KQ_ENTRYRESPONCE_ACK, &ScriptClientPackets::sp_NC_KQ_ENTRYRESPONCE_ACK);
    g_ClientProtocol.pft_Store(proto::NC_SCENARIO_AREAENTRY_ACK, &ScriptClientPackets::sp_NC_SCENARIO_AREAENTRY_ACK);
    g_ClientProtocol.pft_Store(proto::NC_SCENARIO_AREALEAVE_ACK, &ScriptClientPackets::sp_NC_SCENARIO_AREALEAVE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_MAKE_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_MAKE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_START_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_START_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_DESTROY_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_DESTROY_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_LINK_TO_FORCE_BY_BAN_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD);
    // Stored by its two numbers instead of a proto name; the handler's name carries the same pair.
    g_WorldManagerProtocol.pft_Store(22, 59, &ScriptWorldManagerPackets::wms_Packet_22_59);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_STEP_SAVE_ACK, &ScriptGameDBPackets::gds_NC_CHAR_TUTORIAL_STEP_SAVE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_QUEST_RESET_TIME_CMD, &ScriptWorldManagerPackets::wms_NC_QUEST_RESET_TIME_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_QUEST_RESET_TIME_ZONE_CMD, &ScriptWorldManagerPackets::wms_NC_QUEST_RESET_TIME_ZONE_CMD);
}

namespace {

#pragma pack(push, 1)
// 4/281: a tutorial step saved.
struct TutorialStepSaveAck {
    // Packed to one byte, the fields lie at offsets 0, 2, 6 and 10. With natural alignment charNo
    // would move to 4 and step to 12, and both would be read from the wrong bytes.
    uint16_t command;
    uint32_t charNo;
    // Not read here, but these four bytes must stay, since they put step at offset 10.
    uint8_t unused[4];
    uint8_t step;
};
// 17/29: the head of one player's quest reset times.
struct QuestResetTimeZoneCmd {
    uint16_t command;
    // Names the player to look up. It also forms the first four bytes of the body passed on,
    // because only the command word is cut off there.
    uint32_t charNo;
};
#pragma pack(pop)
// The packed size: 2 + 4 + 4 + 1 = 11. A change to the fields must change this number too.
ZONE_PACKET_LAYOUT(TutorialStepSaveAck, 11);
ZONE_PACKET_LAYOUT(QuestResetTimeZoneCmd, 6);

// Carries the body through the walk's untyped context pointer. It points into the received packet
// and owns nothing, so it is valid only while that packet is.
struct QuestVisit {
    const uint8_t* body;
    int length;
};

// Called once per player by the walk in wms_NC_QUEST_RESET_TIME_CMD. The cast is unchecked, so
// context must be a QuestVisit. Each player gets the same body and the answer is true every time.
bool QuestResetAll(OrvelObjectClass::OrvelPlayer& player, void* context) {
    auto* visit = static_cast<QuestVisit*>(context);
    script::ObjectOps::Of(player).Recv_NC_QUEST_RESET_TIME_CMD(player, visit->body, visit->length);
    return true;
}

} // namespace

void ScriptGameDBPackets::gds_NC_CHAR_TUTORIAL_STEP_SAVE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::NC_CHAR_TUTORIAL_STEP_SAVE_ACK";
    FUNCTION_TRACE(name);
    const TutorialStepSaveAck* in = PacketLayout<TutorialStepSaveAck>(name, packet, n);
    // A null record ends the handler before any field is read.
    if (in == nullptr) return;
    OrvelObjectClass::OrvelPlayer* p = LinkHandlers::PresentByCharNo(in->charNo);
    // A player who is not found is no error here: the step is dropped silently, whereas the
    // one-player reset below reports it.
    if (p == nullptr) return;
    script::ObjectOps::Of(*p).fm_ScriptEventTutorialStep(*p, in->step);
}

// Every player takes the reset times (the record after the command word).
void ScriptWorldManagerPackets::wms_NC_QUEST_RESET_TIME_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_QUEST_RESET_TIME_CMD");
    // Without this test a one-byte packet would give a length of -1. A packet of exactly two bytes
    // passes and hands each player an empty body.
    if (n < 2) return;
    // For n = 10 the body starts at byte 2 and is 8 bytes long.
    QuestVisit visit{reinterpret_cast<const uint8_t*>(packet) + 2, n - 2};
    // visit lives on this stack frame, so the walk must be finished with it when the call returns.
    WorldService::Get().som_ForEachPlayer(&QuestResetAll, &visit);
}

// The one-player form: the character number picks the player, and the quest code reads the reset
// times itself from the raw bytes.
void ScriptWorldManagerPackets::wms_NC_QUEST_RESET_TIME_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD";
    FUNCTION_TRACE(name);
    const QuestResetTimeZoneCmd* in = PacketLayout<QuestResetTimeZoneCmd>(name, packet, n);
    if (in == nullptr) return;
    OrvelObjectClass::OrvelPlayer* p = WorldService::Get().som_FindPlayer(in->charNo);
    if (p == nullptr) {
        // Reported, then ignored: the reset times for this player are lost, as nothing here holds
        // them for later.
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD - OrvelObject Null", 0);
        return;
    }
    // The body still begins with charNo. A packet of 6 bytes therefore gives a length of 4, the
    // number alone with no times after it.
    script::ObjectOps::Of(*p).Recv_NC_QUEST_RESET_TIME_ZONE_CMD(*p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}
