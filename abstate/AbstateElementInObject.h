#pragma once
// One state held by an object. The least form: the fields the behaviour
// elements read and write; an object's list of held states completes it.
#include <cstdint>

#include "abstate/AbstateService.h"

namespace AbnormalStateContainer {

class AbstateElementInObject {
public:
    uint32_t abstateIndex = abstate::kAbstateCount; // kAbstateCount: empty
    uint8_t strength = 0;
    uint32_t startTick = 0;
    uint32_t endTick = 0;    // ends on the first pass with now >= endTick
    uint32_t nextTick = 0;   // next periodic tick
    uint32_t tickPeriod = 0; // ticks between periodic ticks
    int32_t restCount = 0;   // charges

    bool aeo_IsEmpty() const { return abstateIndex >= abstate::kAbstateCount; }
    void aeo_Empty() {
        abstateIndex = abstate::kAbstateCount;
        strength = 0;
    }
};

} // namespace AbnormalStateContainer
