// The hooks of the held states that a hit passes last, after the damage
// calculation: each asks every held state's actor in list order.
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubAbnormalStateActor.h"

namespace AbnormalStateContainer {

uint32_t MobileAbstateOps::smo_AbstateDamageHook(OrvelObject& self, DamageHook hook, OrvelObject* other,
                                                 uint32_t damage) {
    AbstateListInObject* list = AbstateListOf(self);
    if (list == nullptr || list->asl_Count() == 0) return damage;
    list->asl_List().l_ForEach([&](AbstateElementInObject* e, AbstateNodeList*, ListHandle) {
        const AbstateActorRow* row = TheAbstateActorTable().aat_Row(e->abstateIndex);
        SubAbnormalStateActor* actor = row != nullptr && row->actor != nullptr ? row->actor : TheActorCluster().ac_Base();
        switch (hook) {
        case DamageHook::DamegeIntercept: actor->sasa_Act_DamegeIntercept(e, damage); break;
        case DamageHook::DamegeAbsorpt: actor->sasa_Act_DamegeAbsorpt(&self, e, damage); break;
        case DamageHook::LastDamegeInterceptByAtk: actor->sasa_Act_LastDamegeInterceptByAtk(e, damage); break;
        case DamageHook::LastDamegeInterceptByDef: actor->sasa_Act_LastDamegeInterceptByDef(&self, e, damage); break;
        case DamageHook::DamageMinusByRange: actor->sasa_DamageMinusByRange(e, &self, other, damage); break;
        case DamageHook::RangeDamageMinusAtk: actor->sasa_RangeDamageMinusAtk(e, &self, other, damage); break;
        }
        return true;
    });
    return damage;
}

} // namespace AbnormalStateContainer
