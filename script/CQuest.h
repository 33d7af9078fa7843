#pragma once
// A player's quest records (32 bytes each). The loading stage "sink" gives
// every player object its list with room for every quest of the quest data.
#include <cstdint>
#include <memory>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class CQuest : public ObjectFeatureState {
public:
    static constexpr uint32_t kRecordSize = 32;

    // Room for n records: a smaller array is dropped, then an array of n
    // zeroed records is made when there is none. The count becomes 0.
    // False when no array could be had.
    bool Reserve(int32_t n);
    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }

    // The quest list of a player object (made on first use).
    static CQuest& OfPlayer(OrvelObjectClass::OrvelObject& player);

private:
    std::unique_ptr<uint8_t[]> records_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};
