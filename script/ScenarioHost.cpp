/*
 * Runs a map's scenarios as films in a fixed set of slots. cc_PlayFilm takes a slot, finds the
 * book on the shelf, picks the slot's Quill or Lua body and starts its Theater. cc_Routine then
 * steps the films through fc_Routine and t_Routine, and a film whose step answers false gives its
 * slot back. cc_SetArgument has to come first, since Theater needs the map and centre object to
 * reach players. TakeSlot and cc_Free keep the playing order and the free ring in step.
 */
#include "script/ScenarioHost.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "lua/LuaService.h"
#include "script/ScenarioBookShelf.h"
#include "script/quill/QuillEventScriptNode.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObject.h"

namespace Movie {

namespace {

void KQLine(const char* text) {
    if (Logs::KQLog.enabled()) Logs::KQLog << text << TextLog::endl;
}

} // namespace

// --- time limit ---

void TimeLimit::tl_SetTimeLimit(const char* unit, int32_t amount) {
    // Only the first character counts, and a null unit falls through to seconds.
    const char c = unit ? unit[0] : 0;
    const char letter = c == 'H' || c == 'h' ? 'H' : c == 'M' || c == 'm' ? 'M' : 'S';
    tl_EndTick = ServerTick::Now() + ScriptInterrupt::sim_IntervalTicks(letter, amount);
    // No tick count that fits 32 bits gives this many minutes, so the next tl_LeftTick sees a
    // change and shows the new limit at once.
    tl_LastMinute = kNoMinuteShown;
    tl_SetFlag = 1;
}

int32_t TimeLimit::tl_LeftTick() {
    // The difference is read as signed, so a passed limit comes out negative: end 100 and now 130
    // give -30. It also stays right when the tick counter wraps between the two.
    const int32_t left = int32_t(tl_EndTick - ServerTick::Now());
    // A minute is 600 ticks. With 1250 ticks left this gives 2 and the packet carries 125 seconds;
    // the next one goes out when fewer than 1200 are left.
    const int32_t minutes = left / 600;
    if (minutes != tl_LastMinute) {
        tl_LastMinute = minutes;
        if (tl_Theater != nullptr) {
            PacketBuilder<16> p;
            char* d = p.pp_SetProtocol(2, 16);
            d[2] = 1;
            const uint16_t seconds = uint16_t(left / 10);
            // Copied bytewise because d + 3 need not be aligned for a 16-bit store. These two
            // bytes end the 5 that are sent.
            std::memcpy(d + 3, &seconds, 2);
            tl_Theater->t_AllInMap(p, 5);
        }
    }
    return left;
}

// Division drops the fraction toward zero, so 125 ticks read as 12 seconds and -9 to 9 ticks as 0.
// Unlike tl_LeftTick, this sends nothing.
int32_t TimeLimit::tl_GetTimeLimit() const { return int32_t(tl_EndTick - ServerTick::Now()) / 10; }

void TimeLimit::tl_Clear() {
    tl_EndTick = 0;
    tl_LastMinute = kNoMinuteShown;
    tl_SetFlag = 0;
}

// --- theater ---

Theater::Theater() { t_TimeLimit.tl_Theater = this; }

void Theater::t_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* centre) {
    t_Map = map;
    t_Centre = centre;
}

int32_t Theater::t_PlayFilm(const char* name, const char* first) {
    // Cleared before the lookup, so a refused start does not leave the theater set to the film it
    // played before.
    t_ScriptType = 0;
    t_LuaScenario = nullptr;
    ScriptValueCopy(&t_ScenarioName, name ? name : "");
    int32_t index = -1;
    const ScenarioBookShelfClass::ScenarioBook* book = g_ScenarioBookShelf.sbs_GetScenarioBook(name, &index);
    if (book == nullptr) return -1;
    t_BookIndex = index;
    t_ScriptType = book->sb_ScriptType();
    if (t_ScriptType == 1) {
        std::shared_ptr<QuillEventScriptNode::Script> script = book->sb_QuillScriptShared();
        if (script == nullptr) {
            // A book whose script did not parse plays nothing: the film is
            // refused rather than stepping a stale runner.
            g_Assert.ac_AssertFail("Movie::Theater::t_PlayFilm : Null PSScript", name);
            t_ScriptType = 0;
            return -1;
        }
        // The theater takes its share of the script before the runner gets the bare pointer; the
        // runner's script lives as long as t_Script holds it.
        t_Script = std::move(script);
        t_Runner.fs_Reset(t_Script.get());
        t_TimeLimit.tl_Clear();
        ScriptValueCopy(&t_Argument, first ? first : "");
        // Variables are declared as the script runs, so the host declares
        // "InitFlag" for every Quill film.
        if (ScriptValue* v = t_Runner.fs_Variables().vs_PushVariable("InitFlag")) ScriptValueCopy(v, t_Argument.text);
    } else if (t_ScriptType == 2) {
        // The scenario may be null when there is no Lua host. The start still succeeds, and the
        // first t_Routine ends the film.
        t_LuaScenario = book->sb_LuaScenario();
    } else {
        t_ScriptType = 0;
        g_Assert.ac_AssertFail("Invalid Script Type", name);
        return -1;
    }
    return index;
}

