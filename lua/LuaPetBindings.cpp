// The globals of the pet scripts: what the pet remembers lives in its
// master's pet record, so each finds the pet, then its master, then the
// record, and logs the step that failed.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "lua/LuaGlobals.h"
#include "mob/PetSystem.h"
#include "mob/PupDataBox.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"

namespace lua {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPet;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Factor kind of a script's unsummon.
constexpr uint32_t kLuaPetUnsummonFactor = 7;

// Filled by LuaPetFind as a whole and only when it returns true. The info points into the master's
// record and is no copy, so writing through it changes what the pet remembers.
struct LuaPetFound {
    OrvelPet* pet = nullptr;
    OrvelPlayer* master = nullptr;
    pets::PetSummonInfo* info = nullptr;
};

// For the steps at which no master is known yet, and for cPet_Unsummon, which passes the master's
// handle in this place.
void LuaPetLog(const char* global, const char* reason, int pet) {
    g_Assert.ac_AssertFail((std::string(global) + " : " + reason).c_str(), pet);
}
// Used once the master is known, so that the log names both handles.
void LuaPetLog(const char* global, const char* reason, int pet, int master) {
    g_Assert.ac_AssertFail((std::string(global) + " : " + reason).c_str(), pet, master);
}

// The nine checks in order; logged from the third on unless quiet (all) or
// quietBefore (up to the summoned test).
bool LuaPetFind(lua_State* L, const char* global, LuaPetFound* out, bool quiet, bool quietBefore = false) {
    // A missing number or the empty handle 0xFFFF fails without a log entry, whatever the flags
    // say.
    if (!lg_IsNumber(L, 1)) return false;
    const uint16_t handle = lg_Handle(L, 1);
    if (handle == 0xFFFF) return false;
    // Covers every logged check but the last, which looks at quiet alone. With quietBefore set, a
    // wrong handle passes silently while an unsummoned pet is still reported.
    const bool logEarly = !quiet && !quietBefore;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) {
        if (logEarly) LuaPetLog(global, "Error get pet", handle);
        return false;
    }
    if (o->so_ObjectType() != ObjectKind::Pet) {
        if (logEarly) LuaPetLog(global, "Not Pet Handle", handle);
        return false;
    }
    auto* pet = dynamic_cast<OrvelPet*>(o);
    if (pet == nullptr) {
        if (logEarly) LuaPetLog(global, "Pet Type Casting Error", handle);
        return false;
    }
    // The checks from here on concern the master, since the record belongs to him and not to the
    // pet object.
    OrvelObject* master = pets::spt_GetMaster(*pet);
    if (master == nullptr) {
        if (logEarly) LuaPetLog(global, "Error get pet master", handle);
        return false;
    }
    const int masterHandle = master->so_OwnHandle();
    if (master->so_ObjectType() != ObjectKind::Player) {
        if (logEarly) LuaPetLog(global, "Not Player Handle", handle, masterHandle);
        return false;
    }
    OrvelPlayer* player = CastToPlayer(master);
    pets::PetRecord* record = player != nullptr ? pets::RecordOf(*player) : nullptr;
    // One message stands for two causes: the cast to a player failed, or the player has no pet
    // record.
    if (record == nullptr) {
        if (logEarly) LuaPetLog(global, "Player Type Casting Error", handle, masterHandle);
        return false;
    }
    // The record exists whether or not a pet is out, so its presence alone is not enough. Past
    // this point the callers may rely on a summoned pet.
    if (!record->info.Summoned()) {
        if (!quiet) LuaPetLog(global, "Pet is not summoned", handle, masterHandle);
        return false;
    }
    *out = {pet, player, &record->info};
    return true;
}

// Values are kept in thousandths and scripts see whole levels, rounded down: 7999 gives 7.
int LuaPetPushLevel(lua_State* L, uint32_t thousandths) { return lg_PushNumber(L, uint8_t(thousandths / 1000)); }

int LuaPetPushText(lua_State* L, const pup::Text& text) {
    // The length is bounded by the field's width, because a text that fills the field may have no
    // terminator.
    lua_pushlstring(L, text.s, strnlen(text.s, pup::kTextWidth));
    return 1;
}

} // namespace

