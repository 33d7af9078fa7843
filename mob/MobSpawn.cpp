/*
 * Places monsters, servants, NPCs, bandits, pets and effects on a map and looks after the
 * monster-like ones until their corpses are freed. A placing fills the MobSpawnState and the brief
 * record, marks the object on its map, resets its fighting state and ends in so_mob_RegenComplete,
 * which sets mode 1 and shows the object to those around. From then on sm_AIRoutine handles
 * removal, death and life time from the same state. Effects have a shorter path of their own
 * without MobSpawnState. InstallMobSpawn registers the operations and the state maker for these
 * kinds.
 */
#include "mob/MobSpawn.h"

#include "lua/LuaService.h"
#include "mob/NeighborhoodChecker.h"
#include "mob/MobBrain.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "mob/MobHatchery.h"
#include "mob/MobPlayerState.h"
#include "mob/MobRoaming.h"
#include "server/PacketFrame.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"
#include "world/BriefRecords.h"
#include "world/FieldMap.h"
#include "world/MobRowColumns.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectPackets.h"
#include "world/OrvelBandit.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPet.h"
#include "world/FieldContainer.h"
#include "world/ZoneFields.h"

namespace mob {

namespace {

// The MobInfoServer columns spawning reads.
constexpr size_t kEnemyDetect = 45;     // 32-bit
constexpr size_t kRoamFlag = 147;       // bit 0: roams
constexpr size_t kRoamCount = 148;      // low 7 bits
constexpr size_t kRoamDistance = 149;   // 16-bit
// MobWeapon: 0 in this 32-bit column makes the normal attack physical.
constexpr size_t kWeaponMagic = 109;
// Abstate 291: a newly placed monster is passed over by every selector for a while.
constexpr uint16_t kRegenShield = 291;
constexpr uint32_t kRegenShieldMs = 5000;

// Gives null when the monster has no data entry or its entry has no server row, so callers test
// the result before reading a column.
const uint8_t* ServerRow(const OrvelObjectClass::OrvelMob& mob) {
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    return e && e->server ? e->server->raw : nullptr;
}

// Bandit and pet records keep their position elsewhere; copy it into the
// monster record the monster's home reads.
void StoreLoginLocation(OrvelObjectClass::OrvelMob& mob) {
    // Both records are taken from the current location, so the location must be set before this is
    // called.
    mob.sm_HomeLocation() = *mob.so_GetLocation();
    mob.sm_SpawnPoint() = *mob.so_GetLocation();
}

void ShowAround(OrvelObjectClass::OrvelObject& o) {
    // The walk is centred on the object's own location, so the object must already stand at its
    // final place.
    o.so_AllOfRange_Class0(g_ScanSerial.sc_Next(), o.so_GetLocation(), 0, nullptr,
                           &OrvelObjectClass::OrvelObject::so_BroadcastBriefInfo, false, kNoObject);
}

int PutOnMap(OrvelObjectClass::OrvelObject& o, const char* mapName, int noSearch) {
    // A null name and an unknown map both answer 1. Otherwise the marking's own answer is
    // returned, and the callers take any non-zero value as a refusal.
    FieldMap* map = mapName ? ZoneFields().fc_FindFieldMap(Name3(mapName)) : nullptr;
    if (map == nullptr) return 1;
    return map->fm_Marking(&o, 25, 0, noSearch);
}

void CopyMapName(char (&to)[12], const char* from) {
    std::memset(to, 0, sizeof to);
    // The field has a fixed width: a name of 5 characters leaves 7 zero bytes, and one of 12 or
    // more fills all 12 bytes with no terminator.
    if (from) std::memcpy(to, from, strnlen(from, sizeof to));
}

void ClearAbstates(OrvelObjectClass::OrvelObject& o) {
    abstate::ObjectOps::Of(o).asl_EraseAll(o);
    // Monsters also carry state bits of their own, which are cleared together with the list so
    // that the two agree.
    if (auto* mob = CastToOrvelMob(&o)) mob->sm_ClearAbstateBits();
}

// The states a monster wears while its regeneration animation plays: each
// row of its group, for the animation's length.
void SetRegenGroupStates(OrvelObjectClass::OrvelMob& mob) {
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    // A negative group state means that the monster belongs to no group and wears nothing.
    if (e->groupState < 0) return;
    // regenAni is read without a test, so this may be called only for an entry that has one; the
    // placing checks that first.
    const uint32_t ms = DataBoxField::U16(e->regenAni->raw, MobRegenAniColumn::kLength);
    auto& states = abstate::ObjectOps::Of(mob);
    auto [first, last] = g_MobDataBox.mdb_GroupStateRange(e->groupState);
    for (auto it = first; it != last; ++it) {
        const uint8_t strength = DataBoxField::U8(it->second.row->raw, GroupAbStateField::kStrength);
        // An index without a behaviour is refused (and logged) by the set itself.
        states.so_AbnormalState_SetByIndex(mob, &mob, int(it->second.abStateIndex), strength, true, ms, ms, 0);
    }
}

} // namespace

// Gives null for kinds outside kMobStateKinds, because their slot may hold a different type.
// Callers have to test the result.
MobSpawnState* MobSpawnState::Of(OrvelObjectClass::OrvelObject& o) {
    // Players keep another state in the same slot.
    for (uint8_t kind : kMobStateKinds)
        if (o.so_ObjectType() == kind) return o.so_FeatureState<MobSpawnState>(ObjectFeature::Mob);
    return nullptr;
}

std::unique_ptr<ObjectFeatureState> MobSpawnState::Make() { return std::make_unique<MobSpawnState>(); }

TargetSelector SelectorOfType(int32_t type, int32_t tableType) {
    // Type 6 means "use the table's value": type 6 with table 2 gives selector 2, while type 3
    // gives 3 whatever the table says.
    int32_t t = type == 6 ? tableType : type;
    // The unsigned comparison also catches negative values, so only 0 to 5 reach the cast;
    // anything else is reported and falls back to Bout.
    if (uint32_t(t) > 5) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::sm_SetBrain Not Case EnemyDetectType", tableType);
        return TargetSelector::Bout;
    }
    return TargetSelector(t);
}

