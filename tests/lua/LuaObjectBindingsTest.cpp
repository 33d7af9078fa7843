// The object queries, area scans, removals and movement globals, run by a
// real Lua state on the monsters and players of the brain fixture's map.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "lua/LuaGlobals.h"
#include "support/LogFiles.h"
#include "world/MoveFixture.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

class ObjectBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
    }
    void TearDown() override {
        lua_close(L);
        BrainFixture::TearDown();
    }
    // Every result of "return <call>", as text: "nil", a number without a
    // fraction, a boolean or a text; joined by ",". "" for no result.
    std::string Run(const std::string& call) {
        lua_settop(L, 0);
        if (luaL_dostring(L, ("return " + call).c_str()) != 0) {
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        std::string out;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (i > 1) out += ",";
            switch (lua_type(L, i)) {
            case LUA_TNIL: out += "nil"; break;
            case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "true" : "false"; break;
            case LUA_TNUMBER: {
                const double v = lua_tonumber(L, i);
                out += v == std::floor(v) ? std::to_string(int64_t(v)) : std::to_string(v);
                break;
            }
            default: out += lua_tostring(L, i) ? lua_tostring(L, i) : "?";
            }
        }
        lua_settop(L, 0);
        return out;
    }
    static std::string H(const OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }
    struct Case {
        std::string call, answer;
    };
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    }

    lua_State* L = nullptr;
};

TEST_F(ObjectBindings, AMissingObjectGivesEachQueryItsOwnAnswer) {
    Check({
        {"cPlayerExist(65000)", ""},
        {"cIsObjectDead(65000)", "1"},
        {"cIsObjectDead(nil)", ""},
        {"cIsObjectAlreadyDead(nil)", "true"},
        {"cIsObjectAlreadyDead(65000)", "true"},
        {"cGetPlayerName(65000)", ""},  // the empty text
        {"cIsMovable(65000)", "1"},
        {"cIsMovable(nil)", ""},
        {"cIsNoAttacOrNoMove('1')", "1"},
        {"cIsNoAttacOrNoMove(65000)", "1"},
        {"cIsInArea(65000, 'Move', 'A')", "false"},
        {"cDistanceSquar(65000, 1)", "99999999"},
        {"cDistanceSquar()", "99999999"},
        {"cObjectHP(65000)", ""},
        {"cGetMobID(65000)", ""},
        {"cMobIDFind('Nothing')", "65535"},
        {"cMobIDFind()", ""},
        {"cGetItemIndex(65000)", ""},
        {"cObjectCount('NoMap', 5)", "0"},
        {"cGetCoord_Circle(1, 2, 'x')", ""},
    });
    EXPECT_EQ(Run("type(cGetPlayerName(65000))"), "string");
}

TEST_F(ObjectBindings, QueriesOfALivingMonsterAndAPlayer) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1003, 1004);
    const std::string h = H(*m), ph = H(*p);
    m->so_SetFacing(45);
    Check({
        {"cPlayerExist(" + h + ")", "1"},
        {"cIsObjectDead(" + h + ")", ""},
        {"cIsObjectAlreadyDead(" + h + ")", "false"},
        {"cObjectType(" + h + ")", "5"},
        {"cGetMobID(" + h + ")", "31"},
        {"cMobIDFind('Deer')", "31"},
        {"cGetLevel(" + h + ")", "10"},
        {"cGetBaseClass(" + h + ")", "0"},
        {"cObjectHP(" + h + ")", "1000,1000"},
        {"cObjectLocate(" + h + ")", "1000,1000"},
        {"cGetDirect(" + h + ")", "90"},
        {"cObjectLocateDirection(" + h + ")", "1000,1000,90"},
        {"cGetObjectMode(" + h + ")", ""},  // not a player
        {"cGetObjectMode(" + ph + ")", "normal"},
        {"cGetObjectMode('" + ph + "')", ""},  // not of type number
        {"cGetCharNo(" + h + ")", ""},
        {"cGetAdminLevel(" + h + ")", "0"},
        {"cDistanceSquar(0, 0, 3, 4)", "25"},
        {"cDistanceSquar(0.5, 0, 0, 0)", "0.250000"},  // never truncated
        {"cDistanceSquar(" + h + ", " + ph + ")", "25"},
        {"cIsMovable(" + h + ")", "1"},
        {"cIsNoAttacOrNoMove(" + h + ")", ""},
        {"cAggroListSize(" + ph + ")", "0"},
        {"cAggroList(" + ph + ")", ""},
    });
    p->so_SetMode(6);
    EXPECT_EQ(Run("cGetObjectMode(" + ph + ")"), "riding");
    // Off its map the player is "across maps".
    p->so_SetFieldMap(nullptr);
    EXPECT_EQ(Run("cDistanceSquar(" + h + ", " + ph + ")"), "999999999");
    p->so_SetFieldMap(map->map.get());
    // A corpse: no longer there for most, dead for the dead tests.
    m->so_SetHP(0);
    m->so_SetMode(3);
    Check({
        {"cPlayerExist(" + h + ")", ""},
        {"cIsObjectDead(" + h + ")", "1"},
        {"cIsObjectAlreadyDead(" + h + ")", "true"},
        {"cGetPlayerName(" + h + ")", ""},
    });
}

