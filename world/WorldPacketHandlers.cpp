/*
 * Receives the world's packets from clients and the world manager, and enters the handlers in the
 * protocol tables. Chat, movement and similar actions go straight on to ActRequests and the
 * brief-info requests to BriefInfo, while the map-link, gate and link-reserve handlers do their
 * work here. Those three check first and act afterwards: a request that fails a check is answered
 * with a code, logged or dropped before anyone is linked. WorldPackets_Register has to run before
 * the tables can lead a packet to these handlers.
 */
#include "world/WorldPacketHandlers.h"
#include "foundation/CallTrace.h"

#include "world/ActRequests.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/MapLinkPackets.h"
#include "world/ObjectMode.h"
#include "world/BriefInfoRequests.h"
#include "world/ScanVisitors.h"
#include "server/ProtocolCommands.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The modes in which a player may use a link NPC or a gate; both handlers test them before
// anything else.
constexpr uint32_t kLinkModes = kModesMoving;

bool InModes(const OrvelObject& o, uint32_t mask) { return ModeIn(o.so_GetMode(), mask); }

// The answer {command word, code} into the player's output batch.
void AnswerCode(OrvelPlayer& player, ProtocolCommand command, uint16_t code) {
    PacketBuilder<64> packet;
    // pp_Layout gives the answer's fields inside the packet itself, so the code has to be written
    // before the packet is sent.
    packet.pp_Layout<MapCodeAnswer>(command)->code = code;
    player.so_SendProtocol(packet);
}

// Runs its checks in order and returns the code of the first that fails; the caller sends it. On
// success smfm_Link has already been called when the code is returned, so here the answer follows
// the link, while the gate handler answers first and links afterwards.
MultyLinkAnswer MultyLinkSelect(OrvelPlayer& player, const char* wanted) {
    if (!InModes(player, kLinkModes))
        return kMultyLinkRefused;
    // The NPC is the one the player is recorded as having open, not one named in the packet. When
    // its handle finds no object, the refusal is the same as for a wrong mode.
    OrvelObject* npc = g_OrvelObjectManager.som_GetObject(player::ObjectOps::Of(player).sp_GetOpenNPC(player));
    if (npc == nullptr)
        return kMultyLinkRefused;
    // Comparing squares needs no root: a distance of 1000 gives 1000000 and passes, while 1000001
    // and above is too far.
    if (player.so_DistanceSquare(npc) >= 1000001)
        return kMultyLinkTooFar;
    // The index looked up is the player's own, not the NPC's, so this refusal depends on the
    // player's current state and not on the NPC chosen.
    if (g_MobDataBox.mdb_GetType(player::ObjectOps::Of(player).sp_GetMobIndex(player)) == 17)
        return kMultyLinkMonsterType;
    uint32_t count = 0;
    const MapLinkRecord* links = MobService::Get().nm_RoleLinks(npc->so_OwnHandle(), &count);
    // A null list or a count of 0 skips the loop and ends as kMultyLinkNoSuchMap, the same as a
    // list without the wanted map.
    for (uint32_t i = 0; links && i < count; ++i) {
        // All 12 bytes are compared, also those behind a terminating zero, so both names must be
        // padded alike to match. The first matching record wins.
        if (std::memcmp(links[i].bytes + MapLinkRecord::kMap, wanted, 12) != 0)
            continue;
        // The link is given a copy of its own, so the NPC's record stays as it is.
        MapLinkRecord chosen = links[i];
        MobService::Get().smfm_Link(player, chosen);
        return kMultyLinkStarted;
    }
    return kMultyLinkNoSuchMap;
}

// The level byte within the destination's bounds (no condition: no limit).
bool LevelFits(OrvelObject& object, const FieldLvCondition* condition) {
    // A destination without a condition record is open to every level.
    if (condition == nullptr)
        return true;
    uint8_t level = player::ObjectOps::Of(object).so_GetLevel(object);
    // Both bounds are inclusive: with minLevel 20 and maxLevel 40, levels 20 and 40 fit and 41
    // does not.
    return level >= condition->minLevel && level <= condition->maxLevel;
}

} // namespace
#include "world/OrvelPlayer.h"
#include "world/TownPortalRequest.h"

