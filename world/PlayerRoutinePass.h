#pragma once
// Marks that a player's routine has begun a new pass. Each player's routine
// raises both; the first costume-charge decrease of a swing after that
// takes its own, so a player spends at most one charge of each costume per
// pass however many hits land in it.
namespace routine_pass {

inline bool g_WeaponFlag = false;
inline bool g_ShieldFlag = false;

inline void Raise() { g_WeaponFlag = g_ShieldFlag = true; }

// True once per pass for each member: the flag is lowered by taking it.
inline bool Take(bool shield) {
    bool& flag = shield ? g_ShieldFlag : g_WeaponFlag;
    const bool raised = flag;
    flag = false;
    return raised;
}

} // namespace routine_pass