void sm_SetLifeTime(OrvelObjectClass::OrvelObject& mob, uint32_t seconds) {
    MobSpawnState* st = MobSpawnState::Of(mob);
    if (st == nullptr) return;
    // The timer is polled by the object's routine, so the routine is woken for the new life time
    // to be noticed.
    if (auto* m = CastToOrvelMob(&mob)) m->smo_WakeRoutine();
    // Zero seconds means no limit: the timer is stopped, including one still running from before.
    if (seconds == 0) {
        st->lifeTimer.pt_Start(0);
        return;
    }
    // The server tick is a tenth of a second, so 30 seconds become a period of 300.
    st->lifeTimer.pt_Period = seconds * 10;
    st->lifeTimer.pt_Start(1);
}

void CopyCharBriefInfo(uint8_t* to, const uint8_t* from) {
    // Null pointers and a copy onto itself are ignored, and memmove allows the two records to
    // overlap.
    if (to != nullptr && from != nullptr && to != from) std::memmove(to, from, BriefRecord::Char::kSize);
}

void so_mob_RegenComplete(OrvelObjectClass::OrvelObject& o) {
    MobSpawnState* st = MobSpawnState::Of(o);
    combat::ObjectOps::Of(o).el_ClearForRegen(o);
    // Mode 1 ends the mode 0 set at the start of a monster's placing, and from here sm_AIRoutine
    // treats the object as living.
    o.so_SetMode(1);
    if (st != nullptr) {
        st->itemDrop = 1;
        st->regenTick = ServerTick::Now();
        // The breeder learns the spawn tick here, as it learns the death tick in
        // mrg_SetLastDeathTick or in the corpse's routine.
        if (st->breeder != nullptr) st->breeder->spawnedTick = st->regenTick;
        // Triggers are looked up by mob id, so the data entry and brief record must be set before
        // the placing is completed.
        st->triggers = NPCAction::g_TriggerDictionary.Find(o.so_GetMobID());
    }
    if (auto* mob = CastToOrvelMob(&o)) mob->sm_SetRegenTick(ServerTick::Now());
    ShowAround(o);
}

