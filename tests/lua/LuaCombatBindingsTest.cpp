// The combat globals run by a real Lua state on the brain fixture's map: the
// abnormal states through a recording state list, damage and heal on real
// points, aggro and the map-wide rules.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "abstate/AbstateListInObject.h"
#include "abstate/AbstateTestSupport.h"
#include "abstate/AbstateElementInObject.h"
#include "lua/LuaGlobals.h"
#include "mob/MobSpawn.h"
#include "server/PacketFrame.h"
#include "world/FieldMap.h"
#include "world/MoveFixture.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// Runs script calls as text in a real Lua state and compares both the joined results and the
// effects on the objects. SetUp loads two named states, puts recording operations in the shared
// tables for players and mobs, and registers the globals; the calls then reach the recorders
// through those tables. Many calls return nothing whether they worked or not, so the tests also
// look at the recorded lists, the points or the packets sent. TearDown closes the Lua state first
// and then undoes the rest.
constexpr uint16_t kCurseIndex = 40, kBlessIndex = 41;

// Records each set with its arguments; the strength stored is the asked one
// plus what the object already holds (a stacking state), and an object in
// the refused set refuses.
struct LuaCombatStates : FakeAbstates {
    struct Set {
        const OrvelObject* object;
        const OrvelObject* caster;
        uint16_t index;
        uint32_t strength, keepMs;
        int32_t source;
    };
    std::vector<Set> sets;
    std::vector<std::pair<const OrvelObject*, uint32_t>> broadcasts;  // with the stored strength
    std::vector<const OrvelObject*> informs, bits, resets;
    std::map<const OrvelObject*, uint32_t> stored;
    std::set<const OrvelObject*> refused;

    // A refused object returns before anything is recorded, so sets holds accepted requests only.
    // The running sum goes out through LastSetStrength, which is how the binding learns the
    // strength to broadcast: 3 and then 1 on the same object gives 4. It is narrowed to eight
    // bits, so sums must stay below 256.
    bool so_AbnormalState_Set(OrvelObject& self, const AbnormalStateContainer::AbstateSetArgs& a) override {
        if (refused.count(&self) != 0) return false;
        sets.push_back({&self, a.caster, a.index, a.strength, a.keepMs, a.sourceKind});
        stored[&self] += a.strength;
        AbnormalStateContainer::LastSetStrength() = uint8_t(stored[&self]);
        return true;
    }
    void so_SetAbstateBit(OrvelObject& self, uint16_t) override { bits.push_back(&self); }
    void so_AbnormalState_BroadcastSet(OrvelObject& self, uint16_t, uint32_t, uint32_t strength) override {
        broadcasts.push_back({&self, strength});
    }
    void so_AbnormalState_Inform(OrvelObject& self, uint16_t, uint32_t, bool) override { informs.push_back(&self); }
    void so_AbnormalState_Reset(OrvelObject& self, uint16_t) override { resets.push_back(&self); }
};

// Aggro calls as they come.
struct LuaCombatMobOps : mob::MobSpawnOps {
    std::vector<std::pair<uint16_t, int64_t>> appended, decreased;
    // Keeps the attacker's handle and the amount without changing any aggro, so the amount seen is
    // the one the binding passed on.
    void so_mob_AppendAggro(OrvelObject&, OrvelObject* attacker, int64_t amount) override {
        appended.push_back({attacker->so_OwnHandle(), amount});
    }
    void so_mob_DecreaseAggro(OrvelObject&, OrvelObject* object, int32_t perMille) override {
        decreased.push_back({object->so_OwnHandle(), perMille});
    }
};

class CombatBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        // Remembered so that TearDown can leave the scratch folder before the base fixture is torn
        // down.
        here = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() / "states");
        std::filesystem::current_path(dir.path() / "states");
        // The tables are optional so that they are built only once the working directory has
        // changed; a plain member would be built before SetUp runs.
        tables.emplace();
        using abstate_test::State;
        using abstate_test::Sub;
        tables->subs = {Sub("CurseSub", 1), Sub("CurseSub", 2), Sub("BlessSub", 1)};
        // The states' first numbers, 1 and 2, differ from their indexes, 40 and 41, so a mix-up of
        // the two shows in the recorded index.
        tables->states = {State(1, "Curse", kCurseIndex, "CurseSub"), State(2, "Bless", kBlessIndex, "BlessSub")};
        tables->Load();
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Mob, &states);
        // The operations table is shared beyond this fixture and will point at a member of it, so
        // the former entry is kept and put back in TearDown.
        previousMobOps = &ObjectOpsTable<mob::ObjectOps>::OfKind(ObjectKind::Mob);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &mobOps);
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
    }
    void TearDown() override {
        lua_close(L);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, previousMobOps);
        tables.reset();
        std::filesystem::current_path(here);
        BrainFixture::TearDown();
    }
    // Every result of "return <call>" joined by ","; "" for none.
    std::string Run(const std::string& call) {
        // The stack has to be empty first, because everything on it after the call is taken for a
        // result.
        lua_settop(L, 0);
        if (luaL_dostring(L, ("return " + call).c_str()) != 0) {
            // The message is copied before the stack is cleared, since Lua may free the text once
            // it is off the stack.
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
            else
                out += std::to_string(int64_t(lua_tonumber(L, i)));
        }
        lua_settop(L, 0);
        return out;
    }
    static std::string H(const OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }
    struct Case {
        std::string call, answer;
    };
    // Compares without stopping, so one wrong answer does not hide the later ones; the call's text
    // tells which failed.
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    }

    std::filesystem::path here;
    std::optional<abstate_test::StateTables> tables;
    LuaCombatStates states;
    LuaCombatMobOps mobOps;
    mob::ObjectOps* previousMobOps = nullptr;
    lua_State* L = nullptr;
};

// The four steps are the set, the state bit, the broadcast and the inform. Each has its own list
// in the recorder, so after two good calls each list must hold two entries.
TEST_F(CombatBindings, AStateIsSetWithItsFourStepsAndTheNamedOrOwnCaster) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelMob* other = AddMob(kHornet, 1100, 1000);
    const std::string h = H(*m);
    Check({
        {"cSetAbstate(nil, 'Curse', 1, 5000)", ""},
        {"cSetAbstate(65000, 'Curse', 1, 5000)", ""},
        {"cSetAbstate(" + h + ", 'Nothing', 1, 5000)", ""},
        {"cSetAbstate(" + h + ", 'curse', 1, 5000)", ""},  // names are case-sensitive
        {"cSetAbstate(" + h + ")", ""},
    });
    EXPECT_TRUE(states.sets.empty());
    // A caster handle that names no object leaves the object its own caster.
    EXPECT_EQ(Run("cSetAbstate(" + h + ", 'Curse', 3, 5000, 65000)"), "1");
    // The second set asks for strength 1 on an object that already holds 3, which is why the
    // broadcast below carries 4.
    EXPECT_EQ(Run("cSetAbstate(" + h + ", 'Curse', 1, 2000, '" + H(*other) + "')"), "1");
    ASSERT_EQ(states.sets.size(), 2u);
    EXPECT_EQ(states.sets[0].caster, m);
    EXPECT_EQ(states.sets[0].index, kCurseIndex);
    EXPECT_EQ(states.sets[0].strength, 3u);
    EXPECT_EQ(states.sets[0].keepMs, 5000u);
    EXPECT_EQ(states.sets[0].source, 9);
    EXPECT_EQ(states.sets[1].caster, other) << "a numeric text names the caster too";
    // The broadcast carries what was stored, after stacking.
    ASSERT_EQ(states.broadcasts.size(), 2u);
    EXPECT_EQ(states.broadcasts[1].second, 4u);
    EXPECT_EQ(states.bits.size(), 2u);
    EXPECT_EQ(states.informs.size(), 2u);
    EXPECT_TRUE(m->smo_IsParameterChanged());
    // A refusal gives nil and no step after it.
    states.refused.insert(m);
    // The refusal comes from the first step, so the list of bits must still hold the two entries
    // from before.
    EXPECT_EQ(Run("cSetAbstate(" + h + ", 'Curse', 1, 5000)"), "");
    EXPECT_EQ(states.bits.size(), 2u);

    // Only the first call names both an object and a known state, so a single reset is recorded;
    // its two further arguments do no harm.
    Check({
        {"cResetAbstate(" + h + ", 'Bless', 1, 2)", "1"},
        {"cResetAbstate(" + h + ", 'Nothing')", ""},
        {"cResetAbstate(nil, 'Bless')", ""},
    });
    EXPECT_EQ(states.resets.size(), 1u);
}

