#pragma once
// A film's script interrupts: up to 20 armed units, each waiting for one kind
// of game event or time, checked oldest first while the film waits
// ("waitinterrupt"). A unit carries the name of the script block to run when
// it fires. The kinds are static objects shared by every film; the units are
// fixed records inside the film, so arming, firing and erasing never
// allocate. Game events reach the units through the map's complex
// (world/ScriptInterrupts.h names them and their records).
#include <cstdint>

#include "script/quill/ScriptValue.h"
#include "world/ScriptInterrupts.h"

namespace OrvelObjectClass {
class OrvelObject;
}
namespace Movie {
class TimeLimit;
}

namespace ScriptInterrupt {

class ScriptInterruptBase;
class ScriptInterruptManager;
struct InterruptEventArgument;

// One interrupt unit.
struct ScriptInterruptArgument {
    static constexpr int kKeySize = 16;
    static constexpr int kTextSize = 32;

    ScriptInterruptBase* kind = nullptr;
    ScriptValue blockName;
    uint8_t fired = 0;
    int32_t count = 0;
    char key[kKeySize] = {};
    // The kind's parameters, set by the statement that arms the unit: up to
    // three numbers (a handle, a threshold, a guild and its delay) or a
    // 32-byte text (an area, an index name); an interval's period and next
    // tick. number[0] -1 on "deadindex" marks "any death" for the unit's
    // whole count.
    int32_t number[3] = {};
    char text[kTextSize] = {};
    uint32_t period = 0;
    uint32_t nextTick = 0;
    // What an event stored: the handle (or guild number) the unit gives.
    int32_t eventValue = 0;
    // Area kinds: checks left after the last entry or leave.
    int32_t pending = 0;
    // HP kinds: the object's maximum HP, read at the first check.
    uint32_t maxHP = 0;
    // "guildeliminate": when the map was first seen without the guild.
    uint32_t startTick = 0;
    uint8_t startSet = 0;
};

// An interrupt kind. The event operations record an event in a unit when
// it matches; sib_BlastCheck answers true when the unit fires now, after
// writing its block name (and the kind's value) out and counting it down
// (removed below 1).
class ScriptInterruptBase {
public:
    virtual ~ScriptInterruptBase() = default;
    virtual bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                                Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre);
    virtual void sib_AreaEntry(ScriptInterruptArgument& unit, const AreaEvent& event) { (void)unit, (void)event; }
    virtual void sib_AreaLeave(ScriptInterruptArgument& unit, const AreaEvent& event) { (void)unit, (void)event; }
    virtual void sib_NPCClicked(ScriptInterruptArgument& unit, const ClickEvent& event) { (void)unit, (void)event; }
    virtual void sib_ObjectDead(ScriptInterruptArgument& unit, const DeathEvent& event) { (void)unit, (void)event; }
    virtual void sib_TargetChange(ScriptInterruptArgument& unit, const MobTarget& event) { (void)unit, (void)event; }
    // {item id, player handle}
    virtual void sib_ItemPickedUp(ScriptInterruptArgument& unit, const uint16_t* event) { (void)unit, (void)event; }
    virtual void sib_AdminInterrupt(ScriptInterruptArgument& unit, const AdminEvent& event) { (void)unit, (void)event; }
    virtual void sib_HPFull(ScriptInterruptArgument& unit, uint16_t mob) { (void)unit, (void)mob; }
    virtual void sib_UnitEvent(ScriptInterruptArgument& unit, const InterruptEventArgument& event) {
        (void)unit, (void)event;
    }
    virtual const char* sib_Name() const = 0;

protected:
    // The common end of a fire: block name and value out, count down.
    static void Fire(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                     bool withValue);
};

// The kinds an event marks: they fire on the mark, once per mark.
class ScriptInterruptMarked : public ScriptInterruptBase {
public:
    ScriptInterruptMarked(const char* name, bool withValue) : name_(name), withValue_(withValue) {}
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return name_; }