// --- monsters ---

void MobSpawnOps::sm_InitBriefInfo(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
    auto& mob = static_cast<OrvelObjectClass::OrvelMob&>(self);
    uint8_t* r = mob.sm_RegenRecord().brief.bytes();
    BriefRecord::Put16(r, BriefRecord::Mob::kHandle, place.handle);
    BriefRecord::Put16(r, BriefRecord::Mob::kMobID, place.mobId);
    // The fields from here on are cleared so that nothing from an earlier placing shows. The
    // regenerating byte is set again later if the monster has a regeneration animation.
    r[BriefRecord::Mob::kNameOverride] = 0;
    std::memset(r + BriefRecord::Mob::kTitle, 0, BriefRecord::Mob::kTitleWidth);
    r[BriefRecord::Mob::kAppearance] = 0;
    r[BriefRecord::Mob::kRegenerating] = 0;
}

void BanditSpawnOps::sm_InitBriefInfo(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
    MobSpawnOps::sm_InitBriefInfo(self, place);
    auto* bandit = dynamic_cast<OrvelObjectClass::OrvelBandit*>(&self);
    // Without a source character the bandit keeps just the monster record filled in above.
    if (bandit == nullptr || place.source == nullptr) return;
    uint8_t source[BriefRecord::Char::kSize] = {};
    place.source->so_CopyBriefRecord(source);
    uint8_t* r = bandit->sb_BriefRecord().bytes();
    // The bandit keeps its own position: the copy carries the source's.
    const LocationRecord keep = *self.so_GetLocation();
    const uint8_t facing = self.so_GetFacing();
    // This overwrites the whole character record, so the bandit's own handle, record type and
    // cleared guild fields must be written after it.
    CopyCharBriefInfo(r, source);
    BriefRecord::Put16(r, BriefRecord::Char::kHandle, place.handle);
    r[BriefRecord::Char::kRecordType] = 4;
    BriefRecord::Put32(r, BriefRecord::Char::kGuild, 0);
    r[BriefRecord::Char::kGuildFlag] = 0;
    *self.so_GetLocation() = keep;
    self.so_SetFacing(facing);
}

