#pragma once
// The zone's monster spawn manager. The loading stage "earth" points the
// global spawn reference at it; the maps and the regeneration event use it
// through that reference from then on.
class MobHatchery {
public:
    static constexpr int kMaxGroups = 4096;
};

extern MobHatchery g_MobHatchery;
// Null until the stage "earth".
extern MobHatchery* g_pMobHatchery;