TEST_F(ObjectBindings, FindingObjectsByKindAndIndexName) {
    OrvelMob* hornet = AddMob(kHornet, 1000, 1000);
    OrvelMob* farDeer = AddMob(kDeer, 1300, 1000);
    OrvelMob* nearDeer = AddMob(kDeer, 1100, 1000);
    auto* p = AddPlayer(1050, 1000);
    const std::string h = H(*hornet);
    Check({
        // Itself, at distance 0.
        {"cObjectFind(" + h + ", 500, 5, 'so_ObjectType')", h},
        {"cObjectFind(" + h + ", 500, 2, 'so_ObjectType')", H(*p)},
        // No distance is below range 0.
        {"cObjectFind(" + h + ", 0, 5, 'so_ObjectType')", ""},
        {"cObjectFind(" + h + ", 500, 'Deer', 'so_mobile_GetIdxName')", H(*nearDeer)},
        {"cObjectFind(" + h + ", 500, 'Nothing', 'so_mobile_GetIdxName')", ""},
        {"cObjectFind(" + h + ", 500, 5, 'so_Other')", ""},
        {"cObjectFind(" + h + ", 500, 5)", ""},
        // Strictly below range squared: the far deer at 300 is out at 300.
        {"cObjectFind(" + H(*farDeer) + ", 300, 'Hornet', 'so_mobile_GetIdxName')", ""},
        {"cObjectFind(" + H(*farDeer) + ", 301, 'Hornet', 'so_mobile_GetIdxName')", h},
        // Range 0 is refused by the list, not read as the sight distance.
        {"cNearObjectList(" + h + ", 0, 5)", ""},
        {"cNearObjectList(" + h + ", 500, 2)", H(*p)},
        {"select('#', cNearObjectList(" + h + ", 500, 5))", "2"},
    });
}

TEST_F(ObjectBindings, TheNearestPlayerOfTheClassLinesListed) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    AddPlayer(1100, 1000);
    const std::string h = H(*m);
    // The fixture's players have the plain class (line 0): no list holds them.
    Check({
        {"cFindNearPlayer(" + h + ", 300, {1, 0, 16})", ""},
        {"cFindNearPlayer(" + h + ", 300, 5)", ""},
        {"cFindNearPlayer(nil, 300, {1})", ""},
    });
}

