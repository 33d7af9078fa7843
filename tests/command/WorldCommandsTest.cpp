// Operator commands on the world, object information, quests and Lua, and
// raids and tournaments, run through the table on a pooled operator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "combat/CombatService.h"
#include "combat/RulesOfEngagement.h"
#include "command/AdminCommandSupport.h"
#include "command/AmpersandCommand.h"
#include "command/OperatorCommands.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaService.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"
#include "world/WorldService.h"

namespace {

using Object = OrvelObjectClass::OrvelObject;

// Collects what the operator is told. Direct notices arrive here, and so do those that NoticeWorld
// passes on.
struct WorldOperator : player::ObjectOps {
    uint8_t level = 100;
    std::vector<std::string> told;
    uint8_t sp_GetAdminLevel(const Object&) override { return level; }
    void so_ply_Notice(Object&, const char* text) override { told.push_back(text); }
};

// Installed for the player kind because the operator is the one asked for its target; a null
// target means nothing is selected.
struct Targeting : combat::ObjectOps {
    Object* target = nullptr;
    Object* so_GetTarget(Object&) override { return target; }
};

// Information lines go out through the world's notice.
struct NoticeWorld : WorldService {
    // Hands the notice to the target's own player operations, so both routes end in the same told
    // list.
    void so_ply_Notice(Object& target, const char* text) override {
        player::ObjectOps::Of(target).so_ply_Notice(target, text);
    }
};

// Records the function name and reports 1 without running any Lua, so a test sees exactly which
// calls got past the command's checks.
struct LuaCalls : lua::Service {
    std::vector<std::string> called;
    int32_t lss_FuncExec(LuaScriptScenario*, const char* function, LuaArgumentDefault&) override {
        called.emplace_back(function);
        return 1;
    }
};

class WorldCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &targeting);
        op = Alloc(ObjectKind::Player, &here);
        // Get returns a reference to the service in place, and its address is kept so that
        // TearDown can put it back before the fixture's own world is destroyed.
        before = &WorldService::Get();
        WorldService::Install(&world);
    }
    void TearDown() override {
        // The factor is a global that "&mobdamage" changes, and a test here leaves it at 2.5;
        // later tests expect 1.
        MobDamageFactor = 1.0;
        WorldService::Install(before);
        for (Object* o : objects) g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }
    // Every object stands at 1000/1200, which is where the numbers in the expected location lines
    // come from.
    Object* Alloc(uint16_t kind, FieldMap* map) {
        ObjectHandle h = kNoObject;
        Object* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        EXPECT_NE(o, nullptr);
        *o->so_GetLocation() = {1000, 1200};
        o->so_SetFieldMap(map);
        objects.push_back(o);
        return o;
    }
    // Runs the whole line, past the chat's 100-byte cut.
    std::vector<std::string> Run(const std::string& line) {
        // Cleared first, so the returned copy holds the replies to this line alone.
        ops.told.clear();
        TheAmpersandCommand().ac_Run(*op, line.c_str(), line.size());
        return ops.told;
    }

    FieldMap here{"Here"};
    WorldOperator ops;
    Targeting targeting;
    NoticeWorld world;
    WorldService* before = nullptr;
    Object* op = nullptr;
    std::vector<Object*> objects;
};

TEST(ZoneNoticeText, StopsBeforeTheNextWordCouldPassTheBuffer) {
    AmpArgs args = {};
    char text[256];
    // The count is one more than the number of words: 1 means no text at all, and 3 takes args[0]
    // and args[1].
    EXPECT_EQ(admincmd::ZoneNoticeText(1, args, text), 0u);
    EXPECT_STREQ(text, "");
    std::strcpy(args[0], "hello");
    std::strcpy(args[1], "world");
    admincmd::ZoneNoticeText(3, args, text);
    EXPECT_STREQ(text, "hello world");
    const std::string word(32, 'w');
    for (auto& a : args) std::strcpy(a, word.c_str());
    // Seven words fit; the space before the eighth stays.
    std::string expected;
    for (int i = 0; i < 7; ++i) expected += word + " ";
    // Thirteen stands for twelve words. Each takes 32 characters and a space, so seven fill 231 of
    // the 256 bytes, and an eighth would need 263 and the terminator.
    EXPECT_EQ(admincmd::ZoneNoticeText(13, args, text), expected.size());
    EXPECT_EQ(std::string(text), expected);
}

