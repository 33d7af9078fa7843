/*
 * Loads Lua 5.2 scripts into states with a memory ceiling, an instruction limit and a reduced
 * library set, and calls their global functions from the server. A load replaces the earlier
 * state, prepares the new one and runs the chunk once; after that, functions can be called by
 * name. The argument's kind decides which values la_Push hands over, and la_ReadResult brings back
 * one number. Script errors stop at a protected call and come back as false, which
 * LuaScriptScenario turns into a log entry and a notice to the observing player.
 */
#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/AssertClass.h"
#include "lua/LuaScriptScenario.h"
#include "player/PlayerService.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace lua {

namespace {

// One per state, reached through the allocator's user data (coroutines
// share their state's).
struct LuaStateBudget {
    size_t used = 0;
    size_t ceiling = 0;
    // Goes back to 0 before a chunk or an outermost call, so the limit holds per run and not per
    // lifetime.
    uint64_t steps = 0;
    uint64_t stepLimit = 0;
    int depth = 0;
};

// The limit is checked at this interval, so a run can pass it a little: with a limit of 2500 the
// error comes at the third hook, when steps reaches 3000.
constexpr int kLuaHookEvery = 1000;

void* LuaBudgetAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* b = static_cast<LuaStateBudget*>(ud);
    // For a new block Lua passes a type tag in oldSize, not a size, so it must not enter the
    // count.
    const size_t old = ptr != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(ptr);
        b->used -= old;
        return nullptr;
    }
    // Only growth is refused, since Lua counts on shrinking to succeed. With 900 of 1000 bytes
    // used, growing a block from 100 to 250 would need 900 - 100 + 250 = 1050, so null is returned
    // and the old block stays valid. Lua then collects garbage and retries before it raises a
    // memory error.
    if (newSize > old && b->used - old + newSize > b->ceiling) return nullptr;
    void* p = std::realloc(ptr, newSize);
    if (p != nullptr) b->used = b->used - old + newSize;
    return p;
}

LuaStateBudget* BudgetOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<LuaStateBudget*>(ud);
}

void LuaBudgetHook(lua_State* L, lua_Debug*) {
    LuaStateBudget* b = BudgetOf(L);
    b->steps += kLuaHookEvery;
    // steps stays above the limit, so a script that catches this error with its own pcall meets it
    // again at the next hook.
    if (b->steps > b->stepLimit) luaL_error(L, "instruction budget exceeded");
}

// load() of text only: a precompiled chunk is refused.
int LuaTextOnlyLoad(lua_State* L) {
    const int top = lua_gettop(L);
    // Upvalue 1 is the library's own load. A mode passed by the script as third argument is
    // dropped in favour of "t".
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    if (top >= 2) lua_pushvalue(L, 2);
    else lua_pushnil(L);
    lua_pushliteral(L, "t");
    // load treats an absent environment and a nil one differently, so the fourth argument is
    // passed on only if the caller gave it.
    if (top >= 4) lua_pushvalue(L, 4);
    lua_call(L, top >= 4 ? 4 : 3, LUA_MULTRET);
    return lua_gettop(L) - top;
}

// require's searcher for Lua source files along package.path.
int LuaSourceSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchpath");
    lua_pushstring(L, name);
    lua_getfield(L, -3, "path");
    if (!lua_isstring(L, -1)) return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the message of the paths tried
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
    lua_pushstring(L, file);
    return 2;
}

void OpenSandboxLibraries(lua_State* L) {
    static const luaL_Reg kLibs[] = {{"_G", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package},
                                     {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
                                     {LUA_STRLIBNAME, luaopen_string}, {LUA_BITLIBNAME, luaopen_bit32},
                                     {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& lib : kLibs) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, LuaTextOnlyLoad, 1);
    lua_setglobal(L, "load");
    lua_getglobal(L, "package");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // Ours, so an inherited LUA_PATH_5_2 cannot hide the start-up's LUA_PATH.
    if (const char* path = std::getenv("LUA_PATH")) {
        lua_pushstring(L, path);
        lua_setfield(L, -2, "path");
    }
    // Takes the place of the standard four searchers. Without the two for C libraries, require
    // finds preloaded modules and Lua source only. It reads this field on each call, so the swap
    // takes effect at once.
    lua_createtable(L, 2, 0);
    lua_getfield(L, -2, "searchers");
    lua_rawgeti(L, -1, 1);  // the preload searcher
    lua_rawseti(L, -3, 1);
    lua_pop(L, 1);
    lua_pushcfunction(L, LuaSourceSearcher);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, "searchers");
    lua_pop(L, 1);
}

void PushMapName(lua_State* L, const FieldMapBase* map) {
    if (map == nullptr) {
        lua_pushliteral(L, "");
        return;
    }
    lua_pushlstring(L, map->fm_Name.fn_Bytes, map->fm_Name.fn_Length());
}

