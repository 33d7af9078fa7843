/*
 * Supplies the default behaviour of state actors and the two shared tables that lead from a held
 * state to its actor and its arguments. An instance's abstate index picks a row in
 * AbstateActorTable, and its strength picks the slot within that row's entry. Where a row has no
 * actor, the lookup ends at the cluster's base actor, so callers get a usable object. Both tables
 * are built on first use and last until the program ends.
 */
#include "abstate/SubAbnormalStateActor.h"

#include "combat/skill/Polymorph.h"
#include "foundation/AssertClass.h"
#include "social/SocialService.h"
#include "world/FieldMap.h"
#include "world/OrvelMobileObject.h"

namespace AbnormalStateContainer {

namespace {
constexpr uint32_t kLastTickKey = 62;
constexpr uint32_t kEnemyScanKey = 63;
constexpr uint32_t kPolymorphKey = 59;

// Only players change their look; a monster holding a state with argument 59 keeps its own.
bool PolymorphOf(const AbnormalStateDictionary::AbStateStrengthSlot* slot, OrvelObject* holder) {
    return slot != nullptr && holder->so_ObjectType() == ObjectKind::Player &&
           AbnormalStateDictionary::HasAbStateArgument(*slot, kPolymorphKey);
}
} // namespace

// A player holding a state of argument 59 shows as that monster while it lasts.
void SubAbnormalStateActor::sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr || holder == nullptr) return;
    const auto* slot = TheAbstateActorTable().aat_Slot(*instance);
    if (PolymorphOf(slot, holder))
        polymorph::sp_ChangePolymorph(*holder, uint16_t(AbnormalStateDictionary::GetAbStateArgument(*slot, kPolymorphKey)),
                                      uint16_t(instance->abstateIndex));
}

void SubAbnormalStateActor::sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr || holder == nullptr) return;
    const auto* slot = TheAbstateActorTable().aat_Slot(*instance);
    // The look is taken off before the last routine below, and under the same abstate index that
    // put it on.
    if (PolymorphOf(slot, holder)) polymorph::sp_ChangePolymorph(*holder, polymorph::kNoLook, uint16_t(instance->abstateIndex));
    if (slot == nullptr || !AbnormalStateDictionary::HasAbStateArgument(*slot, kLastTickKey)) return;
    auto* mobile = dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(holder);
    // The call is virtual, so a derived actor's own routine runs this one last time. Holders that
    // are not mobile, or not in an active mode, get none.
    if (mobile != nullptr && mobile->smo_IsActiveMode())
        sasa_Routine(instance, holder, uint16_t(instance->abstateIndex));
}

// Argument 63 shows the holder the guild tournament's enemies on his map.
bool SubAbnormalStateActor::sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) {
    (void)index;
    if (instance == nullptr || holder == nullptr) return true;
    const auto* slot = TheAbstateActorTable().aat_Slot(*instance);
    auto* map = dynamic_cast<FieldMap*>(holder->so_GetFieldMap());
    if (slot != nullptr && map != nullptr && map->fm_GetGuildTournamentSystem() != nullptr &&
        AbnormalStateDictionary::HasAbStateArgument(*slot, kEnemyScanKey))
        SocialService::Get().gt_ScanEnemyUser(map, *holder);
    // The walk over the holder's states goes on even when nothing was done here.
    return true;
}

ActorCluster::ActorCluster() {
    ac_Build();
    // ac_Build must have covered types 0 to 119. If type 47 were left out, 47 would be reported as
    // the first gap and the exit call would follow.
    uint32_t missing = ac_FirstMissing();
    if (missing < kTypes) {
        g_Assert.ac_AssertFail("AbnormalStateContainer::ActorCluster::ActorCluster : Buffer not full", int(missing));
        g_Assert.ac_AssertExit("AbnormalStateContainer::ActorCluster::ActorCluster");
    }
}

SubAbnormalStateActor* ActorCluster::ac_GetActor(uint32_t type) {
    // The range is tested before the table is read. Type 120 and above fall to the base actor,
    // which aat_Actor relies on.
    return type < kTypes && table_[type] != nullptr ? table_[type] : &base_;
}

uint32_t ActorCluster::ac_FirstMissing() const {
    for (uint32_t t = 0; t < kTypes; ++t)
        if (table_[t] == nullptr) return t;
    return kTypes;
}

ActorCluster& TheActorCluster() {
    static ActorCluster cluster;
    return cluster;
}

AbstateActorRow* AbstateActorTable::aat_Row(uint32_t index) {
    return index < abstate::kAbstateCount ? &rows_[index] : nullptr;
}

SubAbnormalStateActor* AbstateActorTable::aat_Actor(uint32_t index) {
    AbstateActorRow* row = aat_Row(index);
    // kTypes lies one past the last table entry, so asking for it yields the base actor. The
    // result is never null, and ForEachLiveState dereferences it without a test.
    return row != nullptr && row->actor != nullptr ? row->actor : TheActorCluster().ac_GetActor(ActorCluster::kTypes);
}

const AbnormalStateDictionary::AbStateStrengthSlot* AbstateActorTable::aat_Slot(
    const AbstateElementInObject& instance) {
    const AbstateActorRow* row = aat_Row(instance.abstateIndex);
    // The strength is used as an array index, so it has to be below kStrengthSlots. Callers must
    // expect null and treat it as a state without arguments.
    if (row == nullptr || row->entry == nullptr || instance.strength >= AbnormalStateDictionary::kStrengthSlots)
        return nullptr;
    return &row->entry->slot[instance.strength];
}

AbstateActorTable& TheAbstateActorTable() {
    static AbstateActorTable table;
    return table;
}

} // namespace AbnormalStateContainer
