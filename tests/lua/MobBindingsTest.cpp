// The Lua globals that steer monsters, run by a real Lua state on monsters
// of the brain fixture.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include "lua/LuaScriptScenario.h"
#include "lua/LuaGlobals.h"
#include "mob/MobScriptHooks.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

namespace {

// Steers monsters through the Lua globals and checks the outcome in the monster's brain. The Lua
// standard libraries are not opened: the calls need nothing beyond the registered globals and
// table literals.
class Bindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        L = luaL_newstate();
        lua::lg_RegisterGlobals(L);
    }
    void TearDown() override {
        lua_close(L);
        BrainFixture::TearDown();
    }
    // Runs the chunk "return <call>" and answers what it gave: "nil" for no
    // result, else the number.
    std::string Run(const std::string& call) {
        const std::string chunk = "return " + call;
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        // The stack is tested for empty first, since a call without a result leaves nothing to
        // read at -1. A result that cannot be read as a number shows as 0, and a fraction is cut.
        std::string out = lua_gettop(L) == 0 || lua_isnil(L, -1) ? "nil" : std::to_string(int64_t(lua_tonumber(L, -1)));
        lua_settop(L, 0);
        return out;
    }
    static std::string H(const OrvelObjectClass::OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }
    // at is a byte offset, not an index of values: ResStun at 34 takes bytes 34 and 35, low byte
    // first.
    uint16_t Resist(OrvelMob& m, int at) {
        const uint8_t* r = mob::BrainOf(m)->script.resist;
        return uint16_t(r[at] | r[at + 1] << 8);
    }

    lua_State* L = nullptr;
    // No text is loaded into it; for cAIScriptFunc it is enough that the monster has a script
    // bound.
    LuaScriptScenario script;
};

TEST_F(Bindings, EventFunctionsNeedAnAIScriptAndAKnownEvent) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    EXPECT_EQ(Run("cAIScriptFunc(" + h + ", 'MobAttack', 'OnAttack')"), "nil") << "no AI script";
    m->so_AIBinding().instance = &script;
    struct Case {
        std::string call, answer;
    } cases[] = {
        {"cAIScriptFunc(" + h + ", 'MobAttack', 'OnAttack')", "1"},
        {"cAIScriptFunc(" + h + ", 'Attack', 'OnAttack')", "nil"},
        {"cAIScriptFunc(" + h + ", 'MobDamaged')", "nil"},
        {"cAIScriptFunc(nil, 'MobDamaged', 'F')", "nil"},
        {"cAIScriptFunc(65000, 'MobDamaged', 'F')", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    // The accepted call stored its function name under 172. No accepted call filled 88, which
    // reads as an empty text and not as null.
    EXPECT_STREQ(mob::sm_HookFunction(*m, 172), "OnAttack");
    EXPECT_STREQ(mob::sm_HookFunction(*m, 88), "");
}

TEST_F(Bindings, ResistancesAreSetByNameAndANegativeValueStopsTheWalk) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    EXPECT_EQ(Run("cSetNPCResist(" + h + ", {})"), "1");
    // An unknown name such as Nothing is passed over and does not spoil the answer.
    EXPECT_EQ(Run("cSetNPCResist(" + h + ", {ResStun = 7, ResTBMinus = 9, Nothing = 3})"), "1");
    EXPECT_EQ(Resist(*m, 34), 7);
    EXPECT_EQ(Resist(*m, 50), 9);
    // A negative value gives nil and leaves its two bytes at zero.
    EXPECT_EQ(Run("cSetNPCResist(" + h + ", {ResFear = -1})"), "nil");
    EXPECT_EQ(Resist(*m, 38), 0);
    EXPECT_EQ(Run("cSetNPCResist(" + h + ", {[1] = 5})"), "nil") << "a key that is no text";
    EXPECT_EQ(Run("cSetNPCResist(" + h + ", 5)"), "nil");
    auto* p = AddPlayer(1100, 1000);
    EXPECT_EQ(Run("cSetNPCResist(" + H(*p) + ", {ResStun = 1})"), "1") << "a player answers and keeps his";
    // The whole name must match: the bare prefix Res gives -1.
    EXPECT_EQ(lua::ResistOffset("ResDot"), 32);
    EXPECT_EQ(lua::ResistOffset("ResKnockBack"), 48);
    EXPECT_EQ(lua::ResistOffset("Res"), -1);
}

TEST_F(Bindings, ParametersItemDropAndTheTargetHandle) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    struct Case {
        std::string call, answer;
    } cases[] = {
        {"cSetNPCParam(" + h + ", 'MobEXP', 55)", "1"},
        {"cSetNPCParam(" + h + ", 'Speed', 55)", "nil"},
        {"cSetNPCParam(" + h + ", 'MobEXP', -1)", "nil"},
        {"cSetNPCIsItemDrop(" + h + ", 0)", "1"},
        {"cSetNPCIsItemDrop(" + h + ", 2)", "nil"},
        {"cTargetHandle(" + h + ")", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    // Still 55: the refused -1 did not write over it.
    EXPECT_EQ(mob::ObjectOps::Of(*m).so_mob_GetMonEXP(*m), 55u) << "the death's experience";
    EXPECT_EQ(mob::ObjectOps::Of(*m).sm_DropSwitch(*m), 0) << "the death drops nothing";

    auto* p = AddPlayer(1100, 1000);
    mob::sm_SetSelectedTarget(*mob::BrainOf(*m), p->so_OwnHandle());
    EXPECT_EQ(Run("cTargetHandle(" + h + ")"), H(*p));
    // The target stays selected, so the nil below comes from mode 3 alone.
    m->so_SetMode(3);
    EXPECT_EQ(Run("cTargetHandle(" + h + ")"), "nil") << "a corpse asks for nothing";
}

TEST_F(Bindings, SkillsByNameAndTheBlastsDistance) {
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    auto* near = AddPlayer(1500, 1000);
    auto* far = AddPlayer(2001, 1000);
    const std::string h = H(*m);
    // far is 2001 - 1000 = 1001 away. With a last argument of 0 the limit is 1000 and refuses the
    // target; with 2000 that number is the limit and the same target is accepted.
    struct Case {
        std::string call, answer;
    } cases[] = {
        {"cSkillBlast(" + h + ", " + H(*far) + ", 'Sting', 0)", "nil"},  // 1001 away, limit 1000
        {"cSkillBlast(" + h + ", " + H(*near) + ", 'Nothing', 0)", "nil"},
        {"cSkillBlast(" + h + ", nil, 'Sting', 0)", "nil"},
        {"cNPCSkillUse(" + h + ", " + H(*near) + ", 'Nothing')", "nil"},
        {"cNPCSkillUse(" + h + ", " + H(*near) + ", 'Buzz')", "1"},
        {"cSkillBlast(" + h + ", " + H(*far) + ", 'Sting', 2000)", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    // action points into the brain's own group, so comparing addresses tells which action the
    // monster is in.
    EXPECT_EQ(mob::BrainOf(*m)->action, &mob::BrainOf(*m)->group.waitSkillEnd);
}

} // namespace
