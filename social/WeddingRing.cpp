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
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneListenSession.h"
#include "social/SocialPacketHandlers.h"
#include "social/SocialService.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PlayerRing.h"

// Handles two wedding requests that may concern a player on another zone. Each request first looks
// for the partner among this zone's own players and settles the matter here if it finds one;
// otherwise it sends a packet round the ring. The listen handlers at the end repeat that lookup in
// each zone the packet reaches and either act or pass it on. A summon that no zone has settled
// comes back to its origin, where the summoner is told the error code it carries. A refresh has no
// such report and ends silently.
ZoneRingPacketSummonPartner g_ZoneRingPacketSummonPartner;
ZoneRingPacketRefreshWeddingInfo g_ZoneRingPacketRefreshWeddingInfo;

using namespace WeddingRing;
using Player = ZoneRingPacketBase::Player;

namespace {

player::ObjectOps& PlayerOps(const OrvelObjectClass::OrvelObject& o) { return player::ObjectOps::Of(o); }

// The mode of a player that is not in game, and the partner of a player
// who has none.
constexpr uint8_t kModeNone = 0;
constexpr uint32_t kNoPartner = 0xFFFFFFFFu;

// 4/128 to the game database: the partner's wedding data.
constexpr ProtocolCommand kWeddingDataRequest{DEPT_CHAR, 128};
#pragma pack(push, 1)
// Packed to exactly 8 bytes (2 + 2 + 4), which the size check below enforces.
struct WeddingDataRequestLayout {
    uint16_t word;
    uint16_t handle;
    uint32_t charNo;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(WeddingDataRequestLayout, 8);

// The map-table id of the map the player stands on (copies share their base
// map's row); -1 off a map.
int32_t MapIdOf(const Player& player) {
    const auto* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) return -1;
    Name3 base = map->fm_Name;
    // The row's name replaces the map's own before the lookup, so a copied map resolves to the
    // same id as its base.
    if (const uint8_t* row = map->fm_GetFieldRow()) memcpy(base.fn_Bytes, row + FieldListRow::kName, 12);
    return g_MapDataBox.mdb_IDFromName(base);
}

// The level limits of a summon to the summoner's map: the field level
// condition named by the first NPC link that leads to a map of the same id.
void LevelLimits(const Player& summoner, uint8_t* lowest, uint8_t* highest) {
    *lowest = 1;
    *highest = PlayerService::Get().LevelCap();
    // The defaults, 1 up to the level cap, are already set here, so every early return below
    // leaves a usable range.
    int32_t id = MapIdOf(summoner);
    const OrvelScript* npcs = MobService::Get().nm_GetNPCScript();
    const ORTable* table = npcs != nullptr ? npcs->ss_FindTable("LinkTable") : nullptr;
    // The record size is checked once for the whole table, because the loop reads the map name and
    // key at fixed offsets.
    if (id < 0 || table == nullptr || table->recordSize < int(sizeof(MapLinkRecord))) return;
    for (const ORRecord& record : table->records) {
        const uint8_t* row = record.data.get();
        if (row == nullptr) continue;
        Name3 map;
        memcpy(map.fn_Bytes, row + MapLinkRecord::kMap, 12);
        if (g_MapDataBox.mdb_IDFromName(map) != id) continue;
        // One byte more than the 20 copied, so a key that fills its field still ends in a zero.
        char key[21] = {};
        memcpy(key, row + MapLinkRecord::kKey, 20);
        // The limits travel as single bytes, so larger values are held at 255: a maximum of 300
        // becomes 255, where a bare cast would give 44.
        if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(key, 0)) {
            *lowest = uint8_t(c->minLevel > 0xFF ? 0xFF : c->minLevel);
            *highest = uint8_t(c->maxLevel > 0xFF ? 0xFF : c->maxLevel);
        }
        // The first link to the map decides even when its key has no condition; the defaults then
        // stand and later links are not tried.
        return;
    }
}

// The partner may come: its level lies within the packet's limits and its
// map lets it be summoned away (the map check tells the partner itself).
bool PartnerMayCome(Player& partner, const SummonLayout& packet) {
    uint8_t level = PlayerOps(partner).so_GetLevel(partner);
    // Both ends are inclusive: with limits 20 and 60, levels 20 and 60 may come while 19 and 61
    // are refused.
    if (level < packet.lowest || level > packet.highest) return false;
    return PlayerRing::MapSummonCheck(partner);
}

std::string Etc(const char* key) { return std::string(g_ETCScript.ss_GetScrString(key)); }

const NETCOMMAND* Bytes(const void* layout) { return static_cast<const NETCOMMAND*>(layout); }

} // namespace

