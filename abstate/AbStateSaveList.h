#pragma once
// The abnormal states a character was saved with, as the world manager
// sends them at login: kept as received (36-byte save entries) in the
// player's abnormal-state slot until the state list takes them over.
#include <cstdint>
#include <vector>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct AbStateSaveList : ObjectFeatureState {
    static constexpr int kEntrySize = 36;

    std::vector<uint8_t> entries;  // count × kEntrySize bytes
    int Count() const { return int(entries.size() / kEntrySize); }
    const uint8_t* Entry(int i) const { return i >= 0 && i < Count() ? entries.data() + i * kEntrySize : nullptr; }

    // The list of a player object (made on first use).
    static AbStateSaveList& OfPlayer(OrvelObjectClass::OrvelObject& player);
};

// Installs the players' abnormal-state operations that keep the list.
void InstallAbStateSaveList();
