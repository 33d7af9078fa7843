// The host utilities every script has: failure and debug lines, the
// registration number, the server clock in seconds, random draws, texts of
// the game's text documents and two game-log records.
#include <lua5.2/lua.hpp>

#include <array>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/KQScriptManager.h"
#include "foundation/OrvelScript.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "server/GameLogRecords.h"
#include "server/MessageScripts.h"
#include "world/OrvelObject.h"

namespace lua {

namespace {

// The texts scripts compose are cut to this many characters.
constexpr size_t kLuaHostTextMax = 255;

// Stricter than lg_Int: the text "5" reads as 0. A negative number wraps, so -1 becomes
// 0xFFFFFFFF.
uint32_t LuaHostU32(lua_State* L, int arg) { return lg_IsNumber(L, arg) ? uint32_t(lg_Int(L, arg)) : 0; }

} // namespace

int cAssertLog(lua_State* L) {
    const char* text = lg_Text(L, 1);
    if (text != nullptr) g_Assert.ac_AssertFail("", text);
    return 0;
}

int cDebugLog(lua_State* L) {
    FUNCTION_TRACE("cDebugLog");
    const char* text = lg_Text(L, 1);
    if (text == nullptr) return 0;
    std::string line = std::string("QuestEvent : ") + text;
    // The 13 characters of the prefix count towards the limit, which leaves 242 for the script's
    // own text.
    if (line.size() > kLuaHostTextMax) line.resize(kLuaHostTextMax);
    g_LuaObserver.lo_Message(line.c_str(), nullptr);
    return 0;
}

int cGetRegistNumber(lua_State* L) {
    // lg_Object would also accept a numeric text as a handle; this test refuses it.
    if (!lg_IsNumber(L, 1)) return 0;
    const OrvelObjectClass::OrvelObject* o = lg_Object(L, 1);
    if (o == nullptr) return 0;
    const uint32_t number = o->so_GetRegistNumber();
    // 0xFFFFFFFF stands for an object without a number, and the script then sees nil.
    return number == 0xFFFFFFFFu ? 0 : lg_PushNumber(L, number);
}

int cCurSec(lua_State* L) {
    FUNCTION_TRACE("cCurSec");
    // Ten ticks make a second and the division drops the rest: tick 127 gives 12, where
    // cCurrentSecond gives 12.7.
    return lg_PushNumber(L, ServerTick::Now() / 10u);
}

int cCurrentSecond(lua_State* L) {
    FUNCTION_TRACE("cCurrentSecond");
    return lg_PushNumber(L, ServerTick::Now() / 10.0);
}

int cPermileRate(lua_State* L) {
    FUNCTION_TRACE("cPermileRate");
    const int32_t rate = lg_Int(L, 1);
    // The draw is taken whatever the rate.
    const int32_t draw = int32_t(uint16_t(g_RandomTable.rt_PerMille()));
    // Strictly below: with rate 300 a draw of 299 succeeds and 300 fails. The draw is never
    // negative, so a rate of 0 or less never succeeds.
    return draw < rate ? lg_Push1(L) : 0;
}

int cRandom(lua_State* L) {
    FUNCTION_TRACE("cRandom");
    const uint32_t low = uint32_t(lg_Int(L, 1));
    const uint32_t high = uint32_t(lg_Int(L, 2));
    // The bounds travel as unsigned bit patterns, and the cast turns the result back into a signed
    // number, so a negative one reaches the script as negative.
    return lg_PushNumber(L, int32_t(g_RandomTable.rt_Range(low, high)));
}

int cRandomInt(lua_State* L) {
    FUNCTION_TRACE("cRandomInt");
    const int32_t low = lg_Int(L, 1);
    const int32_t high = lg_Int(L, 2);
    // The number of values with both ends counted, so 5 to 10 gives 6. Unsigned arithmetic makes
    // extreme bounds wrap instead of overflowing a signed value.
    const int32_t n = int32_t(uint32_t(high) - uint32_t(low) + 1u);
    // Equal bounds, and ranges of more than 100 values, answer low without a draw. 1 to 100 has n
    // = 100 and is drawn; 0 to 100 has n = 101 and gives 0.
    if (n <= 1 || uint32_t(n - 1) > 99u) return lg_PushNumber(L, low);
    return lg_PushNumber(L, int32_t(uint32_t(low) + g_RandomTable.rt_TableRandom(n)));
}

int cGetScriptString(lua_State* L) {
    FUNCTION_TRACE("cGetScriptString");
    const char* document = lg_Text(L, 1);
    const char* key = lg_Text(L, 2);
    if (document == nullptr || key == nullptr) return 0;
    // "ETC" and "MenuString" have script objects of their own; any other name is looked up in the
    // KQ script manager.
    OrvelScript* script = std::strcmp(document, "ETC") == 0          ? &g_ETCScript
                          : std::strcmp(document, "MenuString") == 0 ? &g_MenuStringScript
                                                                     : g_KQScriptManager.kqsm_GetScript(document);
    if (script == nullptr) return 0;
    const std::string_view format = script->ss_GetScrString(key);
    // Only "%s" is a placeholder; any other '%' is copied as it stands, so a
    // document's text is never a format.
    std::string out;
    // Arguments 3 to 7 fill the first five "%s" in order.
    int next = 3;
    for (size_t i = 0; i < format.size() && out.size() < kLuaHostTextMax; ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // A missing value adds nothing but still uses up its position, and from the sixth "%s"
            // on the placeholder is simply removed. "%s has %d" with "Wolf" becomes "Wolf has %d".
            const char* value = next <= 7 ? lg_Text(L, next) : nullptr;
            ++next;
            if (value != nullptr) out += value;
            ++i;
        } else {
            out += format[i];
        }
    }
    // The loop tests the size before each step, so one long value can still carry the text past
    // the limit.
    if (out.size() > kLuaHostTextMax) out.resize(kLuaHostTextMax);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int cSendGameLogDataType_4(lua_State* L) {
    FUNCTION_TRACE("cSendGameLogDataType_4");
    // Zeroed at the start, so words 2 to 4 stay 0 when argument 3 is not a string.
    std::array<uint32_t, 11> values{};
    values[0] = LuaHostU32(L, 1);
    values[1] = LuaHostU32(L, 2);
    // Twelve bytes of text, zero-padded, not terminated when twelve long.
    if (lua_type(L, 3) == LUA_TSTRING) {
        size_t n = 0;
        const char* text = lua_tolstring(L, 3, &n);
        char bytes[12] = {};
        // Copies up to the first zero byte, the end of the string or twelve bytes, whichever comes
        // first.
        std::memcpy(bytes, text, strnlen(text, n < 12 ? n : 12));
        std::memcpy(&values[2], bytes, 12);
    }
    // The text took words 2 to 4, so arguments 4 to 9 land in words 5 to 10 and fill the array.
    for (int i = 0; i < 6; ++i) values[5 + i] = LuaHostU32(L, 4 + i);
    Send_NC_LOG_GAME_DATA_TYPE_4(values);
    return 0;
}

int cSendGameLogDataType_5(lua_State* L) {
    FUNCTION_TRACE("cSendGameLogDataType_5");
    // A value that is not of type number is logged as 0, and the record is sent all the same.
    Send_NC_LOG_GAME_DATA_TYPE_5({LuaHostU32(L, 1), LuaHostU32(L, 2), LuaHostU32(L, 3), LuaHostU32(L, 4)});
    return 0;
}

} // namespace lua