// One object is set up for each reason to be passed over: the corpse by its mode, the far mob at
// 2000 units against a range of 500, the refusing one by its answer, the player by its kind. The
// caster is a mob within its own range and is left out as well. Only near remains.
TEST_F(CombatBindings, AStateAroundACasterReachesTheLivingOfTheKindEachWithItsStoredStrength) {
    OrvelMob* caster = AddMob(kHornet, 1000, 1000);
    OrvelMob* near = AddMob(kDeer, 1100, 1000);
    OrvelMob* corpse = AddMob(kDeer, 1050, 1000);
    OrvelMob* far = AddMob(kDeer, 3000, 1000);
    OrvelMob* refusing = AddMob(kDeer, 1000, 1100);
    auto* p = AddPlayer(1000, 1050);
    // Mode 3 is what makes this mob count as dead for the range search.
    corpse->so_SetMode(3);
    states.refused.insert(refusing);
    states.stored[near] = 2;  // already holds strength 2
    const std::string c = H(*caster);
    Check({
        {"cSetAbstate_Range(" + c + ", 0, 5, 'Curse', 1, 1000)", ""},
        {"cSetAbstate_Range(" + c + ", 500, 256, 'Curse', 1, 1000)", ""},
        {"cSetAbstate_Range(" + c + ", 500, 5, 'Nothing', 1, 1000)", ""},
        {"cSetAbstate_Range(65000, 500, 5, 'Curse', 1, 1000)", ""},
    });
    EXPECT_TRUE(states.sets.empty());
    // The kind is read from the low eight bits: 261 - 256 = 5. The call gives no result even when
    // it sets a state, so the recorder has to tell success from refusal.
    EXPECT_EQ(Run("cSetAbstate_Range(" + c + ", 500, 261, 'Curse', 1, 1000)"), "");  // 261: kind 5
    ASSERT_EQ(states.sets.size(), 1u);
    EXPECT_EQ(states.sets[0].object, near);
    EXPECT_EQ(states.sets[0].strength, 1u) << "each is asked for the given strength";
    EXPECT_EQ(states.sets[0].caster, caster);
    ASSERT_EQ(states.broadcasts.size(), 1u);
    // near held 2 and was asked for 1 more, so 3 is sent while the recorded request stays 1.
    EXPECT_EQ(states.broadcasts[0].second, 3u) << "the broadcast tells what the object stored";
    (void)far, (void)p;
}

TEST_F(CombatBindings, DamageWithoutAnAttackerStopsAtOneAndWithOneKills) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelMob* attacker = AddMob(kHornet, 1100, 1000);
    auto* p = AddPlayer(1050, 1000);
    const std::string h = H(*m);
    m->so_SetHP(30);
    // Packets from the spawning are dropped, so the 9/60 found later must come from the damage.
    p->sp_OutputBatch().pcb_Clear();
    Check({
        {"cDamaged(" + h + ", 0)", ""},
        {"cDamaged(" + h + ", -5)", ""},  // no heal through a negative damage
        {"cDamaged(" + h + ", 50, 65000)", ""},
        {"cDamaged(65000, 50)", ""},
    });
    EXPECT_EQ(m->so_GetHP(), 30);
    // 30 - 50 would go below zero; without an attacker the points stop at 1 and the call still
    // counts as done.
    EXPECT_EQ(Run("cDamaged(" + h + ", 50)"), "1");
    EXPECT_EQ(m->so_GetHP(), 1);
    EXPECT_TRUE(move_test::Has(*p, 9, 60));
    // All that is left is never the last point either.
    m->so_SetHP(30);
    EXPECT_EQ(Run("cDamaged(" + h + ", 30)"), "1");
    EXPECT_EQ(m->so_GetHP(), 1);
    // With an attacker the same damage kills.
    m->so_SetHP(30);
    // The kill shows in the base fixture's combat recorder, which the unattended damage above must
    // not have reached: the list holds exactly one entry.
    EXPECT_EQ(Run("cDamaged(" + h + ", 50, " + H(*attacker) + ")"), "1");
    ASSERT_EQ(combat.killed.size(), 1u);
    EXPECT_EQ(combat.killed[0], m->so_OwnHandle());
}