bool Theater::t_Routine(int slot) {
    if (t_ScriptType == 1) return t_Runner.fs_Step(slot) != 0;
    if (t_ScriptType == 2) {
        if (t_LuaScenario == nullptr) {
            g_Assert.ac_AssertFail("Movie::Theater::t_Routine : Lua Null", 0);
            return false;
        }
        LuaScriptArgument::LuaArgumentInstanceDungeon argument(t_Map);
        lua::service().lss_Routine(t_LuaScenario, "Main", argument);
        // What "Main" did is not looked at, so a Lua film goes on until it is stopped from
        // elsewhere, as by cc_StopFilm.
        return true;
    }
    g_Assert.ac_AssertFail("Movie::Theater::t_Routine : Invalid ScriptType", 0);
    return false;
}

bool Theater::t_AllInMap(AxialListIterator* visitor) {
    if (t_Centre == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_AllInMap : Null flag", 0);
        return false;
    }
    return t_Centre->so_AllInMap1(visitor, false);
}

bool Theater::t_AllInMap(ProtocolPacket& packet, int32_t length) {
    if (t_Centre == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_AllInMap : Null flag", 0);
        return false;
    }
    AxialListPacketBroadcast broadcast(packet, length);
    return t_Centre->so_AllInMap1(&broadcast, false);
}

bool Theater::t_AllOfRange(const LocationRecord& point, uint32_t range, AxialListIterator* visitor) {
    if (t_Centre == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_AllOfRange : Null flag", 0);
        return false;
    }
    return t_Centre->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &point, range, nullptr, visitor, false, 0xFFFF);
}

bool Theater::t_MapNameServer(char out[13]) {
    // All 13 bytes are zeroed first: a name that fills its 12 bytes still ends in a zero, and
    // without a map the text is empty.
    std::memset(out, 0, 13);
    if (t_Map == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_MapNameServer : Null map", 0);
        return false;
    }
    std::memcpy(out, t_Map->fm_Name.fn_Bytes, 12);
    return true;
}

bool Theater::t_MapPKFlag() const { return false; }

// --- films ---

PSFilm::PSFilm() { fb_Theater.t_Runner.fs_Film = this; }

bool FilmCase::fc_Routine(ScenarioCinema& list, int slot) {
    FilmBase* film = fc_Film;
    if (film == nullptr) return true;
    // A step may stop this very film (and a new one may take the slot):
    // free only the film that ended here.
    if (!film->fb_Routine(slot) && fc_Film == film) list.cc_Free(slot);
    return true;
}

} // namespace Movie

// --- the complex ---

ScenarioCinema::ScenarioCinema() {
    for (int s = 0; s < kSlots; ++s) free_[s] = int8_t(s);
}

void ScenarioCinema::cc_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* owner) {
    map_ = map;
    centre_ = owner;
    for (int s = 0; s < kSlots; ++s) {
        // Both bodies of every slot get the map and centre now, so cc_PlayFilm needs no map of its
        // own to start one.
        psBodies_[s].fb_SetArgument(map, owner);
        luaBodies_[s].fb_SetArgument(map, owner);
    }
}

int ScenarioCinema::TakeSlot() {
    if (freeCount_ == 0) return -1;
    // Slots leave at the head of the ring and return at its tail. On a new map the first film
    // takes slot 0 and the second slot 1, which makes order_ 1, 0.
    const int slot = free_[freeHead_];
    freeHead_ = (freeHead_ + 1) % kSlots;
    --freeCount_;
    // Newest first.
    for (int i = count_; i > 0; --i) order_[i] = order_[i - 1];
    order_[0] = int8_t(slot);
    ++count_;
    return slot;
}

void ScenarioCinema::cc_Free(int slot) {
    for (int i = 0; i < count_; ++i)
        if (order_[i] == slot) {
            for (int j = i; j + 1 < count_; ++j) order_[j] = order_[j + 1];
            --count_;
            // With slots 0, 1 and 2 playing, the head is 3 and 5 are free; giving back slot 1
            // writes it at (3 + 5) % 8 = 0, behind the other free ones. This happens only for a
            // slot found in order_, so freeing one twice cannot put it into the ring twice.
            free_[(freeHead_ + freeCount_) % kSlots] = int8_t(slot);
            ++freeCount_;
            break;
        }
    // A null film tells a walk already under way to skip this case. The name stays behind, so
    // searches by name must go through order_.
    cases_[slot].fc_Film = nullptr;
}

