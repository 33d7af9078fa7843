// The globals with which scripts act on fighting: abnormal states on one
// object, around a caster or inside an area bitmap; aggro; damage, heal and
// static damage; AI bindings; and the map-wide rules (free battle, revive
// items and skills, revive delay, revive all). Each gives up (no result) on
// a missing object or argument.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstatePackets.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/MagicField.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "combat/NormalAttack.h"
#include "combat/Targets.h"
#include "combat/skill/Polymorph.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "lua/LuaGlobals.h"
#include "mob/MobService.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListVisitors.h"
#include "world/BmpDataBox.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/TargetInform.h"

namespace lua {

using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::AbStateEntry;
using OrvelObjectClass::OrvelObject;

namespace {

// Script-set states carry this source kind.
constexpr int32_t kLuaCombatScriptSource = 9;
// The 9/60 source code of a script's damage.
constexpr uint16_t kLuaCombatDamageSource = 449;

// The default index is the state count, one past the last valid index, so an unfilled value cannot
// pass for a state.
struct LuaCombatAbstate {
    uint16_t index = abstate::kAbstateCount;
    const AbStateEntry* entry = nullptr;
};

// The state of a name argument and its dictionary entry; false when either
// is unknown.
bool LuaCombatAbstateOf(lua_State* L, int arg, LuaCombatAbstate* out) {
    const char* name = lg_Text(L, arg);
    if (name == nullptr) return false;
    const uint16_t index = AbState::as_IndexFromName(name);
    if (index >= abstate::kAbstateCount) return false;
    const AbStateEntry* entry = AbState::as_FromIndex(index);
    // An entry without its row is refused as well. The output is written only after all the tests,
    // so on false it keeps what it held.
    if (entry == nullptr || entry->row == nullptr) return false;
    *out = {index, entry};
    return true;
}

// The set and its four steps after: the bit, the broadcast with the strength
// the set stored, the holder's client told, the values recalculated.
bool LuaCombatSetAbstate(OrvelObject& o, OrvelObject* caster, const LuaCombatAbstate& state, int32_t strength,
                         int32_t keepMs) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(o);
    AbnormalStateContainer::AbstateSetArgs a;
    a.caster = caster;
    a.index = state.index;
    a.strength = uint32_t(strength);
    a.entry = state.entry;
    a.start = ServerTick::Now();
    a.keepMs = uint32_t(keepMs);
    a.sourceKind = kLuaCombatScriptSource;
    // When the set is refused, none of the later steps may run, or clients would be told of a
    // state the object does not have.
    if (!ops.so_AbnormalState_Set(o, a)) return false;
    ops.so_SetAbstateBit(o, state.index);
    // LastSetStrength names no object and answers for the latest set, so no other set may come
    // between the one above and this line.
    ops.so_AbnormalState_BroadcastSet(o, state.index, uint32_t(keepMs), AbnormalStateContainer::LastSetStrength());
    ops.so_AbnormalState_Inform(o, state.index, uint32_t(keepMs), true);
    o.smo_SetParameterChanged();
    return true;
}

// Every player of the map, through its centre object.
std::vector<OrvelObject*> LuaCombatPlayersOf(OrvelObject* centre) {
    AxialListPlayerList players;
    // Without a centre object the list stays empty, and a send to the map reaches nobody.
    if (centre != nullptr) centre->so_AllInMap1(&players, false);
    return players.objects;
}

// The body begins at offset 2, behind the protocol number, so one body byte makes a length of 3
// and an empty body a length of 2. The bytes are copied before the length is checked, hence n must
// fit the 16-byte builder; the callers here pass 0 or 1. With n at 0 the body may be null, as it
// is never read.
void LuaCombatSendToMap(OrvelObject* centre, uint32_t department, uint32_t command, const uint8_t* body, int n) {
    PacketBuilder<16> p;
    char* d = p.pp_SetProtocol(department, command);
    for (int i = 0; i < n; ++i) d[2 + i] = char(body[i]);
    if (!p.pp_SetPacketLen(2 + n)) return;
    for (OrvelObject* player : LuaCombatPlayersOf(centre)) player->so_SendProtocol(p);
}

// Pets count only on request: cAggroReset takes them, cAggroSet does not.
bool LuaCombatIsAggroKind(const OrvelObject& o, bool withPets) {
    const uint8_t kind = o.so_ObjectType();
    return kind == ObjectKind::Mob || kind == ObjectKind::Bandit || kind == ObjectKind::Servant ||
           (withPets && kind == ObjectKind::Pet);
}

// The data of the active skill of a name argument; null when unknown.
const SkillDataIndex* LuaCombatSkillOf(lua_State* L, int arg) {
    const char* name = lg_Text(L, arg);
    // A missing name and an unknown one both end as -1. A known name of another kind than active
    // is refused too, before its id is used for the lookup.
    const int32_t v = name != nullptr ? SkillDataBoxNames::FindField(name, SIZE_MAX) : -1;
    if (v < 0 || SkillDataBoxNames::KindOf(v) != SkillDataBoxNames::kActive) return nullptr;
    return g_SkillDataBox.sdb_FindSkill(SkillDataBoxNames::IDOf(v));
}

// The cast of a null pointer gives null, so a missing object simply answers false.
bool LuaCombatIsMobile(OrvelObject* o) { return dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(o) != nullptr; }

} // namespace

