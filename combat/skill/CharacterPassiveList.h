#pragma once
// A player's learned passives: a 1000-bit set by passive ID, and the list of
// set-abstate entries (from PassiveDataBox) that fire on events. A newer
// step's entry takes the place of its previous step's. The parameter fill
// reads the rows of every learned ID in ascending order, so a later (higher)
// ID's column replaces an earlier one's.
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "combat/PassiveDataBox.h"

struct ItemInfo;
namespace Parameter {
class Container;
}

class CharacterPassiveList {
public:
    static constexpr uint16_t kBitCount = 1000;

    CharacterPassiveList();

    // Learns one passive: its bit and its set-abstate entry. False (logged)
    // for an ID of 1000 or more.
    bool psl_Store(uint16_t id);
    // The character record of 4/37: 16-bit count, then count 16-bit IDs;
    // a count the length does not hold stores only the IDs present.
    void psl_Store(const uint8_t* body, int n);
    void cpl_StoreSetAbstateList(uint16_t id);
    void cpl_Unlearn(uint16_t id);
    bool cpl_IsLearned(uint16_t id) const { return id < kBitCount && (bits_[id / 8] >> (id % 8) & 1) != 0; }
    // A scroll's precondition: "-" (or nothing) passes, else the passive of
    // that index name must be learned.
    bool cpl_PreSkillCheck(const char* name, size_t width) const;
    void cpl_Clear();
    std::vector<uint16_t> cpl_LearnedIDs() const;
    const std::list<const PassiveDataBox::SetAbstateEntry*>& cpl_SetAbstateList() const { return setAbstate_; }

    // Sources 9 and 10 and the condition parameters from the learned
    // passives; weapon is the equipped weapon's item row (null: none).
    void cpl_RecalcParam(Parameter::Container& c, const ItemInfo* weapon) const;

    // The set-abstate walk of one condition. For each entry of the condition
    // in list order: precondition, then a per-mille roll below Rate, then the
    // state is set. The walk ends at the first entry that fails any step.
    // set answers false when the state was unknown, resisted or refused.
    struct WalkHooks {
        std::function<bool()> precondition;                                        // null: passes
        std::function<uint32_t()> roll;                                            // 0..999
        std::function<bool(const char* abstate, uint8_t strength)> set;
    };
    // Answers the number of states set.
    int cpl_Walk(int condition, const WalkHooks& hooks) const;

private:
    uint8_t bits_[(kBitCount + 7) / 8];
    std::list<const PassiveDataBox::SetAbstateEntry*> setAbstate_;
};

// Row columns of a set-abstate entry.
namespace passive_row {
int32_t Condition(const PSkillSetAbstate* row);
uint16_t Rate(const PSkillSetAbstate* row);
const char* AbstateName(const PSkillSetAbstate* row, char (&out)[33]);
uint8_t Strength(const PSkillSetAbstate* row);
} // namespace passive_row
