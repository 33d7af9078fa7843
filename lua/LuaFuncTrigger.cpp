/*
 * Keeps lists of script triggers by kind (chat, jump, item use), each trigger tying an object to
 * the name of a script function and a squared range. Scripts register them through cTriggerRegist.
 * When a player acts, the matching pull drops triggers whose object is gone, copies those in range
 * and runs each function on its object. The lists are one global state, and working on copies lets
 * a script register more triggers while it runs.
 */
#include "lua/LuaFuncTrigger.h"

#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstring>

#include "foundation/CallTrace.h"
#include "lua/LuaGlobals.h"
#include "lua/LuaService.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace LuaFuncTrigger {

using OrvelObjectClass::OrvelObject;

TriggerArrays g_LuaFuncTriggers;

// What the world's squared distance answers for another map or layer.
constexpr uint32_t kTriggerElsewhere = 999999999u;

// The order matters: the object may be read for its serial only after the manager still gives the
// same pointer for the handle. The serial then tells a new object in the same place from the one
// registered.
bool TriggerElement::te_Alive() const {
    return object != nullptr && g_OrvelObjectManager.som_GetObject(handle) == object && object->so_GetSerial() == serial;
}

// Reads the object, so te_Alive must hold first. The range itself is outside: with range 100 a
// squared distance of 9999 hits and 10000 does not, and range 0 hits nobody. The first test is
// needed for large ranges, as 40000 squared is 1600000000 and would take in other maps.
bool TriggerElement::te_InRange(const OrvelObject& player) const {
    const uint32_t d = object->so_DistanceSquare(&player);
    return d < kTriggerElsewhere && int64_t(d) < rangeSquare;
}

void TriggerChat::tc_PullTheTrigger(OrvelObject& player, const char* text, uint8_t length) const {
    LuaScriptArgument::LuaArgumentNPCClick argument(object, &player, text, length);
    object->so_AIScriptFuncExec2(function, argument);
}

void TriggerJump::tj_PullTheTrigger(OrvelObject& player) const {
    // A jump has no words of its own, so the click argument goes out with an empty text.
    LuaScriptArgument::LuaArgumentNPCClick argument(object, &player, "");
    object->so_AIScriptFuncExec2(function, argument);
}

void TriggerUseItem::tui_PullTheTrigger(OrvelObject& player, uint16_t itemId) const {
    LuaScriptArgument::LuaArgumentItemUse argument(object, &player, itemId);
    object->so_AIScriptFuncExec2(function, argument);
}

namespace {

template <class T>
bool TriggerRegistInto(std::vector<T>& triggers, OrvelObject& object, const char* function, int64_t rangeSquare) {
    T t;
    t.object = &object;
    t.handle = object.so_OwnHandle();
    t.serial = object.so_GetSerial();
    // Copies at most one byte less than the field holds and leaves the last byte alone, so the
    // name ends properly only if T starts out zeroed.
    std::strncpy(t.function, function, TriggerElement::kFunctionSize - 1);
    t.rangeSquare = rangeSquare;
    // The same trigger registered twice is kept once and still reports success. The names are
    // compared as stored, after any cut.
    for (const T& e : triggers)
        if (e.object == t.object && e.serial == t.serial && e.rangeSquare == t.rangeSquare &&
            std::strcmp(e.function, t.function) == 0)
            return true;
    triggers.push_back(t);
    return true;
}

} // namespace

bool TriggerArrays::ta_Regist(OrvelObject& object, TriggerKind kind, const char* function, int32_t range) {
    if (function == nullptr || range < 0) return false;
    // Squared in 64 bits: a range of 50000 gives 2500000000, too much for 32 bits.
    const int64_t square = int64_t(range) * range;
    switch (kind) {
    case TriggerKind::Chat:
        return TriggerRegistInto(chat_, object, function, square);
    case TriggerKind::Jump:
        return TriggerRegistInto(jump_, object, function, square);
    case TriggerKind::ItemUse:
        return TriggerRegistInto(itemUse_, object, function, square);
    }
    return false;
}

template <class T>
std::vector<T> TriggerArrays::ta_Collect(std::vector<T>& triggers, const OrvelObject& player) {
    // Triggers whose object is gone are dropped here.
    triggers.erase(std::remove_if(triggers.begin(), triggers.end(), [](const T& t) { return !t.te_Alive(); }),
                   triggers.end());
    // Copies, not references: a script run by the caller may register a trigger, and the growing
    // vector would move its elements.
    std::vector<T> hit;
    for (const T& t : triggers)
        if (t.te_InRange(player)) hit.push_back(t);
    return hit;
}

void TriggerArrays::ta_PullChat(OrvelObject& player, const char* text, uint8_t length) {
    // Asked again before each pull, because a script run earlier in this loop may have removed the
    // object.
    for (const TriggerChat& t : ta_Collect(chat_, player))
        if (t.te_Alive()) t.tc_PullTheTrigger(player, text, length);
}

void TriggerArrays::ta_PullJump(OrvelObject& player) {
    for (const TriggerJump& t : ta_Collect(jump_, player))
        if (t.te_Alive()) t.tj_PullTheTrigger(player);
}

void TriggerArrays::ta_PullItemUse(OrvelObject& player, uint16_t itemId) {
    for (const TriggerUseItem& t : ta_Collect(itemUse_, player))
        if (t.te_Alive()) t.tui_PullTheTrigger(player, itemId);
}

size_t TriggerArrays::ta_Count(TriggerKind kind) const {
    // Triggers of vanished objects still count until the next pull of their kind.
    return kind == TriggerKind::Chat ? chat_.size() : kind == TriggerKind::Jump ? jump_.size() : itemUse_.size();
}

void TriggerArrays::ta_Clear() {
    chat_.clear();
    jump_.clear();
    itemUse_.clear();
}

} // namespace LuaFuncTrigger

namespace lua {

int cTriggerRegist(lua_State* L) {
    FUNCTION_TRACE("cTriggerRegist");
    if (!lg_Given(L, 1)) return 0;
    OrvelObjectClass::OrvelObject* object = lg_Object(L, 1);
    const char* kind = lg_Text(L, 2);
    const char* function = lg_Text(L, 3);
    if (object == nullptr || kind == nullptr || function == nullptr) return 0;
    const int32_t range = lg_Int(L, 4);
    using LuaFuncTrigger::TriggerKind;
    TriggerKind k;
    // The kind must match letter for letter; "chat" gives up like any unknown word.
    if (std::strcmp(kind, "Chat") == 0) k = TriggerKind::Chat;
    else if (std::strcmp(kind, "Jump") == 0) k = TriggerKind::Jump;
    else if (std::strcmp(kind, "ItemUse") == 0) k = TriggerKind::ItemUse;
    else return 0;
    // A negative range is refused in ta_Regist and gives the script no result; a repeated
    // registration gives the same one as the first.
    return LuaFuncTrigger::g_LuaFuncTriggers.ta_Regist(*object, k, function, range) ? lg_Push1(L) : 0;
}

} // namespace lua