// Reading the call also uses it up: after one call of the master the first question answers true
// and the next false. A failed lookup gives no result at all, which differs from false.
int cPet_IsMasterCalling(lua_State* L) {
    FUNCTION_TRACE("cPet_IsMasterCalling");
    LuaPetFound f;
    if (!LuaPetFind(L, "cPet_IsMasterCalling", &f, false)) return 0;
    const bool called = f.info->masterCalling == 1;
    if (called) f.info->masterCalling = 0;
    lua_pushboolean(L, called);
    return 1;
}

// The level is rounded down to whole units; a failed lookup returns no value, which a script reads
// as nil and must tell apart from level 0.
int cPet_GetMind(lua_State* L) {
    FUNCTION_TRACE("cPet_GetMind");
    LuaPetFound f;
    return LuaPetFind(L, "cPet_GetMind", &f, false) ? LuaPetPushLevel(L, f.info->mind) : 0;
}

int cPet_GetStress(lua_State* L) {
    FUNCTION_TRACE("cPet_GetStress");
    LuaPetFound f;
    return LuaPetFind(L, "cPet_GetStress", &f, false) ? LuaPetPushLevel(L, f.info->stress) : 0;
}

// Speeds are handed over as stored, without the division by 1000 that mind and stress get.
int cPet_GetWalkSpeed(lua_State* L) {
    FUNCTION_TRACE("cPet_GetWalkSpeed");
    LuaPetFound f;
    return LuaPetFind(L, "cPet_GetWalkSpeed", &f, false) ? lg_PushNumber(L, f.info->walkSpeed) : 0;
}

int cPet_GetRunSpeed(lua_State* L) {
    FUNCTION_TRACE("cPet_GetRunSpeed");
    LuaPetFound f;
    return LuaPetFind(L, "cPet_GetRunSpeed", &f, false) ? lg_PushNumber(L, f.info->runSpeed) : 0;
}

// Looks the action up in two steps: mind and stress levels choose a case, then the mode's
// priority, the case and the pet's name choose the row. It returns four values, or none when a
// step fails.
int cPet_GetActionRecord(lua_State* L) {
    FUNCTION_TRACE("cPet_GetActionRecord");
    static const char* const kGlobal = "cPet_GetActionRecord";
    LuaPetFound f;
    if (!LuaPetFind(L, kGlobal, &f, false)) return 0;
    const int pet = f.pet->so_OwnHandle(), master = f.master->so_OwnHandle();
    struct Mode {
        const char* text;
        uint32_t priority;
    };
    // Scripts name the mode, the table wants its number; "link" has 0, which is why "not found"
    // has to be -1 below.
    static constexpr Mode kModes[] = {{"idle", 4}, {"follow", 3}, {"call", 2}, {"die", 1}, {"link", 0}};
    const char* text = lg_Text(L, 2);
    int32_t priority = -1;
    for (const Mode& m : kModes)
        if (text != nullptr && std::strcmp(text, m.text) == 0) {
            priority = int32_t(m.priority);
            break;
        }
    if (priority < 0) {
        LuaPetLog(kGlobal, "2nd param - Pet Master Mode is Invalid", pet, master);
        return 0;
    }
    // Uses the same whole levels that cPet_GetMind and cPet_GetStress report, so a mind of 7999 is
    // looked up as 7.
    const uint32_t kase = g_PupDataBox.pupdb_GetPetActionCase(uint8_t(f.info->mind / 1000),
                                                              uint8_t(f.info->stress / 1000));
    if (kase == pup::kNoCase) {
        LuaPetLog(kGlobal, "GetPetActionCase fail", pet, master);
        return 0;
    }
    // A negative ID is never looked up, as the cast would turn it into a large index; it ends in
    // the same log entry as an unknown one.
    const char* name = f.info->petId >= 0 ? g_PupDataBox.pupdb_GetPetName(uint32_t(f.info->petId)) : nullptr;
    if (name == nullptr) {
        LuaPetLog(kGlobal, "GetPetIDX fail", pet, master);
        return 0;
    }
    const pup::CaseDescRow* row = g_PupDataBox.pupdb_GetPetActionBundle(uint32_t(priority), kase, name);
    if (row == nullptr) {
        LuaPetLog(kGlobal, "GetPetActionBundle fail", pet, master);
        return 0;
    }
    // Indexed by the row's AI type, so the order must follow the numbering of those types; the
    // test below keeps types past the script one out of the array.
    static const char* const kAITypes[] = {"none", "follow", "revolution", "dance", "attack",
                                           "roaming", "rotation", "talk", "die", "script"};
    if (row->aiType > pup::kAIScript || !lg_StackRoom(L, 4, kGlobal)) return 0;
    // The order of the pushes is the order of the script's results: AI type, motion text, script
    // value, sound file.
    lua_pushstring(L, kAITypes[row->aiType]);
    LuaPetPushText(L, row->smInx);
    lua_pushnumber(L, double(row->scriptValue));
    LuaPetPushText(L, row->soundFile);
    return 4;
}