void PushHandleOf(lua_State* L, const OrvelObjectClass::OrvelObject* o) {
    lua_pushnumber(L, o != nullptr ? lua_Number(o->so_OwnHandle()) : -1);
}

void PushRegistOf(lua_State* L, const OrvelObjectClass::OrvelObject& o) {
    lua_pushnumber(L, lua_Number(o.so_GetRegistNumber()));
}

int PushMinusOnes(lua_State* L, int n) {
    for (int i = 0; i < n; ++i) lua_pushnumber(L, -1);
    return n;
}

// Lives on the C++ stack of ls_FunctionCall, so a pointer to it holds just for the length of that
// protected call.
struct LuaCallFrame {
    const char* function;
    LuaArgumentDefault* argument;
};

// Looks up the function, pushes the arguments and calls, all inside lua_pcall, so that an
// undefined function or a lack of memory becomes an error status. Raised outside a protected call,
// it would end the process.
int LuaCallTrampoline(lua_State* L) {
    auto* frame = static_cast<LuaCallFrame*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, frame->function);
    const int n = la_Push(L, *frame->argument);
    lua_call(L, n, frame->argument->la_ResultCount());
    return frame->argument->la_ResultCount();
}

std::string g_luaLastCheckText;

} // namespace

SandboxLimits& Limits() {
    static SandboxLimits limits;
    return limits;
}

int64_t ToInteger64(double value) {
    // Converting NaN or an out-of-range double is undefined, so these cases are settled first. The
    // upper test uses 2^63 because INT64_MAX has no exact double. Within range the fraction is
    // cut: -2.7 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX;
    if (value < -9223372036854775808.0) return INT64_MIN;
    return int64_t(value);
}

const std::string& LastCheckText() { return g_luaLastCheckText; }

void SetLastCheckText(const char* text, size_t length) {
    g_luaLastCheckText.assign(text, length < 255 ? length : 255);
}

// Pushes the values in the order of the script function's parameters and returns their count.
// la_Kind must match the object's real type, as the static_casts rely on it.
int la_Push(lua_State* L, const LuaArgumentDefault& a) {
    using namespace LuaScriptArgument;
    // Enough for the largest kind, MobDamaged with five values. A failure raises a Lua error, so
    // la_Push has to run inside a protected call.
    luaL_checkstack(L, 6, "arguments");
    switch (a.la_Kind()) {
    case LuaArgumentKind::Default:
        return 0;
    case LuaArgumentKind::InstanceDungeon:
        PushMapName(L, static_cast<const LuaArgumentInstanceDungeon&>(a).map);
        return 1;
    case LuaArgumentKind::FuncExec: {
        const char* t = static_cast<const LuaArgumentFuncExec&>(a).text;
        lua_pushstring(L, t != nullptr ? t : "");
        return 1;
    }
    case LuaArgumentKind::MobAI: {
        const auto& k = static_cast<const LuaArgumentMobAI&>(a);
        lua_pushnumber(L, k.handle);
        PushMapName(L, k.map);
        return 2;
    }
    case LuaArgumentKind::NPCClick: {
        const auto& k = static_cast<const LuaArgumentNPCClick&>(a);
        // One missing object blanks both: a valid handle is not passed alone, and the script still
        // gets four arguments.
        if (k.object == nullptr || k.player == nullptr) {
            PushMinusOnes(L, 3);
            lua_pushliteral(L, "");
            return 4;
        }
        PushHandleOf(L, k.object);
        PushHandleOf(L, k.player);
        PushRegistOf(L, *k.player);
        const char* t = k.text != nullptr ? k.text : "";
        // The text ends at its first zero byte or at textLength, so the buffer needs no
        // terminator: "yes" in a 20-byte field gives 3 bytes.
        lua_pushlstring(L, t, strnlen(t, k.textLength));
        return 4;
    }
    case LuaArgumentKind::ItemUse: {
        const auto& k = static_cast<const LuaArgumentItemUse&>(a);
        if (k.object == nullptr || k.player == nullptr) return PushMinusOnes(L, 4);
        PushHandleOf(L, k.object);
        PushHandleOf(L, k.player);
        PushRegistOf(L, *k.player);
        lua_pushnumber(L, k.itemId);
        return 4;
    }
    case LuaArgumentKind::NPCMenu: {
        const auto& k = static_cast<const LuaArgumentNPCMenu&>(a);
        if (k.npc == nullptr || k.player == nullptr) return PushMinusOnes(L, 4);
        PushHandleOf(L, k.npc);
        PushHandleOf(L, k.player);
        PushRegistOf(L, *k.player);
        lua_pushnumber(L, k.answer);
        return 4;
    }
    case LuaArgumentKind::PlayerLogin: {
        const auto& k = static_cast<const LuaArgumentPlayerLogin&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.player);
        return 2;
    }
    case LuaArgumentKind::PlayerLogout: {
        const auto& k = static_cast<const LuaArgumentPlayerLogout&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.player);
        return 2;
    }
    case LuaArgumentKind::MobAttack: {
        const auto& k = static_cast<const LuaArgumentMobAttack&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.attacker);
        return 2;
    }
    case LuaArgumentKind::PlayerItemUse: {
        const auto& k = static_cast<const LuaArgumentPlayerItemUse&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.player);
        lua_pushnumber(L, k.itemId);
        return 3;
    }
    case LuaArgumentKind::MobDamaged: {
        const auto& k = static_cast<const LuaArgumentMobDamaged&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.attacker);
        lua_pushnumber(L, k.maxHP);
        lua_pushnumber(L, k.curHP);
        PushHandleOf(L, k.mob);
        return 5;
    }
    case LuaArgumentKind::TutorialStep: {
        const auto& k = static_cast<const LuaArgumentTutorialStep&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.player);
        lua_pushnumber(L, k.first);
        lua_pushnumber(L, k.second);
        return 4;
    }
    case LuaArgumentKind::ObjectDied: {
        const auto& k = static_cast<const LuaArgumentObjectDied&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.killer);
        PushHandleOf(L, k.dead);
        return 3;
    }
    case LuaArgumentKind::NPCAction: {
        const auto& k = static_cast<const LuaArgumentNPCAction&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.npc);
        // Unlike NPCMenu, a missing player leaves the other object in place: 2 values already
        // pushed plus 2 of -1 make 4.
        if (k.player == nullptr) return 2 + PushMinusOnes(L, 2);
        PushHandleOf(L, k.player);
        PushRegistOf(L, *k.player);
        return 4;
    }
    case LuaArgumentKind::ServantSummon: {
        const auto& k = static_cast<const LuaArgumentServantSummon&>(a);
        PushMapName(L, k.map);
        PushHandleOf(L, k.servant);
        const OrvelObjectClass::OrvelMob* servant =
            k.servant != nullptr ? CastToOrvelMob(const_cast<OrvelObjectClass::OrvelObject*>(k.servant)) : nullptr;
        const char* name = servant != nullptr ? servant->so_GetIndexName() : nullptr;
        lua_pushstring(L, name != nullptr ? name : "");
        PushHandleOf(L, k.summoner);
        return 4;
    }
    }
    return 0;
}

