#pragma once
// One loaded map for the movement tests: a block bitmap written to a data
// tree and loaded into a FieldMap on a fresh object manager, the distance
// table built once, and a fixed millisecond clock.
#include <cstring>
#include <memory>
#include <string>

#include "MapTestSupport.h"
#include "platform/Clock.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapFileWriter.h"
#include "world/OrvelObjectManager.h"

namespace move_test {

inline void EnsureDistanceTable() {
    if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
}

class OneMap {
public:
    // Loads the bitmap as map "Move"; the overlay (attack blocks) is optional.
    explicit OneMap(const MapFileWriter::BlockBitmap& block, const MapFileWriter::BlockBitmap* attack = nullptr,
                    OrvelObjectManager* manager = nullptr) {
        EnsureDistanceTable();
        tree.WriteBlock("Move", ".orbd", block.File());
        if (attack) tree.WriteBlock("Move", ".orob", attack->File());
        if (!manager) {
            own.som_Initialize();
            manager = &own;
        }
        std::memset(row, 0, sizeof row);
        std::memcpy(row + FieldListRow::kName, "Move", 4);
        map = std::make_unique<FieldMap>("Move", manager);
        stop = map->fm_TryInit(row, "World", "Move", env);
    }

    map_test::DataTree tree;
    OrvelObjectManager own;
    FieldEnvironment env;
    uint8_t row[FieldListRow::kSize] = {};
    std::unique_ptr<FieldMap> map;
    WorldLoadStop stop = nullptr;
};

// Installs a manual millisecond clock for the test's life.
class TestClock {
public:
    TestClock() { platform::SetClock(&clock); }
    ~TestClock() { platform::SetClock(nullptr); }
    platform::ManualClock clock;
};

} // namespace move_test
