#pragma once
// What world calls in the Lua subsystem. Header only: neutral answers until
// the subsystem installs its own service at start.
#include <cstdint>

#include "foundation/ServiceSlot.h"

class LuaScriptScenario;
namespace OrvelObjectClass {
class OrvelObject;
}

class FieldMap;

namespace lua {

// What a map's scenario events carry (FieldMap::fm_ScriptEvent): the
// player's logout from the map, a tutorial step (two values; the client's
// report gives the step and 0).
struct LuaArgumentPlayerLogout {
    const FieldMap* map = nullptr;
    OrvelObjectClass::OrvelObject* player = nullptr;
};
struct LuaArgumentTutorialStep {
    const FieldMap* map = nullptr;
    OrvelObjectClass::OrvelObject* player = nullptr;
    uint8_t first = 0;
    uint8_t second = 0;
};

// Item use (event 32): the map, the player and the item id.
struct LuaArgumentItemUse {
    const FieldMap* map = nullptr;
    OrvelObjectClass::OrvelObject* player = nullptr;
    uint16_t itemID = 0xFFFF;
};

class Service {
public:
    virtual ~Service() = default;
    // Every use-item trigger that applies to the player is pulled with the
    // item id, in list order (TriggerUseItem::tui_PullTheTrigger).
    virtual void tui_PullUseItemTriggers(OrvelObjectClass::OrvelObject& player, uint16_t itemID) {
        (void)player, (void)itemID;
    }
    // Every jump trigger whose condition holds for the player fires
    // (tj_PullTheTrigger).
    virtual void tj_PullJumpTriggers(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // Every chat trigger whose condition holds fires with the text
    // (tc_PullTheTrigger).
    virtual void tc_PullChatTriggers(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length) {
        (void)player, (void)text, (void)length;
    }
    // LuaScriptScenario::lss_FuncExec: calls the named function of the
    // scenario with the argument; its non-zero result, 0 on failure.
    virtual int32_t lss_FuncExec(LuaScriptScenario* script, const char* function, const void* argument) {
        (void)script, (void)function, (void)argument;
        return 0;
    }
    // An NPC's script event with the player it concerns (60: the casting
    // bar has ended).
    static constexpr int kNpcEventCastingBarEnd = 60;
    virtual void npc_ScriptEvent(OrvelObjectClass::OrvelObject& npc, int event, OrvelObjectClass::OrvelObject& player) {
        (void)npc, (void)event, (void)player;
    }
    // The clicked object's click script (monster, door, or an NPC that has
    // one) with the clicking player; false when the object has none.
    virtual bool so_ClickScript(OrvelObjectClass::OrvelObject& object, OrvelObjectClass::OrvelObject& player) {
        (void)object, (void)player;
        return false;
    }
    // The NPC's menu script with the player's answer.
    virtual void so_MenuScript(OrvelObjectClass::OrvelObject& npc, OrvelObjectClass::OrvelObject& player, uint8_t answer) {
        (void)npc, (void)player, (void)answer;
    }
    // lss_Routine: one routine call of an effect's or monster's script.
    virtual void lss_Routine(LuaScriptScenario* script, uint16_t handle, const void* map) {
        (void)script, (void)handle, (void)map;
    }
    // A monster's AI function called with the monster's handle and its
    // map's name (LuaArgumentMobAI): the number it returned, -1 for none.
    virtual int32_t lss_MobAI(LuaScriptScenario* script, const char* function, uint16_t handle, const char* mapName) {
        (void)script, (void)function, (void)handle, (void)mapName;
        return -1;
    }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

} // namespace lua
