/*
 * Places the servants a skill calls up and gets them ready to fight. The two After functions run
 * behind a hit and call mdt_SkillBlast_Summon with blast kind 0 or 1; it takes each servant from
 * the object pool, finds its point with mdt_Summon_RegenLoc, puts it on the map and then sets
 * pattern, target, master and state. A servant that fails before it stands goes back to the pool
 * through Release.
 */
#include "combat/skill/ServantSummon.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/OrvelRadian.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelServant.h"

namespace skill_extras {

namespace {

bool MoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    // Negative coordinates are refused before the casts, which would turn them into huge
    // positions. No map, or a point outside it, counts as blocked.
    return m == nullptr || x < 0 || y < 0 || !m->fm_IsInside(x, y) ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

void DropState(Object& o, uint16_t index) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(o);
    if (!states.so_IsAbstateActive(o, index)) return;
    states.so_AbnormalState_Reset(o, index);
    states.so_ResetAbstateBit(o, index);
    states.so_AbnormalState_BroadcastReset(o, index);
}

// Back to the pool, off whatever map the placing reached.
void Release(Object* o, ObjectHandle h) {
    // Regeneration may fail before or after the servant was put on the map, so it is taken off
    // only if marked.
    if (o->so_IsMarked()) o->so_Unmark(0, false, 3);
    g_OrvelObjectManager.som_FreeObject(h, 0, 37);
}

} // namespace

bool mdt_Summon_RegenLoc(const SkillRecord* record, int n, const Object* caster, const LocationRecord* location,
                         LocationRecord* point, uint8_t* direction) {
    if (record == nullptr) return g_Assert.ac_AssertFail("MiscDataTable::mdt_Summon_RegenLoc - MiscData_Skill NULL", 0), false;
    if (caster == nullptr) return g_Assert.ac_AssertFail("MiscDataTable::mdt_Summon_RegenLoc - Caster NULL", 0), false;
    if (point == nullptr) return g_Assert.ac_AssertFail("MiscDataTable::mdt_Summon_RegenLoc - pRegenLoc NULL", 0), false;
    if (direction == nullptr) return g_Assert.ac_AssertFail("MiscDataTable::mdt_Summon_RegenLoc - pDirect NULL", 0), false;
    LocationRecord from;
    // Place 1 without a location ends in the same logged failure as an unknown place.
    if (record->place == 0) {
        from = *caster->so_GetLocation();
    } else if (record->place == 1 && location != nullptr) {
        from = *location;
    } else {
        g_Assert.ac_AssertFail("MiscDataTable::mdt_Summon_RegenLoc - mds_RegenLoc type default", record->place);
        return false;
    }
    *direction = uint8_t(caster->so_GetFacing() % 180);
    // With no distance all servants share the starting point and keep the caster's facing, without
    // the turn by n.
    if (record->distance == 0) {
        *point = from;
        return true;
    }
    *direction = SummonDirection(*direction, n, record->summonCount);
    const int64_t d = record->distance;
    // Directions run from 0 to 179 in steps of two degrees, and the sine and cosine are scaled by
    // 1024. The sum is made in 64 bits and clamped so that a point near the edge of the number
    // range cannot wrap.
    const LocationRecord aim{
        int32_t(std::clamp<int64_t>(from.x + d * OrvelRadian::sr_Sin(*direction) / 1024, INT32_MIN, INT32_MAX)),
        int32_t(std::clamp<int64_t>(from.y + d * OrvelRadian::sr_Cos(*direction) / 1024, INT32_MIN, INT32_MAX))};
    const auto* mobile = CastToMobileObject(const_cast<Object*>(caster));
    LocationRecord end;
    if (mobile == nullptr || !mobile->so_FindBlockLocateFrom(from, aim, uint32_t(d), &end, &MoveBlocked)) return false;
    // No progress at all from the start counts as failure; a path cut short by a block still gives
    // its last free point.
    if (end.x == from.x && end.y == from.y) return false;
    *point = end;
    return true;
}