// --- abnormal states ---

int cSetAbstate(lua_State* L) {
    FUNCTION_TRACE("cSetAbstate");
    OrvelObject* o = lg_Object(L, 1);
    LuaCombatAbstate state;
    if (o == nullptr || !LuaCombatAbstateOf(L, 2, &state)) return 0;
    // The object is its own caster unless argument 5 names another. A handle that finds no object
    // leaves this default and does not stop the call.
    OrvelObject* caster = o;
    if (lua_isnumber(L, 5))
        if (OrvelObject* named = lg_Object(L, 5)) caster = named;
    // The script gets a result only when the state was really set, so it can tell a refusal from
    // success.
    if (!LuaCombatSetAbstate(*o, caster, state, lg_Int(L, 3), lg_Int(L, 4))) return 0;
    return lg_Push1(L);
}

int cResetAbstate(lua_State* L) {
    FUNCTION_TRACE("cResetAbstate");
    OrvelObject* o = lg_Object(L, 1);
    const char* name = lg_Text(L, 2);
    if (o == nullptr || name == nullptr) return 0;
    const uint16_t index = AbState::as_IndexFromName(name);
    if (index >= abstate::kAbstateCount) return 0;
    // An object that cannot move is left alone, but the script still gets the success result.
    if (LuaCombatIsMobile(o)) abstate::ObjectOps::Of(*o).so_AbnormalState_Reset(*o, index);
    return lg_Push1(L);
}

int cSetAbstate_Range(lua_State* L) {
    FUNCTION_TRACE("cSetAbstate_Range");
    OrvelObject* caster = lg_Object(L, 1);
    const uint32_t range = uint32_t(lg_Int(L, 2));
    // The kind is cut to eight bits before the test, so 256 becomes 0 and is refused like a
    // missing one.
    const uint8_t kind = uint8_t(lg_Int(L, 3));
    LuaCombatAbstate state;
    if (caster == nullptr || range == 0 || kind == 0 || !LuaCombatAbstateOf(L, 4, &state)) return 0;
    const int32_t strength = lg_Int(L, 5), keepMs = lg_Int(L, 6);
    // The scan only gathers the objects of this kind; the states are set once it has ended, so no
    // set runs in the middle of the walk. Refusals on single objects are passed over.
    AxialListNearObjectList near(kind);
    caster->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), caster->so_GetLocation(), range, nullptr, &near, false,
                                 kNoObject);
    for (OrvelObject* o : near.objects) LuaCombatSetAbstate(*o, caster, state, strength, keepMs);
    return 0;
}

int cSetAbstateInArea(lua_State* L) {
    FUNCTION_TRACE("cSetAbstateInArea");
    // The centre object is just the way into the map's lists; the place of the effect comes from
    // arguments 6 and 7.
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    LuaCombatAbstate state;
    if (centre == nullptr || !LuaCombatAbstateOf(L, 2, &state)) return 0;
    const int32_t strength = lg_Int(L, 3), keepMs = lg_Int(L, 4);
    const char* area = lg_Text(L, 5);
    const BmpDataInfo* bmp = area != nullptr ? g_BmpDataBox.bdb_Find(area) : nullptr;
    // The row table below needs a grid with at least one row and one column, so an unknown or
    // empty area ends the call here.
    if (bmp == nullptr || bmp->bdi_Rows <= 0 || bmp->bdi_Columns <= 0 || bmp->bdi_Grid == nullptr) return 0;
    const LocationRecord at{lg_Int(L, 6), lg_Int(L, 7)};
    // The bitmap is one flat block, while the grid wants a pointer for each row. Row r starts at r
    // times the column count: with 20 columns, row 3 starts at byte 60.
    std::vector<const uint8_t*> rows(size_t(bmp->bdi_Rows));
    for (int32_t r = 0; r < bmp->bdi_Rows; ++r) rows[size_t(r)] = bmp->bdi_Grid.get() + size_t(r) * size_t(bmp->bdi_Columns);
    // The grid borrows the row table and the bitmap and owns neither, so the vector must live
    // until the scan is over.
    const AreaGrid grid{bmp->bdi_CenterRow, bmp->bdi_CenterColumn, bmp->bdi_Rows, bmp->bdi_Columns, rows.data()};
    AxialListSetAbstateInArea scan;
    scan.alsaia_SetArea(&grid, at.x, at.y);
    // The radius of the bitmap, measured from the script's point, bounds the search; the area must
    // be set on the visitor before this call.
    centre->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &at, uint32_t(bmp->bdi_Radius), nullptr, &scan, false,
                                 kNoObject);
    scan.alns_Sort();
    // The states are set without a caster, unlike in cSetAbstate_Range, since the script names a
    // place here and no object.
    for (uint32_t i = 0; i < scan.alns_GetCount(); ++i)
        LuaCombatSetAbstate(*scan.alns_GetObject(i), nullptr, state, strength, keepMs);
    return 0;
}