// The two HIDE_EXCEPT_ME commands carry their whole meaning in the command itself; packet and
// length are ignored.
void WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_ON_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { BriefInfo::HideExceptMeOn(p); }
void WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_OFF_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { BriefInfo::HideExceptMeOff(p); }
void WorldClientPackets::sp_NC_MAP_TOWNPORTAL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                  uint16_t) {
    // The first two bytes are the command word, and the body starts behind them. With n = 3 the
    // body is the one index byte; with n = 2 it is empty, which the called function logs and
    // leaves unanswered. The leading :: is needed, because the plain name would find this member
    // instead of the free function.
    if (n < 2) return;
    ::sp_NC_MAP_TOWNPORTAL_REQ(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
// The client asks to be put back where it can stand (no body read).
void WorldClientPackets::sp_NC_MAP_TONORMALCOORD_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    player.so_ply_ToNormalLoc(1);
}
void WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet,
                                                         int n, uint16_t) {
    constexpr const char* kName = "OrvelObjectClass::OrvelPlayer::sp_NC_MAP_MULTY_LINK_SELECT_REQ";
    const MapMultyLinkSelectRequest* request = PacketLayout<MapMultyLinkSelectRequest>(kName, packet, n);
    // A packet without a usable layout is dropped with no answer to the client.
    if (request == nullptr)
        return;
    // The name is taken into a local buffer, so the selection works on bytes of its own and not on
    // the packet.
    char wanted[sizeof request->map];
    std::memcpy(wanted, request->map, sizeof wanted);
    // MultyLinkSelect runs in full before AnswerCode is entered, so every outcome, success
    // included, is answered exactly once with command 32 of DEPT_MAP.
    AnswerCode(player, {DEPT_MAP, 32}, MultyLinkSelect(player, wanted));
}
void WorldClientPackets::sp_NC_BRIEFINFO_INFORM_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { BriefInfo::InformRequest(p, packet, n); }
// This handler and the ACT handlers after it, except the end of trade and the gate request, pass
// player, packet, length and extra on unchanged to the ActRequests function of the same name.
// Nothing is checked here, so a change to what such a request accepts belongs there.
void WorldClientPackets::sp_NC_ACT_CHAT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_CHAT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_WALK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_WALK_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_RUN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_RUN_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_CHANGEMODE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_CHANGEMODE_REQ(player, packet, n, extra);
}
// Reads nothing from the packet: the player alone tells MobService which trade to end.
void WorldClientPackets::sp_NC_ACT_ENDOFTRADE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    MobService::Get().sp_EndOfTrade(player);
}
void WorldClientPackets::sp_NC_ACT_STOP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_STOP_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_MOVEWALK_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_MOVEWALK_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_MOVERUN_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_MOVERUN_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_SHOUT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_SHOUT_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_EMOTICON_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_EMOTICON_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_EMOTICONSTOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_EMOTICONSTOP_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_JUMP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_JUMP_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_PITCHTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_PITCHTENT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_FOLDTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_FOLDTENT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_ACTIONBYITEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_ACTIONBYITEM_REQ(player, packet, n, extra);
}
// Sends the player, or everyone aboard the mover the player owns, through a gate found near the
// player. The request carries nothing that is read: the gate comes from a scan around the player,
// its key picks one of the gate's link records, and that record gives the destination and its
// level bounds. The answer is sent before the first so_LinkTo call.
void WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*,
                                                                 int, uint16_t) {
    // Returns nothing, like the handler itself, so a check can answer and leave in one return
    // statement.
    auto answer = [&](GateAnswer code) { AnswerCode(player, {DEPT_ACT, 113}, code); };
    if (!InModes(player, kLinkModes))
        return answer(kGateModeRefused);
    // Tested before the scan below, so a player on no map gets a code of its own instead of
    // kGateNotFound.
    if (player.so_GetFieldMap() == nullptr)
        return answer(kGateNoMap);
    AxialListNearGateFind find;
    // The scan hands what it passes to find, which keeps the gate; each scan draws a new number
    // from g_ScanSerial.
    player.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), player.so_GetLocation(), 0, nullptr, &find, false, kNoObject);
    OrvelObject* gate = find.alngf_Object();
    uint8_t key[20];
    MobService& npcs = MobService::Get();
    // The order of the tests matters: gate is checked for null before its handle is read, and key
    // holds a value only once nm_GateKey has succeeded. All three failures give the client the
    // same code.
    if (gate == nullptr || !npcs.nm_FindNPC(gate->so_OwnHandle()) || !npcs.nm_GateKey(gate->so_OwnHandle(), key))
        return answer(kGateNotFound);
    uint32_t count = 0;
    const MapLinkRecord* links = npcs.nm_RoleLinks(gate->so_OwnHandle(), &count);
    const MapLinkRecord* chosen = nullptr;
    // The loop condition also ends the search at the first hit, so of two records with the same
    // key the earlier one is used. The keys are compared over their full 20 bytes, as binary data
    // and not as text.
    for (uint32_t i = 0; links && i < count && chosen == nullptr; ++i)
        if (std::memcmp(links[i].bytes + MapLinkRecord::kKey, key, 20) == 0)
            chosen = &links[i];
    if (chosen == nullptr)
        return answer(kGateNotFound);
    // One local copy serves every so_LinkTo call below, for the player alone as for all
    // passengers.
    MapLinkRecord link = *chosen;
    // The zeroed 13th byte ends the name even when all 12 bytes of the record's field are in use.
    char clientMap[13] = {};
    std::memcpy(clientMap, link.bytes + MapLinkRecord::kClientMap, 12);
    // A null result is no failure: LevelFits then lets every level through.
    const FieldLvCondition* condition = g_FieldLvConditionDataBox.flcdb_Find(clientMap, 0);

    OrvelObjectClass::OrvelMover* mover = player.sp_GetMover();
    // On foot only the player's own level counts, and only the player is linked.
    if (mover == nullptr) {
        if (!LevelFits(player, condition))
            return answer(kGateLevelRefused);
        answer(kGateUsed);
        player.so_LinkTo(link, 6, 9);
        return;
    }
    // Riding: only the mover's owner asks for everybody; anyone else gets
    // no answer at all.
    mob::ObjectOps& movers = mob::ObjectOps::Of(*mover);
    if (movers.smv_GetOwner(*mover) != &player)
        return;
    OrvelObject* passengers[mob::ObjectOps::kMaxPassengers] = {};
    // The count is cut to the size of the array, because the loops below use it to index both
    // passengers and handles.
    int aboard = movers.smv_GetPassengers(*mover, passengers);
    if (aboard > mob::ObjectOps::kMaxPassengers)
        aboard = mob::ObjectOps::kMaxPassengers;
    // Everyone is checked before the first one is linked, so a single passenger outside the level
    // bounds keeps the whole group here. Empty places are skipped.
    for (int i = 0; i < aboard; ++i)
        if (passengers[i] != nullptr && !LevelFits(*passengers[i], condition))
            return answer(kGateLevelRefused);
    answer(kGateUsed);
    // Everybody aboard travels with the list of the others.
    uint16_t handles[mob::ObjectOps::kMaxPassengers];
    // Runs over all places, not just the taken ones, so every entry is set: a missing passenger
    // becomes kNoObject. The list is finished before anyone is linked, and each traveller
    // therefore gets the same one.
    for (int i = 0; i < mob::ObjectOps::kMaxPassengers; ++i)
        handles[i] = i < aboard && passengers[i] ? passengers[i]->so_OwnHandle() : kNoObject;
    for (int i = 0; i < aboard; ++i) {
        OrvelObject* p = passengers[i];
        // The owner may be among the passengers. Skipping that entry keeps the owner from being
        // linked twice, since the owner follows after the loop.
        if (p == nullptr || p == &player)
            continue;
        // Each traveller is given the list before being linked, and the owner below is handled in
        // the same order.
        player::ObjectOps::Of(*p).so_MoverSystem_SetLinkData(*p, handles);
        p->so_LinkTo(link, 6, 9);
    }
    player::ObjectOps::Of(player).so_MoverSystem_SetLinkData(player, handles);
    player.so_LinkTo(link, 6, 9);
}

