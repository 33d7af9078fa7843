#pragma once
// Data-driven reactions of NPCs, monsters and pets to the players around
// them: the conditions and actions of "World/NPCAction.txt" (both managers
// numbered from 1 in row order) and the triggers that pair them (the trigger
// files of "MobSetting/Action/", mob/MobTrigger.h). A condition that holds at
// the meeting runs its trigger's actions at once; one that waits for an event
// is watched from the player's observer list (mob/NeighborhoodChecker.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OrvelScript.h"
#include "foundation/Timers.h"

namespace OrvelObjectClass {
class OrvelObject;
}

// Read the tables "NPCCondition" and "NPCAction" of the file; a missing file
// leaves the managers empty. False only for a file that exists but cannot be
// read. A name the tables do not know stops the server; a condition word
// outside the table becomes "None" with a log line.
bool NPCAction_LoadConditions(const char* path);
bool NPCAction_LoadActions(const char* path);

namespace NPCAction {

using Object = OrvelObjectClass::OrvelObject;

// Notify answers: bit 0 runs the trigger's actions, bit 1 drops the observer.
constexpr uint32_t kAct = 1;
constexpr uint32_t kDrop = 2;

// The player's events offered to the observers.
enum Event : int32_t {
    kEventTime = 0,
    kEventDied = 1,
    kEventSkill = 2,
    kEventAbstate = 3,
    kEventEmotion = 4,
    kEventDamageAbsorb = 5,
    kEventPartyTick = 6,
    kEventMoved = 7,
    kEventAttackMob = 8,
};

// ms x 10 / 1000, unsigned 32-bit: the delays and durations of the tables.
inline uint32_t MsToTicks(uint32_t ms) { return uint32_t(ms * 10u / 1000u); }

// What a condition is asked when a player's event reaches its observer.
struct NotifyContext {
    Object* object = nullptr; // null: gone
    Object* player = nullptr; // null: gone
    int32_t kind = 0;
    int32_t value = 0;
    int32_t extra = 0;
    uint32_t startTime = 0;         // server clock when the observer was made
    IntervalTimer* timer = nullptr; // the observer's, armed with cycle()
};

class ICondition {
public:
    virtual ~ICondition() = default;
    virtual uint32_t notify(const NotifyContext& c) const = 0;
    virtual bool needsObserving() const = 0;
    virtual uint32_t cycle() const { return 0; }
    virtual bool checkOnMeeting(Object& object, Object& player) const = 0;
};

class IAction {
public:
    virtual ~IAction() = default;
    virtual void act(Object& object, Object& player) const = 0;
};

// The tables' rows as the readers take them.
struct ConditionRow {
    std::string word, argument;
    int32_t a = 0, b = 0;
    std::string innerWord, innerArgument;
    int32_t innerA = 0, innerB = 0;
};
struct ActionRow {
    std::string word, argument;
    int32_t value = 0;
};

// CondGen_OptionReader::createCondition_ and the action reader: an unknown
// name stops the server (as the load does); null only in the test form.
std::unique_ptr<ICondition> createCondition_(const ConditionRow& row);
std::unique_ptr<IAction> createAction_(const ActionRow& row);

uint32_t ConditionCount();
uint32_t ActionCount();
// By number from 1; null outside.
const ICondition* Condition(uint32_t number);
const IAction* Action(uint32_t number);
// Empties both managers (tests, and a second load).
void ClearManagers();

// The class numbers of the class names "Class" takes ("Fighter" ... "Savior");
// 0 for a name no class has.
uint8_t ClassFromName(const std::string& name);

// The distance rule of "Location": within the inner radius act (1), up to
// the outer keep watching (0), beyond drop (2).
uint32_t LocationRule(uint32_t distance, uint32_t inner, uint32_t outer);

namespace Util {
// Every trigger file of "../9Data/Orvel/MobSetting/Action/" into the trigger
// dictionary (mob/MobTrigger.cpp); no file at all, a file without triggers or
// a trigger with an unknown condition or action stops the server. Answers true.
bool loadTriggers();
// The monster index names that have triggers, in load order.
const std::vector<std::string>& triggerOwners();
} // namespace Util

} // namespace NPCAction
