#pragma once
// Monster conditions ("MobConditionServer.orv"): some monsters get an ordered
// list of conditions, one per visible state; the routine steps a monster to
// its next state when the condition at its current state index is met.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class MobCondition {
public:
    virtual ~MobCondition() = default;
    virtual bool mc_Check(OrvelObjectClass::OrvelObject* mob) const { return (void)mob, false; }
};

// Met while the monster's state index is below the condition's state and
// its HP is below percent of its maximum (the product taken in 64 bits, so
// large bosses do not wrap).
class MobHPcondition : public MobCondition {
public:
    MobHPcondition(uint8_t state, uint32_t value, uint32_t percent) : state_(state), value_(value), percent_(percent) {}
    bool mc_Check(OrvelObjectClass::OrvelObject* mob) const override;
    uint8_t mhc_State() const { return state_; }
    uint32_t mhc_Percent() const { return percent_; }

private:
    uint8_t state_;
    uint32_t value_;  // not read
    uint32_t percent_;
};

using MobConditionList = std::vector<std::unique_ptr<MobCondition>>;

// Row columns of "MobConditionServer.orv".
namespace MobConditionColumn {
constexpr size_t kMobIndex = 0, kMobIndexWidth = 32;
constexpr size_t kState = 32;    // 8-bit
constexpr size_t kType = 33;     // 32-bit, 0 = HP
constexpr size_t kValue = 37;    // 32-bit, not read
constexpr size_t kPercent = 41;  // 32-bit
} // namespace MobConditionColumn

class MobConditionChecker {
public:
    // False after "Fail to read MobConditionServer.orv" when the table does
    // not load (the checker stays empty). A row naming an unknown monster or
    // a condition type other than HP ends the reading, keeping what was stored.
    bool MCC_DataRead();
    // The same over rows already read, in file order (tests).
    void mcc_Build(const std::vector<const MobConditionServer*>& rows);
    void mcc_Clear() { lists_.clear(); }

    // The list of a monster id; null for 0xFFFF, an absent id or an empty list.
    const MobConditionList* mcc_Find(uint16_t mobID) const;
    size_t mcc_Count() const { return lists_.size(); }

    // A list's test at a state index: -1 without a list or without an entry
    // at that index (an index past the list never reads beyond it), else
    // whether the entry's condition is met.
    static int mcc_StageTest(const MobConditionList* list, uint8_t stage, OrvelObjectClass::OrvelObject* mob);

private:
    // Stores a list under an id not stored yet (a monster whose rows are
    // split by another's keeps its first run).
    void Store(uint16_t mobID, MobConditionList& list);

    BinaryDataBox<MobConditionServer> rows_;
    std::map<uint16_t, MobConditionList> lists_;
};

extern MobConditionChecker g_MobConditionChecker;
