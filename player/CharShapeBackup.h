#pragma once
// The look a player shows before a tent, booth, ride or the like replaces
// it; the first saved look wins until it is restored. Map login forgets it.
#include <cstdint>

class CharShapeBackup {
public:
    static constexpr int kLookBytes = 43;
    // Copies the brief record's look block when none is held.
    void csb_Save(const uint8_t* record);
    // Puts a held look back into the record and forgets it.
    void csb_Restore(uint8_t* record);
    // While a look is held: takes the record's look block in its place.
    void csb_Replace(const uint8_t* record);
    void csb_Clear() { held_ = 0; }
    bool csb_IsHeld() const { return held_ != 0; }

private:
    uint8_t look_[kLookBytes] = {};
    uint8_t held_ = 0;
};