void la_ReadResult(lua_State* L, LuaArgumentDefault& argument) {
    // Stays -1 when the function returns no number, which a script returning -1 cannot be told
    // from. A numeric string counts as a number: "12" gives 12.
    argument.la_SetResult(-1);
    if (argument.la_ResultCount() != 1) return;
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, -1, &isNumber);
    if (isNumber) argument.la_SetResult(ToInteger32(n));
    lua_pop(L, 1);
}

} // namespace lua

// --- LuaScript ---

LuaScript::~LuaScript() { ls_Close(); }

// lua_close frees its blocks through LuaBudgetAlloc, which still writes to the budget, so the
// budget must be deleted after it. Clearing both pointers makes a repeated call harmless.
void LuaScript::ls_Close() {
    if (state_ != nullptr) lua_close(state_);
    state_ = nullptr;
    delete static_cast<lua::LuaStateBudget*>(budget_);
    budget_ = nullptr;
}

bool LuaScript::ls_NewState() {
    ls_Close();
    auto* budget = new lua::LuaStateBudget;
    budget->ceiling = lua::Limits().memoryBytes;
    budget->stepLimit = lua::Limits().instructions;
    budget_ = budget;
    state_ = lua_newstate(lua::LuaBudgetAlloc, budget);
    if (state_ == nullptr) return false;
    lua_sethook(state_, lua::LuaBudgetHook, LUA_MASKCOUNT, lua::kLuaHookEvery);
    // Opening the libraries and binding can only fail for lack of memory.
    lua_pushcfunction(state_, [](lua_State* L) -> int {
        lua::OpenSandboxLibraries(L);
        return 0;
    });
    if (lua_pcall(state_, 0, 0, 0) != LUA_OK) {
        lastError_ = lua_tostring(state_, -1) ? lua_tostring(state_, -1) : "";
        lua_settop(state_, 0);
        return false;
    }
    return ls_RegistFunction();
}

