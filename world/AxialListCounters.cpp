/*
 * Visitors that a map scan hands each object it meets, one ali_Work call at a time, with the
 * running total kept in count_. The mob counters settle on one matching rule at construction and
 * share Counts to apply it, the area variant adding a position test. Their result turns false once
 * the total passes the limit, while the plain player counter and the drop item remover return true
 * every time.
 */
#include "world/AxialListCounters.h"

#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;

bool AxialListCount::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    (void)scanner, (void)d;
    if (met->so_ObjectType() == ObjectKind::Player)
        ++count_;
    return true;
}

AxialListMobCounter::AxialListMobCounter(uint16_t mobID, uint32_t value, uint8_t modeFlag, uint32_t limit)
    : mobID_(mobID), value_(value), modeFlag_(modeFlag), limit_(limit) {
    // A mobID other than 0xFFFF wins over modeFlag; with 0xFFFF, flag 0 gives Players, 2
    // GuildPlayers, and 1 or 3 Monsters.
    if (mobID != 0xFFFF)
        rule_ = Rule::MobID;
    else if (modeFlag == 0)
        rule_ = Rule::Players;
    else if (modeFlag == 2)
        rule_ = Rule::GuildPlayers;
    else
        rule_ = Rule::Monsters;
}

bool AxialListMobCounter::Counts(OrvelObject* o, bool areaModes) const {
    uint8_t mode = o->so_GetMode();
    bool playerMode = mode == 1 || mode == 2 || mode == 4 || mode == 6;
    switch (rule_) {
    case Rule::MobID:
        return o->so_GetMobID() == mobID_ && mode <= 2;
    case Rule::Players:
        return o->so_ObjectType() == ObjectKind::Player && playerMode;
    case Rule::GuildPlayers: {
        // The cast yields null for a non-player, so it is tested before the guild number is read.
        OrvelObjectClass::OrvelPlayer* p = CastToPlayer(o);
        return p != nullptr && playerMode && p->sp_GetGuildNo() == value_;
    }
    case Rule::Monsters:
        // Servants also pass the mob cast, so they are excluded explicitly, as is anything on
        // subLayer 3.
        if (CastToOrvelMob(o) == nullptr || CastToServant(o) != nullptr || o->so_GetFieldState()->subLayer == 3)
            return false;
        // The area counter takes a monster in any mode but 1 and 2 only at 0.
        return areaModes ? (mode == 0 || mode == 1 || mode == 2) : mode <= 2;
    }
    return false;
}

bool AxialListMobCounter::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    (void)scanner, (void)d;
    if (Counts(met, false))
        ++count_;
    // With limit 3 the third match still returns true and the fourth returns false, leaving count_
    // at 4.
    return count_ <= limit_;
}

AxialListMobInAreaCounter::AxialListMobInAreaCounter(uint16_t mobID, uint32_t value, uint8_t modeFlag, uint32_t limit,
                                                     FieldMapBase* map, const Name8& area)
    : AxialListMobCounter(mobID, value, modeFlag, limit), map_(map), area_(area) {}

bool AxialListMobInAreaCounter::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    (void)scanner, (void)d;
    // Without a map from the constructor, the first met object's map is adopted and kept for later
    // calls.
    if (map_ == nullptr)
        map_ = met->so_GetFieldMap();
    if (map_ != nullptr && Counts(met, true) &&
        map_->fm_IsInArea(area_, uint32_t(met->so_GetLocationX()), uint32_t(met->so_GetLocationY())))
        ++count_;
    return count_ <= limit_;
}

bool AxialListVanishDropItem::ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) {
    (void)scanner, (void)d;
    if (met->so_ObjectType() == ObjectKind::DropItem) {
        ++count_;
        met->so_RetrateFromMap();
    }
    return true;
}