void MobSpawnOps::sm_SetBrain(OrvelObjectClass::OrvelObject& self) {
    auto* mob = CastToOrvelMob(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    if (mob == nullptr || st == nullptr) return;
    const uint8_t* server = ServerRow(*mob);
    // A monster without a server row takes 0 as its table value. During a placing enemyDetect is
    // 6, so this value decides the selector.
    const int32_t table = server ? int32_t(DataBoxField::U32(server, kEnemyDetect)) : 0;
    st->selector = SelectorOfType(st->enemyDetect, table);
    sm_BindSelector(*mob, int(st->selector));
}

void MobSpawnOps::sm_Released(OrvelObjectClass::OrvelObject& self) {
    if (MobSpawnState* st = MobSpawnState::Of(self)) {
        // The breeder pointer is dropped on release so that a later death or spawn of this object
        // does not write into a breeder it no longer belongs to.
        st->breeder = nullptr;
        st->lifeTimer.pt_Start(0);
        st->deathTick = 0;
    }
}

int MobSpawnOps::so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMob::so_mob_Regenerate");
    auto* mob = CastToOrvelMob(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    // Answers of the placing: 0 when placed, 1 without monster, state or map, 2 for an unknown mob
    // id, and otherwise the answer of the map's marking.
    if (mob == nullptr || st == nullptr) return 1;
    // 1.
    st->registNumber = place.registNumber;
    CopyMapName(st->loginMap, place.mapName);
    // Mode 0 makes sm_AIRoutine return at once, so a half-built monster is not run. A placing that
    // is refused further down leaves the monster in this mode.
    self.so_SetMode(0);
    // 6 hands the choice of selector to the data table, see SelectorOfType.
    st->enemyDetect = 6;
    st->bossValue = 0;
    // 3 before 2: a bandit's copied record keeps the bandit's position.
    *self.so_GetLocation() = {place.x, place.y};
    self.so_SetFacing(BriefRecord::DirectionFromDegrees(place.degrees));
    // 4. The data entry: an id the table does not know leaves none, and the
    // placing is refused (nothing could be shown or fought).
    mob->sm_SetMobData(place.mobId);
    if (mob->sm_GetMobData() == nullptr) {
        g_Assert.ac_AssertFail("MobDataBox::operator [] :Invalid mob index", place.mobId);
        return 2;
    }
    sm_InitBriefInfo(self, place);
    // The AI script of its id, when its data has a server row; the routine
    // function carries the monster's index name.
    self.so_ClearAIBinding();
    if (ServerRow(*mob) != nullptr) {
        AIScriptBinding& ai = self.so_AIBinding();
        // Without a script for this id the binding stays cleared, and no routine name is set.
        ai.instance = lua::service().aismc_Find(place.mobId);
        if (ai.instance != nullptr) ai.ab_SetName(AIScriptBinding::Entrance, mob->so_GetIndexName());
    }
    const uint8_t* info = mob->sm_GetMobData()->info ? mob->sm_GetMobData()->info->raw : nullptr;
    // A level given by the placing wins over the table: 12 with a table level of 30 gives 12,
    // while 0 gives 30. Without an info row the level is 0.
    st->level = place.level > 0 ? place.level : info ? DataBoxField::U8(info, MobInfoColumn::kLevel) : 0;
    if (const uint8_t* server = ServerRow(*mob)) {
        // The low byte packs the roam flag into bit 0 and the count into bits 1 to 7, and the high
        // byte is kept. Flag 1 with count 5 gives 1 | 10 = 11.
        st->roamFlags = uint16_t((st->roamFlags & 0xFF00) | (server[kRoamFlag] & 1) | (server[kRoamCount] & 0x7F) << 1);
        st->roamDistance = DataBoxField::U16(server, kRoamDistance);
    }
    MobRoaming::so_mob_RoamingPathSet(*mob, nullptr);
    // 5.
    sm_SetBrain(self);
    StoreLoginLocation(*mob);
    // The cast is unchecked, so place.breeder must be null or really point to a MobBreeder.
    st->breeder = static_cast<MobRegenClass::MobBreeder*>(place.breeder);
    // 6.
    if (int answer = PutOnMap(self, place.mapName, 0)) return answer;
    // 7-8.
    ClearAbstates(self);
    // With an animation the monster starts inactive, is marked as regenerating and wears its
    // group's states for that time. Without one it is active at once and gets the 5-second shield
    // instead. The old states are erased beforehand, or the erasing would take these away too.
    if (mob->sm_GetMobData()->regenAni != nullptr) {
        mob->sm_RegenRecord().brief.bytes()[BriefRecord::Mob::kRegenerating] = 1;
        mob->sm_SetActivationFlag(0);
        SetRegenGroupStates(*mob);
    } else {
        mob->sm_SetActivationFlag(1);
        abstate::ObjectOps::Of(self).so_SetAbstateForMs(self, kRegenShield, kRegenShieldMs);
    }
    // 9.
    self.so_SetDimension(place.dimension1, place.dimension2);
    self.so_SetSightState(0);
    // 10 comes before the brief information goes out, so players see full life.
    self.so_SetHP(int32_t(self.so_GetMaxHP()));
    mob->sm_SetSP(int32_t(self.so_GetMaxSP()));
    if (auto* mobile = CastToMobileObject(&self)) mobile->smo_SetDeadFlag(0);
    st->killer = kNoObject;
    st->deathTold = 0;
    // One cooldown slot for each weapon of the data entry, all starting at zero.
    st->weaponCool.assign(mob->sm_GetMobData()->weaponCount, 0);
    st->reservedSkill = -1;
    // 0xFFFF stands for no drop id set; sm_DropMobId gives the same value for an object without
    // state.
    st->dropMobId = 0xFFFF;
    st->weapons = MobWeaponState{};
    // The sequence is looked up after the reset above, which would otherwise wipe it.
    st->weapons.sequence = g_MobAttackSequence.mas_Find(mob->so_GetMobID());
    st->noDataLogged = 0;
    st->reports.rr_Placed();
    // 11. The family: the end of the leader's circular list.
    mob->sm_LeaveGroup();
    // In a circular list the leader's predecessor is the last member. With leader A followed by B
    // and C, the predecessor is C, so the newcomer goes between C and A. The monster has left its
    // former group before joining.
    if (auto* leader = CastToOrvelMob(place.leader)) {
        if (leader != mob) mob->sm_JoinGroupAfter(leader->sm_GroupPrev());
    }
    // 12.
    const MobDataBox::MobEntry* e = mob->sm_GetMobData();
    // The first weapon alone decides; a monster without weapons, or whose first slot has no row,
    // gets 0.
    st->normalRules = e->weaponCount > 0 && e->weapons[0].weapon &&
                              DataBoxField::U32(e->weapons[0].weapon->raw, kWeaponMagic) != 0
                          ? 1
                          : 0;
    // 13.
    st->deathTick = 0;
    mob->smo_ResetMoveWatch();
    {
        const uint8_t* server = ServerRow(*mob);
        // The detect column is read from the table again here, so this argument follows the table
        // and not st->selector. Bit 0 of the roam flags tells whether the monster roams.
        sm_StartBrain(*mob, server && DataBoxField::U32(server, kEnemyDetect) == 2, (st->roamFlags & 1) != 0);
    }
    // This comes last, because it lets the routine run and sends the brief information out, and
    // both need everything set above.
    so_mob_RegenComplete(self);
    return 0;
}

bool MobSpawnOps::sm_AIRoutine(OrvelObjectClass::OrvelObject& self) {
    auto* mob = CastToOrvelMob(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    if (mob == nullptr || st == nullptr || self.so_GetMode() == 0) return true;
    // The handle is taken before the object is unmarked, because freeing goes by handle. After
    // som_FreeObject the object must not be touched, so those branches return.
    const ObjectHandle handle = self.so_OwnHandle();
    if (mob->smo_IsRemoveMarked()) {
        self.so_Unmark(0, true, 3);
        g_OrvelObjectManager.som_FreeObject(handle, 0, 7);
        return true;
    }
    // Mode 3 is the corpse: it stamps the death if needed, announces it once and waits to be
    // freed.
    if (self.so_GetMode() == 3) {
        const uint32_t now = ServerTick::Now();
        // The death is stamped here when the death itself did not.
        if (st->deathTick == 0) {
            // 0 means "not stamped", so a death at tick 0 is recorded as 1.
            st->deathTick = now == 0 ? 1 : now;
            if (st->breeder != nullptr) st->breeder->diedTick = st->deathTick;
        }
        // deathTold lets the notice go out once for each placing; the next placing clears it.
        if (!st->deathTold) {
            PacketBuilder<64> packet;
            ObjectKillNoticeShown* shown = packet.pp_Layout<ObjectKillNoticeShown>({DEPT_BAT, 74});
            shown->handle = handle;
            shown->value = st->killer;
            ObjectBroadcast_InView(self, packet, sizeof *shown, false);
            st->deathTold = 1;
        }
        // The unsigned difference stays right when the tick counter wraps: now 5 with a death at
        // 4294967290 gives 11.
        if (now - st->deathTick >= kCorpseTicks) {
            self.so_Unmark(0, true, 3);
            g_OrvelObjectManager.som_FreeObject(handle, 0, 8);
        }
        return true;
    }
    // A living pet's neighbourhood check.
    NPCAction::so_NeighborhoodCheck(self);
    if (st->lifeTimer.pt_IsActive() && st->lifeTimer.pt_ElapseTo(ServerTick::Now())) {
        // The timer is stopped before the kill so that the life time runs out once. The monster is
        // then named as its own killer and takes its full life as damage.
        st->lifeTimer.pt_Start(0);
        st->killer = handle;
        combat::ObjectOps::Of(self).so_KilledBy(self, &self, int32_t(self.so_GetMaxHP()), 1000, 1);
    }
    return true;
}

// --- the other monster-like kinds ---

int ServantSpawnOps::so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
    int answer = MobSpawnOps::so_mob_Regenerate(self, place);
    auto* mob = CastToOrvelMob(&self);
    // The life time comes from the data entry, which the base placing has just set. A life time of
    // 0 stops a timer left from an earlier placing, which the base does not touch.
    if (mob != nullptr && mob->sm_GetMobData() != nullptr) sm_SetLifeTime(self, mob->sm_GetMobData()->lifeTime);
    // The explosion kind's first element, from the placing on.
    MobExplosionElement::ServantExplosion* s = MobExplosionElement::ExplosionOf(self);
    // The element is worked out only after a successful placing and only when an explosion record
    // is there.
    if (answer == 0 && s != nullptr && s->hasRecord) s->element = MobExplosionElement::ElementOfKind(*s);
    return answer;
}

int NPCSpawnOps::so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
    // Each placing clears this mark, so so_npc_FromTable has to be called after the placing, not
    // before.
    if (MobSpawnState* st = MobSpawnState::Of(self)) st->fromTable = 0;
    return MobSpawnOps::so_mob_Regenerate(self, place);
}

