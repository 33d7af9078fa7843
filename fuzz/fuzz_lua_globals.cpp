// Scripts call the globals with whatever values they hold: each input picks
// globals and their arguments (none, nil, NaN, infinities, huge numbers,
// numeric texts, texts with NULs, nested tables, booleans) and calls them in
// one sandboxed state. No call may crash, and the stack must be as it was.
#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

#include "foundation/TextLog.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaServiceImpl.h"
#include "world/OrvelObjectManager.h"

namespace {

// A cursor over the fuzz bytes. Once they run out, Byte gives 0 and no longer advances, so a value
// begun near the end still completes without reading past the buffer.
struct FuzzLuaInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Low byte first, whatever the host's byte order: 01 02 00 00 gives 0x0201, which is 513. Each
    // byte is drawn in its own statement, so the order is fixed.
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
};

// Leaves exactly one value on the stack, whichever case is drawn; the caller's argument count and
// the table filling below both rely on that.
void FuzzLuaPushValue(lua_State* L, FuzzLuaInput& in, int depth) {
    switch (in.Byte() % 11) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushnumber(L, std::nan("")); break;
    case 2: lua_pushnumber(L, (in.Byte() & 1 ? -1 : 1) * std::numeric_limits<double>::infinity()); break;
    // A 32-bit integer scaled by up to 2^79, so it stays finite but can lie far beyond any integer
    // type.
    case 3: lua_pushnumber(L, std::ldexp(double(in.Word()), int(in.Byte() % 80))); break;
    case 4: lua_pushnumber(L, double(int32_t(in.Word()))); break;
    case 5: lua_pushnumber(L, double(in.Word() & 0xFFFF) + double(in.Byte()) / 256.0); break;
    case 6: {
        std::string text;
        for (uint8_t n = in.Byte() % 64; n > 0 && in.More(); --n) text += char(in.Byte());
        // The length is passed explicitly, so a zero byte inside the text does not end it.
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case 7: lua_pushstring(L, std::to_string(int32_t(in.Word())).c_str()); break;
    case 8: lua_pushboolean(L, in.Byte() & 1); break;
    case 9: {
        // Lists, or records with the fields mark lists, score tables, damage
        // parameters and resistance tables read.
        static const char* const kFields[] = {"Group",    "x",       "y",      "IconIndex", "KeepTime", "CharName",
                                              "Kill",     "Death",   "Score",  "Handle",    "nRanking", "sCharID",
                                              "nScore",   "MinWC",   "MaxWC",  "TH",        "MinMA",    "MaxMA",
                                              "MH",       "ResDot",  "ResStun", "ResFear",  "ResTBMinus"};
        lua_createtable(L, 0, 0);
        // The low three bits give the number of draws, the top bit the kind of key. 0x83 makes
        // three draws stored under field names, 0x03 fills indices 3, 2, 1.
        const uint8_t shape = in.Byte();
        // Tables at depth 4 stay empty, which bounds the recursion. From an empty stack the
        // deepest point is the function, six finished arguments and five nested tables: 12 slots,
        // within Lua's guaranteed 20, so no lua_checkstack is needed.
        if (depth < 4)
            for (uint8_t n = shape % 8; n > 0 && in.More(); --n) {
                FuzzLuaPushValue(L, in, depth + 1);
                // Each branch takes the value off again, leaving the table on top. A nil draws no
                // field name and leaves a hole in a list.
                if (lua_isnil(L, -1)) lua_pop(L, 1);
                else if (shape & 0x80) lua_setfield(L, -2, kFields[in.Byte() % std::size(kFields)]);
                else lua_rawseti(L, -2, int(n));
            }
        break;
    }
    default: {
        // Words the globals compare: events, selector keys, door and teleport words.
        static const char* const kNames[] = {"ResStun",       "Chat",         "Jump",          "ItemUse",
                                             "ETC",           "MenuString",   "HP",            "Entrance",
                                             "so_ObjectType", "so_mobile_GetIdxName", "open", "close",
                                             "AnyWhere",      "SpecificCoord", "Rou",          "ObjectDied",
                                             "ConditionOfHero", "NewConditionOfHero", "start", "stop",
                                             "Kingdom",       "Gate",         "MobNormal",     "LinkTown"};
        lua_pushstring(L, kNames[in.Byte() % std::size(kNames)]);
        break;
    }
    }
}

LuaScriptScenario& FuzzLuaScript() {
    // Built on the first input and never deleted, so whatever one call changes in the state is
    // still there for later inputs.
    static LuaScriptScenario* script = [] {
        TextLog::SetAllEnabled(false);
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallLuaService();
        auto* s = new LuaScriptScenario;
        if (!s->ls_LoadText("", "fuzz")) std::abort();
        return s;
    }();
    return *script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LuaScriptScenario& script = FuzzLuaScript();
    lua_State* L = script.ls_State();
    const auto globals = lua::lg_Globals();
    FuzzLuaInput in{data, size};
    for (int calls = 0; calls < 8 && in.More(); ++calls) {
        const lua::LuaGlobalEntry& g = globals[in.Byte() % globals.size()];
        // Lines of the failure log only cost time here.
        if (std::string(g.name) == "cAssertLog") continue;
        const int top = lua_gettop(L);
        lua_getglobal(L, g.name);
        const int args = in.Byte() % 8;
        for (int i = 0; i < args; ++i) FuzzLuaPushValue(L, in, 0);
        // Runs protected: a script error comes back as a message on the stack instead of ending
        // the process. The result is ignored, since rejecting bad arguments is allowed, and
        // lua_settop drops the message.
        lua_pcall(L, args, 0, 0);
        lua_settop(L, top);
    }
    if (lua_gettop(L) != 0) std::abort();
    return 0;
}
