/*
 * Places skill fields on a map and carries out their damage and heal pulses. smo_MagicFieldSpread
 * applies the caster's states, allocates a field for the damage and the heal lifetime a skill
 * defines, and closes the cast; SetUp fills in timing, owner and radius and marks the field on the
 * map. Later pulses arrive through the handler that InstallMagicFieldPulse registers. A pulse
 * looks up the owner again, scans a circle around the field and applies the skill to the objects
 * found; the scan classes decide in alns_ValidObject who is collected, and almfd_ApplyDamage acts
 * on them.
 */
#include "combat/MagicField.h"

#include <algorithm>
#include <cmath>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "combat/DamageArgument.h"
#include "combat/EnemyTests.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataIndex.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillDamage.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "world/AxialListIterator.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/PacketBuild.h"

namespace magicfield {

namespace {

using I = SkillDataIndex;
using OrvelObjectClass::OrvelObject;

// State slots with this index or a higher one count as empty; it is also passed to the damage and
// heal calls in place of a state index.
constexpr uint16_t kNoIndex = 792;
constexpr uint8_t kModeOut = 0, kModeDead = 3;
constexpr int kFreeMarkError = 4;

// Negative times become 0 first, since as unsigned numbers they would turn into enormous
// durations.
uint32_t Ticks(int32_t ms) { return skillcast::MsToTicks(uint32_t(std::max(ms, 0))); }
int32_t Row32(const SkillDataIndex* s, size_t at) { return I::sdi_Read<int32_t>(s->SkillInfo, at); }
// The column holds a full width, so it is halved: a width of 301 gives a radius of 150.
uint32_t Radius(const SkillDataIndex* s) { return uint32_t(std::max(Row32(s, I::kAreaWidth), 0)) / 2; }
bool IsPlayer(const Object* o) { return o != nullptr && o->so_ObjectType() == ObjectKind::Player; }

bool AttackBlock(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = dynamic_cast<const FieldMap*>(map);
    // On a map that is not a FieldMap nothing blocks. On a FieldMap negative coordinates count as
    // blocked, and are tested before the cast to unsigned.
    if (m == nullptr) return false;
    return x < 0 || y < 0 || m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}

// The skill's four state columns on one object, for the area targets given.
void SkillStates(Object& owner, Object& o, const SkillDataIndex* skill, std::initializer_list<int32_t> areaTargets) {
    const int32_t area = Row32(skill, I::kAreaTarget);
    // A skill whose area-target column is not in the caller's list gives this object no states.
    if (std::find(areaTargets.begin(), areaTargets.end(), area) == areaTargets.end()) return;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(o);
    for (const I::AbStateSlot& s : skill->AbStates) {
        if (s.index >= kNoIndex) continue;
        // arg2 is a chance per mille: with 300, rolls below 300 go on to the resistance test and
        // others skip the slot. Each slot rolls for itself.
        if (int32_t(g_RandomTable.rt_PerMille()) >= s.arg2) continue;
        if (ops.so_AbnormalState_Resist(o, uint16_t(s.index))) continue;
        ops.so_AbnormalState_SetDefault(o, &owner, int(s.index), uint32_t(std::max(s.arg1, 0)), true);
    }
}

// Puts the field on the caster's map at its point without searching around.
int Mark(Field& field, FieldMapBase* map) {
    // Returns 0 on success and another number on failure, the same convention as fm_Marking.
    if (auto* fm = dynamic_cast<FieldMap*>(map)) return fm->fm_Marking(&field, 0, 0, 1);
    if (!map->fm_IsInside(field.so_GetLocationX(), field.so_GetLocationY())) return 3;
    field.so_SetFieldMap(map);
    map->fmb_LinkObject(&field);
    field.so_SetMarked(true);
    return 0;
}

// Gives the field its timing, place and owner. On false the field has already been handed back to
// the object manager, so the caller must not touch it again.
bool SetUp(Field& field, Object& caster, const SkillDataIndex* skill, const LocationRecord& point, uint16_t empower,
           Field::Kind kind, int lifeKind) {
    const uint32_t now = ServerTick::Now();
    Field::Setup s;
    const uint32_t interval = Ticks(skill->sdi_SpecialValue(kInterval));
    // One interval back, so that adding the interval below makes the first pulse due at once. With
    // now 1000, an interval of 10 and a first delay of 5, nextPulse is 990 + 5 + 10 = 1005.
    uint32_t base = now - interval;
    s.endTick = now + Ticks(skill->sdi_SpecialValue(lifeKind));
    // The item actions that stretch a field's lifetime come with the item actions.
    if (skill->sdi_HasSpecial(kFirstDelay)) base += Ticks(skill->sdi_SpecialValue(kFirstDelay));
    s.interval = interval;
    s.nextPulse = base + interval;
    // Without an interval value in the skill the field does not pulse.
    s.pulses = skill->sdi_HasSpecial(kInterval);

    // Location and field state are copied before marking because Mark places the field by its own
    // coordinates.
    FieldMapBase* map = caster.so_GetFieldMap();
    *field.so_GetLocation() = point;
    *field.so_GetFieldState() = *caster.so_GetFieldState();
    if (map == nullptr || Mark(field, map) != 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMagicField::so_mgcfld_MagicFieldSpread : Mark err", 0);
        // A failed mark may have left the field marked, so it is taken off the map before it is
        // freed.
        if (field.so_IsMarked()) field.so_Unmark(0, false, 3);
        g_OrvelObjectManager.som_FreeObject(field.so_OwnHandle(), 0, kFreeMarkError);
        return false;
    }
    s.kind = kind;
    // The owner is kept as handle plus registration number instead of a pointer; OwnerInPlay
    // compares both, so a handle that now belongs to another object is not mistaken for the
    // caster.
    s.owner = caster.so_OwnHandle();
    s.ownerRegNo = caster.so_GetRegistNumber();
    s.skill = skill;
    s.empower = empower;
    s.casterAt = *caster.so_GetLocation();
    s.casterFacing = caster.so_GetFacing();
    s.turnStart = now + (skill->sdi_HasSpecial(kFirstDelay) ? Ticks(skill->sdi_SpecialValue(kFirstDelay)) : 0);
    s.skillId = skill->sdi_ID();
    // Held in 16 bits, so a larger radius is cut to 65,535. The pulses take the radius from the
    // skill again.
    s.radius = uint16_t(std::min<uint32_t>(Radius(skill), 0xFFFF));
    uint32_t da = 0, db = 0;
    caster.so_GetDimension(&da, &db);
    field.so_SetDimension(da, db);
    field.smf_Set(s);
    // Announced last, once the field is marked and its dimension and setup are stored.
    field.so_AllOfRange_Class0(g_ScanSerial.sc_Next(), field.so_GetLocation(), 0, nullptr,
                               &OrvelObject::so_BroadcastBriefInfo, false, kNoObject);
    return true;
}

// Routes a due pulse by the kind stored at set-up; a field of another kind does nothing.
class Pulses : public MagicFieldPulse {
public:
    void mfp_Pulse(Field& field) override {
        if (field.smf_Setup().kind == Field::kDamage) DamagePulse(field);
        else if (field.smf_Setup().kind == Field::kHeal) HealPulse(field);
    }
};

} // namespace

// Null unless the owner still exists under the same registration number, is marked on a map and is
// in neither mode 0 nor mode 3. Called at each pulse because the owner can leave or die while the
// field lasts.
Object* OwnerInPlay(const Field& field) {
    const Field::Setup& s = field.smf_Setup();
    if (s.owner == kNoObject) return nullptr;
    Object* o = g_OrvelObjectManager.som_GetObject(s.owner);
    if (o == nullptr || o->so_GetRegistNumber() != s.ownerRegNo) return nullptr;
    if (!o->so_IsMarked() || o->so_GetFieldMap() == nullptr) return nullptr;
    const uint8_t mode = o->so_GetMode();
    return mode == kModeOut || mode == kModeDead ? nullptr : o;
}

// The walk of the attack line in steps of 8 units; the field's own map.
bool LineReaches(const Field& field, const Object& o) {
    const LocationRecord from = *field.so_GetLocation(), to = *o.so_GetLocation();
    // Taken in 64 bits so that far-apart coordinates cannot overflow the difference.
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    const double length = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    if (length > double(kLineReach) + 10) return false;
    // The added 1 avoids a division by zero when both stand on the same spot. An offset of 30 by
    // 40 has length 50 and gives 7 steps, so no step is longer than 8 units.
    const int64_t n = int64_t(length) / 8 + 1;
    // Starts at 1 and runs to n: the field's own point is not tested, the target's is.
    for (int64_t i = 1; i <= n; ++i)
        if (AttackBlock(field.so_GetFieldMap(), int32_t(from.x + dx * i / n), int32_t(from.y + dy * i / n)))
            return false;
    return true;
}

// --- scans ---

bool AxialListMagicFieldDamage::alns_ValidObject(Object* o) {
    static const char* const kWhere = "AxialListMagicFieldDamage::alns_ValidObject";
    if (o == nullptr || owner_ == nullptr || o == owner_ || o->so_GetHP() == 0 || o->so_GetFieldMap() == nullptr)
        return false;
    if (!g_MobDataBox.mdb_CanIKill(o->so_GetMobID(), owner_->so_GetMobID() == 0xFFFF ? 2 : 1)) return false;
    combat::ObjectOps& ops = combat::ObjectOps::Of(*owner_);
    // Between two players the damage test decides alone; the side and guild checks below are for
    // the other pairings.
    if (IsPlayer(owner_) && IsPlayer(o)) return ops.so_mobile_ICanDamageTo(*owner_, o, kWhere);
    if (!ops.so_mobile_ICanDamageTo(*owner_, o, "AxialListMagicFieldDamage::alns_ValidObject2")) return false;
    if (owner_->so_IsSameSide(o)) return false;
    // Guild 0 means no guild and spares nobody; otherwise objects of the owner's guild are left
    // out.
    const uint32_t guild = enemy::so_GetGuildNo(owner_);
    return guild == 0 || enemy::so_GetGuildNo(o) != guild;
}

void AxialListMagicFieldDamage::almfd_ApplyDamage(const SkillDataIndex* skill, uint16_t empower, Field& field) {
    if (skill == nullptr || owner_ == nullptr) return;
    for (uint32_t i = 0; i < alns_GetCount(); ++i) {
        Object* o = alns_GetObject(i);
        // Looked up again before each target, because a previous hit can have consequences for the
        // owner; once the owner is out of play the remaining targets are dropped.
        if (OwnerInPlay(field) != owner_) return;
        if (!g_MobDataBox.mdb_CanIKill(o->so_GetMobID(), owner_->so_GetMobID() == 0xFFFF ? 2 : 1)) return;
        if (!LineReaches(field, *o)) return;
        // A monster caster's skill parameters come with the monster tactics.
        if (skill->Engagement != nullptr) {
            DamageArgument a(owner_, o, skill, &empower, &at_);
            if (skill->Engagement->roe_CanDamage(a) == 1) {
                // The rate the scan worked out for this target is set after the permission test
                // and before the calculation that uses it.
                a.DamageRate = int32_t(alns_GetRate(i));
                // A negative result counts as 0, so a hit cannot heal.
                const int32_t damage = std::max(skill->Engagement->roe_CalcDamage(a), 0);
                abstate::ObjectOps::Of(*o).so_mobile_DamageOverTime(*o, owner_, damage, kNoIndex, true, nullptr);
            }
        }
        // Outside the engagement test, so a target that roe_CanDamage refuses can still receive
        // the skill's states.
        SkillStates(*owner_, *o, skill, {0, 5, 7});
    }
}

bool AxialListMagicFieldHeal::alns_ValidObject(Object* o) {
    if (o == nullptr || owner_ == nullptr || o->so_GetHP() == 0 || o->so_GetFieldMap() == nullptr) return false;
    // The owner may be healed without the enemy, raid and party tests; a player is also recognised
    // by registration number.
    if (o == owner_ || (IsPlayer(o) && o->so_GetRegistNumber() == owner_->so_GetRegistNumber())) return true;
    if (combat::ObjectOps::Of(*owner_).so_mobile_IsEnemy(*owner_, o)) return false;
    const uint16_t raid = enemy::so_GetRaidNo(o);
    // A raid number settles the matter: a raid member is healed only by a field from the same
    // raid, and party numbers are then not compared.
    if (raid != 0xFFFF) return raid == enemy::so_GetRaidNo(owner_);
    const uint16_t party = enemy::so_GetPartyNo(o);
    return party != 0xFFFF && party == enemy::so_GetPartyNo(owner_);
}

void AxialListMagicFieldHeal::almfd_ApplyDamage(const SkillDataIndex* skill, uint16_t empower, Field& field) {
    if (owner_ == nullptr) {
        g_Assert.ac_AssertFail("AxialListMagicFieldHeal::almfd_ApplyDamage - MagicField Owner NULL", 0);
        return;
    }
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("AxialListMagicFieldHeal::almfd_ApplyDamage - Skill Index NULL", 0);
        return;
    }
    // Needed before the loop, because SkillStates reads its area column straight from this record.
    if (skill->SkillInfo == nullptr) {
        g_Assert.ac_AssertFail("AxialListMagicFieldHeal::almfd_ApplyDamage - Skill Index Acive Data NULL", 0);
        return;
    }
    (void)at_;
    combat::ObjectOps& ops = combat::ObjectOps::Of(*owner_);
    for (uint32_t i = 0; i < alns_GetCount(); ++i) {
        Object* o = alns_GetObject(i);
        if (!ops.smo_ICanHealTo(*owner_, o)) continue;
        // The item actions and set-item rates on the amount come with those.
        int64_t amount = skill->sdi_SpecialValue(kHealAmount);
        // Only the low four bits of empower select the heal bonus.
        amount += skill->sdi_Empow(I::kEmpowPower, empower & 0x0F);
        if (!LineReaches(field, *o)) return;
        abstate::ObjectOps& states = abstate::ObjectOps::Of(*o);
        // The sum is kept in 64 bits and clamped here, so a large bonus cannot wrap into a
        // negative heal.
        states.so_mobile_HPHealOverTime(*o, owner_, int32_t(std::clamp<int64_t>(amount, 0, INT32_MAX)), kNoIndex);
        if (skill->sdi_HasSpecial(kHealState)) {
            const int32_t index = abstate::service().asd_IndexOfID(uint16_t(skill->sdi_SpecialValue(kHealState)));
            if (index < 0) continue;
            states.so_AbnormalState_SetDefault(*o, owner_, index, 1, true);
        }
        // These area-target values differ from the damage field's list: 5 is in both, while 0 and
        // 7 give states only there.
        SkillStates(*owner_, *o, skill, {1, 2, 3, 5, 6});
    }
}

