// The quest packets from the client and the game database, and the quest
// operations of player objects, all handed to the player's CQuestZone.
// Every body is checked against its length before a field is read.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemDB.h"
#include "script/CQuestSave.h"
#include "script/CQuestStore.h"
#include "script/CQuestZone.h"
#include "script/KingdomQuestPlayerOps.h"
#include "script/ScriptPacketHandlers.h"
#include "script/ScriptService.h"
#include "server/PacketReader.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"

namespace {

using QuestPlayer = OrvelObjectClass::OrvelPlayer;

// The player a database answer names: the same character, present and alive.
QuestPlayer* QuestAnswerPlayer(const NETCOMMAND* packet) {
    // Bytes 0 and 1 of a packet are the command word, so the handle sits at 2 and the character
    // number at 4. The two reads reach up to byte 7, which is why every caller checks the length
    // before it comes here.
    QuestPlayer* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    // Every caller returns at once on null, so a database answer for a player who is gone or dead
    // is dropped before it reaches his CQuestZone.
    if (p == nullptr || p->so_IsDead()) return nullptr;
    return p;
}

// Lifts a whole quest record out of a packet by copying its bytes. Both callers pass offset 9, an
// odd address on which a direct QuestRecord pointer could be misaligned. They read their next
// field at 41, so the record has to take exactly 32 bytes; a change to its size moves every field
// behind it.
QuestRecord QuestRecordAt(const NETCOMMAND* packet, int offset) {
    QuestRecord r;
    memcpy(&r, reinterpret_cast<const uint8_t*>(packet) + offset, sizeof r);
    return r;
}

// The quest operations of a player object.
class QuestZoneOps : public KingdomQuest::KQPlayerOps {
public:
    void so_ply_ItemLotChange(OrvelObjectClass::OrvelObject& self, uint16_t itemId, int64_t change) override {
        QuestZoneOf(self).so_ply_ItemLotChange(itemId, change);
    }
    // {handle, character number, lock index, quest, result}
    void Recv_NC_ITEMDB_QUESTREWARD_ACK(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        // Here body begins behind the command word, unlike the packet pointers further down. The
        // 12 bytes are handle at 0, character number at 2, lock index at 6, quest at 8 and result
        // at 10.
        if (body == nullptr || n < 12) {
            g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_QUESTREWARD_ACK : Short packet", n);
            return;
        }
        uint16_t lockIndex, quest, result;
        // The fields are copied because the body carries no promise of alignment. Handle and
        // character number are passed over, so self must already be the player whom the answer
        // names.
        memcpy(&lockIndex, body + 6, 2);
        memcpy(&quest, body + 8, 2);
        memcpy(&result, body + 10, 2);
        QuestZoneOf(self).Recv_NC_ITEMDB_QUESTREWARD_ACK(lockIndex, quest, result);
    }
    bool CQuest_RewardPending(const OrvelObjectClass::OrvelObject& self) override {
        // The interface hands over a const object while CQuest::OfPlayer takes a mutable one, so
        // the const is cast away for this question.
        return CQuest::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).RewardPending();
    }
    void CQuestZone_QuestPlayer_ScenarioDone_Server(OrvelObjectClass::OrvelObject& self, int event) override {
        // The event arrives as an int but the quest zone takes 16 bits. Without the range test
        // 65536 would be cut to event 0 and -1 would turn into 65535; such values are ignored
        // instead.
        if (event >= 0 && event <= 0xFFFF) QuestZoneOf(self).QuestPlayer_ScenarioDone_Server(uint16_t(event));
    }
    // Installed for players only: every player has his quest zone.
    bool CQuestZone_Has(const OrvelObjectClass::OrvelObject& self) override { return (void)self, true; }
    int CQuestZone_QuestScriptMobKill(OrvelObjectClass::OrvelObject& self, uint16_t mobId) override {
        return QuestZoneOf(self).QuestScriptMobKill(mobId);
    }
    int CQuestZone_QuestScriptMobKillOfQuest(OrvelObjectClass::OrvelObject& self, uint16_t questId,
                                             uint16_t mobId) override {
        return QuestZoneOf(self).QuestScriptMobKillOfQuest(questId, mobId);
    }
    // A film hands a value back to the quest that called it.
    void so_ply_Return2Quest(OrvelObjectClass::OrvelObject& self, int32_t value) override {
        // The cast keeps the bits of a negative value: a film that returns -1 hands over
        // 0xFFFFFFFF.
        QuestZoneOf(self).PsEnd(uint32_t(value));
    }
    // A promotion's answer to a SCENARIO statement.
    void Recv_NC_QUEST_SCRIPT_CMD_ACK(OrvelObjectClass::OrvelObject& self, uint16_t questId, uint8_t command,
                                      int32_t value) override {
        // Carries the same three fields as the client's script answer, quest, command and value,
        // but enters the zone by JobDungeonAnswer instead of ClientScriptAnswer.
        QuestZoneOf(self).JobDungeonAnswer(questId, command, uint32_t(value));
    }
    int IsQuestDropItem(const OrvelObjectClass::OrvelObject& self, uint16_t itemId) override {
        return QuestZoneOf(const_cast<OrvelObjectClass::OrvelObject&>(self)).IsQuestDropItem(itemId);
    }
    int CQuest_NPCTalk(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& npc, uint16_t mobId) override {
        (void)npc;
        CQuestZone& zone = QuestZoneOf(self);
        // The check runs first and only its answer 1 leads to the click. A 2 goes back to the
        // caller with no click made, and any other value becomes 0. A return of 1 therefore tells
        // the caller that QuestPlayer_NPCClick has run.
        const int check = zone.QuestPlayer_NPCClickCheck(mobId);
        if (check == 2) return 2;
        if (check != 1) return 0;
        zone.QuestPlayer_NPCClick(mobId);
        return 1;
    }
    bool CQuest_IsDoing(const OrvelObjectClass::OrvelObject& self, uint16_t quest) override {
        return CQuest::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).IsDoing(quest);
    }
    // The quest diary's mob-dead step: counters and reactions in one routine.
    void so_ply_QuestCheck(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& killer,
                           OrvelObjectClass::OrvelObject& mob, const void* mobData) override {
        (void)killer, (void)mobData;
        // The quest zone is looked up only once the object is known to be a player. The killer
        // plays no part: the kill counts for self, whoever struck the blow.
        if (self.so_ObjectType() != ObjectKind::Player) return;
        QuestZoneOf(self).QuestPlayer_NPCMobKill(mob.so_GetMobID(), &mob);
    }
    void Recv_NC_QUEST_RESET_TIME_CMD(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        // Four 32-bit times make 16 bytes, copied from the start of the body into an aligned
        // array.
        if (body == nullptr || n < 16) return;
        uint32_t times[4];
        memcpy(times, body, sizeof times);
        QuestZoneOf(self).Recv_NC_QUEST_RESET_TIME_CMD(times);
    }
    // {character number, four times}
    void Recv_NC_QUEST_RESET_TIME_ZONE_CMD(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        // The same four times as above, but behind a 4-byte character number: 4 + 16 = 20, and the
        // copy starts at 4. The number itself is not compared here, so the caller has to pick the
        // right player.
        if (body == nullptr || n < 20) return;
        uint32_t times[4];
        memcpy(times, body + 4, sizeof times);
        QuestZoneOf(self).Recv_NC_QUEST_RESET_TIME_ZONE_CMD(times);
    }
    bool CheckLevelUp(OrvelObjectClass::OrvelObject& self, uint8_t level) override {
        return CQuest::OfPlayer(self).CheckLevelUp(level);
    }
    bool CQuest_Routine(OrvelObjectClass::OrvelObject& self) override { return QuestZoneOf(self).Routine(); }
    void CQuest_ClearForLogin(OrvelObjectClass::OrvelObject& self) override { QuestZoneOf(self).InitNewPlayer(); }
    void CQuest_StoreDoing(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuestStore::StoreDoingBody(CQuest::OfPlayer(self), body, n);
        // The clock check has to follow the store, since only then are the quests just loaded
        // there to be looked at. The done, read and repeat lists below are stored without such a
        // check.
        QuestZoneOf(self).ClockWorkCheck();
    }
    void CQuest_StoreDone(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuestStore::StoreDoneBody(CQuest::OfPlayer(self), body, n);
    }
    void CQuest_StoreRead(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuestStore::StoreReadBody(CQuest::OfPlayer(self), body, n);
    }
    void CQuest_StoreRepeat(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuestStore::StoreRepeatBody(CQuest::OfPlayer(self), body, n);
    }
    int CQuest_FillSaveDoing(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) override {
        // The smaller of the caller's room and 249 is passed on, so room 500 becomes 249 while
        // room 100 stays 100. The repeat list below has the same limit.
        return CQuestSave::FillDoing(CQuest::OfPlayer(self), out, room < 249 ? room : 249);
    }
    int CQuest_FillSaveRead(OrvelObjectClass::OrvelObject& self, uint16_t* out, int room) override {
        // This list is made of 16-bit values, not bytes, and has its own upper limit of 3995.
        return CQuestSave::FillRead(CQuest::OfPlayer(self), out, room < 3995 ? room : 3995);
    }
    int CQuest_FillSaveRepeat(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) override {
        return CQuestSave::FillRepeat(CQuest::OfPlayer(self), out, room < 249 ? room : 249);
    }
    void CQuest_SendDoneList(OrvelObjectClass::OrvelObject& self, uint16_t wmsHandle, uint32_t charNo) override {
        QuestZoneOf(self).Send_NC_CHARSAVE_2WLDMAN_QUEST_DONE_CMD(wmsHandle, charNo);
    }
};

} // namespace

