// The ring packets of weddings: the partner summon (4/170) and the refresh
// of a partner's wedding data (4/171), with their listen handlers.
#include "social/WeddingRing.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "foundation/OrvelScript.h"
#include "mob/MobService.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneListenSession.h"
#include "server/ZoneRing.h"
#include "social/SocialPacketHandlers.h"
#include "social/SocialService.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

ZoneRingPacketSummonPartner g_ZoneRingPacketSummonPartner;
ZoneRingPacketRefreshWeddingInfo g_ZoneRingPacketRefreshWeddingInfo;

using namespace WeddingRing;
using Player = ZoneRingPort::Player;

namespace {

ZoneRingPort& Ring() { return ZoneRingPort::Get(); }
player::ObjectOps& PlayerOps(const OrvelObjectClass::OrvelObject& o) { return player::ObjectOps::Of(o); }

// The map-table id of the map the player stands on (copies share their base
// map's row); -1 off a map.
int32_t MapIdOf(const Player& player) {
    const auto* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) return -1;
    Name3 base = map->fm_Name;
    if (const uint8_t* row = map->fm_GetFieldRow()) memcpy(base.fn_Bytes, row + FieldListRow::kName, 12);
    return g_MapDataBox.mdb_IDFromName(base);
}

// The level limits of a summon to the summoner's map: the field level
// condition named by the first NPC link that leads to a map of the same id.
void LevelLimits(const Player& summoner, uint8_t* lowest, uint8_t* highest) {
    *lowest = 1;
    *highest = PlayerService::Get().LevelCap();
    int32_t id = MapIdOf(summoner);
    const OrvelScript* npcs = MobService::Get().nm_GetNPCScript();
    const ORTable* table = npcs != nullptr ? npcs->ss_FindTable("LinkTable") : nullptr;
    if (id < 0 || table == nullptr || table->recordSize < int(sizeof(MapLinkRecord))) return;
    for (const ORRecord& record : table->records) {
        const uint8_t* row = record.data.get();
        if (row == nullptr) continue;
        Name3 map;
        memcpy(map.fn_Bytes, row + MapLinkRecord::kMap, 12);
        if (g_MapDataBox.mdb_IDFromName(map) != id) continue;
        char key[21] = {};
        memcpy(key, row + MapLinkRecord::kKey, 20);
        if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(key, 0)) {
            *lowest = uint8_t(c->minLevel > 0xFF ? 0xFF : c->minLevel);
            *highest = uint8_t(c->maxLevel > 0xFF ? 0xFF : c->maxLevel);
        }
        return;
    }
}

// The partner may come: its level lies within the packet's limits and its
// map lets it be summoned away (the map check tells the partner itself).
bool PartnerMayCome(Player& partner, const NETCOMMAND* packet) {
    uint8_t level = PlayerOps(partner).so_GetLevel(partner);
    if (level < uint8_t(packet[kLowest]) || level > uint8_t(packet[kHighest])) return false;
    return Ring().sp_MapSummonCheck(partner);
}

void PutError(char* packet, uint16_t code) { memcpy(packet + kError, &code, 2); }

std::string Etc(const char* key) { return std::string(g_ETCScript.ss_GetScrString(key)); }

} // namespace

namespace WeddingRing {

void Port::SendToGameDB(ProtocolPacket& packet) { GameDBLinks().sls_SendPacket(packet); }

void RequestPartnerSummon(Player& summoner) {
    char record[kSummonLength] = {};
    uint32_t partner = SocialService::Get().sp_GetWeddingPartnerCharNo(summoner);
    if (partner == 0xFFFFFFFFu) return;
    memcpy(record + kPartner, &partner, 4);
    g_ZoneRingPacketSummonPartner.zrpb_Request(&summoner, record, kSummonLength);
}

void RequestRefresh(uint32_t partnerCharNo) {
    char record[kRefreshLength] = {};
    memcpy(record + 5, &partnerCharNo, 4);
    g_ZoneRingPacketRefreshWeddingInfo.zrpb_Request(nullptr, record, kRefreshLength);
}

void smfm_PartnerSummonYes(OrvelObjectClass::OrvelObject& partner, uint8_t* data) {
    SocialService::Get().sp_SetWeddingSummonPending(partner, false);
    Player* player = CastToPlayer(&partner);
    if (player == nullptr || data == nullptr) return;
    RingPlace place;
    memcpy(place.map.fn_Bytes, data, 12);
    memcpy(&place.x, data + 12, 4);
    memcpy(&place.y, data + 16, 4);
    Ring().so_ply_BriefLink(*player, place);
}

void smfm_PartnerSummonNo(OrvelObjectClass::OrvelObject& partner, uint8_t* data) {
    SocialService::Get().sp_SetWeddingSummonPending(partner, false);
    ServerMenuFuncter::smfm_Cancel(partner, data);
}

} // namespace WeddingRing

// ---- 4/170 ----