int32_t ScenarioCinema::cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) {
    FUNCTION_TRACE("Movie::CinemaComplex::cc_PlayFilm");
    (void)map;
    Movie::KQLine("Movie::CinemaComplex::cc_PlayFilm 1");
    // The slot is taken before the scenario is checked, so each failure below has to give it back
    // with cc_Free.
    const int slot = TakeSlot();
    if (slot < 0) {
        g_Assert.ac_AssertFail("Movie::CinemaComplex::cc_PlayFilm : Too many film", 0);
        return -1;
    }
    int32_t index = -1;
    const ScenarioBookShelfClass::ScenarioBook* book = g_ScenarioBookShelf.sbs_GetScenarioBook(scenario, &index);
    if (book == nullptr) {
        cc_Free(slot);
        return -1;
    }
    Movie::FilmCase& c = cases_[slot];
    switch (book->sb_ScriptType()) {
    case 1: c.fc_Film = &psBodies_[slot]; break;
    case 2: c.fc_Film = &luaBodies_[slot]; break;
    default:
        g_Assert.ac_AssertFail("Movie::CinemaComplex::cc_PlayFilm : Wrong scenario type", scenario);
        cc_Free(slot);
        return -1;
    }
    Movie::KQLine("Movie::CinemaComplex::cc_PlayFilm 2");
    ScriptValueCopy(&c.fc_Name, scenario);
    c.fc_BookIndex = index;
    // Bodies are reused, so interrupt units left by the slot's previous film must go before the
    // new one starts.
    c.fc_Film->fb_SetInterruptClear();
    // The first value: a text of at most 255 characters.
    char first[kScriptValueSize] = {};
    // The buffer starts zeroed, so the copied text needs no terminator of its own.
    if (argument != nullptr) std::memcpy(first, argument, strnlen(static_cast<const char*>(argument), kScriptValueMaxLength));
    const int32_t result = c.fc_Film->fb_PlayFilm(scenario, first);
    if (result == -1) {
        g_Assert.ac_AssertFail("Script Error", scenario);
        Movie::KQLine("Movie::CinemaComplex::cc_PlayFilm Free");
        cc_Free(slot);
        return -1;
    }
    Movie::KQLine("Movie::CinemaComplex::cc_PlayFilm 3");
    return result;
}

int32_t ScenarioCinema::cc_StopFilm(const char* scenario, FieldMapBase* map) {
    if (scenario == nullptr) return 0;
    for (int i = 0; i < count_; ++i) {
        const int slot = order_[i];
        // The order is newest first, so with two films of one name the later one stops and the
        // other plays on.
        if (std::strncmp(cases_[slot].fc_Name.text, scenario, kScriptValueSize) != 0) continue;
        const ScenarioBookShelfClass::ScenarioBook* book = g_ScenarioBookShelf.sbs_GetScenarioBook(scenario);
        if (book != nullptr && book->sb_ScriptType() == 2 && book->sb_LuaScenario() != nullptr) {
            LuaScriptArgument::LuaArgumentInstanceDungeon argument(map != nullptr ? map : map_);
            lua::service().lss_FuncExec(book->sb_LuaScenario(), "InstanceDungeonClear", argument);
        }
        // The clear call may have stopped the film itself.
        if (cases_[slot].fc_Film == nullptr) return 1;
        cases_[slot].fc_Film->fb_SetInterruptClear();
        cc_Free(slot);
        return 1;
    }
    return 0;
}

void ScenarioCinema::cc_Routine() {
    // A step may start (spawn) or stop films: walk a copy of the order, and
    // step only cases still playing.
    int8_t walk[kSlots];
    // Count and order are copied together: films started during the walk do not lengthen it, and
    // slots shifting in order_ cannot make it skip or repeat one.
    const int n = count_;
    std::memcpy(walk, order_, sizeof walk);
    for (int i = 0; i < n; ++i) cases_[walk[i]].fc_Routine(*this, walk[i]);
}

int32_t ScenarioCinema::cc_ScriptInterrupt(int32_t event, const void* argument) {
    int8_t walk[kSlots];
    const int n = count_;
    std::memcpy(walk, order_, sizeof walk);
    // Every film still playing gets the event, with no early end when one reacts; Lua films ignore
    // it.
    for (int i = 0; i < n; ++i)
        if (Movie::FilmBase* film = cases_[walk[i]].fc_Film) film->fb_ScriptInterrupt(event, argument);
    return 0;
}

bool ScenarioCinema::cc_IsDuringPlay(const char* scenario) const {
    for (int i = 0; i < count_; ++i)
        if (scenario && std::strncmp(cases_[order_[i]].fc_Name.text, scenario, kScriptValueSize) == 0) return true;
    return false;
}

Movie::FilmBase* ScenarioCinema::cc_FilmAt(int i) const {
    // The index is a place in the present order, which shifts whenever a film starts or ends, so
    // it should not be kept across steps.
    return i >= 0 && i < count_ ? cases_[order_[i]].fc_Film : nullptr;
}

const char* ScenarioCinema::cc_NameAt(int i) const { return i >= 0 && i < count_ ? cases_[order_[i]].fc_Name.text : ""; }
