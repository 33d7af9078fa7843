#pragma once
// Scan visitors the world objects' own operations use. The rest of the
// visitors, and the sub-layer sight test these leave out, come with the
// scan visitors proper.
#include <cstdint>

#include "world/AxialListIterator.h"
#include "world/ObjectHandle.h"

// A game-log record (30 bytes) about every player met: a monster's first
// marked action.
class AxialListMobKillLog : public AxialListIterator {
public:
    AxialListMobKillLog(uint32_t department, uint32_t command, uint16_t value)
        : department_(department), command_(command), value_(value) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* object,
                  uint32_t distance) override;

private:
    uint32_t department_;
    uint32_t command_;
    uint16_t value_;
};

// The scanner and each object met forget each other (7/14 both ways).
class AxialListBriefDeleteAllOfRange : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* object,
                  uint32_t distance) override;
};

// The first object of a kind (255: any) with a monster id, after passing
// over the first skip-count matches.
class AxialListMobFind : public AxialListIterator {
public:
    AxialListMobFind(uint8_t kind, uint16_t mobID, uint32_t skip) : kind_(kind), mobID_(mobID), skip_(skip) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* object,
                  uint32_t distance) override;

    OrvelObjectClass::OrvelObject* almf_Object() const { return found_; }
    ObjectHandle almf_Handle() const { return handle_; }

private:
    uint8_t kind_;
    uint16_t mobID_;
    uint32_t skip_;
    OrvelObjectClass::OrvelObject* found_ = nullptr;
    ObjectHandle handle_ = kNoObject;
};

// The nearest NPC whose role is a gate.
class AxialListNearGateFind : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* object,
                  uint32_t distance) override;

    OrvelObjectClass::OrvelObject* alngf_Object() const { return best_; }
    int32_t alngf_Handle() const { return bestHandle_; }

private:
    OrvelObjectClass::OrvelObject* best_ = nullptr;
    int32_t bestHandle_ = -1;
    uint32_t bestDistance_ = 0;
};
