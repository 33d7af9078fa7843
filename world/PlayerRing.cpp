/*
 * Finds, summons and kicks players by name and sets bonus rates across zones that pass packets
 * round a ring. A request is served at once if this zone can do so; otherwise it goes into the
 * ring under a head naming the asker. A zone that receives it serves it or passes it on, and find
 * and kick answers carry the same head on to the zone that asked, where the asker is told. A
 * player request that comes back unserved becomes a "not in game" notice. Bonus rates are applied
 * by the zones they pass, and the link test gathers an address at each stop.
 */
#include "world/PlayerRing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/PooledList.h"
#include "house/HouseObjectOps.h"
#include "player/PlayerService.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldPacketHandlers.h"
#include "world/ZoneFields.h"

// One object per kind, used by the request side and the listen handlers alike. The methods below
// keep nothing in them between calls: what is needed to find the asker again travels in the
// packet's head.
ZoneRingPacketFindPlayer g_ZoneRingPacketFindPlayer;
ZoneRingPacketSummonPlayer g_ZoneRingPacketSummonPlayer;
ZoneRingPacketKickPlayerOut g_ZoneRingPacketKickPlayerOut;
ZoneRingPacketExpBonus g_ZoneRingPacketExpBonus;
ZoneRingPacketItemBonus g_ZoneRingPacketItemBonus;
ZoneRingPacketFindPlayerByNormalUser g_ZoneRingPacketFindPlayerByNormalUser;

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace PlayerRing;
using ZoneRing::Where;

namespace {

// The object's map and position; false while it stands on no map.
bool ObjectPlace(const OrvelObject& o, PlaceLayout* out) {
    const FieldMapBase* map = o.so_GetFieldMap();
    // A map pointer alone is not enough, the object must also be marked on it. On false, out is
    // left as it was.
    if (map == nullptr || !o.so_IsMarked()) return false;
    out->map = map->fm_Name;
    out->x = o.so_GetLocationX();
    out->y = o.so_GetLocationY();
    return true;
}

// The name may fill its bytes with no terminator, so the buffer is one byte longer: 21 for a
// Name5, 13 for a Name3. The array reference makes a wrong size a compile error. The result points
// into the buffer and lives as long as it does.
template <class N>
const char* RingText(const N& name, char (&buffer)[sizeof(N) + 1]) {
    memcpy(buffer, name.fn_Bytes, sizeof name.fn_Bytes);
    buffer[sizeof name.fn_Bytes] = 0;
    return buffer;
}

// A null player is accepted and nothing is sent, so callers need not test for one. Text beyond 255
// characters is cut off.
void Notice(OrvelPlayer* player, const char* format, ...) {
    if (player == nullptr) return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    player->so_ply_Notice(text);
}

void NotInGame(OrvelPlayer* player, const Name5& name) {
    char b[21];
    Notice(player, "%s is not in game", RingText(name, b));
}

// The named player when it is here and in game.
OrvelPlayer* InGameHere(const Name5& name, PlaceLayout* place) {
    // A player the manager knows but who stands on no map counts as not here. The place is filled
    // only when a player is returned.
    OrvelPlayer* p = g_OrvelObjectManager.som_FindPlayer(name);
    return p != nullptr && PlaceOf(*p, false, place) ? p : nullptr;
}

// A "found" answer about the named player at place, the request's head kept.
template <class Found>
Found* BuildFound(PacketBuilder<>& out, ProtocolCommand word, const NETCOMMAND* request, const PlaceLayout& place,
                  const Name5& name) {
    Found* f = out.pp_Layout<Found>(word);
    // Skips the 2-byte command word, which is the answer's own, and copies the rest of the head,
    // so that the answer finds its way back to the asker.
    memcpy(reinterpret_cast<char*>(f) + 2, request + 2, ZoneRing::kHeadLength - 2);
    f->place = place;
    f->name = name;
    return f;
}

// Setting a map's rates takes both values, so the other one is read first and written back. With
// exp 100 and item 150, an exp rate of 200 leaves 200 and 150.
void SetBonusAll(bool exp, uint16_t rate) {
    ListTraveler<FieldMap> t(&ZoneFields());
    while (t.lt_Next()) {
        FieldMap* map = t.lt_Get();
        if (map == nullptr) continue;
        int32_t expRate, itemRate;
        map->fm_GetBonusRate(&expRate, &itemRate);
        if (exp)
            map->fm_SetBonusRate(rate, itemRate);
        else
            map->fm_SetBonusRate(expRate, rate);
    }
}

// Sends the rate into the ring and applies it here as well. The local step is needed because
// BonusArrived drops the packet when it returns to its origin.
void RequestBonus(OrvelPlayer* player, const NETCOMMAND* record, int n, ProtocolCommand word) {
    const BonusLayout* in = PacketLayout<BonusLayout>(record, n);
    if (in == nullptr) return;
    uint16_t rate = in->rate;
    PacketBuilder<> out;
    BonusLayout* p = out.pp_Layout<BonusLayout>(word);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    p->rate = rate;
    ZoneRing::zr_Send(out, out.pp_Length());
    // The command word decides which rate is set: the exp word sets exp, otherwise item.
    SetBonusAll(word.Is(proto::NC_MAP_EXPBONUS_RNG.Word()), rate);
}

} // namespace