void InstallQuestStores() {
    // The object's address is handed to the table, so it is static and outlives this call. One
    // instance serves all players, because QuestZoneOps adds no fields and each method finds its
    // zone through self.
    static QuestZoneOps ops;
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &ops);
}

// ---- the client ----

void ScriptClientPackets::sp_NC_QUEST_SCRIPT_CMD_ACK(QuestPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_SCRIPT_CMD_ACK";
    FUNCTION_TRACE(name);
    // The 9 bytes are 2 for the command word, 2 and 1 for the fields at 2 and 4, and 4 for the
    // value at 5. The length is tested first, before the player's mode. A player who is not in
    // active mode gets no answer; the next four handlers treat him the same way.
    if (!PacketHasLength(name, n, 9) || !player.smo_IsActiveMode()) return;
    QuestZoneOf(player).ClientScriptAnswer(PacketField<uint16_t>(packet, 2), PacketField<uint8_t>(packet, 4),
                                           PacketField<uint32_t>(packet, 5));
}

void ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ(QuestPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_GIVE_UP_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4) || !player.smo_IsActiveMode()) return;
    QuestZoneOf(player).ClientGiveUp(PacketField<uint16_t>(packet, 2));
}

void ScriptClientPackets::sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ(QuestPlayer& player, NETCOMMAND* packet, int n,
                                                               uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4) || !player.smo_IsActiveMode()) return;
    QuestZoneOf(player).ClientScenarioDone(PacketField<uint16_t>(packet, 2));
}