// Collects living monsters that the caster may damage. The line test is part of the scan here, so
// a monster behind a block is not collected.
bool AxialListMagicFieldAggro::alns_ValidObject(Object* o) {
    if (o == nullptr || owner_ == nullptr || o->so_GetHP() == 0 || !enemy::so_IsMonsterKind(o)) return false;
    if (!combat::ObjectOps::Of(*owner_).so_mobile_ICanDamageTo(*owner_, o, "AxialListMagicFieldAggro::alns_ValidObject"))
        return false;
    return LineReaches(field_, *o);
}

void AxialListMagicFieldAggro::almfa_AppendAggro() {
    for (uint32_t i = 0; i < alns_GetCount(); ++i) {
        Object* o = alns_GetObject(i);
        mob::ObjectOps::Of(*o).so_mob_AppendAggro(*o, owner_, 1);
    }
}

// --- spread and set-up ---

bool so_mgcfld_MagicFieldSpread(Field& field, Object* caster, const SkillDataIndex* skill, const LocationRecord& point,
                                uint16_t empower) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMagicField::so_mgcfld_MagicFieldSpread");
    // Cleared before the arguments are checked, so a refused spread leaves no earlier setup in the
    // field.
    field.smf_Clear(ServerTick::Now());
    if (caster == nullptr || skill == nullptr) return false;
    if (!SetUp(field, *caster, skill, point, empower, Field::kDamage, kDamageLife)) return false;
    // Done once at placement: monsters in the circle notice the caster even before the first
    // pulse.
    AxialListMagicFieldAggro aggro(field, caster);
    field.so_ScanAroundMe(&aggro, Radius(skill));
    aggro.almfa_AppendAggro();
    return true;
}

