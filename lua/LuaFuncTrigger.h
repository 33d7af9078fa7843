#pragma once
// Lua function triggers: a script asks (cTriggerRegist) to be told when a
// player near one of its objects chats, jumps or uses an item; the player's
// handlers pull every trigger in range, which calls the named function of
// the trigger object's own AI script.
//
// A trigger keeps its object's handle and pool serial: when the slot is
// freed or taken by another object the trigger is dropped. An identical
// registration is not added twice (a script registering every round would
// grow the arrays without end). Pulls walk a copy, so a called script may
// register or free objects meanwhile.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace LuaFuncTrigger {

struct TriggerElement {
    static constexpr int kFunctionSize = 64;
    virtual ~TriggerElement() = default;
    OrvelObjectClass::OrvelObject* object = nullptr;
    uint16_t handle = 0xFFFF;
    uint32_t serial = 0;
    char function[kFunctionSize] = {};
    // The range squared, counted wide.
    int64_t rangeSquare = 0;

    // The object is still the one registered.
    bool te_Alive() const;
    // In range of the player: same map and layer, squared distance below.
    bool te_InRange(const OrvelObjectClass::OrvelObject& player) const;
};

struct TriggerChat : TriggerElement {
    void tc_PullTheTrigger(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length) const;
};
struct TriggerJump : TriggerElement {
    void tj_PullTheTrigger(OrvelObjectClass::OrvelObject& player) const;
};
struct TriggerUseItem : TriggerElement {
    void tui_PullTheTrigger(OrvelObjectClass::OrvelObject& player, uint16_t itemId) const;
};

enum class TriggerKind : uint8_t { Chat, Jump, ItemUse };

class TriggerArrays {
public:
    // False for a bad kind or object, or a negative range; an identical
    // trigger answers true without a second copy.
    bool ta_Regist(OrvelObjectClass::OrvelObject& object, TriggerKind kind, const char* function, int32_t range);
    void ta_PullChat(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length);
    void ta_PullJump(OrvelObjectClass::OrvelObject& player);
    void ta_PullItemUse(OrvelObjectClass::OrvelObject& player, uint16_t itemId);
    size_t ta_Count(TriggerKind kind) const;
    void ta_Clear();

private:
    template <class T>
    std::vector<T> ta_Collect(std::vector<T>& triggers, const OrvelObjectClass::OrvelObject& player);

    std::vector<TriggerChat> chat_;
    std::vector<TriggerJump> jump_;
    std::vector<TriggerUseItem> itemUse_;
};

extern TriggerArrays g_LuaFuncTriggers;

} // namespace LuaFuncTrigger