// --- aggro ---

int cAggroSet(lua_State* L) {
    FUNCTION_TRACE("cAggroSet");
    OrvelObject* m = lg_Object(L, 1);
    OrvelObject* target = lg_Object(L, 2);
    if (m == nullptr || target == nullptr || !LuaCombatIsAggroKind(*m, false)) return 0;
    const int32_t amount = lg_Int(L, 3);
    // An amount of 0 is raised to 1, so the call still adds some aggro for the target.
    mob::ObjectOps::Of(*m).so_mob_AppendAggro(*m, target, amount == 0 ? 1 : amount);
    return 0;
}

int cAggroReset(lua_State* L) {
    FUNCTION_TRACE("cAggroReset");
    OrvelObject* m = lg_Object(L, 1);
    OrvelObject* target = lg_Object(L, 2);
    if (m == nullptr || target == nullptr || !LuaCombatIsAggroKind(*m, true)) return 0;
    // The amount is fixed here; a third argument from the script would not be read.
    mob::ObjectOps::Of(*m).so_mob_DecreaseAggro(*m, target, 1000);
    return 0;
}

// --- damage and heal ---

int cDamaged(lua_State* L) {
    FUNCTION_TRACE("cDamaged");
    OrvelObject* o = lg_Object(L, 1);
    const int32_t damage = lg_Int(L, 2);
    // A negative damage would be a heal past the maximum or a wrap to 1 HP.
    if (o == nullptr || damage <= 0) return 0;
    // Read before the hit, since the choice between wound and death depends on what was left.
    const int32_t hp = o->so_GetHP();
    // With an attacker named the hit can kill; without one the object keeps at least 1 HP. A
    // number that finds no object gives up and does not fall back to the form without attacker.
    if (lg_IsNumber(L, 3)) {
        OrvelObject* attacker = lg_Object(L, 3);
        if (attacker == nullptr) return 0;
        combat::ObjectOps& ops = combat::ObjectOps::Of(*o);
        // Damage equal to the HP left already kills: with 500 HP, 499 wounds and 500 kills. The
        // kill is credited with the HP that was left, so 800 damage on 500 HP counts as 500.
        if (hp > damage)
            ops.so_DamagedBy(*o, attacker, damage, 1000, 1);
        else
            ops.so_KilledBy(*o, attacker, hp, 0, 1);
    } else {
        // Never below 1: a loss of all that is left stops one short.
        const uint32_t loss = hp > 0 && damage >= hp ? uint32_t(hp - 1) : uint32_t(damage);
        // With 500 HP and 800 damage the loss is 499, with 200 damage it is 200. Players lose it
        // through the points service, other objects through their own method.
        if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(o))
            points::so_LostHP(*player, loss);
        else
            o->so_LostHP(loss);
    }
    auto* mobile = dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(o);
    // Objects that cannot move have no point sequence and send 0.
    const uint16_t serial = mobile != nullptr ? mobile->smo_NextPointSequence() : 0;
    // Sent after the loss, so the HP is the new value. The damage is the one the script asked for,
    // not the shortened loss: in the case of 500 HP and 800 damage without attacker, the packet
    // says 800 and 1 HP left.
    AbstatePackets::BroadcastPointOverTime(*o, uint32_t(o->so_GetHP()), uint16_t(damage), kLuaCombatDamageSource,
                                           serial, false);
    return lg_Push1(L);
}