namespace PlayerRing {

// The head by which the origin zone finds the asker when the packet returns. Without a player it
// holds kNoHandle and character number 0; the handle is cut to 16 bits.
ZoneRing::RingHead HeadOf(OrvelPlayer* player) {
    if (player == nullptr) return ZoneRing::zr_OwnHead(ZoneRing::kNoHandle, 0);
    return ZoneRing::zr_OwnHead(uint16_t(player->so_OwnHandle()), player::ObjectOps::Of(*player).sp_GetCharNo(*player));
}

// With house set, a player inside a mini house is reported at the place of the house object.
bool PlaceOf(OrvelPlayer& player, bool house, PlaceLayout* out) {
    if (!ObjectPlace(player, out)) return false;
    if (house && player::ObjectOps::Of(player).sp_InMiniHouse(player)) {
        uint16_t handle = house::ObjectOps::Of(player).so_mh_GetMiniHouseHandle(player);
        OrvelObject* miniHouse = g_OrvelObjectManager.som_GetObject(handle);
        // Held apart from out, so a handle that finds nothing, another type or an unmarked house
        // leaves the player's own place standing. The type is tested because a handle alone does
        // not tell what it refers to.
        PlaceLayout at;
        if (miniHouse != nullptr && miniHouse->so_ObjectType() == ObjectKind::MiniHouse && ObjectPlace(*miniHouse, &at))
            *out = at;
    }
    return true;
}

// The place test comes first, so the map's rule is not asked for a player who is on no map.
bool MapSummonCheck(OrvelPlayer& player) {
    PlaceLayout here;
    return ObjectPlace(player, &here) && player::ObjectOps::Of(player).sp_MapSummonCheck(player);
}

// Used for both ends of a normal user's search: on the found player to fill the answer's allowed
// field, and on the asker before it is moved.
bool MapSearchCheck(OrvelPlayer& player) {
    PlaceLayout here;
    return ObjectPlace(player, &here) && player::ObjectOps::Of(player).sp_MapSearchCheck(player);
}

// Copies the place into the types so_ply_BriefLink takes by pointer. A link that is refused is not
// reported back here.
void BriefLink(OrvelPlayer& player, const PlaceLayout& place) {
    Name3 map = place.map;
    LocationRecord point{place.x, place.y};
    player.so_ply_BriefLink(&map, &point);
}

// Starts a round of the link test. The listen handler adds an address at each stop and lists them
// all to this player when the packet is back.
void LinkTest(OrvelPlayer* player) {
    PacketBuilder<> out;
    out.pp_Layout<LinkTestLayout>(proto::NC_MISC_ZONERINGLINKTEST_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    ZoneRing::zr_Send(out, out.pp_Length());
}

} // namespace PlayerRing

// ---- find ----

void ZoneRingPacketFindPlayer::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    // A record that does not fit the layout ends the request without a notice.
    const PlayerSearchLayout* in = PacketLayout<PlayerSearchLayout>(record, n);
    if (in == nullptr) return;
    Name5 name = in->name;
    if (OrvelPlayer* found = g_OrvelObjectManager.som_FindPlayer(name)) {
        PlaceLayout place;
        // The player is known here but on no map, so the failure is reported at once instead of
        // asking the ring. Passing true gives the mini house's place for a player inside one.
        if (!PlaceOf(*found, true, &place)) {
            zrpb_Faulure(player, record, n);
            return;
        }
        // The local answer takes the same layout as one from the ring, so zrpb_Success serves
        // both. Its head stays zero, as zrpb_Success reads the name and place.
        PlayerFoundLayout answer{};
        answer.place = place;
        answer.name = name;
        zrpb_Success(player, reinterpret_cast<const NETCOMMAND*>(&answer), int(sizeof answer));
        return;
    }
    // The player is not known here, so the outcome comes later, through the listen handlers for
    // found answers and returned requests.
    PacketBuilder<> out;
    PlayerSearchLayout* p = out.pp_Layout<PlayerSearchLayout>(proto::NC_CHAR_PLAYERSEARCH_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    p->name = name;
    ZoneRing::zr_Send(out, out.pp_Length());
}

// Tells the asker where the player is and then links the asker there, so a find also moves whoever
// asked.
void ZoneRingPacketFindPlayer::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    const PlayerFoundLayout* in = PacketLayout<PlayerFoundLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    PlaceLayout place = in->place;
    char b1[21], b2[13];
    Notice(player, "%s is at %s %d/%d", RingText(in->name, b1), RingText(place.map, b2), place.x, place.y);
    BriefLink(*player, place);
}