protected:
    static void Mark(ScriptInterruptArgument& unit, int32_t value) {
        unit.fired = 1;
        unit.eventValue = value;
    }

private:
    const char* name_;
    bool withValue_;
};

#define SCRIPT_INTERRUPT_MARKED(Class, Event, Record, withValue)                         \
    class Class : public ScriptInterruptMarked {                                       \
    public:                                                                            \
        Class() : ScriptInterruptMarked(#Class, withValue) {}                          \
        void Event(ScriptInterruptArgument& unit, Record event) override;              \
    };

SCRIPT_INTERRUPT_MARKED(ScriptInterruptNPCClickHandle, sib_NPCClicked, const ClickEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptNPCClickIndex, sib_NPCClicked, const ClickEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptNPCClickAny, sib_NPCClicked, const ClickEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptObjectDeadHandle, sib_ObjectDead, const DeathEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptObjectDeadIndex, sib_ObjectDead, const DeathEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptKillEnemy, sib_ObjectDead, const DeathEvent&, false)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptPlayerDead, sib_ObjectDead, const DeathEvent&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptTargetChange, sib_TargetChange, const MobTarget&, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptPickUpItemIndex, sib_ItemPickedUp, const uint16_t*, true)
SCRIPT_INTERRUPT_MARKED(ScriptInterruptHPFull, sib_HPFull, uint16_t, false)
#undef SCRIPT_INTERRUPT_MARKED

// The area test both area kinds share.
class ScriptInterruptArea {
protected:
    // The player of the unit's last event, alive and on the film's own map,
    // stands inside (entry) or outside (leave) the unit's area.
    static bool sia_Where(const ScriptInterruptArgument& unit, OrvelObjectClass::OrvelObject* centre, bool inside);
    static void sia_Mark(ScriptInterruptArgument& unit, const AreaEvent& event);
};

class ScriptInterruptAreaEntry : public ScriptInterruptBase, protected ScriptInterruptArea {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    void sib_AreaEntry(ScriptInterruptArgument& unit, const AreaEvent& event) override { sia_Mark(unit, event); }
    const char* sib_Name() const override { return "ScriptInterruptAreaEntry"; }
};

class ScriptInterruptAreaLeave : public ScriptInterruptBase, protected ScriptInterruptArea {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    void sib_AreaLeave(ScriptInterruptArgument& unit, const AreaEvent& event) override { sia_Mark(unit, event); }
    const char* sib_Name() const override { return "ScriptInterruptAreaLeave"; }
};

// "mobeliminate", "playereliminate", "guildeliminate": the map of the
// film's centre object holds none that count.
class ScriptInterruptEleminate : public ScriptInterruptBase {
public:
    // Rule of AxialListMobCounter: 1 monsters, 0 players, 2 players of the unit's guild.
    ScriptInterruptEleminate(const char* name, uint8_t rule) : name_(name), rule_(rule) {}
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return name_; }

private:
    const char* name_;
    uint8_t rule_;
};

// "hour", "minute", "sec", "millisec": fires once the next tick has come,
// which then moves on by one period.
class ScriptInterruptInterval : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return "ScriptInterruptInterval"; }
};

// "hplow", "hpupper": the object's HP per mille at or below (at or above)
// the threshold; an object gone fires the unit once and removes it.
class ScriptInterruptHP : public ScriptInterruptBase {
public:
    ScriptInterruptHP(const char* name, bool low) : name_(name), low_(low) {}
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return name_; }

private:
    const char* name_;
    bool low_;
};

// "timeout": fires while the film's time limit has no ticks left.
class ScriptInterruptTimeOut : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    const char* sib_Name() const override { return "ScriptInterruptTimeOut"; }
};