namespace WeddingRing {

void RequestPartnerSummon(Player& summoner) {
    // Only the partner's number is filled in here; zrpb_Request adds place, limits and error to
    // its own copy.
    SummonLayout record{};
    uint32_t partner = SocialService::Get().sp_GetWeddingPartnerCharNo(summoner);
    // Without a partner the summon ends here, and the summoner gets no message.
    if (partner == kNoPartner) return;
    record.partner = partner;
    g_ZoneRingPacketSummonPartner.zrpb_Request(&summoner, Bytes(&record), kSummonLength);
}

void RequestRefresh(uint32_t partnerCharNo) {
    RefreshLayout record{};
    // The refresh layout is nothing but a head, so the partner's number travels in the head's
    // origin field. The receiving handler looks the partner up by that same field.
    record.head.originCharNo = partnerCharNo;
    g_ZoneRingPacketRefreshWeddingInfo.zrpb_Request(nullptr, Bytes(&record), kRefreshLength);
}

void smfm_PartnerSummonYes(OrvelObjectClass::OrvelObject& partner, uint8_t* data) {
    // Cleared before the checks that may return, so an answer ends the pending state even when no
    // move follows.
    SocialService::Get().sp_SetWeddingSummonPending(partner, false);
    Player* player = CastToPlayer(&partner);
    if (player == nullptr || data == nullptr) return;
    PlayerRing::PlaceLayout place;
    // The data are the bytes of the PlaceLayout that zrpb_Success attached to the Yes item;
    // copying them out avoids relying on the alignment of the pointer.
    memcpy(&place, data, sizeof place);
    PlayerRing::BriefLink(*player, place);
}

void smfm_PartnerSummonNo(OrvelObjectClass::OrvelObject& partner, uint8_t* data) {
    SocialService::Get().sp_SetWeddingSummonPending(partner, false);
    ServerMenuFuncter::smfm_Cancel(partner, data);
}

} // namespace WeddingRing

// ---- 4/170 ----

void ZoneRingPacketSummonPartner::zrpb_Request(Player* summoner, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketSummonPartner::zrpb_Request");
    const SummonLayout* in = PacketLayout<SummonLayout>(record, n);
    if (summoner == nullptr || in == nullptr) return;
    PlayerRing::PlaceLayout place;
    // The place is needed for the menu's Yes answer, so without one nothing is sent.
    if (!PlayerRing::PlaceOf(*summoner, false, &place)) return;
    SummonLayout packet = *in;
    LevelLimits(*summoner, &packet.lowest, &packet.highest);
    // Preset to 4047 so that a record no zone changes already holds the right answer. Only a
    // refusal by level or map replaces it, with 4046.
    packet.error = kNotFound;
    packet.map = place.map;
    packet.x = place.x;
    packet.y = place.y;

    // A partner in this zone is settled without the ring, and every path in this block returns
    // before the packet is built.
    if (Player* partner = g_OrvelObjectManager.som_FindPlayer(packet.partner)) {
        if (!PartnerMayCome(*partner, packet)) {
            // The command word is 9 << 10 | 52, that is 9268, which fits the 16 bits it is cast
            // to.
            PlayerOps(*summoner).so_SendErrorCode(*summoner, uint16_t(kErrorCommand), kNotAllowed);
            return;
        }
        // A partner in a mini house ends the summon without a menu for it or an error for the
        // summoner.
        if (PlayerOps(*partner).sp_InMiniHouse(*partner)) return;
        // A partner that is found but has no mode counts as not in game, so the summoner gets the
        // preset 4047.
        if (partner->so_GetMode() != kModeNone)
            zrpb_Success(partner, Bytes(&packet), kSummonLength);
        else
            zrpb_Faulure(summoner, Bytes(&packet), kSummonLength);
        return;
    }
    PacketBuilder<kSummonLength> out;
    SummonLayout* p = out.pp_Layout<SummonLayout>(proto::NC_CHAR_WEDDING_PARTNER_SUMMON_RNG);
    *p = packet;
    // The assignment above overwrote the whole layout, head included, so the protocol and the ring
    // head must be written after it.
    out.pp_SetProtocol(proto::NC_CHAR_WEDDING_PARTNER_SUMMON_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), PlayerRing::HeadOf(summoner));
    ZoneRing::zr_Send(out, out.pp_Length());
}