// The record is the request itself, both when it fails here and when it returns unserved, so the
// name is read from the search layout.
void ZoneRingPacketFindPlayer::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (const PlayerSearchLayout* in = PacketLayout<PlayerSearchLayout>(record, n)) NotInGame(player, in->name);
}

// ---- summon ----

void ZoneRingPacketSummonPlayer::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    const PlayerSummonLayout* in = PacketLayout<PlayerSummonLayout>(record, n);
    if (in == nullptr) return;
    // On success the found player is handed over, since it is the one to move; on failure the
    // asker is, to be told.
    if (OrvelPlayer* found = g_OrvelObjectManager.som_FindPlayer(in->name)) {
        PlaceLayout here;
        if (PlaceOf(*found, false, &here))
            zrpb_Success(found, record, n);
        else
            zrpb_Faulure(player, record, n);
        return;
    }
    PacketBuilder<> out;
    PlayerSummonLayout* p = out.pp_Layout<PlayerSummonLayout>(proto::NC_CHAR_PLAYERSUMMON_RNG);
    *p = *in;
    // Copying the whole record also replaced the command word and head set up before it. Both are
    // written again after the copy, so the name and target place are what remains of the input.
    out.pp_SetProtocol(proto::NC_CHAR_PLAYERSUMMON_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    ZoneRing::zr_Send(out, out.pp_Length());
}

// The player here is the summoned one, not the summoner. It is linked to the place the request
// carries, and nobody is sent a notice.
void ZoneRingPacketSummonPlayer::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    const PlayerSummonLayout* in = PacketLayout<PlayerSummonLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    BriefLink(*player, in->to);
}

// Called with the summoner, who hears nothing unless the summon fails this way.
void ZoneRingPacketSummonPlayer::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (const PlayerSummonLayout* in = PacketLayout<PlayerSummonLayout>(record, n)) NotInGame(player, in->name);
}

// ---- kick ----

void ZoneRingPacketKickPlayerOut::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    const KickPlayerOutLayout* in = PacketLayout<KickPlayerOutLayout>(record, n);
    if (in == nullptr) return;
    PlaceLayout place;
    // A player known here but on no map is not kicked by this path; the request goes into the ring
    // as for an unknown name.
    if (OrvelPlayer* found = InGameHere(in->name, &place)) {
        found->so_Disconnect(kKickReason, 0, 0);
        // Builds the record a remote zone would answer with, so the notice is the same for both.
        // The name comes from the request, not from the player just disconnected.
        PlayerBannedLayout banned{};
        banned.name = in->name;
        zrpb_Success(player, reinterpret_cast<const NETCOMMAND*>(&banned), int(sizeof banned));
        return;
    }
    PacketBuilder<> out;
    KickPlayerOutLayout* p = out.pp_Layout<KickPlayerOutLayout>(proto::NC_CHAR_KICKPLAYEROUT_RNG);
    *p = *in;
    // The word and head are written after the copy, which would otherwise leave the input's own in
    // place.
    out.pp_SetProtocol(proto::NC_CHAR_KICKPLAYEROUT_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    ZoneRing::zr_Send(out, out.pp_Length());
}

// The player is the one who asked for the kick. It is not tested for null here because Notice does
// that.
void ZoneRingPacketKickPlayerOut::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    const PlayerBannedLayout* in = PacketLayout<PlayerBannedLayout>(record, n);
    if (in == nullptr) return;
    char b[21];
    Notice(player, "%s is banned", RingText(in->name, b));
}

// Expects the kick request, not a banned answer: it is the request that comes back when no zone
// served it.
void ZoneRingPacketKickPlayerOut::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (const KickPlayerOutLayout* in = PacketLayout<KickPlayerOutLayout>(record, n)) NotInGame(player, in->name);
}