// The healing counterpart: the same set-up with the heal lifetime, and no aggro scan.
bool so_mgcfld_MagicFieldSpread_Friend(Field& field, Object* caster, const SkillDataIndex* skill,
                                       const LocationRecord& point, uint16_t empower) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMagicField::so_mgcfld_MagicFieldSpread_Friend");
    field.smf_Clear(ServerTick::Now());
    if (caster == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMagicField::so_mgcfld_MagicFieldSpread_Friend : Caster NULL", 0);
        return false;
    }
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMagicField::so_mgcfld_MagicFieldSpread_Friend : SkillDataIndex NULL",
                               0);
        return false;
    }
    return SetUp(field, *caster, skill, point, empower, Field::kHeal, kHealLife);
}

void smo_MagicFieldSpread(Object& caster, const SkillDataIndex* skill, const LocationRecord& point, uint16_t empower) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_MagicFieldSpread");
    // Checked before the caster's states read the record.
    if (skill == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_MagicFieldSpread : SkillDataIndex NULL", 0);
        return;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(caster);
    // Both kinds put a state on the caster; the escape kind also calls so_EscapeFromTarget, even
    // when its state ID is unknown.
    for (int kind : {kCasterState, kCasterStateEscape}) {
        if (!skill->sdi_HasSpecial(kind)) continue;
        const int32_t index = abstate::service().asd_IndexOfID(uint16_t(skill->sdi_SpecialValue(kind)));
        // Clamped before the cast, as a negative value would become a huge keep time.
        const uint32_t keep = uint32_t(std::max(skill->sdi_SpecialValue(kCasterStateKeep), 0));
        if (index >= 0) states.so_AbnormalState_SetByIndex(caster, &caster, index, 1, true, keep, keep, 5);
        if (kind == kCasterStateEscape) combat::ObjectOps::Of(caster).so_EscapeFromTarget(caster);
    }
    // Pairs a lifetime value with its spread function. A skill that defines both lifetimes places
    // two separate fields.
    const struct {
        int kind;
        bool (*spread)(Field&, Object*, const SkillDataIndex*, const LocationRecord&, uint16_t);
    } fields[] = {{kDamageLife, &so_mgcfld_MagicFieldSpread}, {kHealLife, &so_mgcfld_MagicFieldSpread_Friend}};
    for (const auto& f : fields) {
        if (!skill->sdi_HasSpecial(f.kind)) continue;
        ObjectHandle h = kNoObject;
        auto* field = static_cast<Field*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MagicField));
        if (field == nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_MagicFieldSpread : Too many FieldObject", 0);
            // Running out of field objects skips this field alone; the other one and the closing
            // steps still run.
            continue;
        }
        // The result is not needed: SetUp frees the field itself when marking fails, and the cast
        // is closed either way.
        f.spread(*field, &caster, skill, point, empower);
    }
    skillblast::g_SkillDamageSender.sds_Initialize();
    skillblast::smo_SkillResultPacket(caster);
    skillcast::SetBlastHold(caster, false);
    // The same serial goes into the packet and the blast container, so both refer to this cast.
    const uint16_t serial = skillcast::CastSerial(caster);
    PacketBuilder<16> out;
    PacketBuild b(out, 9, 87);
    b.u16(serial).u16(caster.so_OwnHandle()).u16(skill->sdi_ID());
    // Sent only when the caster is on a map and the packet was completed; the container is filled
    // regardless.
    if (caster.so_GetFieldMap() != nullptr && b.pb_Finish()) ObjectBroadcast_InView(caster, out, b.pb_Length(), true);
    const uint16_t itemSlot = CombatObjectState::Of(caster).cast.setItemSlot;
    skillblast::g_SkillBlastContainer.sbec_Store(serial, skill, caster, nullptr, &point, -1, itemSlot, nullptr, 1);
}

