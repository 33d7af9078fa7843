#pragma once
// The scenario host: every map plays up to eight films (running event
// scripts of the shelf) from its centre object's routine. A film is a Quill
// runner (its frame stack and variables), a time limit shown to the map's
// players, and the script interrupts it waits on.
#include <cstdint>
#include <memory>

#include "script/ScriptInterruptManager.h"
#include "script/ScriptService.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/ScriptValue.h"

namespace QuillEventScriptNode {
class Script;
}
class AxialListIterator;
class FieldMapBase;
class LuaScriptScenario;
class ScenarioCinema;
class ProtocolPacket;
struct LocationRecord;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace Movie {

class Theater;

// A film's time limit, in server ticks (tenths of a second).
class TimeLimit {
public:
    static constexpr int32_t kNoMinuteShown = 99999999;

    // 'H'/'h' hours, 'M'/'m' minutes, anything else seconds; worked in 64
    // bits and held below 2^30 ticks, a negative amount counting 0.
    void tl_SetTimeLimit(const char* unit, int32_t amount);
    // Ticks left (negative once passed); when the whole minutes left
    // changed since the last call, the map's players are shown 2/16 with
    // the seconds left.
    int32_t tl_LeftTick();
    // Seconds left, negative once passed.
    int32_t tl_GetTimeLimit() const;
    void tl_Clear();

    uint32_t tl_EndTick = 0;
    int32_t tl_LastMinute = kNoMinuteShown;
    int32_t tl_SetFlag = 0;
    Theater* tl_Theater = nullptr;
};

// The stepping part of a film.
class Theater {
public:
    Theater();

    void t_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* centre);
    // Starts the scenario afresh: the book index, or -1 for an unknown name,
    // a Quill book without a script ("...Null PSScript") or a book of no
    // type ("Invalid Script Type").
    int32_t t_PlayFilm(const char* name, const char* first);
    // One step; false ends the film. A Quill film runs one step of its
    // runner; a Lua film calls its scenario's "Main" with the map.
    bool t_Routine(int slot);

    // The visitor over every object of the film's map; without a centre
    // object "Movie::Theater::t_AllInMap : Null flag" and nothing runs.
    bool t_AllInMap(AxialListIterator* visitor);
    // The packet to every player of the film's map.
    bool t_AllInMap(ProtocolPacket& packet, int32_t length);
    // The visitor over the objects within range of a point of the map.
    bool t_AllOfRange(const LocationRecord& point, uint32_t range, AxialListIterator* visitor);
    // The 12-byte map name, terminated (13 bytes); false and empty without
    // a map ("Movie::Theater::t_MapNameServer : Null map").
    bool t_MapNameServer(char out[13]);
    bool t_MapPKFlag() const;

    int32_t t_ScriptType = 0;
    // The Lua book's scenario (the shelf owns it).
    LuaScriptScenario* t_LuaScenario = nullptr;
    // The Quill script the runner plays, held until the next start so that
    // a reload of its book never frees it under the film.
    std::shared_ptr<QuillEventScriptNode::Script> t_Script;
    QuillScriptStack::FrameStack t_Runner;
    TimeLimit t_TimeLimit;
    ScriptInterrupt::ScriptInterruptManager t_Interrupts;
    ScriptValue t_ScenarioName;
    int32_t t_BookIndex = -1;
    FieldMapBase* t_Map = nullptr;
    OrvelObjectClass::OrvelObject* t_Centre = nullptr;
    ScriptValue t_Argument;
};

class FilmBase {
public:
    virtual ~FilmBase() = default;
    // A game event for the film's interrupt units (Lua films have none).
    virtual void fb_ScriptInterrupt(int32_t event, const void* argument) { (void)event, (void)argument; }
    virtual void fb_SetInterruptClear() {}
    int32_t fb_PlayFilm(const char* name, const char* first) { return fb_Theater.t_PlayFilm(name, first); }
    bool fb_Routine(int slot) { return fb_Theater.t_Routine(slot); }
    void fb_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* centre) {
        fb_Theater.t_SetArgument(map, centre);
    }

    Theater fb_Theater;
};

// A Quill film.
class PSFilm : public FilmBase {
public:
    PSFilm();
    void fb_ScriptInterrupt(int32_t event, const void* argument) override {
        fb_Theater.t_Interrupts.sim_Event(event, argument);
    }
    void fb_SetInterruptClear() override { fb_Theater.t_Interrupts.sim_Clear(); }
};

// A Lua film.
class LuaFilm : public FilmBase {};

// A playing slot.
struct FilmCase {
    // Steps the case's film; a film that ends frees its slot. Always true,
    // so the walk of the list goes on.
    bool fc_Routine(ScenarioCinema& list, int slot);

    ScriptValue fc_Name;
    int32_t fc_BookIndex = -1;
    FilmBase* fc_Film = nullptr;
};

} // namespace Movie

// A map's scenario player (Movie::CinemaComplex of the world's interface):
// eight film cases, played newest first, and the eight Quill and eight Lua
// film bodies made with the map, so that starting a film allocates nothing.
class ScenarioCinema : public Movie::CinemaComplex {
public:
    static constexpr int kSlots = 8;

    ScenarioCinema();
    void cc_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* owner) override;
    // -1 after "...Too many film", for an unknown scenario, a book of no
    // script type, or a film that cannot start ("Script Error"); the
    // argument is the film's first value (a text, or null).
    int32_t cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) override;
    // 1 when the newest film of that name was playing and is stopped (a Lua
    // scenario first hears "InstanceDungeonClear"), 0 otherwise.
    int32_t cc_StopFilm(const char* scenario, FieldMapBase* map) override;
    void cc_Routine() override;
    int32_t cc_ScriptInterrupt(int32_t event, const void* argument) override;
    bool cc_IsRunning() const override { return count_ > 0; }
    size_t cc_MemorySize() const override { return sizeof(*this); }
    bool cc_IsDuringPlay(const char* scenario) const override;

    int cc_Playing() const { return count_; }
    // The film of the i-th playing case, newest first.
    Movie::FilmBase* cc_FilmAt(int i) const;
    const char* cc_NameAt(int i) const;
    // The slot of the i-th playing case.
    int cc_SlotAt(int i) const { return i >= 0 && i < count_ ? order_[i] : -1; }
    // Gives a playing slot back (its film ended or was stopped).
    void cc_Free(int slot);

private:
    int TakeSlot();

    Movie::FilmCase cases_[kSlots];
    Movie::PSFilm psBodies_[kSlots];
    Movie::LuaFilm luaBodies_[kSlots];
    // Slots in use, newest first.
    int8_t order_[kSlots] = {};
    int count_ = 0;
    // Free slots, first to take at the head; a slot given back joins the end.
    int8_t free_[kSlots] = {};
    int freeHead_ = 0;
    int freeCount_ = kSlots;
    FieldMapBase* map_ = nullptr;
    OrvelObjectClass::OrvelObject* centre_ = nullptr;
};
