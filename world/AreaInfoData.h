#pragma once
// The named areas of a map (".aid"): circles and rotated rectangles that
// scripts and features test points against.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/Names.h"

// The stored areas in file order; the first empty slot ends a search.
class MapAreaContainer {
public:
    static constexpr int kMaxArea = 256;

    class AreaElement {
    public:
        virtual ~AreaElement() = default;
        virtual bool ae_IsInside(float x, float y) const = 0;
        const Name8& ae_Name() const { return ae_AreaName; }

    protected:
        Name8 ae_AreaName;
    };

    // The first area of that 32-byte name; null when none.
    const AreaElement* mac_Find(const Name8& name) const;
    int mac_Count() const { return mac_AreaCount; }
    const AreaElement* mac_At(int i) const { return i >= 0 && i < mac_AreaCount ? mac_Areas[i].get() : nullptr; }

protected:
    std::unique_ptr<AreaElement> mac_Areas[kMaxArea];
    int mac_AreaCount = 0;
};

class AreaInfoData : public MapAreaContainer {
public:
    // Inside when dx² + dy² < r² (a point on the circle is outside).
    class AE_Circle : public AreaElement {
    public:
        AE_Circle(const Name8& name, float cx, float cy, float r);
        bool ae_IsInside(float x, float y) const override;

    private:
        float cx_, cy_, r_;
    };
    // A rectangle of half sizes turned by an angle (stored in radians); its
    // edges are inside.
    class AE_Square : public AreaElement {
    public:
        AE_Square(const Name8& name, float cx, float cy, float halfWidth, float halfHeight, float degrees);
        bool ae_IsInside(float x, float y) const override;

    private:
        float cx_, cy_, hw_, hh_, radians_;
    };

    // Reads an opened ".aid" file. Null when it loaded; otherwise the failure
    // line is written and the reason answered.
    const char* aid_Read(FILE* f, const char* baseName);
    void aid_Clear();
};