void ScriptClientPackets::sp_NC_QUEST_SELECT_START_REQ(QuestPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_SELECT_START_REQ";
    FUNCTION_TRACE(name);
    // Two 16-bit fields behind the command word: 2 + 2 + 2 = 6.
    if (!PacketHasLength(name, n, 6) || !player.smo_IsActiveMode()) return;
    QuestZoneOf(player).Recv_NC_QUEST_SELECT_START_REQ(PacketField<uint16_t>(packet, 2), PacketField<uint16_t>(packet, 4));
}

void ScriptClientPackets::sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(QuestPlayer& player, NETCOMMAND* packet, int n,
                                                                   uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD";
    FUNCTION_TRACE(name);
    // A 16-bit field at 2 and a 32-bit one at 4, hence 8 bytes.
    if (!PacketHasLength(name, n, 8) || !player.smo_IsActiveMode()) return;
    QuestZoneOf(player).Recv_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(PacketField<uint16_t>(packet, 2),
                                                                   PacketField<uint32_t>(packet, 4));
}

void ScriptClientPackets::sp_NC_QUEST_START_REQ(QuestPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_START_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    CQuestZone& zone = QuestZoneOf(player);
    // Unlike the handlers above, this one tells the client why nothing happens, so the length
    // check stands alone and the zone is fetched before the mode is tested.
    if (!player.smo_IsActiveMode()) {
        zone.Send_NC_QUEST_START_ACK(QuestCode::kStartNotActive);
        return;
    }
    // Only a result other than 0 is answered as accepted from here; on 0 this handler sends
    // nothing itself.
    if (zone.QuestPlayer_NotCheckNPC(PacketField<uint16_t>(packet, 2)) != 0)
        zone.Send_NC_QUEST_START_ACK(QuestCode::kStartAccepted);
}

