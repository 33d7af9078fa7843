/*
 * Two scan visitors and the map operations that run them from the map's centre object; a visitor
 * returns true to go on and false to end the scan.
 */
#include "world/ClusterVisitors.h"

#include "world/FieldMap.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;

bool IsAnybody::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    uint8_t kind = met != nullptr ? met->so_ObjectType() : 0xFF;
    // A null object gets kind 0xFF and is skipped here, which also keeps the shift below 32. Mask
    // 4 matches kind 2.
    if (kind >= 32 || ((mask_ >> kind) & 1) == 0) return true;
    found_ = true;
    return false;
}

bool KickPlayer::kp_Kick(const FieldMap& map, OrvelObject& player) {
    MapLinkRecord link{};
    if (!map.fm_GetRegenCityLinkData(&link)) return false;
    player.so_LinkToReserv(link, 0);
    return true;
}

bool KickPlayer::ali_Work(OrvelObject*, OrvelObject* met, uint32_t) {
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(met)) kp_Kick(map_, *player);
    // Goes on even when a kick fails, so one player doesn't end the scan for the rest.
    return true;
}

// --- the map operations that use them ---

bool FieldMap::fm_Exist(uint32_t kindMask) {
    OrvelObjectClass::OrvelAxialFlag* centre = fm_GetCenterObject();
    // Without a centre object there is nothing to scan from, and the answer is false.
    if (centre == nullptr) return false;
    IsAnybody anybody(kindMask);
    centre->so_AllInMap1(&anybody, false);
    return anybody.ia_Found();
}

void FieldMap::fm_KickAll() {
    OrvelObjectClass::OrvelAxialFlag* centre = fm_GetCenterObject();
    if (centre == nullptr) return;
    KickPlayer kick(*this);
    centre->so_AllInMap1(&kick, false);
}
