#pragma once
// Monster roaming paths. A regeneration group named like a path file walks
// its monsters along that path: each monster keeps a cursor into it, and its
// home point follows the point it walks to, so a monster that leaves the path
// to fight comes back to it. Paths are read once per name and kept for the
// life of the process (groups of the same name on different maps share one).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrvelObjectClass {
class OrvelMob;
}

namespace MobRoaming {

struct MobRoamingPoint {
    enum Marker : uint8_t { kOrdinary, kReturn, kRotate };
    int32_t x = 0;
    int32_t y = 0;
    Marker marker = kOrdinary;
};

// Points in file order.
class MobRoamingPath {
public:
    uint32_t mrp_Count() const { return uint32_t(points_.size()); }
    const MobRoamingPoint& mrp_Point(uint32_t i) const { return points_[i]; }
    void mrp_Append(const MobRoamingPoint& point) { points_.push_back(point); }

private:
    std::vector<MobRoamingPoint> points_;
};

// The index of the point being walked to (bits 0-14) and the walking-back
// bit (15). A fresh cursor walks to point 1, forward: a monster is placed on
// point 0.
class MobRoamingCursor {
public:
    static constexpr uint16_t kBack = 0x8000;
    static constexpr uint16_t kIndexMask = 0x7FFF;

    uint16_t mrc_Index() const { return uint16_t(value_ & kIndexMask); }
    bool mrc_IsBack() const { return (value_ & kBack) != 0; }
    uint16_t mrc_Value() const { return value_; }
    void mrc_Set(uint16_t value) { value_ = value; }
    // Point 1, forward.
    void mrc_Restart() { value_ = 1; }
    // The next point to walk to; "return" turns the walk back, "rotate"
    // starts it again from point 0 (a marked point is never walked to).
    void mrc_Next(const MobRoamingPath& path);

private:
    uint16_t value_ = 1;
};

// What a monster keeps of its path.
struct MobRoamingState {
    const MobRoamingPath* path = nullptr;
    MobRoamingCursor cursor;
};

class MobRoamingSet {
public:
    // Every path that table "RoamingData" of "World/QuillScript.txt" names;
    // an unreadable list or a listed path without a file stops the server.
    void mrs_Load(const char* worldName);
    // The path of that name (20 bytes at most), read when not read yet from
    // the world's "MobRoam" folder, else the shared one; null when neither
    // file can be read.
    const MobRoamingPath* mrs_Load(const char* worldName, const char* name);
    // The loaded path of that name; null otherwise.
    const MobRoamingPath* mrs_Get(const char* name) const;
    size_t mrs_Count() const { return paths_.size(); }
    // Forgets every path (tests).
    void mrs_Clear() { paths_.clear(); }

private:
    std::map<std::string, std::unique_ptr<MobRoamingPath>> paths_;
};

extern MobRoamingSet g_MobRoamingSet;

// The monster's path operations (the monster keeps its state in its mob slot).
// so_mob_RoamingPathSet: a path (not null) also restarts the cursor.
void so_mob_RoamingPathSet(OrvelObjectClass::OrvelMob& mob, const MobRoamingPath* path);
const MobRoamingPath* sm_GetRoamingPath(OrvelObjectClass::OrvelMob& mob);
// The offset and distance to the point to walk to; arrived when the monster
// stood within 10 of the point it walked to (the cursor then moves on and the
// chased flag clears). The home point becomes the target. False without a
// path or with the cursor past its end.
bool sm_NextPathPoint(OrvelObjectClass::OrvelMob& mob, int32_t* dx, int32_t* dy, uint32_t* distance,
                      bool* arrived);
// The home point becomes the cursor's point when it lies inside the path.
void sm_HomeToPathPoint(OrvelObjectClass::OrvelMob& mob);
bool sm_IsChased(const OrvelObjectClass::OrvelMob& mob);
// Point 1, forward (a monster logging in again after logout).
void mrc_Restart(OrvelObjectClass::OrvelMob& mob);

} // namespace MobRoaming