TEST_F(WorldCommandsTest, RepliesOfTheWorldCommands) {
    struct Case {
        const char* line;
        // An empty list means the command sends no notice at all.
        std::vector<std::string> told;
    } const cases[] = {
        {"&timer 65536", {"sec needed"}},
        {"&timer", {"sec needed"}},
        {"&timer 30", {}},
        {"&mobdamage 1 2 0", {"1"}},
        {"&mobdamage 1 2 text", {"1"}},
        {"&mobdamage 1 2 inf", {"1"}},
        {"&mobdamage 1 2 nan", {"1"}},
        {"&mobdamage 1 2 -2", {"1"}},
        {"&mobdamage 1 2", {"1"}},
        {"&mobdamage 1 2 2.5", {"2.5"}},
        {"&expbonus Here", {"Usger : &expbonus [map] [rate]"}},
        {"&itembonus Here 1 2", {"Usger : &itembonus [map] [rate]"}},
        {"&expbonus Here 150", {}},
        {"&itembonus Elsewhere -70", {}},
        {"&fieldbonus", {"E[15%] D[0%]"}},
        {"&reloaddata activeskill", {}},
        {"&emptymap NoCluster", {"NULL"}},
        {"&idtimechange 5", {"NotFind InstanceDungeon System"}},
        {"&scrint", {"Called block needed"}},
        {"&scrint one two", {"Called block needed"}},
        {"&amibusy", {"TotalKQList : 0", "No KQ"}},
        {"&charinform", {"Target needed"}},
        {"&useguildskill 1", {"Fail ac_UseGuildSkill"}},
        {"&startGT Nobody Nobody2 3", {"Fail CreateGuildtournamentSystem"}},
        {"&propose Nobody hello", {"Failed : Cannot find character"}},
        {"&proposeres Nobody yes", {"Failed : Cannot find character"}},
        {"&outraid", {}},
        {"&flagcapture NoNPC", {"Fail FlagCapture"}},
    };
    // The order of the cases matters, as they share one fixture. The refused "&mobdamage" lines
    // answer with the factor still in force, 1, until 2.5 is accepted. "&fieldbonus" shows E[15%]
    // because "&expbonus Here 150" ran before it, and D[0%] because the item bonus went to another
    // map name.
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.told) << c.line;
    // None of the later lines may have touched the factor.
    EXPECT_DOUBLE_EQ(MobDamageFactor, 2.5);
    // Without a map, "&scrint" reports it even though a block is given, while "&fieldbonus" stays
    // silent.
    op->so_SetFieldMap(nullptr);
    EXPECT_EQ(Run("&scrint block"), std::vector<std::string>{"Null map"});
    EXPECT_TRUE(Run("&fieldbonus").empty());
}

TEST_F(WorldCommandsTest, ASocketCutFlagsOnlyALiveLinkOfTheFourAndNothingPastThem) {
    ZoneBaseSession* first = GameDBLinks().sls_Entry(0).session;
    ZoneBaseSession* second = GameDBLinks().sls_Entry(1).session;
    first->zbs_SetState(ZoneBaseSession::kConnected);
    // 4 is the first index past the four links and -1 lies before them; neither may change the
    // connected first link.
    Run("&serversocketcut 4");
    Run("&serversocketcut -1");
    EXPECT_EQ(first->zbs_GetState(), ZoneBaseSession::kConnected);
    // The second link was not connected here, so the cut leaves it idle instead of marking it as
    // closing.
    Run("&serversocketcut 1");
    EXPECT_EQ(second->zbs_GetState(), ZoneBaseSession::kIdle);
    Run("&serversocketcut 0");
    // The cut only marks the link as closing; it does not make it idle at once.
    EXPECT_EQ(first->zbs_GetState(), ZoneBaseSession::kClosing);
    // The link set outlives the test, so the state set above is taken back.
    first->zbs_SetState(ZoneBaseSession::kIdle);
}

