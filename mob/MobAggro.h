#pragma once
// A monster's aggro list (ten entries with points), the report ring through
// which other objects' deeds feed it, and the small target analyser.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/ObjectHandle.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace SpyNet {

// One report: type 0 ends the reports written so far; type 1 passes b x
// rate / 1000 aggro to the object whose handle is a.
struct Report {
    int32_t type = 1;
    int32_t a = 0;
    int32_t b = -1;
    int32_t rate = 1000;
};

// Every mobile object's ring of the last 16 reports.
struct ReportRing {
    static constexpr uint32_t kMask = 15;
    std::array<Report, 16> reports{};
    uint32_t write = 0;

    // A placed object's ring ends at its write slot.
    void rr_Placed() { reports[write & kMask].type = 0; }
    // Writes one report and moves the end marker after it.
    void rr_Write(int32_t type, int32_t a, int32_t b, int32_t rate);
};

class IntelligenceOffice {
public:
    virtual ~IntelligenceOffice() = default;
    // Reads from the cursor until the end marker; more than 16 reports
    // without one are logged and the reading stops.
    void io_ReadReport(OrvelObjectClass::OrvelObject& mob, const ReportRing& ring);
    uint32_t cursor = 0;
    uint32_t mask = ReportRing::kMask;

protected:
    virtual void io_Handle(int32_t type, OrvelObjectClass::OrvelObject& mob, const Report& report) {
        (void)type, (void)mob, (void)report;
    }
};

// Type 1 gives the writer aggro; the others do nothing.
class IntelligenceOffice4Mob : public IntelligenceOffice {
protected:
    void io_Handle(int32_t type, OrvelObjectClass::OrvelObject& mob, const Report& report) override;
};

// The object's report ring; null for objects that keep none.
ReportRing* ReportRingOf(OrvelObjectClass::OrvelObject& object);

} // namespace SpyNet

namespace mob {

// One aggro entry. The serial tells a reused handle from the object that
// held it before.
struct MobTargetStruct {
    uint16_t handle = 0xFFFF;
    uint32_t serial = 0;
    OrvelObjectClass::OrvelObject* object = nullptr;
    int32_t points = 0;
    uint32_t tick = 0;
    SpyNet::IntelligenceOffice4Mob office;
};

// Ten embedded entries in insertion order; a freed slot is reused.
class MobAggroManager {
public:
    static constexpr int kCapacity = 10;

    int mam_Count() const { return int(order_.size()); }
    // The n-th entry in list order.
    MobTargetStruct& mam_At(int n) { return slots_[size_t(order_[size_t(n)])]; }
    // A free slot appended at the end; null when full.
    MobTargetStruct* mam_Take();
    void mam_Free(MobTargetStruct* entry);
    void mam_Clear();
    // The first entry with the handle (list order), whatever its serial.
    MobTargetStruct* mam_FindHandle(uint16_t handle);
    // The first entry of the handle and the serial.
    MobTargetStruct* mam_Find(uint16_t handle, uint32_t serial);

private:
    std::array<MobTargetStruct, kCapacity> slots_{};
    std::vector<int8_t> order_;
};

// Answers about objects for an owner.
class TargetAnalyser {
public:
    explicit TargetAnalyser(const OrvelObjectClass::OrvelObject* owner = nullptr) : owner_(owner) {}
    virtual ~TargetAnalyser() = default;
    bool ta_IsOwner(const OrvelObjectClass::OrvelObject* o) const;
    virtual bool ta_IsMob(const OrvelObjectClass::OrvelObject* o) const { return (void)o, false; }
    virtual bool ta_IsPlayer(const OrvelObjectClass::OrvelObject* o) const { return (void)o, false; }

private:
    const OrvelObjectClass::OrvelObject* owner_;
};

class TargetAnalyser_Player : public TargetAnalyser {
public:
    using TargetAnalyser::TargetAnalyser;
    bool ta_IsMob(const OrvelObjectClass::OrvelObject* o) const override;
    bool ta_IsPlayer(const OrvelObjectClass::OrvelObject* o) const override;
};

} // namespace mob
