#include "world/MapDoorArray.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "world/MapBlockInformation.h"

namespace MapBlock {

namespace {
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
constexpr char kElementFatal[] = "MapBlock::MapDoorBlockElement::mdbe_Load";
constexpr char kArrayFatal[] = "MapBlock::MapDoorArray::mda_Load";
} // namespace

const char* MapDoorBlockElement::mdbe_Load(const uint8_t record[kRecordSize]) {
    std::memcpy(mdbe_Name.fn_Bytes, record, sizeof mdbe_Name.fn_Bytes);
    mdbe_X0 = U32(record + 32);
    mdbe_Y0 = U32(record + 36);
    mdbe_X1 = U32(record + 40);
    mdbe_Y1 = U32(record + 44);
    mdbe_Bytes = U32(record + 48);
    mdbe_Offset = U32(record + 52);
    // A reversed rectangle would wrap its width and height to huge values.
    if (mdbe_X1 < mdbe_X0 || mdbe_Y1 < mdbe_Y0) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorBlockElement::mdbe_Load : Reversed rectangle", int(mdbe_X0),
                               int(mdbe_Y0));
        return kElementFatal;
    }
    uint64_t width = uint64_t(mdbe_X1) - mdbe_X0 + 1;
    if (width % 8 != 0) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorBlockElement::mdbe_Load : Byte alignment error", int(width));
        return kElementFatal;
    }
    if (width / 8 * (uint64_t(mdbe_Y1) - mdbe_Y0 + 1) != mdbe_Bytes) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorBlockElement::mdbe_Load : Length error", int(mdbe_Bytes));
        return kElementFatal;
    }
    return nullptr;
}

void MapDoorArray::mda_Clear() {
    mda_Doors.clear();
    mda_Images.clear();
}

const char* MapDoorArray::mda_Read(FILE* f) {
    mda_Clear();
    uint32_t count = 0;
    if (fread(&count, 4, 1, f) != 1) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Buffer size wrong", 0);
        return kArrayFatal;
    }
    if (count > kMaxDoor) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Too many doors", int(count));
        return kArrayFatal;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[MapDoorBlockElement::kRecordSize];
        if (fread(record, sizeof record, 1, f) != 1) {
            g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Buffer size wrong", int(i));
            return kArrayFatal;
        }
        MapDoorBlockElement door;
        if (const char* stop = door.mdbe_Load(record)) return stop;
        total += 2 * uint64_t(door.mdbe_Bytes);
        mda_Doors.push_back(door);
    }
    // The image block never exceeds 31 doors of 2 images of at most 4 GB, but
    // a file cannot hold that much anyway: refuse what no file could carry.
    if (total > (uint64_t(1) << 30)) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Buffer size wrong", int(total >> 20));
        return kArrayFatal;
    }
    mda_Images.resize(size_t(total));
    if (total && fread(mda_Images.data(), 1, size_t(total), f) != size_t(total)) {
        g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Buffer size wrong", int(total));
        return kArrayFatal;
    }
    // Both images of every door must lie inside the image block.
    for (const MapDoorBlockElement& d : mda_Doors) {
        if (uint64_t(d.mdbe_Offset) + 2 * uint64_t(d.mdbe_Bytes) > total) {
            g_Assert.ac_AssertFail("MapBlock::MapDoorArray::mda_Load : Door image outside the image block",
                                   int(d.mdbe_Offset), int(d.mdbe_Bytes));
            return kArrayFatal;
        }
    }
    return nullptr;
}

void MapDoorArray::mdbe_DoorAction(MapBlockInformation& info, const MapDoorBlockElement& door, int action) const {
    bool open = action == 1;
    // The map's random-point tree sees the bitmap as loaded, doors closed; a
    // close on that bitmap changes nothing (the closed images are in it), so
    // the first open is the first change.
    if (open) info.mbi_Distribution();
    const uint8_t* source = mda_Images.data() + door.mdbe_Offset + (open ? door.mdbe_Bytes : 0);
    uint32_t rowBytes = door.mdbe_RowBytes();
    uint32_t firstByte = door.mdbe_X0 / 8;
    for (uint64_t y = door.mdbe_Y0; y <= door.mdbe_Y1; ++y, source += rowBytes) {
        // Once one row lies outside, every later row does too: one line for all.
        if (door.mdbe_X0 >= info.mbi_CellsPerRow() || y >= info.mbi_Rows()) {
            if (open) g_Assert.ac_AssertFail("MapBlock::MapDoorBlockElement::mdbe_DoorAction : Null block", int(y));
            return;
        }
        uint8_t* dest = info.mbi_MoveBlockRow(uint32_t(y)) + firstByte;
        uint32_t room = info.mbi_BytesPerRow() - firstByte;
        uint32_t n = rowBytes < room ? rowBytes : room;
        if (open) {
            std::memcpy(dest, source, n);
        } else {
            for (uint32_t i = 0; i < n; ++i) dest[i] = uint8_t(dest[i] | source[i]);
        }
    }
}

bool MapDoorArray::mda_DoorAction(MapBlockInformation& info, const Name8& name, int action) const {
    for (const MapDoorBlockElement& d : mda_Doors) {
        if (d.mdbe_Name == name) {
            mdbe_DoorAction(info, d, action);
            return true;
        }
    }
    return false;
}

void MapDoorArray::mda_CloseAllDoor(MapBlockInformation& info) const {
    for (const MapDoorBlockElement& d : mda_Doors) mdbe_DoorAction(info, d, 0);
}

} // namespace MapBlock