int cHeal(lua_State* L) {
    FUNCTION_TRACE("cHeal");
    OrvelObject* o = lg_Object(L, 1);
    const int32_t amount = lg_Int(L, 2);
    // A negative amount must stop here, as the unsigned cast below would turn -1 into 4294967295.
    if (o == nullptr || amount <= 0) return 0;
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(o)) {
        points::so_Heal(*player, uint32_t(amount));  // tells those who look at him itself
    } else {
        o->so_Heal(uint32_t(amount));
        // The plain heal of other objects is followed by this notice to those who target them; the
        // player's road needs none.
        targets::so_ply_Send2WhoTargetMe(*o);
    }
    return lg_Push1(L);
}

int cStaticDamage(lua_State* L) {
    FUNCTION_TRACE("cStaticDamage");
    OrvelObject* o = lg_Object(L, 1);
    // Players only; cStaticDamage_smo takes every mobile object but gives the script no result.
    if (o == nullptr || CastToPlayer(o) == nullptr) return 0;
    normal_attack::smo_SetFixedDamage(*o, lg_Int(L, 2));
    return lg_Push1(L);
}

int cStaticDamage_smo(lua_State* L) {
    FUNCTION_TRACE("cStaticDamage_smo");
    OrvelObject* o = lg_Object(L, 1);
    // A missing or immobile object is passed over in silence, so the script cannot tell whether
    // the value was set.
    if (o != nullptr && LuaCombatIsMobile(o)) normal_attack::smo_SetFixedDamage(*o, lg_Int(L, 2));
    return 0;
}

int cMagicFieldSpread(lua_State* L) {
    FUNCTION_TRACE("cMagicFieldSpread");
    OrvelObject* caster = lg_Object(L, 1);
    if (caster == nullptr) return 0;
    const LocationRecord at{lg_Int(L, 2), lg_Int(L, 3)};
    const int32_t firstTick = lg_Int(L, 6);
    const SkillDataIndex* skill = LuaCombatSkillOf(L, 5);
    // The skill is settled before the field is allocated, so an unknown name leaves no unused
    // field with the object manager.
    if (skill == nullptr) return 0;
    ObjectHandle handle = kNoObject;
    // The static cast rests on the kind asked for in this call; both must change together. A
    // failed allocation stays null through the cast and is caught below.
    auto* field = static_cast<OrvelObjectClass::OrvelMagicField*>(
        g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::MagicField));
    if (field == nullptr) return 0;
    // A field that cannot be marked is freed by the spread: never touched after.
    if (magicfield::so_mgcfld_MagicFieldSpread(*field, caster, skill, at, 0) && firstTick == 1)
        field->so_mgcfld_FirstTickDelay();
    return lg_PushNumber(L, handle);
}

// --- AI scripts ---

int cAIScriptSet(lua_State* L) {
    FUNCTION_TRACE("cAIScriptSet");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    AIScriptBinding& binding = o->so_AIBinding();
    LuaScriptScenario* learnt = nullptr;
    // With a number, the object learns the script of the one it names; without, its binding is
    // emptied. A number that finds no object changes nothing.
    if (lg_IsNumber(L, 2)) {
        OrvelObject* teacher = lg_Object(L, 2);
        if (teacher == nullptr) return 0;
        learnt = teacher->so_GetAIBinding().instance;
    }
    // The teacher's instance was read above, before this wipe, so an object named as its own
    // teacher keeps its script. The fresh binding drops the function names set earlier.
    binding = AIScriptBinding{};
    binding.instance = learnt;
    // Both objects now share one scenario, but the learner starts with the entrance function alone
    // and not with the teacher's current names.
    if (learnt != nullptr) binding.ab_SetName(AIScriptBinding::Entrance, "Entrance");
    return lg_Push1(L);
}

int cTargetChangeNull(lua_State* L) {
    if (!lg_IsNumber(L, 1) || !lg_IsNumber(L, 2)) return 0;
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || CastToPlayer(o) == nullptr || o->so_IsDead()) return 0;
    combat::ObjectOps& ops = combat::ObjectOps::Of(*o);
    // The target is cleared only if it is still the one the script means. Handles are compared,
    // not objects, so a newer target chosen meanwhile is kept.
    if (ops.so_GetTargetHandle(*o) == lg_Handle(L, 2)) ops.so_ply_TargetChange(*o, nullptr);
    return 0;
}

// --- map-wide rules and player state ---