TEST_F(ObjectBindings, RunsWalksAndFollowsShowTheirMovesToThePlayersInSight) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1500, 1000);
    const std::string h = H(*m), ph = H(*p);
    const uint16_t run = m->so_GetRunSpeed();
    p->sp_OutputBatch().pcb_Clear();
    EXPECT_EQ(Run("cRunTo(" + h + ", 1200, 1000, 500)"), "1");
    EXPECT_TRUE(move_test::Has(*p, 8, 26));
    EXPECT_EQ(m->smo_LastMovePacket().command, 26);
    uint16_t speed = 0;
    std::memcpy(&speed, m->smo_LastMovePacket().body + 18, 2);
    EXPECT_EQ(speed, uint16_t(uint32_t(run) * 500 / 1000));
    // A huge rate is held at the largest speed, never wrapped.
    EXPECT_EQ(Run("cRunTo(" + h + ", 1200, 1000, 4000000000)"), "1");
    std::memcpy(&speed, m->smo_LastMovePacket().body + 18, 2);
    EXPECT_EQ(speed, run == 0 ? 0 : 65535);

    // Within the near distance: 1 and nothing sent; past the far one: nothing.
    p->sp_OutputBatch().pcb_Clear();
    *m->so_GetLocation() = {1450, 1000};
    m->smo_MoveManager().mm_Stop();
    EXPECT_EQ(Run("cFollow(" + h + ", " + ph + ", 100, 1000)"), "1");
    EXPECT_FALSE(move_test::Has(*p, 8, 26));
    *m->so_GetLocation() = {100, 1000};
    EXPECT_EQ(Run("cFollow(" + h + ", " + ph + ", 100, 1000)"), "");
    p->so_SetFieldMap(nullptr);
    EXPECT_EQ(Run("cFollow(" + h + ", " + ph + ")"), "") << "across maps";
    p->so_SetFieldMap(map->map.get());
    *m->so_GetLocation() = {1000, 1000};
    EXPECT_EQ(Run("cFollow(" + h + ", " + ph + ", 100, 1000)"), "1");
    int32_t toX = 0;
    std::memcpy(&toX, m->smo_LastMovePacket().body + 10, 4);
    EXPECT_EQ(toX, 1400) << "the near distance short of the target";

    // A corpse does not walk, but still runs.
    m->so_SetHP(0);
    m->so_SetMode(3);
    EXPECT_EQ(Run("cWalkTo(" + h + ", 1200, 1000)"), "false");
    EXPECT_EQ(Run("cRunTo(" + h + ", 1200, 1000)"), "1");
}

TEST_F(ObjectBindings, FacingsRotationsAndTheAttackBlockWay) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    EXPECT_EQ(Run("cSetObjectDirect(" + h + ", 45)"), "");
    EXPECT_EQ(m->so_GetFacing(), 45);
    EXPECT_EQ(Run("cSetObjectDirect(" + h + ", 60, 'x')"), "");
    EXPECT_EQ(m->so_GetFacing(), 45) << "a third argument of another type does nothing";
    EXPECT_EQ(Run("cSetObjectDirect(" + h + ", 1000, 2000)"), "");
    EXPECT_EQ(m->so_GetFacing(), g_DirectDistanceTable.ddt_Direction(0, 1000));
    EXPECT_EQ(Run("cSetObjectDirect(" + h + ", 10, true)"), "");
    EXPECT_EQ(m->so_GetFacing(), 10);

    // 45 two-degree steps are a quarter turn.
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, "return cLocationRotate(1024, 0, 45)"), 0);
    EXPECT_NEAR(lua_tonumber(L, 1), 0, 2);
    EXPECT_NEAR(lua_tonumber(L, 2), 1024, 2);
    EXPECT_EQ(Run("cLocationRotate(1024, 0, 0)"), "1024,0");

    Check({
        {"cFindAttackBlockLocate(" + h + ", 1500, 1000)", "true"},
        {"cFindAttackBlockLocate(" + h + ", 12000, 1000)", "false"},  // beyond 10000
        {"cFindAttackBlockLocate(nil, 1500, 1000)", "false"},
        {"cWillMovement(" + h + ")", "1"},
        {"cMove2Where(65000)", ""},
        {"cWaitIdle(" + h + ")", "1"},
    });
}

