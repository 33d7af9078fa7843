#pragma once
// Scan visitors that count what they meet.
#include <cstdint>

#include "foundation/Names.h"
#include "world/AxialListIterator.h"

class FieldMapBase;

// Counts the players met (the crowd of the brief-information radius).
class AxialListCount : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t alc_GetCount() const { return count_; }

private:
    uint32_t count_ = 0;
};

// The same count, for the event script's teleport-all before it splits.
class AxialListCount2 : public AxialListCount {};

// Counts objects by a rule chosen at construction and stops once the count
// passes the limit (each answer: count <= limit).
class AxialListMobCounter : public AxialListIterator {
public:
    AxialListMobCounter(uint16_t mobID, uint32_t value, uint8_t modeFlag, uint32_t limit);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t almc_GetCount() const { return count_; }

protected:
    enum class Rule : uint8_t { MobID, Players, GuildPlayers, Monsters };
    // The rule's test of one object; area counts use their own mode rule.
    bool Counts(OrvelObjectClass::OrvelObject* o, bool areaModes) const;

    uint16_t mobID_;
    uint32_t value_;
    uint8_t modeFlag_;
    uint32_t limit_;
    Rule rule_;
    uint32_t count_ = 0;
};

// The same, counting only objects inside a named area of the map.
class AxialListMobInAreaCounter : public AxialListMobCounter {
public:
    AxialListMobInAreaCounter(uint16_t mobID, uint32_t value, uint8_t modeFlag, uint32_t limit, FieldMapBase* map,
                              const Name8& area);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    FieldMapBase* map_;
    Name8 area_;
};

// Every ground item met leaves its map; counts them.
class AxialListVanishDropItem : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t alvd_GetCount() const { return count_; }

private:
    uint32_t count_ = 0;
};
