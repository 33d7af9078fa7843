#pragma once
// A map for the scan and brief-information tests: a field on a manager of
// its own whose view distance, open view and map kind the test sets, with
// helpers that place objects of any kind and record what a scan visits.
#include <memory>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "support/TempDir.h"
#include "world/AxialListIterator.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObject.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace scan_test {

class TestField : public FieldMapBase {
public:
    using FieldMapBase::FieldMapBase;
    uint32_t fm_GetViewDistance() const override { return view; }
    int32_t fm_GetTopView() const override { return topView; }
    uint8_t fm_GetMapKind() const override { return kind; }

    uint32_t view = 0;
    int32_t topView = 0;
    uint8_t kind = 0;
};

// Every layer sees and is seen by layer 0 and its own layer.
inline std::string SubLayerDoc() {
    std::string s;
    for (const char* table : {"SendMyBrief", "CanAttack"}) {
        s += std::string("#table\t") + table + "\n";
        s += std::string("#columntype\t") + SubLayer::SubLayerInteractLoader::kColumnTypes + "\n";
        s += "#columnname\tNo\tName\tL0\tL1\tL2\tL3\tL4\tL5\tCheck\n";
        for (int i = 0; i < 6; ++i) {
            s += "#record\t" + std::to_string(i) + "\tLayer" + std::to_string(i);
            for (int j = 0; j < 6; ++j)
                s += (i == j || i == 0 || j == 0) ? "\t1" : "\t0";
            s += "\t" + std::to_string(i) + "\n";
        }
    }
    return s + "#end\n";
}

// Loads the sub-layer rules above into the global table (once per process).
inline void LoadSubLayerRules() {
    static bool loaded = false;
    if (loaded)
        return;
    zone_test::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "9Data/Orvel/World");
    std::filesystem::create_directories(dir.path() / "Zone");
    zone_test::WriteFile(dir.path() / "9Data/Orvel/World/SubLayerInteract.txt", SubLayerDoc());
    std::filesystem::current_path(dir.path() / "Zone");
    loaded = SubLayer::g_SubLayerInteract.slil_TryLoad("none") == nullptr;
}

inline void InitDistanceTable() {
    if (!g_DirectDistanceTable.ddt_IsReady())
        g_DirectDistanceTable.ddt_Initialize();
}

class ScanMap {
public:
    explicit ScanMap(OrvelObjectManager& manager, uint32_t width = 20000, uint32_t height = 20000,
                     const char* name = "ScanMap")
        : manager_(manager), field(&manager) {
        field.fmb_InitLists(name, width, height);
    }
    // Gives every object back, so tests sharing the global manager in one
    // process do not run its pools dry.
    ~ScanMap() {
        for (ObjectHandle h : placed_)
            manager_.som_FreeObject(h, 0, 0);
        OrvelObjectClass::OrvelObject* sentinels[7] = {field.fm_Low, field.fm_High, field.fm_Middle[0],
                                                       field.fm_Middle[1], field.fm_Middle[2], field.fm_Middle[3],
                                                       field.fm_Middle[4]};
        for (auto* o : sentinels)
            if (o != nullptr)
                manager_.som_FreeObject(o->so_GetHandle(), 0, 0);
    }

    OrvelObjectClass::OrvelObject* Place(uint8_t kind, int32_t x, int32_t y) {
        ObjectHandle h;
        OrvelObjectClass::OrvelObject* o = manager_.som_AllocObject(&h, kind);
        if (o == nullptr)
            return nullptr;
        placed_.push_back(h);
        *o->so_GetLocation() = {x, y};
        o->so_ListCheck().lcs_Init(AreaScan::WalkSerials());
        field.fmb_LinkObject(o);
        o->so_SetMarked(true);
        o->so_SetMode(1);
        return o;
    }

    OrvelObjectManager& manager_;
    TestField field;
    std::vector<ObjectHandle> placed_;
};

// Records the objects visited, in order, with their distances.
class Recorder : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t d) override {
        (void)scanner;
        if (met->so_ObjectType() == ObjectKind::AxialFlag)
            return true;
        visited.push_back(met);
        distances.push_back(d);
        return answer;
    }
    bool Has(const OrvelObjectClass::OrvelObject* o) const {
        for (auto* v : visited)
            if (v == o)
                return true;
        return false;
    }
    std::vector<OrvelObjectClass::OrvelObject*> visited;
    std::vector<uint32_t> distances;
    bool answer = true;
};

} // namespace scan_test
