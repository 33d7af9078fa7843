#pragma once
// The trigger dictionary: the triggers of each monster kind, read from the
// files of "MobSetting/Action/" (one per monster index name). A trigger is a
// condition of the condition manager and its actions in row order; the rows
// of one condition number in a row form one trigger.
#include <cstdint>
#include <string>
#include <vector>

#include "mob/NPCAction.h"

namespace NPCAction {

class Trigger {
public:
    Trigger(const ICondition* condition, std::vector<const IAction*> actions)
        : condition_(condition), actions_(std::move(actions)) {}
    const ICondition* condition() const { return condition_; }
    const std::vector<const IAction*>& actions() const { return actions_; }
    // Runs every action on (object, player) in order.
    void doActions(Object& object, Object& player) const;
    // NPCAction::Trigger::notify: asks the condition; bit 0 runs the
    // actions. The condition is asked before any action runs (an action may
    // end the observer that asked).
    uint32_t notify(const NotifyContext& context) const;

private:
    const ICondition* condition_;
    std::vector<const IAction*> actions_;
};

using TriggerList = std::vector<Trigger>;

// TriggerGen_OptionReader: the "Trigger" table's rows {condition, action}
// grouped into triggers; a bad number stops the server.
TriggerList ReadTriggers(const ORTable& table);

class TriggerDictionary {
public:
    // The triggers of a monster id; null for none and for 0xFFFF (the id
    // of a file whose name no monster has: it reaches nobody).
    const TriggerList* Find(uint16_t mobId) const;
    void Store(uint16_t mobId, TriggerList list);
    void Clear();
    size_t Size() const { return lists_.size(); }

private:
    struct Entry {
        uint16_t id;
        TriggerList list;
    };
    std::vector<Entry> lists_; // sorted by id
};

extern TriggerDictionary g_TriggerDictionary;

} // namespace NPCAction
