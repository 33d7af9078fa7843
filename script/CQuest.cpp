#include "script/CQuest.h"

#include <new>

#include "world/OrvelObject.h"

bool CQuest::Reserve(int32_t n) {
    if (n < 0) return false;
    if (capacity_ < n) {
        records_.reset();
        capacity_ = 0;
    }
    if (!records_) {
        records_.reset(new (std::nothrow) uint8_t[size_t(n > 0 ? n : 1) * kRecordSize]());
        if (!records_) return false;
        capacity_ = n;
    }
    count_ = 0;
    return true;
}

CQuest& CQuest::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    return player.so_FeatureStateOrMake<CQuest>(ObjectFeature::Script);
}