// --- pulses ---

void DamagePulse(Field& field) {
    Object* owner = OwnerInPlay(field);
    if (owner == nullptr) {
        // The field gives up its owner here, whereas HealPulse merely skips the pulse.
        field.smf_DropOwner();
        return;
    }
    const Field::Setup& s = field.smf_Setup();
    // A turning area waits for its start; the shaped and turning areas
    // themselves come with the skill area bitmaps, until then a circle.
    if (!s.skill->AreaEntries.empty() && s.skill->sdi_HasSpecial(66) && ServerTick::Now() < s.turnStart) return;
    // A fresh scan per pulse, centred on the field and not on the caster, so objects that walked
    // in or out since the last pulse are taken as they stand now.
    AxialListMagicFieldDamage scan(owner, *field.so_GetLocation());
    field.so_ScanAroundMe(&scan, Radius(s.skill));
    scan.almfd_ApplyDamage(s.skill, s.empower, field);
}

void HealPulse(Field& field) {
    Object* owner = OwnerInPlay(field);
    if (owner == nullptr) return;
    const Field::Setup& s = field.smf_Setup();
    AxialListMagicFieldHeal scan(owner, *field.so_GetLocation());
    field.so_ScanAroundMe(&scan, Radius(s.skill));
    scan.almfd_ApplyDamage(s.skill, s.empower, field);
}

void InstallMagicFieldPulse() {
    // Static so that the installed pointer stays valid until the program ends; calling this again
    // installs the same object.
    static Pulses pulses;
    MagicFieldPulse::Install(&pulses);
}

} // namespace magicfield
