#pragma once
// The player's lock list over inventory cells while a database request is
// pending. Its least form: nothing is ever locked, so the unlocked cursors
// stop wherever their test passes.
#include <cstdint>

namespace InventoryLocking {

class InventoryCellLockList {
public:
    bool icl_IsLocked(uint8_t boxType, uint16_t slot) const { return (void)boxType, (void)slot, false; }
    int32_t icl_IsBusy() const { return 0; }
};

} // namespace InventoryLocking
