#pragma once
// Runs "return <call>" on a Lua state and shows its results joined by ","
// (nil, true/false, numbers as integers, texts as they are); "" for none,
// "error: ..." for a failed run. The stack is emptied either way.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <string>

namespace lua_test {

inline std::string Run(lua_State* L, const std::string& call) {
    lua_settop(L, 0);
    if (luaL_dostring(L, ("return " + call).c_str()) != 0) {
        std::string e = lua_tostring(L, -1);
        lua_settop(L, 0);
        return "error: " + e;
    }
    std::string out;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (i > 1) out += ",";
        if (lua_isnil(L, i))
            out += "nil";
        else if (lua_isboolean(L, i))
            out += lua_toboolean(L, i) ? "true" : "false";
        else if (lua_type(L, i) == LUA_TSTRING)
            out += lua_tostring(L, i);
        else
            out += std::to_string(int64_t(lua_tonumber(L, i)));
    }
    lua_settop(L, 0);
    return out;
}

} // namespace lua_test
