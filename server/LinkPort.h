#pragma once
// What the server links and the main loop's connection steps ask of the
// game above this library: finding players, and the player, item, title,
// quest, map and NPC operations the database and world-manager handlers
// call. Each operation carries the name of the one it stands for. The
// neutral port knows no players (every lookup answers null) and does
// nothing; the subsystems above install theirs at start (LinkPort_Install).
#include <cstdint>

class ClientSession;
class ProtocolPacket;
class ZoneBaseSession;
namespace OrvelObjectClass {
class OrvelPlayer;
}

// The test item of the client ping (inventory cell 0).
struct PingItem {
    uint16_t id = 0;
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};

class LinkPort {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    virtual ~LinkPort() = default;

    // ---- finding players (OrvelObjectManager) ----
    virtual Player* som_GetPlayer(uint16_t) { return nullptr; }
    virtual Player* som_FindPlayer(uint32_t) { return nullptr; }
    // By the 20-byte character name.
    virtual Player* som_FindPlayerByName(const char*) { return nullptr; }
    // Walks the player list in order until the visitor answers false.
    using PlayerVisitor = bool (*)(Player& player, void* context);
    virtual void som_ForEachPlayer(PlayerVisitor, void*) {}
    virtual bool som_FreeObject(uint16_t, int32_t, int32_t) { return true; }

    // ---- a player's identity, output and removal ----
    // True when banned or without a real client.
    virtual bool sp_IsGone(Player&) { return true; }
    virtual uint32_t sp_GetCharNo(Player&) { return 0xFFFFFFFFu; }
    virtual uint32_t sp_GetUserNo(Player&) { return 0xFFFFFFFFu; }
    virtual uint16_t so_GetHandle(Player&) { return 0xFFFF; }
    // The 20-byte character name (not terminated when full).
    virtual const char* sp_GetCharName(Player&) { return kNoName; }
    virtual ClientSession* so_ply_GetClientSession(Player&) { return nullptr; }
    // Into the player's output batch.
    virtual void pcb_Append(Player&, const ProtocolPacket&) {}
    // 4 bytes {command word, code} to the player.
    virtual void so_SendErrorCode(Player&, uint32_t, uint32_t, uint16_t) {}
    virtual void so_Disconnect(Player&, int) {}
    virtual void so_banning(Player&, int) {}

    // ---- the main loop's release of a closed client's player ----
    virtual bool sp_TaiSaiLeaveCheck(Player&) { return true; }
    virtual bool sp_GambleLeaveCheck(Player&) { return true; }
    virtual bool so_IsOnMap(Player&) { return false; }
    virtual void so_LogoutLog(Player&, const char*) {}
    virtual void sp_RefreshWMSSocket(Player&) {}
    virtual void so_PacketBufferFlush(Player&) {}
    virtual int sp_GetLeaveMode(Player&) { return 0; }
    virtual void so_Unmark(Player&, int, int, int) {}

    // ---- database acknowledgements ----
    // InventoryLocking::InventoryCellLockList
    virtual bool icl_Apply_N_Free(Player&, uint16_t) { return false; }
    virtual void icl_Free(Player&, uint16_t) {}
    virtual void sp_ClearStorageOpenWaiting(Player&) {}
    // The player's map plays a Lua scenario: its event 60 (tutorial step).
    virtual void fm_ScriptEventTutorialStep(Player&, uint8_t) {}
    virtual void so_ply_InitFreeStat(Player&) {}
    virtual void sp_ClearFreeStatWaiting(Player&) {}
    virtual void sp_SetMoverUpgradeWaiting(Player&, int) {}
    virtual void so_ply_NpcReaction(Player&, int) {}
    virtual void sp_SetItemMoneyBuyWaiting(Player&, int) {}
    virtual void so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(Player&, const char*, int) {}
    // Class-changed mark, class-change tick and the scheduled logout.
    virtual void sp_ClassChanged(Player&, uint32_t) {}
    virtual void so_ply_ChatColorInfoApply(Player&, const char*, int) {}
    virtual void sp_SetCoolTime(Player&, uint16_t, uint32_t) {}
    virtual void so_ply_NewSkillCoolTime(Player&, uint16_t, uint32_t) {}
    virtual void sp_SendMapLinkTryResult(Player&, uint16_t, int, int) {}
    // so_LinkTo (6, 9, 10) to the map of the client map name at its start
    // point; false when no map matches.
    virtual bool so_LinkToMapStart(Player&, const char*) { return false; }
    // SlotMachine::SlotMachineAnalyse::smjpr_RankingReq (once per process).
    virtual void smjpr_RankingReq() {}

