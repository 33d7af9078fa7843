/*
 * Loads a map's named circles and rectangles from a binary file and tests points against them. A
 * read empties the container, then fills its slots from 0 without gaps, which the name search
 * needs because it stops at the first null slot. The caller opens the file, and it is left open
 * here.
 */
#include "world/AreaInfoData.h"

#include <cmath>
#include <cstring>

#include "foundation/AssertClass.h"

const MapAreaContainer::AreaElement* MapAreaContainer::mac_Find(const Name8& name) const {
    for (int i = 0; i < kMaxArea && mac_Areas[i]; ++i)
        if (mac_Areas[i]->ae_Name() == name) return mac_Areas[i].get();
    return nullptr;
}

AreaInfoData::AE_Circle::AE_Circle(const Name8& name, float cx, float cy, float r) : cx_(cx), cy_(cy), r_(r) {
    ae_AreaName = name;
}

bool AreaInfoData::AE_Circle::ae_IsInside(float x, float y) const {
    float dx = x - cx_, dy = y - cy_;
    return dx * dx + dy * dy < r_ * r_;
}

AreaInfoData::AE_Square::AE_Square(const Name8& name, float cx, float cy, float halfWidth, float halfHeight,
                                   float degrees)
    : cx_(cx), cy_(cy), hw_(halfWidth), hh_(halfHeight) {
    ae_AreaName = name;
    const float pi = 4.0f * std::atan(1.0f);
    radians_ = degrees * pi / 180.0f;
}

bool AreaInfoData::AE_Square::ae_IsInside(float x, float y) const {
    float c = std::cos(-radians_), s = std::sin(-radians_);
    float dx = x - cx_, dy = y - cy_;
    // The offset is turned into the rectangle's own axes, so plain bounds decide. At 90 degrees u
    // = -dy and v = dx: with half sizes 10 and 2, offset (0, 8) is inside and (8, 0) outside.
    float u = c * dx + s * dy;
    float v = c * dy - s * dx;
    return -hh_ <= v && v <= hh_ && -hw_ <= u && u <= hw_;
}

void AreaInfoData::aid_Clear() {
    // Resetting the count alone would not do: mac_Find ignores it and would still find leftovers.
    for (auto& a : mac_Areas) a.reset();
    mac_AreaCount = 0;
}

const char* AreaInfoData::aid_Read(FILE* f, const char* baseName) {
    aid_Clear();
    uint32_t count = 0;
    if (fread(&count, 4, 1, f) != 1) {
        g_Assert.ac_AssertFail("AreaInfoData::aid_Read : Error in read area count", baseName);
        return "short";
    }
    if (count > uint32_t(kMaxArea))
        g_Assert.ac_AssertFail("AreaInfoData::aid_Read : Too many areas, the first 256 are kept", int(count));
    // For a count of 300, records 0 to 255 are stored, 44 stay unread and the answer is still
    // null.
    uint32_t keep = count < uint32_t(kMaxArea) ? count : uint32_t(kMaxArea);
    for (uint32_t i = 0; i < keep; ++i) {
        Name8 name;
        uint32_t kind = 0;
        float v[5] = {};
        if (fread(name.fn_Bytes, sizeof name.fn_Bytes, 1, f) != 1 || fread(&kind, 4, 1, f) != 1) {
            g_Assert.ac_AssertFail("AreaInfoData::aid_Read : Error in read area", int(i));
            return "short";
        }
        // The values of an unknown kind cannot be skipped: the rest of the file
        // would be read out of step.
        if (kind > 1) {
            g_Assert.ac_AssertFail("AreaInfoData::aid_Read : Unknown area kind", int(kind));
            return "kind";
        }
        size_t n = kind == 0 ? 3 : 5;
        if (fread(v, 4, n, f) != n) {
            g_Assert.ac_AssertFail("AreaInfoData::aid_Read : Error in read area", int(i));
            return "short";
        }
        if (kind == 0)
            mac_Areas[i] = std::make_unique<AE_Circle>(name, v[0], v[1], v[2]);
        else
            mac_Areas[i] = std::make_unique<AE_Square>(name, v[0], v[1], v[2], v[3], v[4]);
        // Raised per record, so a failure in record 3 leaves areas 0 to 2 stored and counted.
        mac_AreaCount = int(i) + 1;
    }
    return nullptr;
}
