#pragma once
// neutral-owner: lua
// What lower subsystems call in the Lua subsystem: the typed argument of a
// script call and the service that runs it. Header only: neutral answers
// until the subsystem installs its own service at start.
//
// An argument object lives on the caller's stack for one call. It keeps what
// the call pushes (objects, map, numbers); the Lua side reads them when it
// pushes, and stores the function's answer in it.
#include <cstdint>

#include "foundation/ServiceSlot.h"

class LuaScriptScenario;
class FieldMapBase;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace LuaScriptArgument {

using Object = OrvelObjectClass::OrvelObject;

// One value a kind: what the Lua side pushes for it.
enum class LuaArgumentKind : uint8_t {
    Default,
    InstanceDungeon,
    FuncExec,
    MobAI,
    NPCClick,
    ItemUse,
    NPCMenu,
    PlayerLogin,
    PlayerItemUse,
    MobDamaged,
    TutorialStep,
    PlayerLogout,
    ObjectDied,
    NPCAction,
    MobAttack,
    ServantSummon,
};

class LuaArgumentDefault {
public:
    LuaArgumentDefault() = default;
    virtual ~LuaArgumentDefault() = default;
    LuaArgumentDefault(const LuaArgumentDefault&) = delete;
    LuaArgumentDefault& operator=(const LuaArgumentDefault&) = delete;

    int32_t la_ResultCount() const { return resultCount_; }
    int32_t la_Result() const { return result_; }
    LuaArgumentKind la_Kind() const { return kind_; }
    // Written by the Lua side after the call (-1: none read).
    void la_SetResult(int32_t result) { result_ = result; }

protected:
    LuaArgumentDefault(LuaArgumentKind kind, int32_t resultCount) : resultCount_(resultCount), kind_(kind) {}

private:
    int32_t resultCount_ = 0;
    int32_t result_ = -1;
    LuaArgumentKind kind_ = LuaArgumentKind::Default;
};

struct LuaArgumentInstanceDungeon : LuaArgumentDefault {
    explicit LuaArgumentInstanceDungeon(const FieldMapBase* m)
        : LuaArgumentDefault(LuaArgumentKind::InstanceDungeon, 1), map(m) {}
    const FieldMapBase* map;
};

struct LuaArgumentFuncExec : LuaArgumentDefault {
    explicit LuaArgumentFuncExec(const char* t) : LuaArgumentDefault(LuaArgumentKind::FuncExec, 0), text(t) {}
    const char* text;
};

struct LuaArgumentMobAI : LuaArgumentDefault {
    LuaArgumentMobAI(uint16_t h, const FieldMapBase* m)
        : LuaArgumentDefault(LuaArgumentKind::MobAI, 1), handle(h), map(m) {}
    uint16_t handle;
    const FieldMapBase* map;
};

struct LuaArgumentNPCClick : LuaArgumentDefault {
    LuaArgumentNPCClick(Object* o, Object* p, const char* t, uint32_t length = 0xFFFFFFFFu)
        : LuaArgumentDefault(LuaArgumentKind::NPCClick, 0), object(o), player(p), text(t), textLength(length) {}
    Object* object;
    Object* player;
    const char* text;
    // At most this many bytes of the text (a chat line is not terminated).
    uint32_t textLength;
};

struct LuaArgumentItemUse : LuaArgumentDefault {
    LuaArgumentItemUse(Object* o, Object* p, uint16_t item)
        : LuaArgumentDefault(LuaArgumentKind::ItemUse, 0), object(o), player(p), itemId(item) {}
    Object* object;
    Object* player;
    uint16_t itemId;
};

struct LuaArgumentNPCMenu : LuaArgumentDefault {
    LuaArgumentNPCMenu(Object* n, Object* p, uint8_t a)
        : LuaArgumentDefault(LuaArgumentKind::NPCMenu, 0), npc(n), player(p), answer(a) {}
    Object* npc;
    Object* player;
    uint8_t answer;
};

struct LuaArgumentPlayerLogin : LuaArgumentDefault {
    LuaArgumentPlayerLogin(const FieldMapBase* m, Object* p)
        : LuaArgumentDefault(LuaArgumentKind::PlayerLogin, 0), map(m), player(p) {}
    const FieldMapBase* map;
    Object* player;
};

struct LuaArgumentPlayerItemUse : LuaArgumentDefault {
    LuaArgumentPlayerItemUse(const FieldMapBase* m, Object* p, uint16_t item)
        : LuaArgumentDefault(LuaArgumentKind::PlayerItemUse, 0), map(m), player(p), itemId(item) {}
    const FieldMapBase* map;
    Object* player;
    uint16_t itemId;
};

struct LuaArgumentMobDamaged : LuaArgumentDefault {
    LuaArgumentMobDamaged(const FieldMapBase* m, Object* a, uint32_t max, uint32_t cur, Object* mb)
        : LuaArgumentDefault(LuaArgumentKind::MobDamaged, 0), map(m), attacker(a), maxHP(max), curHP(cur), mob(mb) {}
    const FieldMapBase* map;
    Object* attacker;
    uint32_t maxHP, curHP;
    Object* mob;
};

struct LuaArgumentTutorialStep : LuaArgumentDefault {
    LuaArgumentTutorialStep(const FieldMapBase* m, Object* p, uint8_t f, uint8_t s)
        : LuaArgumentDefault(LuaArgumentKind::TutorialStep, 0), map(m), player(p), first(f), second(s) {}
    const FieldMapBase* map;
    Object* player;
    uint8_t first, second;
};

struct LuaArgumentPlayerLogout : LuaArgumentDefault {
    LuaArgumentPlayerLogout(const FieldMapBase* m, Object* p)
        : LuaArgumentDefault(LuaArgumentKind::PlayerLogout, 0), map(m), player(p) {}
    const FieldMapBase* map;
    Object* player;
};

struct LuaArgumentObjectDied : LuaArgumentDefault {
    LuaArgumentObjectDied(const FieldMapBase* m, Object* k, Object* d)
        : LuaArgumentDefault(LuaArgumentKind::ObjectDied, 0), map(m), killer(k), dead(d) {}
    const FieldMapBase* map;
    Object* killer;
    Object* dead;
};

struct LuaArgumentNPCAction : LuaArgumentDefault {
    LuaArgumentNPCAction(const FieldMapBase* m, Object* n, Object* p)
        : LuaArgumentDefault(LuaArgumentKind::NPCAction, 0), map(m), npc(n), player(p) {}
    const FieldMapBase* map;
    Object* npc;
    Object* player;
};

struct LuaArgumentMobAttack : LuaArgumentDefault {
    LuaArgumentMobAttack(const FieldMapBase* m, Object* a)
        : LuaArgumentDefault(LuaArgumentKind::MobAttack, 0), map(m), attacker(a) {}
    const FieldMapBase* map;
    Object* attacker;
};

struct LuaArgumentServantSummon : LuaArgumentDefault {
    LuaArgumentServantSummon(const FieldMapBase* m, Object* s, Object* by)
        : LuaArgumentDefault(LuaArgumentKind::ServantSummon, 0), map(m), servant(s), summoner(by) {}
    const FieldMapBase* map;
    Object* servant;
    Object* summoner;
};

} // namespace LuaScriptArgument