// "admin": the operator's block name and value; removed after one fire.
class ScriptInterruptAdmin : public ScriptInterruptBase {
public:
    bool sib_BlastCheck(ScriptInterruptManager& manager, int unit, ScriptValue* blockOut, ScriptValue* valueOut,
                        Movie::TimeLimit* timeLimit, OrvelObjectClass::OrvelObject* centre) override;
    void sib_AdminInterrupt(ScriptInterruptArgument& unit, const AdminEvent& event) override;
    const char* sib_Name() const override { return "ScriptInterruptAdmin"; }
};

// A unit event (sim_UnitEvent): the guild tournament's win of a guild.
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
    // Run at the start of each check.
    virtual void siub_Prepare(ScriptInterruptArgument& unit) { (void)unit; }

private:
    const char* name_;
};

// "WinGuild": fires with the guild number of the win. The number is kept
// in the unit, so two films never see each other's win.
class ScriptInteruptWinGuild : public ScriptInterruptUnitBase {
public:
    ScriptInteruptWinGuild() : ScriptInterruptUnitBase("WinGuild") {}
    void sib_UnitEvent(ScriptInterruptArgument& unit, const InterruptEventArgument& event) override;
};

// The static kind objects.
namespace Kinds {
extern ScriptInterruptAreaEntry AreaEntry;
extern ScriptInterruptAreaLeave AreaLeave;
extern ScriptInterruptNPCClickHandle NPCClickHandle;
extern ScriptInterruptNPCClickIndex NPCClickIndex;
extern ScriptInterruptNPCClickAny NPCClickAny;
extern ScriptInterruptObjectDeadHandle ObjectDeadHandle;
extern ScriptInterruptObjectDeadIndex ObjectDeadIndex;
extern ScriptInterruptEleminate MobEleminate, PlayerEleminate, GuildEleminate;
extern ScriptInterruptHP HPLow, HPUpper;
extern ScriptInterruptKillEnemy KillEnemy;
extern ScriptInterruptTargetChange TargetChange;
extern ScriptInterruptPlayerDead PlayerDead;
extern ScriptInterruptPickUpItemIndex PickUpItemIndex;
extern ScriptInterruptHPFull HPFull;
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

    // The event entries: each hands its record to every unit's kind,
    // oldest unit first.
    void sim_AreaEntry(const AreaEvent& event);
    void sim_AreaLeave(const AreaEvent& event);
    void sim_NPCClick(const ClickEvent& event);
    void sim_ObjectDead(const DeathEvent& event);
    void sim_TargetChange(const MobTarget& event);
    void sim_PickUpItem(const uint16_t* event);
    void sim_AdminInterrupt(const AdminEvent& event);
    void sim_HPFull(uint16_t mob);
    void sim_UnitEvent(const InterruptEventArgument& event);
    // The entry of an event number of world/ScriptInterrupts.h; unknown
    // numbers and null records are ignored.
    void sim_Event(int32_t event, const void* record);

    int sim_Count() const { return count_; }
    // The i-th armed unit, oldest first.
    ScriptInterruptArgument& sim_At(int i) { return units_[order_[i]].unit; }
    // Removes the i-th armed unit.
    void sim_Remove(int i);

private:
    // A unit is made when armed: the films every map keeps ready leave
    // theirs untouched.
    union Slot {
        Slot() {}
        ScriptInterruptArgument unit;
    };
    Slot units_[kUnits];
    uint8_t order_[kUnits] = {};
    uint8_t used_[kUnits] = {};
    int count_ = 0;
};

// Ticks of an amount of a unit letter: 'H' hours, 'M' minutes, 'S'
// seconds, 'm' milliseconds (x 10 / 1000); any other letter counts seconds.
// Worked in 64 bits and held to [0, kMaxTicks], so a script's amount never
// wraps the 32-bit clock; a negative amount is 0.
inline constexpr uint32_t kMaxTicks = 0x3FFFFFFFu;
uint32_t sim_IntervalTicks(char unit, int64_t amount);
uint32_t sim_ClampTicks(int64_t ticks);

// Copies text into a zero-filled field of n bytes, cut to n (no terminator
// when it fills the field).
void CopyField(char* field, size_t n, const char* text);

} // namespace ScriptInterrupt