int cSetFreeBattle(lua_State* L) {
    FUNCTION_TRACE("cSetFreeBattle");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    if (centre == nullptr) return 0;
    // Lua counts only nil and false as false: a script that passes 0 turns the free battle on.
    const bool on = lua_toboolean(L, 2) != 0;
    map->fm_SetBattleFlag(on ? 1 : 0);
    // On and off differ by the command alone, 18 or 19; there is no body.
    LuaCombatSendToMap(centre, 6, on ? 18 : 19, nullptr, 0);
    return 0;
}

int cSetCanUseReviveItem(lua_State* L) {
    FUNCTION_TRACE("cSetCanUseReviveItem");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    if (centre == nullptr) return 0;
    const uint8_t on = lua_toboolean(L, 2) != 0 ? 1 : 0;
    // Bit 1 belongs to the items, bit 2 to the skills, and the other bit must survive: flags of 2
    // become 3 when switched on, and 3 goes back to 2 when switched off.
    map->fm_SetReviveFlags(uint8_t(on ? map->fm_GetReviveFlags() | 1u : map->fm_GetReviveFlags() & ~1u));
    LuaCombatSendToMap(centre, 6, 43, &on, 1);
    return 0;
}

int cSetCanUseReviveSkill(lua_State* L) {
    FUNCTION_TRACE("cSetCanUseReviveSkill");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr) return 0;
    const bool on = lua_toboolean(L, 2) != 0;
    // The mirror of the item switch on bit 2: flags of 1 become 3 and return to 1. This call sends
    // the clients nothing.
    map->fm_SetReviveFlags(uint8_t(on ? map->fm_GetReviveFlags() | 2u : map->fm_GetReviveFlags() & ~2u));
    return 0;
}

int cSetReviveDelayTime(lua_State* L) {
    FUNCTION_TRACE("cSetReviveDelayTime");
    FieldMap* map = lg_Map(L, 1);
    if (map == nullptr) return 0;
    // Without a number the delay goes back to 0.
    map->fm_SetReviveValue(lg_IsNumber(L, 2) ? lg_Int(L, 2) : 0);
    return 0;
}

int cRevivalAll(lua_State* L) {
    FUNCTION_TRACE("cRevivalAll");
    OrvelObject* centre = lg_Centre(lg_Map(L, 1));
    if (centre == nullptr) return 0;
    // Collected first: a revival may move the player off the map's lists.
    AxialListRevival all;
    // This walk fills the list, and the revivals start only when it is done.
    centre->so_AllInMap1(&all, false);
    all.alr_ReviveAll();
    return 0;
}

int cDePolymorph(lua_State* L) {
    FUNCTION_TRACE("cDePolymorph");
    OrvelObject* o = lg_Object(L, 1);
    // A dead player keeps his form, and other objects are passed over.
    if (o == nullptr || o->so_IsDead() || CastToPlayer(o) == nullptr) return 0;
    polymorph::sp_EndPolymorph(*o);
    return 0;
}

int cDePolymorph_Area(lua_State* L) {
    FUNCTION_TRACE("cDePolymorph_Area");
    FieldMap* map = lg_Map(L, 1);
    OrvelObject* centre = lg_Centre(map);
    // The name is tested as text first, because the next line reads it in another form without a
    // test.
    if (centre == nullptr || lg_Text(L, 2) == nullptr) return 0;
    AxialListAreaObjectList area(map, lg_Name8(L, 2), ObjectKind::Player);
    centre->so_AllInMap1(&area, false);
    // The whole area is listed before the first form ends; the dead are skipped one by one, as in
    // cDePolymorph.
    for (OrvelObject* o : area.alaol_GetList())
        if (!o->so_IsDead()) polymorph::sp_EndPolymorph(*o);
    return 0;
}

int cHideOtherPlayer(lua_State* L) {
    FUNCTION_TRACE("cHideOtherPlayer");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    PacketBuilder<8> p;
    char* d = p.pp_SetProtocol(27, 28);
    // One body byte behind the two of the protocol number, hence the length of 3 below.
    d[2] = char(uint8_t(lg_Int(L, 2)));
    if (!p.pp_SetPacketLen(3)) {
        g_Assert.ac_AssertFail("cHideOtherPlayer : Packet Too Long", 3);
        return 0;
    }
    // Players alone have a client to tell; for another object the packet is built and dropped.
    if (CastToPlayer(o) != nullptr) o->so_SendProtocol(p);
    return 0;
}

int cSetSightState(lua_State* L) {
    FUNCTION_TRACE("cSetSightState");
    OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr || o->so_IsDead()) return 0;
    const int32_t state = lg_Int(L, 2);
    // A state of 2 or more is ignored without a word to the script.
    if (state < 2) o->so_SetSightState(state);
    return 0;
}

} // namespace lua