// Reads the packet by offsets: the handle at 0, the remaining points at 2, the damage at 6 and the
// source at 8. The last three of the 13 bytes are not looked at.
TEST_F(CombatBindings, TheHPChangePacketCarriesTheScriptSource) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1050, 1000);
    m->so_SetHP(500);
    p->sp_OutputBatch().pcb_Clear();
    // The damage is too big for its two-byte field, so 70000 - 65536 = 4464 is sent, while the
    // points fall by the full amount and stop at 1.
    ASSERT_EQ(Run("cDamaged(" + H(*m) + ", 70000)"), "1");
    const std::string frame = move_test::LastBody(*p, MakeCommandWord(9, 60));
    ASSERT_EQ(frame.size(), 13u);
    const auto* body = reinterpret_cast<const uint8_t*>(frame.data());
    uint16_t handle, damage, source;
    uint32_t hp;
    std::memcpy(&handle, &body[0], 2);
    std::memcpy(&hp, &body[2], 4);
    std::memcpy(&damage, &body[6], 2);
    std::memcpy(&source, &body[8], 2);
    EXPECT_EQ(handle, m->so_OwnHandle());
    EXPECT_EQ(hp, 1u);
    EXPECT_EQ(damage, uint16_t(70000));  // the low 16 bits
    EXPECT_EQ(source, 449);
}

TEST_F(CombatBindings, HealsStopAtTheMaximumAndZeroOrLessGivesNil) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    m->so_SetHP(100);
    Check({
        {"cHeal(" + h + ", 0)", ""},
        {"cHeal(" + h + ", -100)", ""},
        {"cHeal(nil, 10)", ""},
    });
    EXPECT_EQ(m->so_GetHP(), 100);
    // 100 plus the largest 32-bit number would overflow a signed 32-bit sum, so the limit has to
    // hold without wrapping to a negative value.
    EXPECT_EQ(Run("cHeal(" + h + ", 2147483647)"), "1");
    EXPECT_EQ(uint32_t(m->so_GetHP()), m->so_GetMaxHP());
}

// The four set calls all answer with nothing, so only the recorder shows that two of them arrived.
// An amount of 0 is raised to 1, 70 passes unchanged, and the calls with a player as owner or with
// no attacker add no entry.
TEST_F(CombatBindings, AggroAddsAtLeastOneAndResetsByAThousandPerMille) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1050, 1000);
    const std::string h = H(*m), ph = H(*p);
    Check({
        {"cAggroSet(" + h + ", " + ph + ", 0)", ""},
        {"cAggroSet(" + h + ", " + ph + ", 70)", ""},
        {"cAggroSet(" + ph + ", " + h + ", 70)", ""},  // a player keeps no aggro
        {"cAggroSet(" + h + ", nil, 70)", ""},
        {"cAggroReset(" + h + ", " + ph + ")", ""},
    });
    ASSERT_EQ(mobOps.appended.size(), 2u);
    EXPECT_EQ(mobOps.appended[0].second, 1);
    EXPECT_EQ(mobOps.appended[1].second, 70);
    ASSERT_EQ(mobOps.decreased.size(), 1u);
    // A thousand per mille is the whole of the aggro held against that player.
    EXPECT_EQ(mobOps.decreased[0].second, 1000);
}