TEST_F(WorldCommandsTest, ObjectInformationByKind) {
    FieldMap there{"There"};
    struct Case {
        const char* what;
        uint16_t kind;
        FieldMap* map;
        // The number of notices depends on the kind: none for a ground item or a mini house, five
        // for a door or a monster, seven for a player.
        size_t lines;
        const char* location;
    } const cases[] = {
        {"a ground item", ObjectKind::DropItem, &there, 0, nullptr},
        {"a mini house", ObjectKind::MiniHouse, &there, 0, nullptr},
        {"a door", ObjectKind::Door, &there, 5, "Location : There/1000/1200"},
        {"a monster", ObjectKind::Mob, &there, 5, "Location : There/1000/1200"},
        {"a monster off a map", ObjectKind::Mob, nullptr, 5, "Location : Null"},
        {"a player", ObjectKind::Player, &there, 7, "Location : There/1000/1200"},
    };
    for (const Case& c : cases) {
        targeting.target = Alloc(c.kind, c.map);
        const std::vector<std::string> told = Run("&charinform");
        // Stops the test on a wrong count, because the checks below index into the list.
        ASSERT_EQ(told.size(), c.lines) << c.what;
        if (c.lines == 0) continue;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // label and leaves the value open.
        EXPECT_EQ(told[0].rfind("Name : ", 0), 0u) << c.what;
        EXPECT_EQ(told[1].rfind("Level : ", 0), 0u) << c.what;
        EXPECT_EQ(told[2].rfind("Mode : ", 0), 0u) << c.what;
        EXPECT_EQ(told[3], c.location) << c.what;
        EXPECT_EQ(told[4].rfind("HP : ", 0), 0u) << c.what;
        if (c.lines > 6) {
            EXPECT_EQ(told[5].rfind("MiniHouse(Inven) : ", 0), 0u) << c.what;
            EXPECT_EQ(told[6].rfind("MiniHouse(SkinHandle) : ", 0), 0u) << c.what;
        }
    }
}

TEST_F(WorldCommandsTest, AScriptFunctionRunsOnlyWhenTheTargetsOwnScriptDefinesIt) {
    LuaCalls calls;
    lua::Service* luaBefore = &lua::service();
    lua::Install(&calls);
    LuaScriptScenario script;
    // The script defines one function, Greet, and one global that is a number, so a name that
    // exists but cannot be called is tried too.
    ASSERT_TRUE(script.ls_LoadText("function Greet(text) return 1 end\nnotAFunction = 5\n", "operator test"));
    Object* npc = Alloc(ObjectKind::NPC, &here);
    // The binding only borrows the script, a local of this test, so it is cleared at the end
    // before the script goes and TearDown frees the NPC.
    npc->so_AIBinding().instance = &script;
    targeting.target = npc;
    // Lua's own library functions, the number and names the script lacks must all be refused
    // before the service is asked to run anything.
    for (const char* refused : {"dofile", "loadfile", "load", "require", "print", "notAFunction", "Missing", "cExecCheck"})
        Run(std::string("&luafuncexec ") + refused + " /etc/passwd");
    EXPECT_TRUE(calls.called.empty());
    Run("&luafuncexec Greet hello");
    EXPECT_EQ(calls.called, std::vector<std::string>{"Greet"});
    // Without a target nothing runs.
    targeting.target = nullptr;
    Run("&luafuncexec Greet hello");
    // Still the one call from before, so the second Greet was not passed on.
    EXPECT_EQ(calls.called.size(), 1u);
    npc->so_AIBinding().instance = nullptr;
    // The recording service is a local, so the earlier one has to be back in place before the test
    // returns.
    lua::Install(luaBefore);
}

} // namespace
