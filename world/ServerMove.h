#pragma once
// Server-driven movement: the block tests of moving objects, the straight
// line test, and the dash around a target. The moves themselves (fear,
// forced, thrown, dash, carried) are operations of the mobile object.
#include <cstdint>
#include <vector>

#include "world/OrvelObject.h"

class FieldMapBase;

// A point is blocked for a moving player or mover when its cell is
// attack-blocked or move-blocked; no map or no block data blocks everything.
bool MoveBlocks_IsBlocked(const FieldMapBase* map, int32_t x, int32_t y);
// Move-blocked only (what fear runs and the straight test use).
bool MoveBlocks_IsMoveBlocked(const FieldMapBase* map, int32_t x, int32_t y);
// Some cell within one cell of the point is free (mbi_OccupCellCheck, radius 1).
bool MoveBlocks_HasFreeCellNear(const FieldMapBase* map, int32_t x, int32_t y);

// True when the squared distance is below 25; false when the midpoint is
// move-blocked; else both halves must be straight.
bool fm_IsStreight(const FieldMapBase* map, const LocationRecord& a, const LocationRecord& b);

// The dash around a target: the arc from the start around the target,
// sampled where each chord is straight.
class RadianMoveTrack {
public:
    RadianMoveTrack(const FieldMapBase* map, int32_t targetX, int32_t targetY, uint8_t targetDirection,
                    int32_t startX, int32_t startY)
        : map_(map), tx_(targetX), ty_(targetY), facing_(targetDirection), sx_(startX), sy_(startY) {}

    // Fills the point list; false when no way round was straight.
    bool rmt_Calculate();
    // The points at -a .. -b of the offset rotated about the target.
    bool rmt_MakePath(int a, int b, int depth);
    const std::vector<LocationRecord>& rmt_Points() const { return points_; }

private:
    LocationRecord At(int angle) const;

    const FieldMapBase* map_;
    int32_t tx_, ty_;
    uint8_t facing_;
    int32_t sx_, sy_;
    std::vector<LocationRecord> points_;
};

// What a mobile object keeps for server-driven movement.
struct ServerMoveState {
    // The last position known to stand on free ground (players, movers).
    LocationRecord lastFree;
    // The walk and run speeds last told to the client (0xFFFF: never).
    uint16_t sentWalk = 0xFFFF;
    uint16_t sentRun = 0xFFFF;
    // Carried by a mover: its position follows the mover's.
    bool carried = false;
    // The sub-step test's last point and answer: a walk's sub-steps of less
    // than a unit test the same point again.
    struct BlockAnswer {
        const FieldMapBase* map = nullptr;
        LocationRecord at;
        uint32_t generation = 0;
        bool blocked = true;
    } lastTest;
};
