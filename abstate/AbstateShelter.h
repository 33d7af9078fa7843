#pragma once
// Copies of a dead character's states kept for its revival: the item shelter
// (good states, kept only when the revive item was carried at death) and the
// death shelter (states whose save type keeps them over death). A buffer
// belongs to one character number from its death to its revival or its
// leaving the zone; a freed buffer is reused, so the array never grows past
// the dead characters present.
#include <cstdint>
#include <vector>

#include "abstate/AbstateElementInObject.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbnormalStateShelter {

using AbnormalStateContainer::AbstateElementInObject;
using OrvelObjectClass::OrvelObject;

class AbstateBuffer {
public:
    static constexpr int32_t kFree = -1;
    int32_t owner = kFree;
    std::vector<AbstateElementInObject> copies;

    // so_AbstateRecover for each copy, in order.
    void ab_Recover(OrvelObject& player) const;
    // Appends the copies as 36-byte save entries after count entries at
    // out; at most room in all. Answers the new count.
    int ab_SaveAbstate(uint8_t* out, int count, int room, int mode) const;
};

class AbstateShelter {
public:
    // The buffer of that number; else the first free one, else a new one;
    // it starts empty when it is taken.
    AbstateBuffer& operator[](int32_t owner);
    AbstateBuffer* as_GetAbstateBuffer(int32_t owner);
    void as_ReleaseAbstateBuffer(int32_t owner);
    size_t as_Size() const { return buffers_.size(); }
    void as_Clear() { buffers_.clear(); }

private:
    std::vector<AbstateBuffer> buffers_;
};

AbstateShelter& ItemShelter();
AbstateShelter& DeathShelter();

// One saved copy set again on the player for the time it had left.
void so_AbstateRecover(const AbstateElementInObject& copy, OrvelObject& player);

} // namespace AbnormalStateShelter