TEST_F(CombatBindings, PlayerStateRulesAndAnUnknownMap) {
    auto* p = AddPlayer(1050, 1000);
    const std::string ph = H(*p);
    p->sp_OutputBatch().pcb_Clear();
    Check({
        {"cSetFreeBattle('NoMap', 1)", ""},
        {"cHideOtherPlayer(" + ph + ", 258)", ""},
        {"cSetSightState(" + ph + ", 1)", ""},
    });
    // 258 - 256 = 2, sent as a body of one byte. The length is given so that the comparison covers
    // exactly that byte.
    EXPECT_EQ(move_test::LastBody(*p, MakeCommandWord(27, 28)), std::string("\x02", 1)) << "the low 8 bits";
    EXPECT_EQ(p->so_GetSightState(), 1);
    // The state was 1 before, so a refused value must leave 1 and not fall back to 0.
    Run("cSetSightState(" + ph + ", 2)");
    EXPECT_EQ(p->so_GetSightState(), 1) << "2 and above are refused";
    Run("cStaticDamage(" + ph + ", 77)");
    // Run a second time on purpose: giving the same value again still answers 1.
    EXPECT_EQ(Run("cStaticDamage(" + ph + ", 77)"), "1");
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    EXPECT_EQ(Run("cStaticDamage(" + H(*m) + ", 77)"), "") << "players only";
    // A field needs a known skill.
    EXPECT_EQ(Run("cMagicFieldSpread(" + H(*m) + ", 1000, 1000, 0, 'Nothing', 1)"), "");
    EXPECT_EQ(Run("cMagicFieldSpread(nil, 1000, 1000, 0, 'Sting', 1)"), "");
}

TEST_F(CombatBindings, ATargetIsClearedOnlyForNumbersNamingTheCurrentOne) {
    auto* p = AddPlayer(1050, 1000);
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    // Replaces the plain recorder with one that remembers a target, since the binding compares the
    // given handle with the current one before it clears. 0xFFFF stands for no target.
    struct Targets : RecordingCombat {
        uint16_t target = 0xFFFF;
        uint16_t so_GetTargetHandle(OrvelObject&) override { return target; }
        void so_ply_TargetChange(OrvelObject&, OrvelObject* to) override {
            target = to != nullptr ? to->so_OwnHandle() : 0xFFFF;
        }
    } targets;
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &targets);
    targets.target = m->so_OwnHandle();
    // The text holds the right handle, yet the target stays; the caster of cSetAbstate, by
    // contrast, may be given as text.
    Run("cTargetChangeNull(" + H(*p) + ", '" + H(*m) + "')");
    EXPECT_EQ(targets.target, m->so_OwnHandle()) << "a numeric text is no number";
    Run("cTargetChangeNull(" + H(*p) + ", 65000)");
    EXPECT_EQ(targets.target, m->so_OwnHandle());
    Run("cTargetChangeNull(" + H(*p) + ", " + H(*m) + ")");
    EXPECT_EQ(targets.target, 0xFFFF);
    // The table must not keep pointing at the local recorder after the test returns. The checks
    // above are all EXPECT, so a failed one still reaches this line.
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &combat);
}

TEST_F(CombatBindings, AnAIBindingIsLearntFromATeacherOrCleared) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelMob* teacher = AddMob(kHornet, 1100, 1000);
    // Just a pointer that is not null and can be compared. It is the address of a local variable,
    // so nothing may call through it.
    LuaScriptScenario* script = reinterpret_cast<LuaScriptScenario*>(&teacher);  // never called
    teacher->so_AIBinding().instance = script;
    const std::string h = H(*m);
    // Without an instance the object has no script to name a function in, so this fails; the same
    // call succeeds once the teacher's binding has been taken over.
    EXPECT_EQ(Run("cAIScriptFunc(" + h + ", 'MobAttack', 'F')"), "");
    EXPECT_EQ(Run("cAIScriptSet(" + h + ", 65000)"), "");
    EXPECT_EQ(Run("cAIScriptSet(" + h + ", " + H(*teacher) + ")"), "1");
    EXPECT_EQ(m->so_GetAIBinding().instance, script);
    EXPECT_STREQ(m->so_GetAIBinding().names[AIScriptBinding::Entrance], "Entrance");
    EXPECT_EQ(Run("cAIScriptFunc(" + h + ", 'MobAttack', 'F')"), "1");
    // Leaving the teacher out clears the instance and the names, including the MobAttack name set
    // just before.
    EXPECT_EQ(Run("cAIScriptSet(" + h + ")"), "1");
    EXPECT_EQ(m->so_GetAIBinding().instance, nullptr);
    EXPECT_STREQ(m->so_GetAIBinding().names[AIScriptBinding::MobAttack], "");
    // Both bindings are emptied before the mobs are torn down, as the teacher still holds the
    // made-up pointer.
    m->so_ClearAIBinding();
    teacher->so_ClearAIBinding();
}

} // namespace
