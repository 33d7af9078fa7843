#pragma once
// Which objects on different sub-layers see and may attack each other: two
// 6 x 6 tables indexed by (this object's sub-layer, the other's).
#include <cstdint>

#include "world/WorldLoad.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace SubLayer {

class SubLayerInteractLoader {
public:
    static constexpr int kLayers = 6;
    static constexpr int kValueOffset = 21;  // six values, one per other sub-layer
    static constexpr int kCheckOffset = 27;  // must equal byte 0, the row's number
    // A layout that puts the columns there: the row's number, a name, the six
    // values, the check byte.
    static constexpr const char* kColumnTypes = "byte\tindex\tbyte\tbyte\tbyte\tbyte\tbyte\tbyte\tbyte";

    // Reads "World/<world>/SubLayerInteractLoader.txt", else
    // "World/SubLayerInteract.txt".
    WorldLoadStop slil_TryLoad(const char* worldName);
    void slil_Load(const char* worldName) { WorldStopOnFailure(slil_TryLoad(worldName)); }

    // A sub-layer outside 0-5 sees and attacks nothing.
    bool slil_CanSee(uint32_t mine, uint32_t other) const {
        return mine < kLayers && other < kLayers && slil_See[mine][other] != 0;
    }
    bool slil_CanAttack(uint32_t mine, uint32_t other) const {
        return mine < kLayers && other < kLayers && slil_Attack[mine][other] != 0;
    }

private:
    uint8_t slil_See[kLayers][kLayers] = {};
    uint8_t slil_Attack[kLayers][kLayers] = {};
};

extern SubLayerInteractLoader g_SubLayerInteract;

// The can-see byte for the two objects' sub-layers; a missing other object is
// logged and sees nothing.
bool so_SubLayer_CanSee(const OrvelObjectClass::OrvelObject* self, const OrvelObjectClass::OrvelObject* other);
// False when the target holds abnormal state 199; else the can-attack byte.
bool smo_SubLayer_CanAttack(const OrvelObjectClass::OrvelObject* attacker, const OrvelObjectClass::OrvelObject* target);

} // namespace SubLayer

// Two layer values meet when they are equal or either is -1.
inline bool IsSameLayer(int32_t a, int32_t b) { return a == b || a == -1 || b == -1; }