int cPet_ChangeMind(lua_State* L) {
    FUNCTION_TRACE("cPet_ChangeMind");
    // Only a real string passes, so the lua_tostring below cannot return null or convert a number
    // in place.
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    LuaPetFound f;
    // Only the summoned test is logged here.
    if (!LuaPetFind(L, "cPet_ChangeMind", &f, false, true)) return 0;
    struct Mind {
        const char* text;
        uint32_t factor;
    };
    // The factor numbers passed to the pet system for each word; a word outside this list gives no
    // result and is not logged.
    static constexpr Mind kMinds[] = {
        {"attack", 12}, {"dance", 13}, {"follow", 14}, {"talk", 15}, {"revolution", 16}};
    const char* text = lua_tostring(L, 2);
    for (const Mind& m : kMinds)
        if (std::strcmp(text, m.text) == 0) {
            // The factor goes to the master, because the pet's values live in his record.
            pets::sp_PetSystem_AddFactor(*f.master, m.factor);
            lua_pushboolean(L, 1);
            return 1;
        }
    return 0;
}

// The lookup is fully quiet here, so a pet that is already gone leaves no log entry and only the
// missing result tells the script.
int cPet_SaveTendency(lua_State* L) {
    FUNCTION_TRACE("cPet_SaveTendency");
    LuaPetFound f;
    if (!LuaPetFind(L, "cPet_SaveTendency", &f, true)) return 0;
    pets::sp_PetSystem_ApplyTendency(*f.master);
    lua_pushboolean(L, 1);
    return 1;
}

// Argument 1 is the master's handle and not the pet's, so LuaPetFind cannot be used and the checks
// are made here from the player's side.
int cPet_Unsummon(lua_State* L) {
    FUNCTION_TRACE("cPet_Unsummon");
    static const char* const kGlobal = "cPet_Unsummon";
    if (!lg_IsNumber(L, 1)) return 0;
    const uint16_t handle = lg_Handle(L, 1);
    if (handle == 0xFFFF) return 0;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) {
        LuaPetLog(kGlobal, "Error get master", handle);
        return 0;
    }
    if (o->so_ObjectType() != ObjectKind::Player) {
        LuaPetLog(kGlobal, "Not master Handle", handle);
        return 0;
    }
    OrvelPlayer* master = CastToPlayer(o);
    pets::PetRecord* record = master != nullptr ? pets::RecordOf(*master) : nullptr;
    if (record == nullptr) {
        LuaPetLog(kGlobal, "Player Type Casting Error", handle);
        return 0;
    }
    if (!record->info.Summoned()) {
        LuaPetLog(kGlobal, "Pet is not summoned", handle);
        return 0;
    }
    // Added while the pet is still summoned, before the unsummon. If the unsummon then fails, the
    // factor is not taken back here.
    pets::sp_PetSystem_AddFactor(*master, kLuaPetUnsummonFactor);
    if (!pets::so_PetSystem_Unsummon(*master)) {
        LuaPetLog(kGlobal, "Unsummon pet fail", handle);
        return 0;
    }
    lua_pushboolean(L, 1);
    return 1;
}

} // namespace lua