void NPCSpawnOps::so_npc_FromTable(OrvelObjectClass::OrvelObject& self) {
    if (MobSpawnState* st = MobSpawnState::Of(self)) st->fromTable = 1;
}

int PetSpawnOps::spt_Regenerate(OrvelObjectClass::OrvelObject& self, const PetPlace& place) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPet::spt_Regenerate");
    auto* pet = dynamic_cast<OrvelObjectClass::OrvelPet*>(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    // A pet has no monster data row, so it does not go through the monsters' placing and repeats
    // the steps it needs.
    if (pet == nullptr || st == nullptr) return 1;
    st->registNumber = place.registNumber;
    CopyMapName(st->loginMap, place.mapName);
    uint8_t* r = pet->spt_BriefRecord();
    BriefRecord::Put16(r, BriefRecord::Pet::kHandle, place.handle);
    BriefRecord::Put32(r, BriefRecord::Pet::kNumber, place.petId);
    BriefRecord::PutText(r, BriefRecord::Pet::kName, BriefRecord::Pet::kNameWidth, place.name);
    std::memset(r + BriefRecord::Pet::kTitle, 0, BriefRecord::Pet::kTitleWidth);
    *self.so_GetLocation() = {place.x, place.y};
    self.so_SetFacing(BriefRecord::DirectionFromDegrees(place.degrees));
    // The pet's brief record holds position and direction itself, so they are written here as well
    // as in the object; the direction is taken after the facing has been set.
    BriefRecord::Put32(r, BriefRecord::Pet::kX, uint32_t(place.x));
    BriefRecord::Put32(r, BriefRecord::Pet::kY, uint32_t(place.y));
    r[BriefRecord::Pet::kDirection] = self.so_GetFacing();
    StoreLoginLocation(*pet);
    // This clears the roam flag and the count in the low byte and keeps the high byte.
    st->roamFlags &= 0xFF00;
    st->roamDistance = 0;
    // With no data entry there is no table to read from, which is why level, weapon cooldowns and
    // normalRules get fixed values below.
    pet->sm_SetMobData(MobDataBox::kNoMob);
    self.so_ClearAIBinding();
    {
        AIScriptBinding& ai = self.so_AIBinding();
        // Pets share the one script with id 1, whichever pet is placed.
        ai.instance = lua::service().aispc_Find(1);
        if (ai.instance != nullptr) ai.ab_SetName(AIScriptBinding::Entrance, lua::service().aispc_Name(1));
    }
    st->level = 0;
    st->breeder = nullptr;
    MobRoaming::so_mob_RoamingPathSet(*pet, nullptr);
    // Unlike a monster's placing, which passes 0, the caller chooses the marking's last argument.
    if (int answer = PutOnMap(self, place.mapName, place.marking)) return answer;
    ClearAbstates(self);
    abstate::ObjectOps::Of(self).so_SetAbstateForMs(self, kRegenShield, kRegenShieldMs);
    pet->sm_SetActivationFlag(1);
    self.so_SetDimension(place.dimension1, place.dimension2);
    self.so_SetSightState(0);
    self.so_SetHP(int32_t(self.so_GetMaxHP()));
    pet->sm_SetSP(int32_t(self.so_GetMaxSP()));
    st->killer = kNoObject;
    st->deathTold = 0;
    st->weaponCool.clear();
    st->reservedSkill = -1;
    pet->sm_LeaveGroup();
    st->normalRules = 0;
    st->deathTick = 0;
    pet->smo_ResetMoveWatch();
    so_mob_RegenComplete(self);
    return 0;
}