// Handles the world manager's reply to a link reservation by telling the player's client where to
// go. The player is looked up anew from the reply, since anything may have happened to it in the
// meantime; when it no longer qualifies, the reply is logged and dropped, and nothing is sent to
// the client.
void WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    constexpr const char* kName = "WorldManagerSession::wms_NC_MAP_LINKRESERVE_ACK";
    const MapLinkReserveAck* ack = PacketLayout<MapLinkReserveAck>(kName, packet, n);
    if (ack == nullptr)
        return;
    const uint32_t charNo = ack->charNo;
    OrvelPlayer* player = CastToPlayer(g_OrvelObjectManager.som_GetObject(ack->handle));
    // The handle alone does not prove that this is the same character, so the character number
    // must match as well. The null test comes first because the other two read the player; it
    // covers both a handle without an object and an object that is no player.
    if (player == nullptr || player::ObjectOps::Of(*player).sp_GetCharNo(*player) != charNo || player->so_IsGone()) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MAP_LINKRESERVE_ACK : Invalid player", 0);
        return;
    }
    // Either sign of death is enough, no hit points or the dead mode, so a player who died while
    // the reservation was under way is not sent on.
    if (player->so_GetHP() == 0 || player->so_GetMode() == kModeDead) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MAP_LINKRESERVE_ACK : Link Fail Player Die", 0);
        return;
    }
    PacketBuilder<64> out;
    MapLinkToZone* go = out.pp_Layout<MapLinkToZone>({DEPT_MAP, 10});
    // The destination is passed on byte for byte as the world manager gave it; nothing in it is
    // interpreted here.
    std::memcpy(go->destination, ack->destination, sizeof go->destination);
    // The order is fixed: the packet is appended to the player's output, the output is flushed,
    // and only then is so_banning called.
    player->so_GetPacketSink()->pcb_Append(player, out);
    player->so_PacketBufferFlush();
    // The client now connects to the other zone.
    player->so_banning(0);
}

