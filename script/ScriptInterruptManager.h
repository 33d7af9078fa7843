#pragma once
// A film's script interrupts: up to 20 armed units, each waiting for one kind
// of game event or time, checked oldest first while the film waits
// ("waitinterrupt"). A unit carries the name of the script block to run when
// it fires. The kinds are static objects shared by every film; the units are
// fixed records inside the film, so arming, firing and erasing never
// allocate.
#include <cstdint>

#include "script/quill/ScriptValue.h"

namespace OrvelObjectClass {
class OrvelObject;
}
namespace Movie {
class TimeLimit;
}

namespace ScriptInterrupt {

class ScriptInterruptBase;
class ScriptInterruptManager;

// One interrupt unit.
struct ScriptInterruptArgument {
    static constexpr int kKeySize = 16;
    static constexpr int kTextSize = 32;

    ScriptInterruptBase* kind = nullptr;
    ScriptValue blockName;
    uint8_t fired = 0;
    int32_t count = 0;
    char key[kKeySize] = {};
    // The kind's parameters: up to three numbers or a 32-byte text; an
    // interval's period and next tick; the handle an event stored.
    int32_t number[3] = {};
    char text[kTextSize] = {};
    uint32_t period = 0;
    uint32_t nextTick = 0;
    int32_t eventValue = 0;
};

// An interrupt kind.
class ScriptInterruptBase {
public:
    virtual ~ScriptInterruptBase() = default;
    // True when the unit fires now: the block name (and the kind's value)
    // are written out and the unit counted down, and removed below 1.
    virtual bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                                Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre);
    // A unit event (guild tournament) of the named kinds.
    virtual void sib_UnitEvent(ScriptInterruptArgument& unit, const void* event) { (void)unit, (void)event; }
    virtual const char* sib_Name() const = 0;

protected:
    // The common end of a fire: block name and value out, count down.
    static void Fire(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                     bool withValue);
};

// The kinds whose unit an event marks; they fire on the mark. The events
// that mark them reach the units with the game's event hooks.
class ScriptInterruptMarked : public ScriptInterruptBase {
public:
    ScriptInterruptMarked(const char* name, bool withValue) : name_(name), withValue_(withValue) {}
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return name_; }

private:
    const char* name_;
    bool withValue_;
};

// "hour", "minute", "sec", "millisec": fires once the next tick has come,
// which then moves on by one period.
class ScriptInterruptInterval : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return "ScriptInterruptInterval"; }
};

// "timeout": fires while the film's time limit has no ticks left.
class ScriptInterruptTimeOut : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return "ScriptInterruptTimeOut"; }
};

// "admin": the operator's block name; removed after one fire.
class ScriptInterruptAdmin : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return "ScriptInterruptAdmin"; }
};

// The guild tournament's win of a guild.
struct InterruptEventArgument {
    virtual ~InterruptEventArgument() = default;
    virtual int32_t iea_Kind() const = 0;
};
struct InterruptEventWinGuild : InterruptEventArgument {
    explicit InterruptEventWinGuild(uint32_t g) : guild(g) {}
    int32_t iea_Kind() const override { return 1; }
    uint32_t guild;
};

// A kind found by its name ("interruptset" with a word of no built-in kind).
class ScriptInterruptUnitBase : public ScriptInterruptBase {
public:
    explicit ScriptInterruptUnitBase(const char* name);
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return name_; }
    // The registered kind of that name (case-insensitive); null when none.
    static ScriptInterruptUnitBase* siub_Find(const char* name);

protected:
    virtual int32_t siub_Value() const { return 0; }

private:
    const char* name_;
};

// "WinGuild": fires with the guild number of the last win.
class ScriptInteruptWinGuild : public ScriptInterruptUnitBase {
public:
    ScriptInteruptWinGuild() : ScriptInterruptUnitBase("WinGuild") {}
    void sib_UnitEvent(ScriptInterruptArgument& unit, const void* event) override;

protected:
    int32_t siub_Value() const override { return int32_t(guild_); }

private:
    uint32_t guild_ = 0;
};

// The static kind objects.
namespace Kinds {
extern ScriptInterruptMarked AreaEntry, AreaLeave, NPCClickHandle, NPCClickIndex, NPCClickAny, ObjectDeadHandle,
    ObjectDeadIndex, MobEleminate, PlayerEleminate, GuildEleminate, HPLow, HPUpper, KillEnemy, TargetChange,
    PlayerDead, PickUpItemIndex, HPFull;
extern ScriptInterruptInterval Interval;
extern ScriptInterruptTimeOut TimeOut;
extern ScriptInterruptAdmin Admin;
extern ScriptInteruptWinGuild WinGuild;
} // namespace Kinds

class ScriptInterruptManager {
public:
    static constexpr int kUnits = 20;

    // A new unit at the end of the list; null after "...Too many
    // ScriptInterrupt" when all 20 are armed. Key and block name are cut
    // to their fields.
    ScriptInterruptArgument* sim_Alloc(const char* key, ScriptInterruptBase* kind, const char* blockName, int32_t count);
    // A unit of the named kind, keyed by the kind's name; false when no
    // kind has that name.
    bool sim_AllocByName(const char* name, const char* blockName, int32_t count);
    // The first unit (oldest first) that fires writes its block name and
    // value out; false when none fired.
    bool sim_InterruptBlast(ScriptValue* blockOut, ScriptValue* valueOut, Movie::TimeLimit* timeLimit,
                            OrvelObjectClass::OrvelObject* centre, int32_t kqKey = 0);
    // Removes every unit whose 16-byte key equals the name's first 16.
    void sim_InterruptErase(const char* key);
    // Removes every unit (a film starting or stopped).
    void sim_Clear();
    // Hands a unit event to every unit.
    void sim_UnitEvent(const InterruptEventArgument& event);

    int sim_Count() const { return count_; }
    // The i-th armed unit, oldest first.
    ScriptInterruptArgument& sim_At(int i) { return units_[order_[i]]; }
    // Removes the i-th armed unit.
    void sim_Remove(int i);

private:
    ScriptInterruptArgument units_[kUnits];
    uint8_t order_[kUnits] = {};
    uint8_t used_[kUnits] = {};
    int count_ = 0;
};

// An interval's period in ticks from a unit letter: 'H' hours, 'M' minutes,
// 'S' seconds, 'm' milliseconds (x 10 / 1000); any other letter counts
// seconds, so no unit is left without a period.
uint32_t sim_IntervalTicks(char unit, int32_t amount);

// Copies text into a zero-filled field of n bytes, cut to n (no terminator
// when it fills the field).
void CopyField(char* field, size_t n, const char* text);

} // namespace ScriptInterrupt