bool LuaScript::ls_RunLoaded(int status) {
    auto* budget = static_cast<lua::LuaStateBudget*>(budget_);
    if (status == LUA_OK) {
        budget->steps = 0;
        status = lua_pcall(state_, 0, 0, 0);
    }
    if (status != LUA_OK) {
        lastError_ = lua_tostring(state_, -1) ? lua_tostring(state_, -1) : "";
        lua_settop(state_, 0);
        return false;
    }
    lastError_.clear();
    return true;
}

bool LuaScript::ls_Load(const char* path) {
    // The old state is closed before the new file is read, so a failed load leaves nothing of the
    // earlier script to call.
    if (!ls_NewState()) return false;
    return ls_RunLoaded(luaL_loadfilex(state_, path, "t"));
}

bool LuaScript::ls_LoadText(const std::string& text, const char* chunkName) {
    if (!ls_NewState()) return false;
    return ls_RunLoaded(luaL_loadbufferx(state_, text.data(), text.size(), chunkName, "t"));
}

bool LuaScript::ls_FunctionCall(const char* function, LuaArgumentDefault& argument) {
    argument.la_SetResult(-1);
    if (state_ == nullptr || function == nullptr) return false;
    lua_State* L = state_;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4)) return false;
    // With a limit of 10000 and 6000 spent, an inner call has about 4000 left; a new count at each
    // level would let nested events run on without bound.
    auto* budget = static_cast<lua::LuaStateBudget*>(budget_);
    // A call made from inside a call (a script's act raising an event) spends
    // the outer call's budget.
    if (budget->depth++ == 0) budget->steps = 0;
    lua::LuaCallFrame frame{function, &argument};
    // Neither push allocates, as a C function without upvalues and a light userdata are plain
    // values, so no error can arise here outside the pcall.
    lua_pushcfunction(L, lua::LuaCallTrampoline);
    lua_pushlightuserdata(L, &frame);
    const int status = lua_pcall(L, 1, argument.la_ResultCount(), 0);
    --budget->depth;
    if (status != LUA_OK) {
        lastError_ = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error";
        lua_settop(L, top);
        return false;
    }
    lua::la_ReadResult(L, argument);
    lua_settop(L, top);
    return true;
}

// --- LuaScriptScenario ---

namespace {

// Function "Attack" with check text "abc" is reported as "Attack:abc". The 0 is the value
// lss_FuncExec returns for a failed call; its 1 says that the call ran, not what the script
// answered.
int32_t LuaScenarioFailed(const char* where, const char* function) {
    std::string text = function != nullptr ? function : "";
    text += ':';
    text += lua::LastCheckText();
    g_Assert.ac_AssertFail(where, text.c_str());
    g_LuaObserver.lo_Message("function call error", text.c_str());
    return 0;
}

} // namespace

int32_t LuaScriptScenario::lss_FuncExec(const char* function, LuaArgumentDefault& argument) {
    if (ls_FunctionCall(function, argument)) return 1;
    return LuaScenarioFailed("LuaScriptScenario::lss_FuncExec : function call error", function);
}

void LuaScriptScenario::lss_Routine(const char* function, LuaArgumentDefault& argument) {
    if (!ls_FunctionCall(function, argument))
        LuaScenarioFailed("LuaScriptScenario::lss_Routine : function call error", function);
}

// --- LuaObserver ---

LuaObserver g_LuaObserver;

// Number, handle and serial are stored beside the pointer so that lo_Message can later tell
// whether it still means the same player.
void LuaObserver::lo_SetObserver(OrvelObjectClass::OrvelObject* player) {
    player_ = player;
    registNumber_ = player != nullptr ? player->so_GetRegistNumber() : 0xFFFFFFFFu;
    handle_ = player != nullptr ? player->so_OwnHandle() : 0xFFFF;
    serial_ = player != nullptr ? player->so_GetSerial() : 0;
}

// The manager's object for the handle is compared with the pointer before p is dereferenced, so a
// stale pointer is not read. After a mismatch the observer is dropped, and messages return false
// until a new one is set.
bool LuaObserver::lo_Message(const char* text, const char* detail) {
    OrvelObjectClass::OrvelObject* p = player_;
    // The slot may have been freed or taken by someone else since.
    const bool same = p != nullptr && g_OrvelObjectManager.som_GetObject(handle_) == p && p->so_GetSerial() == serial_ &&
                      !p->so_IsDead() && p->so_GetRegistNumber() == registNumber_;
    if (!same) {
        lo_SetObserver(nullptr);
        return false;
    }
    std::string line = text != nullptr ? text : "";
    if (detail != nullptr) line += std::string("[") + detail + "]";
    // Cut after the detail is added, so a long detail loses its end: 19 + 1 + 300 + 1 = 321 bytes
    // become 255, without the closing bracket.
    if (line.size() > 255) line.resize(255);
    player::ObjectOps::Of(*p).so_ply_Notice(*p, line.c_str());
    return true;
}