uint16_t MobSpawnOps::sm_DropMobId(const OrvelObjectClass::OrvelObject& self) {
    const MobSpawnState* st = MobSpawnState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
    return st != nullptr ? st->dropMobId : 0xFFFF;
}

void MobSpawnOps::so_mob_SetItemDropMobID(OrvelObjectClass::OrvelObject& self, uint16_t mobId) {
    if (MobSpawnState* st = MobSpawnState::Of(self)) st->dropMobId = mobId;
}

uint32_t MobSpawnOps::so_mob_GetMonEXP(const OrvelObjectClass::OrvelObject& self) {
    const MobBrain* brain = BrainOf(const_cast<OrvelObjectClass::OrvelObject&>(self));
    // Experience of zero or less is given as 0; without the test, -5 would become 4294967291 in
    // the unsigned result.
    return brain != nullptr && brain->script.experience > 0 ? uint32_t(brain->script.experience) : 0;
}

uint8_t MobSpawnOps::sm_DropSwitch(const OrvelObjectClass::OrvelObject& self) {
    const MobSpawnState* st = MobSpawnState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
    // Without state the switch reads as 1, the same value a completed placing sets.
    return st != nullptr ? st->itemDrop : 1;
}

int MobSpawnOps::mts_SlayerList(OrvelObjectClass::OrvelObject& self, uint32_t* out, int room) {
    MobBrain* brain = BrainOf(self);
    // Without a brain or a selector the list is empty: the answer is 0 and out is left as it was.
    return brain != nullptr && brain->selector != nullptr ? brain->selector->mts_CollectSlayers(out, room) : 0;
}