void ScriptClientPackets::sp_NC_QUEST_READ_REQ(QuestPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_QUEST_READ_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    CQuestZone& zone = QuestZoneOf(player);
    const uint16_t quest = PacketField<uint16_t>(packet, 2);
    // The refusal names the quest as well as the code, which is why the quest number is read
    // before the mode is tested.
    if (!player.smo_IsActiveMode()) {
        zone.Send_NC_QUEST_READ_ACK(QuestCode::kReadNotActive, quest);
        return;
    }
    // A 0 means that the request to the database was not made, so the client is refused at once.
    // Otherwise nothing is sent here, and the database's reply comes in later through
    // gds_NC_QUEST_DB_READ_ACK.
    if (zone.Send_NC_QUEST_DB_READ_REQ(quest) == 0) zone.Send_NC_QUEST_READ_ACK(QuestCode::kReadRefused, quest);
}

// ---- the game database ----

void ScriptGameDBPackets::gds_NC_QUEST_DB_SET_INFO_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_QUEST_DB_SET_INFO_ACK";
    FUNCTION_TRACE(name);
    // Command word 2, handle 2, character number 4, one byte at 8, the 32-byte record at 9 and a
    // 16-bit field at 41: 43 in all.
    if (!PacketHasLength(name, n, 43)) return;
    QuestPlayer* p = QuestAnswerPlayer(packet);
    if (p == nullptr) return;
    QuestZoneOf(*p).Recv_NC_QUEST_DB_SET_INFO_ACK(PacketField<uint8_t>(packet, 8), QuestRecordAt(packet, 9),
                                                  PacketField<uint16_t>(packet, 41));
}

void ScriptGameDBPackets::gds_NC_QUEST_DB_CLEAR_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_QUEST_DB_CLEAR_ACK";
    FUNCTION_TRACE(name);
    // The 8 bytes up to the end of the character number, then two 16-bit fields at 8 and 10. The
    // give-up and read answers below have the same 12-byte shape.
    if (!PacketHasLength(name, n, 12)) return;
    QuestPlayer* p = QuestAnswerPlayer(packet);
    if (p == nullptr) return;
    QuestZoneOf(*p).NC_QUEST_DB_CLEAR_ACK(PacketField<uint16_t>(packet, 8), PacketField<uint16_t>(packet, 10));
}

void ScriptGameDBPackets::gds_NC_QUEST_DB_GIVE_UP_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_QUEST_DB_GIVE_UP_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    QuestPlayer* p = QuestAnswerPlayer(packet);
    if (p == nullptr) return;
    QuestZoneOf(*p).Recv_NC_QUEST_DB_GIVE_UP_ACK(PacketField<uint16_t>(packet, 8), PacketField<uint16_t>(packet, 10));
}

void ScriptGameDBPackets::gds_NC_QUEST_DB_READ_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_QUEST_DB_READ_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    QuestPlayer* p = QuestAnswerPlayer(packet);
    if (p == nullptr) return;
    QuestZoneOf(*p).Recv_NC_QUEST_DB_READ_ACK(PacketField<uint16_t>(packet, 8), PacketField<uint16_t>(packet, 10));
}

void ScriptGameDBPackets::gds_NC_QUEST_DB_DONE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_QUEST_DB_DONE_ACK";
    FUNCTION_TRACE(name);
    // Laid out like the set-info answer up to byte 42, with one more 16-bit field at 43, which
    // makes 45.
    if (!PacketHasLength(name, n, 45)) return;
    QuestPlayer* p = QuestAnswerPlayer(packet);
    if (p == nullptr) return;
    // The record is copied into a temporary, so the zone gets a value of its own and no pointer
    // into the packet.
    QuestZoneOf(*p).PROTO_NC_QUEST_DB_DONE_ACK(PacketField<uint8_t>(packet, 8), QuestRecordAt(packet, 9),
                                               PacketField<uint16_t>(packet, 41), PacketField<uint16_t>(packet, 43));
}
