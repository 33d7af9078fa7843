#pragma once
// The part of a map that world objects rely on: its name, its size and the
// two coordinate-sorted lists of the objects standing on it, anchored by
// seven sentinel objects. The full map derives from it.
#include <cstdint>
#include <vector>

#include "foundation/Names.h"
#include "world/OrvelObject.h"
#include "world/ScanGrid.h"

class OrvelObjectManager;
namespace OrvelObjectClass {
class OrvelAxialFlag;
}

class FieldMapBase {
public:
    static constexpr int kMiddleSentinels = 5;

    explicit FieldMapBase(OrvelObjectManager* manager = nullptr);
    // Gives the sentinels back: the pools outlive every map.
    virtual ~FieldMapBase();
    FieldMapBase(const FieldMapBase&) = delete;
    FieldMapBase& operator=(const FieldMapBase&) = delete;

    // Takes seven sentinels from the object manager, stands the end ones at
    // (0, 0) and (16777215, 16777215) and the middle ones spread over the
    // map, and builds the two lists. Fatal when sentinels run out.
    void fmb_InitLists(const char* name, uint32_t width, uint32_t height);

    // Links an object standing inside the map into both lists from the
    // middle sentinel nearest its point. A failed insertion moves the
    // object to the centre and rebuilds the lists; false then.
    bool fmb_LinkObject(OrvelObjectClass::OrvelObject* object);

    // Rebuilds both lists from scratch with every object of this map.
    virtual void fm_Relink(const char* reason);

    // What the area scans ask of a map; the full map answers from its rows.
    // Range 0 of the scans: the map table's view distance (0 without a row).
    virtual uint32_t fm_GetViewDistance() const { return 0; }
    // The open-view flag: 1 lets everyone see the whole map.
    virtual int32_t fm_GetTopView() const { return 0; }
    // The field list's map kind (2: the mini-house map, scanned by house).
    virtual uint8_t fm_GetMapKind() const { return 0; }
    // The map's row of the field list (null without one).
    virtual const uint8_t* fm_GetFieldRow() const { return nullptr; }
    // The point lies inside the map's area of that name (false without one).
    virtual bool fm_IsInArea(const Name8& area, uint32_t x, uint32_t y) const {
        (void)area, (void)x, (void)y;
        return false;
    }
    // The map has an area of that name.
    virtual bool fm_HasArea(const Name8& area) const { return (void)area, false; }

    bool fm_IsInside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < int64_t(fm_Width) && y < int64_t(fm_Height);
    }
    LocationRecord fm_GetCenterPoint() const { return {int32_t(fm_Width / 2), int32_t(fm_Height / 2)}; }
    OrvelObjectClass::OrvelAxialFlag* fm_GetCenterObject() const { return fm_Middle[2]; }
    bool fmb_SameName(const FieldMapBase* other) const;
    // Number of list rebuilds, for tests and the operator's look at a map.
    uint32_t fmb_RelinkCount() const { return relinkCount_; }
    // The range scans' grid of the objects in the y list (ScanGrid.h).
    ScanGrid& fmb_Grid() { return grid_; }

    Name3 fm_Name;
    uint32_t fm_Width = 0;
    uint32_t fm_Height = 0;
    OrvelObjectClass::OrvelAxialFlag* fm_Low = nullptr;
    OrvelObjectClass::OrvelAxialFlag* fm_High = nullptr;
    OrvelObjectClass::OrvelAxialFlag* fm_Middle[kMiddleSentinels] = {};

private:
    OrvelObjectManager& Manager() const;
    LocationRecord MiddlePoint(int k) const;
    void PlaceSentinels();
    static void LinkSorted(std::vector<OrvelObjectClass::OrvelObject*>& members, bool xAxis,
                           SlantedCoordList::CoordedNode& low, SlantedCoordList::CoordedNode& high);

    OrvelObjectManager* manager_;
    bool relinking_ = false;
    uint32_t relinkCount_ = 0;
    // The object being placed while its insertion failed.
    OrvelObjectClass::OrvelObject* pending_ = nullptr;
    std::vector<OrvelObjectClass::OrvelObject*> relinkScratch_;
    ScanGrid grid_;
};
