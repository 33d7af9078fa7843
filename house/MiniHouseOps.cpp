// The house kind's operations and its state maker.
#include <memory>

#include "foundation/ServerTick.h"
#include "house/HouseObjectOps.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "world/ObjectHandle.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelObjectManager.h"

namespace house {

namespace {

// Ties the mini house to the generic object layer: one function builds the house state for a new
// object, and one shared operations object answers for its occupants and its periodic routine. The
// operations keep nothing themselves; they fetch the state from the object passed in and fall back
// to a fixed result when it has none.
std::unique_ptr<ObjectFeatureState> MakeHouse(OrvelObjectClass::OrvelObject& o) {
    return std::make_unique<MiniHouse>(static_cast<OrvelObjectClass::OrvelMiniHouse&>(o));
}

class MiniHouseKindOps : public ObjectOps {
public:
    // Without a state the range is 5 to 0, which a loop running from first up to end treats as
    // empty.
    void smh_GetOccupantRange(const OrvelObjectClass::OrvelObject& house, int32_t* firstIndex,
                              int32_t* endIndex) override {
        const MiniHouse* h = MiniHouse::Of(const_cast<OrvelObjectClass::OrvelObject*>(&house));
        *firstIndex = h != nullptr ? h->so_mh_GetReservedCount() : 5;
        *endIndex = h != nullptr ? h->so_mh_GetPlayerEnd() : 0;
    }
    OrvelObjectClass::OrvelObject* smh_GetOccupant(const OrvelObjectClass::OrvelObject& house,
                                                   int32_t index) override {
        const MiniHouse* h = MiniHouse::Of(const_cast<OrvelObjectClass::OrvelObject*>(&house));
        return h != nullptr ? h->so_mh_GetPlayer(index) : nullptr;
    }
    bool smh_Routine(OrvelObjectClass::OrvelObject& house) override {
        MiniHouse* h = MiniHouse::Of(&house);
        return h != nullptr ? h->so_Routine(ServerTick::Now()) : true;
    }
};

MiniHouseKindOps g_houseOps;

} // namespace

// Registering under ObjectKind::MiniHouse is what the downcast in MakeHouse relies on.
void InstallMiniHouseOps() {
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, &MakeHouse);
    ObjectOpsTable<ObjectOps>::Install(ObjectKind::MiniHouse, &g_houseOps);
}

} // namespace house
