/*
 * Answers the ring's questions by forwarding them to the object manager, the player itself, or the
 * player and house operations. Places and both map checks go through PlaceOf first, so a player
 * without a map is turned away early. The bonus setters walk the field list taken from ZoneFields,
 * so a container set there is honoured.
 */
#include "world/ZoneRingWorldPort.h"

#include "foundation/PooledList.h"
#include "house/HouseObjectOps.h"
#include "player/PlayerService.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The object's map and position; false while it stands on no map.
bool PlaceOf(const OrvelObject& o, RingPlace* out) {
    // A map pointer alone is not enough: the object must also be marked. On false, out is left
    // untouched.
    const FieldMapBase* map = o.so_GetFieldMap();
    if (map == nullptr || !o.so_IsMarked()) return false;
    out->map = map->fm_Name;
    out->x = o.so_GetLocationX();
    out->y = o.so_GetLocationY();
    return true;
}

template <class Fn>
void ForEachMap(Fn fn) {
    ListTraveler<FieldMap> t(&ZoneFields());
    while (t.lt_Next())
        if (FieldMap* map = t.lt_Get()) fn(*map);
}

} // namespace

OrvelPlayer* ZoneRingWorldPort::som_FindPlayerByName(const Name5& name) { return g_OrvelObjectManager.som_FindPlayer(name); }

OrvelPlayer* ZoneRingWorldPort::som_FindPlayer(uint32_t charNo) { return g_OrvelObjectManager.som_FindPlayer(charNo); }

OrvelPlayer* ZoneRingWorldPort::som_GetPlayer(uint16_t handle) {
    return CastToPlayer(g_OrvelObjectManager.som_GetObject(handle));
}

uint16_t ZoneRingWorldPort::so_GetHandle(OrvelPlayer& player) { return uint16_t(player.so_OwnHandle()); }

uint32_t ZoneRingWorldPort::sp_GetCharNo(OrvelPlayer& player) {
    return player::ObjectOps::Of(player).sp_GetCharNo(player);
}

Name5 ZoneRingWorldPort::sp_GetCharName(OrvelPlayer& player) { return player.so_GetName(); }

bool ZoneRingWorldPort::so_GetPlace(OrvelPlayer& player, bool house, RingPlace* out) {
    if (!PlaceOf(player, out)) return false;
    // The house replaces the player's place only if its handle yields a MiniHouse that itself
    // passes PlaceOf; otherwise the player's own place stays in out. With the player at (10, 20)
    // and the house at (50, 60), house=true gives (50, 60), house=false (10, 20).
    if (house && player::ObjectOps::Of(player).sp_InMiniHouse(player)) {
        uint16_t handle = house::ObjectOps::Of(player).so_mh_GetMiniHouseHandle(player);
        OrvelObject* miniHouse = g_OrvelObjectManager.som_GetObject(handle);
        RingPlace at;
        if (miniHouse != nullptr && miniHouse->so_ObjectType() == ObjectKind::MiniHouse && PlaceOf(*miniHouse, &at))
            *out = at;
    }
    return true;
}

// Off a map neither check passes; on one, the map's options decide.
bool ZoneRingWorldPort::sp_MapSummonCheck(OrvelPlayer& player) {
    RingPlace here;
    return PlaceOf(player, &here) && player::ObjectOps::Of(player).sp_MapSummonCheck(player);
}

bool ZoneRingWorldPort::sp_MapSearchCheck(OrvelPlayer& player) {
    RingPlace here;
    return PlaceOf(player, &here) && player::ObjectOps::Of(player).sp_MapSearchCheck(player);
}

void ZoneRingWorldPort::so_ply_Notice(OrvelPlayer& player, const char* text) { player.so_ply_Notice(text); }

void ZoneRingWorldPort::so_ply_BriefLink(OrvelPlayer& player, const RingPlace& place) {
    LocationRecord point{place.x, place.y};
    player.so_ply_BriefLink(&place.map, &point);
}

void ZoneRingWorldPort::so_Disconnect(OrvelPlayer& player, int code) { player.so_Disconnect(code, 0, 0); }

void ZoneRingWorldPort::fc_SetExpBonusAll(uint16_t rate) {
    ForEachMap([rate](FieldMap& map) {
        int32_t exp, item;
        // Both rates are set together, so the item rate is read first and handed back: exp 100,
        // item 150 and rate 200 become 200 and 150.
        map.fm_GetBonusRate(&exp, &item);
        map.fm_SetBonusRate(rate, item);
    });
}

void ZoneRingWorldPort::fc_SetItemBonusAll(uint16_t rate) {
    ForEachMap([rate](FieldMap& map) {
        int32_t exp, item;
        // Here the exp rate is the one carried over, map by map.
        map.fm_GetBonusRate(&exp, &item);
        map.fm_SetBonusRate(exp, rate);
    });
}

void ZoneRingWorldPort_Install() {
    // Static, so the installed pointer outlives this call.
    static ZoneRingWorldPort port;
    ZoneRingPort::Install(&port);
}