// ---- bonus ----

void ZoneRingPacketExpBonus::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    RequestBonus(player, record, n, proto::NC_MAP_EXPBONUS_RNG);
}
// Applies a rate that arrived through the ring. The player is unused, and BonusArrived passes null
// for it.
void ZoneRingPacketExpBonus::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (const BonusLayout* in = PacketLayout<BonusLayout>(record, n)) SetBonusAll(true, in->rate);
}
// The same path as for exp, but the item word makes RequestBonus replace the item rate and keep
// exp.
void ZoneRingPacketItemBonus::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    RequestBonus(player, record, n, proto::NC_MAP_ITEMBONUS_RNG);
}
// False selects the item rate, so each map keeps the exp rate it has.
void ZoneRingPacketItemBonus::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    if (const BonusLayout* in = PacketLayout<BonusLayout>(record, n)) SetBonusAll(false, in->rate);
}

// ---- search by a normal user ----

void ZoneRingPacketFindPlayerByNormalUser::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    const PlayerSearchLayout* in = PacketLayout<PlayerSearchLayout>(record, n);
    if (in == nullptr) return;
    Name5 name = in->name;
    if (OrvelPlayer* found = g_OrvelObjectManager.som_FindPlayer(name)) {
        PlaceLayout place;
        // Passing false gives the player's own place, even inside a mini house.
        if (!PlaceOf(*found, false, &place)) {
            zrpb_Faulure(player, record, n);
            return;
        }
        PlayerFoundByNormalUserLayout answer{};
        answer.place = place;
        answer.name = name;
        // The found player's side of the check is settled now and carried in the answer; the
        // asker's side is checked in zrpb_Success.
        answer.allowed = MapSearchCheck(*found) ? kMoveAllowed : kMoveRefused;
        zrpb_Success(player, reinterpret_cast<const NETCOMMAND*>(&answer), int(sizeof answer));
        return;
    }
    PacketBuilder<> out;
    PlayerSearchLayout* p = out.pp_Layout<PlayerSearchLayout>(proto::NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), HeadOf(player));
    p->name = name;
    ZoneRing::zr_Send(out, out.pp_Length());
}

// The asker is moved only if the found player's check allowed it and the asker's own map does too.
// Otherwise nothing happens, and unlike the other find no place is told.
void ZoneRingPacketFindPlayerByNormalUser::zrpb_Success(Player* player, const NETCOMMAND* record, int n) {
    const PlayerFoundByNormalUserLayout* in = PacketLayout<PlayerFoundByNormalUserLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    if (in->allowed != kMoveAllowed || !MapSearchCheck(*player)) return;
    BriefLink(*player, in->place);
}

// Reads the returned request, which has the same layout as the other find's.
void ZoneRingPacketFindPlayerByNormalUser::zrpb_Faulure(Player* player, const NETCOMMAND* record, int n) {
    if (const PlayerSearchLayout* in = PacketLayout<PlayerSearchLayout>(record, n)) NotInGame(player, in->name);
}

// ---- the listen session's handlers ----

void WorldZoneListenPackets::zls_NC_MISC_ZONERINGLINKTEST_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG";
    Where where;
    const LinkTestLayout* in = ZoneRing::zr_Arrive<LinkTestLayout>(name, packet, n, &where);
    if (in == nullptr || where == ZoneRing::kStray) return;
    // The count comes from the packet, so the length it implies is checked against n before
    // anything is copied.
    int count = in->count;
    int length = int(sizeof(LinkTestLayout)) + kIPWidth * count;
    if (!PacketHasLength(name, n, length)) return;
    // Room is needed for one more address, and the count has to fit a byte: 254 can still become
    // 255, while 255 would wrap to 0. A packet at either limit ends here and is not passed on.
    if (length + kIPWidth >= ProtocolPacket::kMaxSendLength || count >= 255) {
        g_Assert.ac_AssertFail("ZoneListenSession::zls_NC_MISC_ZONERINGLINKTEST_RNG : Packet Too Long", length);
        return;
    }
    PacketBuilder<> out;
    char* p = out.pp_Data();
    memcpy(p, packet, size_t(length));
    // The address is written right behind the ones already there, and then count and length grow
    // together, so the next zone's length check holds.
    memcpy(p + length, g_ZoneIPContainer.zipc_GetNextIP().fn_Bytes, kIPWidth);
    reinterpret_cast<LinkTestLayout*>(p)->count = uint8_t(count + 1);
    length += kIPWidth;
    // Any zone but the origin sends the longer copy on and is done.
    if (where == ZoneRing::kInRing) {
        ZoneRing::zr_Send(out, length);
        return;
    }
    // Back at the origin, whose own entry has just been added: a packet that arrives with 3
    // addresses is reported as 4. If the asker is gone, the result is dropped.
    OrvelPlayer* asker = ZoneListenSession::zls_GetOriginPlayer(p);
    if (asker == nullptr) return;
    Notice(asker, "%d mechines travel complete", count + 1);
    // count is still the number that arrived, so running up to and including it covers the added
    // address too.
    for (int i = 0; i <= count; ++i) {
        // One zeroed byte more than an address, so a text that fills its width still ends.
        char ip[kIPWidth + 1] = {};
        memcpy(ip, p + sizeof(LinkTestLayout) + size_t(kIPWidth * i), kIPWidth);
        asker->so_ply_Notice(ip);
    }
}

