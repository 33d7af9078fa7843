#pragma once
// The doors of a map (".sbi"): rectangles of block cells with a closed and an
// open image that are stamped into the map's move-block bitmap.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/Names.h"

namespace MapBlock {

class MapBlockInformation;

struct MapDoorBlockElement {
    static constexpr size_t kRecordSize = 56;

    Name8 mdbe_Name;
    uint32_t mdbe_X0 = 0, mdbe_Y0 = 0, mdbe_X1 = 0, mdbe_Y1 = 0;  // cells, inclusive
    uint32_t mdbe_Bytes = 0;   // one image
    uint32_t mdbe_Offset = 0;  // of the closed image in the image block; the open one follows

    uint32_t mdbe_RowBytes() const { return (mdbe_X1 - mdbe_X0 + 1) / 8; }
    // Checks one record as read; null when it is sound, else the fatal text.
    const char* mdbe_Load(const uint8_t record[kRecordSize]);
};

class MapDoorArray {
public:
    static constexpr uint32_t kMaxDoor = 31;

    // Reads an opened ".sbi" file; null when loaded, else the fatal text after
    // the failure line.
    const char* mda_Read(FILE* f);
    void mda_Clear();

    // 1 opens, anything else closes. Rows outside the map are skipped and
    // bytes past the map's right edge are not written.
    void mdbe_DoorAction(MapBlockInformation& info, const MapDoorBlockElement& door, int action) const;
    // The first door of that name; false when none.
    bool mda_DoorAction(MapBlockInformation& info, const Name8& name, int action) const;
    void mda_CloseAllDoor(MapBlockInformation& info) const;

    uint32_t mda_Count() const { return uint32_t(mda_Doors.size()); }
    const MapDoorBlockElement* mda_At(uint32_t i) const { return i < mda_Doors.size() ? &mda_Doors[i] : nullptr; }

private:
    std::vector<MapDoorBlockElement> mda_Doors;
    std::vector<uint8_t> mda_Images;
};

} // namespace MapBlock