// The instance-dungeon ring handlers are in InstanceDungeonRing.cpp, the level
// selection (41/9, 41/10, 41/13, 41/15, 41/16) and the release question (41/2)
// in InstanceDungeonLevelSelect.cpp.

void WorldPackets_Register() {
    // Each pft_Store call ties one command to one handler. The client table takes handlers that
    // receive the player, the world manager table takes handlers that receive the session. A
    // command must be paired with the handler that reads its layout, since the handler takes the
    // packet's bytes on trust of this pairing.
    g_ClientProtocol.pft_Store(proto::NC_MISC_HIDE_EXCEPT_ME_ON_CMD, &WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_ON_CMD);
    g_ClientProtocol.pft_Store(proto::NC_MISC_HIDE_EXCEPT_ME_OFF_CMD, &WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_OFF_CMD);
    g_ClientProtocol.pft_Store(proto::NC_MAP_TOWNPORTAL_REQ, &WorldClientPackets::sp_NC_MAP_TOWNPORTAL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MAP_TONORMALCOORD_CMD, &WorldClientPackets::sp_NC_MAP_TONORMALCOORD_CMD);
    g_ClientProtocol.pft_Store(proto::NC_MAP_MULTY_LINK_SELECT_REQ, &WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BRIEFINFO_INFORM_CMD, &WorldClientPackets::sp_NC_BRIEFINFO_INFORM_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_CHAT_REQ, &WorldClientPackets::sp_NC_ACT_CHAT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_WALK_REQ, &WorldClientPackets::sp_NC_ACT_WALK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_RUN_REQ, &WorldClientPackets::sp_NC_ACT_RUN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_CHANGEMODE_REQ, &WorldClientPackets::sp_NC_ACT_CHANGEMODE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_ENDOFTRADE_CMD, &WorldClientPackets::sp_NC_ACT_ENDOFTRADE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_STOP_REQ, &WorldClientPackets::sp_NC_ACT_STOP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_MOVEWALK_CMD, &WorldClientPackets::sp_NC_ACT_MOVEWALK_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_MOVERUN_CMD, &WorldClientPackets::sp_NC_ACT_MOVERUN_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_SHOUT_CMD, &WorldClientPackets::sp_NC_ACT_SHOUT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_EMOTICON_CMD, &WorldClientPackets::sp_NC_ACT_EMOTICON_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_EMOTICONSTOP_CMD, &WorldClientPackets::sp_NC_ACT_EMOTICONSTOP_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_JUMP_CMD, &WorldClientPackets::sp_NC_ACT_JUMP_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_PITCHTENT_REQ, &WorldClientPackets::sp_NC_ACT_PITCHTENT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_FOLDTENT_REQ, &WorldClientPackets::sp_NC_ACT_FOLDTENT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_ACTIONBYITEM_REQ, &WorldClientPackets::sp_NC_ACT_ACTIONBYITEM_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ, &WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK, &WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_MAP_LINKRESERVE_ACK, &WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK);
    // Stored by its two numbers, department 41 and command 2, where the neighbouring entries use a
    // named constant.
    g_WorldManagerProtocol.pft_Store(41, 2, &WorldWorldManagerPackets::wms_Packet_41_2);
    g_WorldManagerProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ);
    // From here on the entries go into the zone listen table, whose handlers are members of
    // WorldZoneListenPackets; a client or world manager command does not belong in it.
    g_ZoneListenProtocol.pft_Store(proto::NC_MISC_ZONERINGLINKTEST_RNG, &WorldZoneListenPackets::zls_NC_MISC_ZONERINGLINKTEST_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERSEARCH_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERSEARCH_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERFOUND_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERFOUND_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERSUMMON_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERSUMMON_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_KICKPLAYEROUT_RNG, &WorldZoneListenPackets::zls_NC_CHAR_KICKPLAYEROUT_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERBANNED_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERBANNED_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG, &WorldZoneListenPackets::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_MAP_EXPBONUS_RNG, &WorldZoneListenPackets::zls_NC_MAP_EXPBONUS_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_MAP_ITEMBONUS_RNG, &WorldZoneListenPackets::zls_NC_MAP_ITEMBONUS_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG, &WorldZoneListenPackets::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_INSTANCE_DUNGEON_FIND_RNG, &WorldZoneListenPackets::zls_NC_INSTANCE_DUNGEON_FIND_RNG);
    g_ZoneListenProtocol.pft_Store(proto::NC_QUEST_JOBDUNGEON_FIND_RNG, &WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG);
}