void MobSpawnOps::mrg_SetLastDeathTick(OrvelObjectClass::OrvelObject& self, uint32_t tick) {
    MobSpawnState* st = MobSpawnState::Of(self);
    if (st == nullptr) return;
    // 0 would read as "not dead yet" to the corpse's routine.
    st->deathTick = tick == 0 ? 1 : tick;
    // The breeder gets the adjusted tick, so both sides hold the same value.
    if (st->breeder != nullptr) st->breeder->diedTick = st->deathTick;
}

bool ServantSpawnOps::serv_LifeTimeOver(const OrvelObjectClass::OrvelObject& self) {
    MobSpawnState* st = MobSpawnState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
    if (st == nullptr || !st->lifeTimer.pt_IsActive() || !st->lifeTimer.pt_ElapseTo(ServerTick::Now())) return false;
    // Stopping the timer makes this true once for each run. sm_AIRoutine polls the same timer, so
    // whichever sees the end first uses it up.
    st->lifeTimer.pt_Start(0);
    return true;
}

int EffectSpawnOps::so_effect_EffectBlast(OrvelObjectClass::OrvelObject& self, const EffectPlace& place) {
    auto* effect = dynamic_cast<OrvelObjectClass::OrvelEffectObject*>(&self);
    if (effect == nullptr || place.record == nullptr) return 1;
    const uint32_t now = ServerTick::Now();
    uint8_t* r = effect->seo_Record().bytes();
    BriefRecord::Put16(r, BriefRecord::Effect::kHandle, place.handle);
    std::memcpy(r + BriefRecord::Effect::kDescription, place.record, BriefRecord::Effect::kDescriptionWidth);
    BriefRecord::Put16(r, BriefRecord::Effect::kValue, place.value);
    r[BriefRecord::Effect::kFlags] = place.flag;
    // Milliseconds become ticks of a tenth of a second, rounded down: 2500 gives 25 and 99 gives
    // 0. The product is formed in 64 bits because ten times a long duration can exceed 32 bits.
    effect->seo_SetEndTick(now + uint32_t(uint64_t(place.durationMs) * 10 / 1000));
    effect->seo_SetRemainTime(uint32_t(uint64_t(place.durationMs) * 10 / 1000));
    const char* mapName = place.mapName;
    Name3 sourceMap;
    // A source object overrides the place's own coordinates, direction and map name, and becomes
    // the effect's owner.
    if (place.source != nullptr) {
        BriefRecord::Put16(r, BriefRecord::Effect::kOwner, place.source->so_OwnHandle());
        *self.so_GetLocation() = *place.source->so_GetLocation();
        self.so_SetFacing(place.source->so_GetFacing());
        effect->seo_SetOwner(place.source->so_OwnHandle(), 50, now);
        // A source that stands on no map at the moment lends the name of its login map.
        sourceMap = place.source->so_GetFieldMap() ? place.source->so_GetFieldMap()->fm_Name
                                                   : place.source->so_LoginMapName();
        // The null name makes the lookup below use sourceMap.
        mapName = nullptr;
    } else {
        BriefRecord::Put16(r, BriefRecord::Effect::kOwner, 0xFFFF);
        *self.so_GetLocation() = {place.x, place.y};
        self.so_SetFacing(BriefRecord::DirectionFromDegrees(place.degrees));
    }
    FieldMap* map = mapName ? ZoneFields().fc_FindFieldMap(Name3(mapName)) : ZoneFields().fc_FindFieldMap(sourceMap);
    // By now the record is already filled in, but the effect is shown to nobody when the map is
    // missing or the marking refuses.
    if (map == nullptr) return 1;
    if (int answer = map->fm_Marking(&self, 25, 0, 1)) return answer;
    ShowAround(self);
    return 0;
}

} // namespace mob

// The operation objects are static because the tables keep their addresses.
void InstallMobSpawn() {
    static mob::MobSpawnOps mobs;
    static mob::ServantSpawnOps servants;
    static mob::NPCSpawnOps npcs;
    static mob::BanditSpawnOps bandits;
    static mob::PetSpawnOps pets;
    static mob::EffectSpawnOps effects;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &mobs);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Servant, &servants);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::NPC, &npcs);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Bandit, &bandits);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, &pets);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Effect, &effects);
    auto maker = [](OrvelObjectClass::OrvelObject&) { return mob::MobSpawnState::Make(); };
    // Effects are left out, as they work without MobSpawnState. A kind listed in kMobStateKinds
    // needs this maker, since MobSpawnState::Of reads its slot as this type.
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::Servant, ObjectKind::NPC, ObjectKind::Bandit, ObjectKind::Pet})
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Mob, kind, maker);
}
