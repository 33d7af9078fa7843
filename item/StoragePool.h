#pragma once
// The list slots shared by the zone's guild and academy storages: a fixed
// number of elements, each taken for one guild at its first opening here and
// found again by the guild's number. Element: guildNo, and an Empty() that
// makes it as new.
#include <cstdint>

namespace GuildStorage {

template <class Element, int N>
class StoragePool {
public:
    static constexpr int kElements = N;
    static constexpr uint16_t kNoSlot = 0xFFFF;

    // The taken element holding the guild (null when none, or guild 0);
    // *slot is its list slot, kNoSlot when none.
    Element* Find(uint32_t guildNo, uint16_t* slot) {
        if (slot != nullptr) *slot = kNoSlot;
        if (guildNo == 0) return nullptr;
        for (int i = 0; i < N; ++i)
            if (taken_[i] && elements_[i].guildNo == guildNo) {
                if (slot != nullptr) *slot = uint16_t(i);
                return &elements_[i];
            }
        return nullptr;
    }
    Element* At(uint16_t slot) { return slot < N && taken_[slot] ? &elements_[slot] : nullptr; }
    // The first free slot, taken and emptied; kNoSlot when all are taken.
    uint16_t TakeFree() {
        for (int i = 0; i < N; ++i)
            if (!taken_[i]) {
                taken_[i] = true;
                elements_[i].Empty();
                return uint16_t(i);
            }
        return kNoSlot;
    }
    void Free(uint16_t slot) {
        if (slot < N) taken_[slot] = false;
    }
    // Frees every taken slot whose element is no longer in use.
    void FreeUnused() {
        for (int i = 0; i < N; ++i)
            if (taken_[i] && !elements_[i].inUse) taken_[i] = false;
    }
    void Clear() {
        for (int i = 0; i < N; ++i) {
            taken_[i] = false;
            elements_[i].Empty();
        }
    }
    int TakenCount() const {
        int n = 0;
        for (bool t : taken_) n += t ? 1 : 0;
        return n;
    }

private:
    Element elements_[N];
    bool taken_[N] = {};
};

} // namespace GuildStorage