namespace {

// The player who asked, back at the origin; null (nothing to tell) elsewhere.
OrvelPlayer* AskerBack(Where where, const NETCOMMAND* packet) {
    return where == ZoneRing::kAtOrigin ? ZoneListenSession::zls_GetOriginPlayer(packet) : nullptr;
}

// An answer (4/105, 4/108, 4/174) goes on round the ring until it reaches
// the zone that asked, where the kind reports it.
template <class Layout>
void AnswerArrived(const char* handler, ZoneRingPacketBase& kind, NETCOMMAND* packet, int n) {
    // The kind is told through zrpb_Success, with the asker in place of a player passed by the
    // request side. A stray packet, or one whose asker has left, falls through both branches and
    // is dropped.
    Where where;
    const Layout* in = ZoneRing::zr_Arrive<Layout>(handler, packet, n, &where);
    if (where == ZoneRing::kInRing)
        ZoneRing::zr_PassOn(packet, int(sizeof *in));
    else if (OrvelPlayer* asker = AskerBack(where, packet))
        kind.zrpb_Success(asker, packet, n);
}

// A request for a named player: served by serve where the player is here
// and in game, otherwise passed on; back at its origin nobody served it.
template <class Layout, class Serve>
void RequestArrived(const char* handler, ZoneRingPacketBase& kind, NETCOMMAND* packet, int n, Serve serve) {
    // The record is read only for kInRing, so zr_Arrive must give a valid one with that result.
    // Stray packets do nothing.
    Where where;
    const Layout* in = ZoneRing::zr_Arrive<Layout>(handler, packet, n, &where);
    if (where == ZoneRing::kInRing) {
        PlaceLayout place;
        // A served request is not passed on, so at most one zone acts on it. The find and kick
        // handlers send an answer in its place; a summon leaves the ring here.
        if (OrvelPlayer* found = InGameHere(in->name, &place))
            serve(*in, *found, place);
        else
            ZoneRing::zr_PassOn(packet, int(sizeof *in));
    } else if (OrvelPlayer* asker = AskerBack(where, packet)) {
        // Hands over the request packet itself, which is why each zrpb_Faulure reads its request's
        // layout.
        kind.zrpb_Faulure(asker, packet, n);
    }
}

} // namespace

// Answers from the zone the player is in. The lambda needs the packet as well as the record, since
// the asker's head is copied from it.
void WorldZoneListenPackets::zls_NC_CHAR_PLAYERSEARCH_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    RequestArrived<PlayerSearchLayout>(
        "ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_RNG", g_ZoneRingPacketFindPlayer, packet, n,
        [packet](const PlayerSearchLayout& in, OrvelPlayer&, const PlaceLayout& place) {
            PacketBuilder<> out;
            BuildFound<PlayerFoundLayout>(out, proto::NC_CHAR_PLAYERFOUND_RNG, packet, place, in.name);
            ZoneRing::zr_Send(out, out.pp_Length());
        });
}

// At the asker's zone this ends in the find's zrpb_Success, which gives the place and links the
// asker to it.
void WorldZoneListenPackets::zls_NC_CHAR_PLAYERFOUND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    AnswerArrived<PlayerFoundLayout>("ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_RNG", g_ZoneRingPacketFindPlayer,
                                     packet, n);
}