TEST_F(ObjectBindings, KillsAndDropsCheckTheirArgumentsFirst) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1100, 1000);
    const std::string h = H(*m), ph = H(*p);
    const size_t before = zone_test::AllLogText().size();
    Check({
        // Rate 0 never drops and looks no name up: no line is written.
        {"cDropItem('NoSuchItem', " + h + ", " + ph + ", 0)", "0"},
        {"cDropItem('NoSuchItem', nil, " + ph + ", 1000000)", ""},
        {"cDropItem('NoSuchItem', " + h + ", nil, 1000000)", ""},
    });
    EXPECT_EQ(zone_test::AllLogText().substr(before).find("cDropItem : Item Not Found"), std::string::npos);
    // A negative rate is a huge unsigned one: it always passes the draw.
    EXPECT_EQ(Run("cDropItem('NoSuchItem', " + h + ", " + ph + ", -1)"), "");
    EXPECT_NE(zone_test::AllLogText().find("cDropItem : Item Not Found"), std::string::npos);

    EXPECT_EQ(Run("cKillObject(" + h + ", " + ph + ")"), "");
    ASSERT_EQ(combat.killed.size(), 1u);
    EXPECT_EQ(combat.killed[0], m->so_OwnHandle());
    Check({
        {"cMobSuicide('NoMap')", ""},
        {"cVanishAll('NoMap')", ""},
        {"cLinkTo(" + ph + ", 'NoMap', 1, 2)", ""},
    });
}

} // namespace

namespace {

TEST_F(ObjectBindings, EquipSkillDropAndSpeedGlobalsCheckTheirObjectsFirst) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1100, 1000);
    const std::string h = H(*m), ph = H(*p);
    Check({
        {"cIsEquipItem(65000, 'Potion')", ""},
        {"cIsEquipItem(" + ph + ", 'NoSuchItem')", ""},
        {"cIsEquipItem(" + ph + ")", ""},
        {"cGetCurrentSkillInfo(" + ph + ")", ""},  // not a monster
        {"cGetCurrentSkillInfo(" + h + ")", ""},   // no current skill
        {"cStaticSpeed(" + h + ", 2000)", ""},     // not a player
        {"cStaticMoverSpeed(65000, 2000)", ""},
        {"cGroupRegenInstance('NoMap', 'G')", ""},
        {"cGroupRegenInstance_XY('NoMap', 'G', 'x', 1)", ""},
        {"cDropFilm('NoMap', 'Film')", ""},
        {"cSetItemDropMobID(65535, 'Owl')", ""},
        {"cVanishReserv(" + h + ", 5)", ""},  // a monster, not a servant: nothing
    });
    EXPECT_FALSE(State(*m).explosion.vanishing);

    // The drop table follows the script's monster until the next placing;
    // an unknown name goes back to the monster's own.
    EXPECT_EQ(Run("cSetItemDropMobID(" + h + ", 'Owl')"), "");
    EXPECT_EQ(mob::ObjectOps::Of(*m).sm_DropMobId(*m), kOwl);
    EXPECT_EQ(Run("cSetItemDropMobID(" + h + ", 'Nothing')"), "");
    EXPECT_EQ(mob::ObjectOps::Of(*m).sm_DropMobId(*m), 0xFFFF);
}

TEST_F(ObjectBindings, AnEffectThatCannotBePlacedGoesBackToItsPool) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const std::string h = H(*m);
    Check({
        {"cEffectRegen_Object('x', nil, " + h + ", 5)", ""},  // no name: nothing taken
        {"cEffectRegen_Object('x', 'Spark', 0, 5)", ""},
        {"cEffectRegen_XY(nil, 'Spark', 1, 2, 0, 5)", ""},
    });
    // The fixture's map is not in the zone's list: every placing fails, and
    // a loop far past the pool's size still finds a free object each time.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(Run("cEffectRegen_XY('Nowhere', 'Spark', 1, 2, 0, 5, 0, 0)"), "");
        ASSERT_EQ(Run("cEffectRegen_Object('Nowhere', 'Spark', " + h + ", 5, 0, 0)"), "");
    }
    EXPECT_EQ(zone_test::AllLogText().find("som_AllocObject fail"), std::string::npos);
}

} // namespace