void ZoneRingPacketSummonPartner::zrpb_Request(Player* summoner, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketSummonPartner::zrpb_Request");
    if (summoner == nullptr || n < kSummonLength) return;
    RingPlace place;
    if (!Ring().so_GetPlace(*summoner, false, &place)) return;
    char packet[kSummonLength];
    memcpy(packet, record, sizeof packet);
    uint8_t lowest = 1, highest = 1;
    LevelLimits(*summoner, &lowest, &highest);
    packet[kLowest] = char(lowest);
    packet[kHighest] = char(highest);
    PutError(packet, kNotFound);
    memcpy(packet + kMap, place.map.fn_Bytes, 12);
    memcpy(packet + kX, &place.x, 4);
    memcpy(packet + kY, &place.y, 4);

    if (Player* partner = Ring().som_FindPlayer(PacketField<uint32_t>(packet, kPartner))) {
        if (!PartnerMayCome(*partner, packet)) {
            PlayerOps(*summoner).so_SendErrorCode(*summoner, uint16_t(kErrorCommand), kNotAllowed);
            return;
        }
        if (PlayerOps(*partner).sp_InMiniHouse(*partner)) return;
        if (partner->so_GetMode() != 0)
            zrpb_Success(partner, packet, kSummonLength);
        else
            zrpb_Faulure(summoner, packet, kSummonLength);
        return;
    }
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_Data();
    memcpy(p, packet, kSummonLength);
    out.pp_SetProtocol(4, 170);
    ZoneRing::zr_WriteHead(p, ZoneRing::zr_OwnHead(Ring().so_GetHandle(*summoner), Ring().sp_GetCharNo(*summoner)));
    ZoneRing::zr_Send(kSummonLength);
}

void ZoneRingPacketSummonPartner::zrpb_Success(Player* partner, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketSummonPartner::zrpb_Success");
    if (partner == nullptr || n < kSummonLength || CastToPlayer(partner) == nullptr) return;
    uint8_t where[20];
    memcpy(where, record + kMap, sizeof where);  // map name, x, y
    std::string title(g_MenuStringScript.ss_GetScrString("Summons"));
    std::string yes = Etc("Yes"), no = Etc("No");
    ServerMenu::sp_ServerMenuTitle(*partner, title.c_str());
    ServerMenu::sp_ServerMenuItem(*partner, &smfm_PartnerSummonYes, yes.c_str(), where, sizeof where);
    ServerMenu::sp_ServerMenuItem(*partner, &smfm_PartnerSummonNo, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(*partner, 0, ServerMenu::kNoNPC, nullptr, kMenuRange);
    SocialService::Get().sp_SetWeddingSummonPending(*partner, true);
}

void ZoneRingPacketSummonPartner::zrpb_Faulure(Player* summoner, const NETCOMMAND* record, int n) {
    if (summoner == nullptr || n < kSummonLength) return;
    PlayerOps(*summoner).so_SendErrorCode(*summoner, uint16_t(kErrorCommand), PacketField<uint16_t>(record, kError));
}

// ---- 4/171 ----

void ZoneRingPacketRefreshWeddingInfo::zrpb_Request(Player*, const NETCOMMAND* record, int n) {
    if (n < kRefreshLength) return;
    uint32_t partnerNo = PacketField<uint32_t>(record, 5);
    if (Player* partner = Ring().som_FindPlayer(partnerNo)) {
        if (SocialService::Get().sp_HasWeddingRecord(*partner)) zrpb_Success(partner, record, n);
        return;
    }
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    out.pp_SetProtocol(4, 171);
    ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, partnerNo));
    ZoneRing::zr_Send(kRefreshLength);
}

void ZoneRingPacketRefreshWeddingInfo::zrpb_Success(Player* partner, const NETCOMMAND*, int) {
    if (partner == nullptr) return;
    ProtocolPacket& out = ProtocolPacket::pp_Shared();
    char* p = out.pp_SetProtocol(4, 128);
    uint16_t handle = Ring().so_GetHandle(*partner);
    uint32_t charNo = Ring().sp_GetCharNo(*partner);
    memcpy(p + 2, &handle, 2);
    memcpy(p + 4, &charNo, 4);
    if (!out.pp_SetPacketLen(8)) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_CHAR_WEDDING_PROPOSE_ACK : Packet Too Long", 8);
        return;
    }
    WeddingRing::Port::Get().SendToGameDB(out);
}

// ---- the listen session's handlers ----

void SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG";
    if (!PacketHasLength(name, n, kSummonLength)) return;
    ZoneRing::Where where = ZoneRing::zr_Where(name, uint8_t(packet[2]));
    char copy[kSummonLength];
    memcpy(copy, packet, sizeof copy);
    if (where == ZoneRing::kInRing) {
        // The partner's zone checks it as the summoner's zone would: a
        // refusal goes on with 4046 and is reported back at the origin.
        if (Player* partner = Ring().som_FindPlayer(PacketField<uint32_t>(copy, kPartner))) {
            if (!PartnerMayCome(*partner, copy)) {
                PutError(copy, kNotAllowed);
            } else if (PlayerOps(*partner).sp_InMiniHouse(*partner)) {
                return;
            } else if (partner->so_GetMode() != 0) {
                g_ZoneRingPacketSummonPartner.zrpb_Success(partner, copy, kSummonLength);
                return;
            }
        }
        ZoneRing::zr_PassOn(copy, kSummonLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    if (Player* summoner = ZoneListenSession::zls_GetOriginPlayer(copy))
        g_ZoneRingPacketSummonPartner.zrpb_Faulure(summoner, copy, kSummonLength);
}

void SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG";
    if (!PacketHasLength(name, n, kRefreshLength)) return;
    if (ZoneRing::zr_Where(name, uint8_t(packet[2])) != ZoneRing::kInRing) return;
    char copy[kRefreshLength];
    memcpy(copy, packet, sizeof copy);
    if (Player* partner = Ring().som_FindPlayer(PacketField<uint32_t>(copy, 5))) {
        if (SocialService::Get().sp_HasWeddingRecord(*partner))
            g_ZoneRingPacketRefreshWeddingInfo.zrpb_Success(partner, copy, kRefreshLength);
        return;
    }
    ZoneRing::zr_PassOn(copy, kRefreshLength);
}