void ZoneRingPacketSummonPartner::zrpb_Success(Player* partner, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketSummonPartner::zrpb_Success");
    const SummonLayout* in = PacketLayout<SummonLayout>(record, n);
    if (partner == nullptr || in == nullptr || CastToPlayer(partner) == nullptr) return;
    // This is the summoner's place when the request was made; if the summoner moves before the
    // partner answers, Yes still leads to the old spot.
    PlayerRing::PlaceLayout where{in->map, in->x, in->y};
    std::string title(g_MenuStringScript.ss_GetScrString("Summons"));
    std::string yes = Etc("Yes"), no = Etc("No");
    ServerMenu::sp_ServerMenuTitle(*partner, title.c_str());
    ServerMenu::sp_ServerMenuItem(*partner, &smfm_PartnerSummonYes, yes.c_str(), reinterpret_cast<const uint8_t*>(&where),
                                  sizeof where);
    ServerMenu::sp_ServerMenuItem(*partner, &smfm_PartnerSummonNo, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(*partner, 0, ServerMenu::kNoNPC, nullptr, kMenuRange);
    // Set once the menu has been opened; both of its answers clear it again.
    SocialService::Get().sp_SetWeddingSummonPending(*partner, true);
}

void ZoneRingPacketSummonPartner::zrpb_Faulure(Player* summoner, const NETCOMMAND* record, int n) {
    const SummonLayout* in = PacketLayout<SummonLayout>(record, n);
    if (summoner == nullptr || in == nullptr) return;
    PlayerOps(*summoner).so_SendErrorCode(*summoner, uint16_t(kErrorCommand), in->error);
}

// ---- 4/171 ----

void ZoneRingPacketRefreshWeddingInfo::zrpb_Request(Player*, const NETCOMMAND* record, int n) {
    const RefreshLayout* in = PacketLayout<RefreshLayout>(record, n);
    if (in == nullptr) return;
    uint32_t partnerNo = in->head.originCharNo;
    if (Player* partner = g_OrvelObjectManager.som_FindPlayer(partnerNo)) {
        // A partner without a wedding record needs no reload. The request still ends here, since
        // the player has been found and no other zone need be asked.
        if (SocialService::Get().sp_HasWeddingRecord(*partner)) zrpb_Success(partner, record, n);
        return;
    }
    PacketBuilder<kRefreshLength> out;
    out.pp_Layout<RefreshLayout>(proto::NC_CHAR_WEDDING_REFRESH_INFO_RNG);
    // No player stands behind this request, hence kNoHandle; the partner's number takes the
    // origin's place in the head.
    ZoneRing::zr_WriteHead(out.pp_Data(), ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, partnerNo));
    ZoneRing::zr_Send(out, out.pp_Length());
}

void ZoneRingPacketRefreshWeddingInfo::zrpb_Success(Player* partner, const NETCOMMAND*, int) {
    if (partner == nullptr) return;
    PacketBuilder<sizeof(WeddingDataRequestLayout)> out;
    WeddingDataRequestLayout* p = out.pp_Layout<WeddingDataRequestLayout>(kWeddingDataRequest);
    // The database request names the partner by both handle and character number.
    p->handle = uint16_t(partner->so_OwnHandle());
    p->charNo = PlayerOps(*partner).sp_GetCharNo(*partner);
    GameDBLinks().sls_SendPacket(out);
}

// ---- the listen session's handlers ----

void SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const SummonLayout* in =
        ZoneRing::zr_Arrive<SummonLayout>("ZoneListenSession::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG", packet, n, &where);
    if (in == nullptr) return;
    // Worked on as a copy, because the error code may change before the record is passed on.
    SummonLayout copy = *in;
    if (where == ZoneRing::kInRing) {
        // The partner's zone checks it as the summoner's zone would: a
        // refusal goes on with 4046 and is reported back at the origin.
        if (Player* partner = g_OrvelObjectManager.som_FindPlayer(copy.partner)) {
            if (!PartnerMayCome(*partner, copy)) {
                // No return here: the changed record falls through to zr_PassOn and carries 4046
                // onward.
                copy.error = kNotAllowed;
            } else if (PlayerOps(*partner).sp_InMiniHouse(*partner)) {
                // The record is dropped instead of passed on, so the summoner hears nothing, just
                // as in zrpb_Request.
                return;
            } else if (partner->so_GetMode() != kModeNone) {
                // Once the menu is opened the record goes no further, so a record that reaches its
                // origin again means that no menu was opened.
                g_ZoneRingPacketSummonPartner.zrpb_Success(partner, Bytes(&copy), kSummonLength);
                return;
            }
        }
        // Reached when the partner is not here, was refused, or is here without a mode; in the
        // last case the error stays as it arrived.
        ZoneRing::zr_PassOn(Bytes(&copy), kSummonLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    // The summoner may have left while the record went round; then there is nobody to tell and it
    // ends here.
    if (Player* summoner = ZoneListenSession::zls_GetOriginPlayer(Bytes(&copy)))
        g_ZoneRingPacketSummonPartner.zrpb_Faulure(summoner, Bytes(&copy), kSummonLength);
}

void SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const RefreshLayout* in =
        ZoneRing::zr_Arrive<RefreshLayout>("ZoneListenSession::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG", packet, n, &where);
    // A refresh back at its origin found no partner in any zone and is simply dropped.
    if (where != ZoneRing::kInRing) return;
    RefreshLayout copy = *in;
    if (Player* partner = g_OrvelObjectManager.som_FindPlayer(copy.head.originCharNo)) {
        if (SocialService::Get().sp_HasWeddingRecord(*partner))
            g_ZoneRingPacketRefreshWeddingInfo.zrpb_Success(partner, Bytes(&copy), kRefreshLength);
        // Finding the partner stops the packet, whether or not its data had to be requested.
        return;
    }
    ZoneRing::zr_PassOn(Bytes(&copy), kRefreshLength);
}