int mdt_SkillBlast_Summon(Object& caster, Object* target, uint16_t skill, const LocationRecord* location,
                          int32_t blastKind) {
    const SkillRecord& r = g_SkillExtras.GetSkill(skill);
    // The record's multi flag must equal the blast kind. An area blast runs both After functions,
    // and this test keeps it from summoning twice.
    if (r.summonMob == 0xFFFF || blastKind != r.multi) return 0;
    FUNCTION_TRACE("MiscDataTable::mdt_SkillBlast_Summon");
    const FieldMapBase* map = caster.so_GetFieldMap();
    if (map == nullptr) {
        g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBlast_Summon : Map name null", int(skill));
        return 0;
    }
    char mapName[13] = {};
    // Twelve bytes go into a zeroed array of thirteen, so the name is terminated even when it
    // fills its field.
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    int made = 0;
    for (int n = 0; n < r.summonCount; ++n) {
        ObjectHandle h = kNoObject;
        Object* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Servant);
        auto* servant = o != nullptr ? CastToServant(o) : nullptr;
        if (servant == nullptr) {
            if (o != nullptr) g_OrvelObjectManager.som_FreeObject(h, 0, 37);
            g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBlast_Summon : Too many mob", int(skill));
            break;
        }
        if (g_ExtrasHooks.giveExplosion != nullptr) g_ExtrasHooks.giveExplosion(*o, r);
        LocationRecord at;
        uint8_t direction = 0;
        if (!mdt_Summon_RegenLoc(&r, n, &caster, location, &at, &direction)) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_SkillBlast_Summon : Get regenLocation fail", int(skill));
            // Ends the whole loop, while a failed regeneration below gives up this servant only
            // and tries the next.
            Release(o, h);
            break;
        }
        mob::RegenPlace place;
        place.mapName = mapName;
        place.x = at.x, place.y = at.y;
        place.degrees = int32_t(direction) * 2;
        place.handle = h;
        place.mobId = r.summonMob;
        place.flag = 1;
        const uint64_t owner = caster.so_GetDimension();
        // The caster's 64-bit dimension is handed over in two halves, low one first, so the
        // servant appears in the same dimension.
        place.dimension1 = uint32_t(owner), place.dimension2 = uint32_t(owner >> 32);
        if (mob::ObjectOps::Of(*o).so_mob_Regenerate(*o, place) != 0) {
            Release(o, h);
            continue;
        }
        ++made;
        if (auto* field = dynamic_cast<FieldMap*>(caster.so_GetFieldMap())) {
            // The script runs before the pattern, aggro, master and AI action are set, so it sees
            // a servant that has been placed but not yet given its orders.
            LuaScriptArgument::LuaArgumentServantSummon argument(field, o, &caster);
            field->fm_ScriptEvent(FieldMap::ServantSummon, argument);
        }
        DropState(*o, kProtected);
        // The pattern gets half the angle between neighbours: with 4 servants the step is 180 / 4
        // = 45 and the half is 22, in two-degree units.
        if (r.shot != 0 && r.summonCount > 0)
            servant->so_serv_SetPattern(r.shot, direction, (180 / r.summonCount) / 2, caster.so_GetLocationX(),
                                        caster.so_GetLocationY());
        // Trigger 4, or a blast on a point, has no usable target of its own, so the caster's
        // current target is taken. It may be null, and the aggro below is then left out.
        Object* aim = (r.trigger == 4 || target == nullptr) ? combat::ObjectOps::Of(caster).so_GetTarget(caster) : target;
        if (r.ai == 1 && aim != nullptr && aim != &caster) {
            mob::ObjectOps::Of(*o).so_mob_AppendAggro(*o, aim, kChaseAggro);
            DropState(*o, kProtected);
        }
        servant->so_serv_SetMaster(&caster);
        mob::ObjectOps::Of(*o).serv_SetAIAction(*o, r.ai, aim);
        // 792 stands for no state, so only lower indexes are set. The keep time is about 48 days,
        // in practice the servant's whole life.
        if (r.summonAbstate < kNoAbstate)
            abstate::ObjectOps::Of(*o).so_AbnormalState_SetByIndex(*o, o, r.summonAbstate, 1, true, kServantStateMs,
                                                                  kServantStateMs, 9);
    }
    return made;
}

void AfterObjectBlast(Object& caster, uint16_t skill, Object* target, const LocationRecord* location) {
    mdt_PostSkillBlast(caster, target, skill);
    // The blast may have ended the caster (a reflection).
    if (caster.so_GetFieldMap() == nullptr) return;
    mdt_SkillBlast_Summon(caster, target, skill, location, 0);
}

void AfterAreaTarget(Object& caster, uint16_t skill, Object& target) {
    // The hits of an area walk may take the caster off its map before the walk is over, so each
    // target tests it again.
    if (caster.so_GetFieldMap() == nullptr) return;
    mdt_SkillBlast_Summon(caster, &target, skill, target.so_GetLocation(), 1);
}

} // namespace skill_extras