void WorldZoneListenPackets::zls_NC_CHAR_PLAYERSUMMON_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    RequestArrived<PlayerSummonLayout>("ZoneListenSession::zls_NC_CHAR_PLAYERSUMMON_RNG", g_ZoneRingPacketSummonPlayer,
                                       packet, n, [packet, n](const PlayerSummonLayout&, OrvelPlayer& found, const PlaceLayout&) {
                                           // Called with the player found in this zone, who is
                                           // linked to the summoner's place. No answer is sent, so
                                           // the summoner is not told of a success.
                                           g_ZoneRingPacketSummonPlayer.zrpb_Success(&found, packet, n);
                                       });
}

void WorldZoneListenPackets::zls_NC_CHAR_KICKPLAYEROUT_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    RequestArrived<KickPlayerOutLayout>(
        "ZoneListenSession::zls_NC_CHAR_KICKPLAYEROUT_RNG", g_ZoneRingPacketKickPlayerOut, packet, n,
        [packet](const KickPlayerOutLayout& in, OrvelPlayer& found, const PlaceLayout&) {
            // The player is disconnected before the answer goes out. The name for the answer is
            // taken from the packet, so it does not depend on the player any more.
            found.so_Disconnect(kKickReason, 0, 0);
            PacketBuilder<> out;
            PlayerBannedLayout* p = out.pp_Layout<PlayerBannedLayout>(proto::NC_CHAR_PLAYERBANNED_RNG);
            // The head is copied as in BuildFound, which cannot be used here because it also fills
            // in a place.
            memcpy(out.pp_Data() + 2, packet + 2, ZoneRing::kHeadLength - 2);
            p->name = in.name;
            ZoneRing::zr_Send(out, out.pp_Length());
        });
}

// Tells the asker that the named player is banned, once the answer has reached its zone.
void WorldZoneListenPackets::zls_NC_CHAR_PLAYERBANNED_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    AnswerArrived<PlayerBannedLayout>("ZoneListenSession::zls_NC_CHAR_PLAYERBANNED_RNG", g_ZoneRingPacketKickPlayerOut,
                                      packet, n);
}

void WorldZoneListenPackets::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    RequestArrived<PlayerSearchLayout>(
        "ZoneListenSession::zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG", g_ZoneRingPacketFindPlayerByNormalUser, packet,
        n, [packet](const PlayerSearchLayout& in, OrvelPlayer& found, const PlaceLayout& place) {
            PacketBuilder<> out;
            PlayerFoundByNormalUserLayout* f = BuildFound<PlayerFoundByNormalUserLayout>(
                out, proto::NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG, packet, place, in.name);
            // Decided in this zone because the check needs the found player and its map, which the
            // asker's zone does not have.
            f->allowed = MapSearchCheck(found) ? kMoveAllowed : kMoveRefused;
            ZoneRing::zr_Send(out, out.pp_Length());
        });
}

// The asker's zone makes the second check, on the asker's own map, before it links the asker.
void WorldZoneListenPackets::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    AnswerArrived<PlayerFoundByNormalUserLayout>("ZoneListenSession::zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG",
                                                 g_ZoneRingPacketFindPlayerByNormalUser, packet, n);
}

namespace {
// In the ring the rate goes on, then applies here; back at its origin it has
// been applied everywhere and is dropped.
void BonusArrived(const char* handler, ZoneRingPacketBase& kind, NETCOMMAND* packet, int n) {
    Where where;
    const BonusLayout* in = ZoneRing::zr_Arrive<BonusLayout>(handler, packet, n, &where);
    // Strays are dropped along with the returned packet, so a zone does not apply the rate a
    // second time when its own request comes home.
    if (where != ZoneRing::kInRing) return;
    // Copied before the packet is handed on, so the rate applied here does not depend on what
    // passing it on does to the buffer.
    BonusLayout copy = *in;
    ZoneRing::zr_PassOn(packet, int(sizeof copy));
    kind.zrpb_Success(nullptr, reinterpret_cast<const NETCOMMAND*>(&copy), int(sizeof copy));
}
} // namespace

// The kind passed in decides which rate changes: its zrpb_Success sets exp on this zone's maps.
void WorldZoneListenPackets::zls_NC_MAP_EXPBONUS_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    BonusArrived("ZoneListenSession::zls_NC_MAP_EXPBONUS_RNG", g_ZoneRingPacketExpBonus, packet, n);
}

// As for exp, with the item kind, whose zrpb_Success leaves the exp rates as they are.
void WorldZoneListenPackets::zls_NC_MAP_ITEMBONUS_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    BonusArrived("ZoneListenSession::zls_NC_MAP_ITEMBONUS_RNG", g_ZoneRingPacketItemBonus, packet, n);
}
