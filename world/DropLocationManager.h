#pragma once
// The candidate points of a placement search: 32 rings of offsets at
// growing distance from a wanted point, on a hexagonal pattern, in units of
// 1/1024 of a step. One global manager with one search cursor: a search runs
// from dlm_home until it accepts a point or fails, never interleaved.
// The world's placement (FieldMap::fm_Marking) is its one user.
#include <cstdint>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/OrvelRadian.h"
#include "foundation/RandomTable.h"
#include "world/OrvelObject.h"

namespace DropLoc {

class SameDistanceCluster {
public:
    struct Delta {
        int32_t dx = 0;
        int32_t dy = 0;
    };

    void sdc_Init(uint32_t capacity) {
        capacity_ = capacity;
        deltas_.assign(capacity, Delta{});
        used_ = 0;
    }

    // Six offsets: (a, b) turned to 0, 60, ... 300 degrees.
    void sdc_Setdelta(int32_t a, int32_t b) {
        for (int degrees = 0; degrees < 360; degrees += 60) {
            if (used_ >= capacity_) {
                g_Assert.ac_AssertFail("DropLoc::SameDistanceCluster::sdc_Setdelta : Buffer overflow", used_);
                g_Assert.ac_AssertExit("DropLoc::SameDistanceCluster::sdc_Setdelta");
                return;
            }
            int d = OrvelRadian::sr_degree2sr(degrees);
            int32_t c = OrvelRadian::sr_Cos(d), s = OrvelRadian::sr_Sin(d);
            deltas_[used_++] = {a * c / 1024 + b * s / 1024, b * c / 1024 - a * s / 1024};
        }
    }

    void sdc_Append(int32_t dx, int32_t dy) {
        if (used_ < capacity_)
            deltas_[used_++] = {dx, dy};
    }

    // The point moved by offset index, scaled; a coordinate that would
    // become 0 keeps its value.
    bool sdc_Getdelta(uint32_t index, LocationRecord* point, int32_t scale) const {
        if (index >= used_) {
            g_Assert.ac_AssertFail("DropLoc::SameDistanceCluster::sdc_Getdelta", index);
            return false;
        }
        int32_t x = int32_t(int64_t(deltas_[index].dx) * scale / 1024) + point->x;
        int32_t y = int32_t(int64_t(deltas_[index].dy) * scale / 1024) + point->y;
        if (x != 0)
            point->x = x;
        if (y != 0)
            point->y = y;
        return true;
    }

    uint32_t sdc_Used() const { return used_; }
    const Delta& sdc_Delta(uint32_t i) const { return deltas_[i]; }
    void sdc_Swap(uint32_t a, uint32_t b) { std::swap(deltas_[a], deltas_[b]); }

private:
    uint32_t capacity_ = 0;
    std::vector<Delta> deltas_;
    uint32_t used_ = 0;
};

} // namespace DropLoc

class DropLocationManager {
public:
    static constexpr uint32_t kRings = 32;

    DropLocationManager() { dlm_Load(); }

    // Builds the 32 rings: the wanted point, then rings at growing distance.
    // Built at construction, so placements work before the loading stage
    // runs; the stage builds them again.
    void dlm_Load() {
        built_ = true;
        // Ring 0's single offset is the wanted point itself.
        rings_[0].sdc_Init(1);
        rings_[0].sdc_Append(0, 0);
        for (int32_t k = 1; k <= 16; ++k) {
            rings_[2 * k - 1].sdc_Init(6);
            rings_[2 * k - 1].sdc_Setdelta(k * 1024, 0);
        }
        for (int32_t c = 1; c <= 15; ++c) {
            rings_[2 * c].sdc_Init(6 * uint32_t(c));
            for (int32_t j = 0; j < c; ++j)
                rings_[2 * c].sdc_Setdelta((1024 - 1024 * c) / 2 + 1024 * j, (c + 1) * 17408 / 20);
        }
        ring_ = 0;
        index_ = 0;
    }

    void dlm_home(uint32_t ring) {
        ring_ = ring;
        index_ = 0;
    }

    // The current candidate applied to the point (scaled); false past the
    // last ring or offset.
    bool dlm_Getloc(LocationRecord* point, int32_t scale) const {
        if (ring_ >= kRings) {
            g_Assert.ac_AssertFail("DropLocationManager::dlm_Getloc", kRings);
            return false;
        }
        return rings_[ring_].sdc_Getdelta(index_, point, scale);
    }

    // The next candidate; false once every ring is used (the cursor stays).
    bool dlm_next() {
        if (ring_ >= kRings)
            return false;
        if (++index_ < rings_[ring_].sdc_Used())
            return true;
        index_ = 0;
        if (++ring_ >= kRings)
            return false;
        // Each time a ring is entered its first point is drawn at random.
        DropLoc::SameDistanceCluster& ring = rings_[ring_];
        ring.sdc_Swap(0, g_RandomTable.rt_TableRandom(int(ring.sdc_Used())));
        return true;
    }

    bool dlm_IsBuilt() const { return built_; }
    uint32_t dlm_Ring() const { return ring_; }
    uint32_t dlm_Index() const { return index_; }
    const DropLoc::SameDistanceCluster& dlm_GetRing(uint32_t i) const { return rings_[i]; }

private:
    bool built_ = false;
    DropLoc::SameDistanceCluster rings_[kRings];
    uint32_t ring_ = 0;
    uint32_t index_ = 0;
};

inline DropLocationManager g_DropLocationManager;