namespace lua {

using LuaScriptArgument::LuaArgumentDefault;

class Service {
public:
    virtual ~Service() = default;
    // LuaScriptScenario::lss_FuncExec: 1 when the call ran, 0 after a
    // reported failure (the argument's result stays -1).
    virtual int32_t lss_FuncExec(LuaScriptScenario* script, const char* function, LuaArgumentDefault& argument) {
        (void)script, (void)function, (void)argument;
        return 0;
    }
    // LuaScriptScenario::lss_Routine: the same call made every routine.
    virtual void lss_Routine(LuaScriptScenario* script, const char* function, LuaArgumentDefault& argument) {
        (void)script, (void)function, (void)argument;
    }
    // The scenario books' Lua states (the shelf sits below this library).
    // A new, empty scenario; null without the Lua host.
    virtual LuaScriptScenario* lss_NewScenario() { return nullptr; }
    // Loads a file into the scenario. On success the new state replaces the
    // old one inside the same object; on failure the old state stays.
    virtual bool lss_LoadScenario(LuaScriptScenario* script, const char* path) {
        (void)script, (void)path;
        return false;
    }
    // How such a scenario is deleted: a plain function, so a book can still
    // delete its scenario while statics are destroyed at exit.
    using ScenarioDeleter = void (*)(LuaScriptScenario*);
    virtual ScenarioDeleter lss_ScenarioDeleter() { return nullptr; }
    // The triggers a player's chat, jump and item use pull in range.
    virtual void tc_PullChatTriggers(OrvelObjectClass::OrvelObject& player, const char* text, uint8_t length) {
        (void)player, (void)text, (void)length;
    }
    virtual void tj_PullJumpTriggers(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // The item-use road calls this once the item may be used, before using it.
    virtual void tui_PullItemUseTriggers(OrvelObjectClass::OrvelObject& player, uint16_t itemId) {
        (void)player, (void)itemId;
    }
    // The AI scripts bound at regeneration: a monster's by its mob id, a
    // pet's by its index (1 "PetBase"); null: the native AI.
    virtual LuaScriptScenario* aismc_Find(uint16_t mobId) {
        (void)mobId;
        return nullptr;
    }
    virtual LuaScriptScenario* aispc_Find(uint32_t index) {
        (void)index;
        return nullptr;
    }
    virtual const char* aispc_Name(uint32_t index) {
        (void)index;
        return "";
    }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

} // namespace lua
