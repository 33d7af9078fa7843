/*
 * Filters the abnormal states set on movers. The installed operations object puts
 * IsMoverSetAbstate in front of the ordinary set, so a refused state never reaches the base class.
 */
#include "mob/MoverAbstate.h"

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/AssertClass.h"
#include "world/ObjectOpsTable.h"

namespace mover {

namespace {

constexpr uint32_t kFirstStrength = 1, kLastStrength = 39;

bool KindReachesMover(uint32_t stateKind) { return stateKind == 6 || stateKind == 7; }

bool TypeReachesMover(uint32_t subType) { return subType == 1 || subType == 3 || subType == 8 || subType == 11; }

class MoverAbstateOps : public AbnormalStateContainer::MobileAbstateOps {
public:
    using MobileAbstateOps::so_AbnormalState_Set;
    // False here means nothing was set: the base call, which does the real work, is not made.
    bool so_AbnormalState_Set(OrvelObjectClass::OrvelObject& self,
                              const AbnormalStateContainer::AbstateSetArgs& args) override {
        if (!IsMoverSetAbstate(args.entry, args.strength)) return false;
        return MobileAbstateOps::so_AbnormalState_Set(self, args);
    }
};

} // namespace

bool IsMoverSetAbstate(const AbnormalStateDictionary::AbStateEntry* entry, uint32_t strength) {
    // This test must come before the slot lookup below, because the strength is used directly as
    // the index.
    if (strength < kFirstStrength || strength > kLastStrength) {
        g_Assert.ac_AssertFail("so_smv_IsMoverSetAbstate : Invalid strength num", int(strength));
        return false;
    }
    if (entry == nullptr || entry->row == nullptr) {
        g_Assert.ac_AssertFail("so_smv_IsMoverSetAbstate : Abstate null", int(strength));
        return false;
    }
    const SubAbStateInfo* sub = entry->slot[strength].subAbState;
    if (sub == nullptr) {
        g_Assert.ac_AssertFail("so_smv_IsMoverSetAbstate : Subabstate null", int(strength));
        return false;
    }
    // Either match is enough: kind 6 with type 2 passes, kind 5 with type 8 passes, kind 5 with
    // type 2 does not.
    return KindReachesMover(entry->row->StateKind) || TypeReachesMover(sub->Type);
}

void InstallMoverAbstateOps() {
    // The table is handed a pointer, so the object is static and outlives this call.
    static MoverAbstateOps ops;
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mover, &ops);
}

} // namespace mover