    // ---- world manager ----
    // FieldContainer::fc_MapRegist: the map list 6/15 on the session; the
    // neutral body registers an empty list.
    virtual void fc_MapRegist(ZoneBaseSession& session);
    // CGuildZone::Send_NC_GUILD_ZONE_LIST_REQ: 29/70 to the world manager,
    // once per process (the neutral body sends the bare request).
    virtual void Send_NC_GUILD_ZONE_LIST_REQ();
    virtual void so_ply_NC_MISC_WHSHANDLEREPAIR_CMD(Player&, uint16_t) {}
    virtual void sp_SetChatBlock(Player&, uint32_t) {}
    // The NPC schedule table's rows (32-byte names).
    virtual int nst_RowCount() { return 0; }
    virtual const char* nst_RowName(int) { return nullptr; }
    virtual void nm_StandNPC(const char*) {}
    virtual void nm_StandEndNPC(const char*) {}
    // Character data delivered (4/29).
    virtual void sp_SetupBriefInfo(Player&) {}
    virtual uint32_t sp_GetTutorialInfo(Player&) { return 1; }
    virtual bool sp_UseTutorialMap(Player&) { return false; }
    virtual bool so_MapMarking(Player&) { return false; }
    virtual bool so_MapMarkingAtDefaultCoord(Player&) { return false; }
    virtual void so_ply_ToNormalLoc(Player&, int) {}
    virtual void sp_StoreLoginLocation(Player&) {}
    virtual void so_allparametercalculate(Player&) {}
    // Fills the 242 bytes after the command word of 6/2.
    virtual void so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(Player&, char*) {}
    // CCharacterTitleZone of the player.
    virtual void ct_ClearState(Player&) {}
    virtual void ct_SetCurrent(Player&, uint8_t, uint8_t, uint16_t) {}
    virtual void ct_SetCounter(Player&, int, uint64_t) {}
    // The title counter table's flag byte of a counter.
    virtual bool ct_CounterFlag(int) { return true; }
    virtual void ct_SetTitleLevelState(Player&, uint8_t, uint8_t, uint8_t) {}
    virtual void ct_StoreTitle(Player&, int, uint8_t, uint8_t) {}
    virtual void ct_SetTitleCount(Player&, int) {}
    virtual void ct_ResetCounter41(Player&) {}
    virtual void ct_SetFriendCount(Player&, uint16_t) {}
    // Options (4/211) and the rest bonus.
    virtual void sp_SetOptions(Player&, uint8_t, uint8_t) {}
    // OrvelCommonParameter words 9 to 13: threshold, base, step, amount, maximum.
    virtual void scp_RestBonus(uint32_t out[5]) {
        for (int i = 0; i < 5; ++i) out[i] = 0;
    }
    // Remaining milliseconds of an abnormal state; false when it is not set.
    virtual bool so_AbstateRemain(Player&, uint16_t, uint32_t*) { return false; }
    virtual bool so_SetAbstateForMs(Player&, uint16_t, uint32_t) { return false; }
    virtual bool so_SetAbstateByIndex(Player&, uint16_t, int) { return false; }
    virtual void sp_SetMiniMonInfo(Player&, const char*, uint16_t) {}
    virtual void so_ply_SetSellItemInfo(Player&, const char*, int) {}
    // CQuestZone
    virtual void Recv_NC_QUEST_RESET_TIME_CMD(Player&, const char*, int) {}
    virtual void Recv_NC_QUEST_RESET_TIME_ZONE_CMD(Player&, const char*, int) {}
    // 14 passenger handles (-1 unused).
    virtual void so_MoverSystem_SetLinkData(Player&, const uint16_t*) {}
    // KQContribute::KQContributeList of one kingdom quest.
    virtual void kqcl_Clear(uint32_t) {}

    // ---- ping test ----
    // The item in inventory cell 0; false when the cell is empty.
    virtual bool sp_PingItem(Player&, PingItem*) { return false; }
    // A copy of that item with its counter plus one, as the item kind writes
    // it for the database, into out (at most room bytes): its size, or -1.
    virtual int sp_PingItemData(Player&, char*, int) { return -1; }
    virtual void sp_PingItemAdvance(Player&) {}

    static constexpr char kNoName[20] = {};
};

LinkPort& TheLinkPort();
// Null restores the neutral port. At start, before the links connect.
void LinkPort_Install(LinkPort* port);
