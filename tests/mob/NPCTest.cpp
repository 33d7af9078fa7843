// NPCs: the list and its roles, the gates' branch links, the menus that may
// open together, the reach of a click and the NPC round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerService.h"
#include "mob/MobServiceImpl.h"
#include "mob/MobSpawn.h"
#include "mob/NPCConversation.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

using OrvelObjectClass::OrvelObject;

// Each row reads as a question: with the kinds in open already up, may asked join them? Kind 0
// joins 4 alone and also 4 and 5 together, but a second 4 is refused in both rows that try it. The
// kind -1 is refused with nothing open at all, so the answer depends on the kind itself as well as
// on what is open.
TEST(DuplicatedMenuControl, KindsThatMayOpenTogether) {
    struct Case {
        std::vector<int> open;
        int asked;
        bool may;
    } cases[] = {
        {{}, 0, true},       {{0}, 1, false},    {{0}, 4, true},  {{0}, 5, true},  {{4}, 4, false},
        {{4}, 0, true},      {{4, 5}, 0, true}, {{4, 5}, 4, false}, {{1}, 0, false}, {{6}, 5, true},  {{2}, 6, false},
        {{0}, 7, false},     {{}, -1, false},
    };
    for (const Case& c : cases) {
        // A fresh control for each row, because opened kinds stay until they are closed and would
        // otherwise colour the rows after it.
        DuplicatedMenuControl d;
        for (int k : c.open) d.dmc_Open(k);
        EXPECT_EQ(d.dmc_CanMenuOpen(c.asked), c.may) << "asked " << c.asked;
    }
    // The second row of the table shows that an open 0 blocks 1. Here 0 is opened and closed
    // again, so the yes for 1 proves that closing really takes the kind out.
    DuplicatedMenuControl d;
    d.dmc_Open(0);
    d.dmc_Close(0);
    EXPECT_TRUE(d.dmc_CanMenuOpen(1));
}

// Builds a link record to the named map at (x, 100). The record is zeroed first and the name is
// copied without its terminator, so the name must be shorter than its field for a zero to follow
// it.
MapLinkRecord Link(const char* map, int32_t x) {
    MapLinkRecord l{};
    std::memcpy(l.bytes + MapLinkRecord::kMap, map, std::strlen(map));
    l.mlr_SetPoint(x, 100);
    return l;
}

TEST(NPCRolePortal, ABranchLinkLeadsItsPassagesThenCloses) {
    NPCRole_Portal gate;
    OrvelObjectClass::OrvelPlayer nobody;
    const MapLinkRecord branch = Link("Far", 10), table = Link("Near", 20);
    // The 3 is the number of passages the branch link is good for. The checks below use them up.
    gate.nrb_LinkBrench(nobody, 3, branch, 1, 99);
    std::vector<bool> passes;
    // The check is not a plain query: a yes for the branch link spends one passage. With 3
    // granted, four calls give yes, yes, yes, no, so the order and number of calls matter.
    for (int i = 0; i < 4; ++i) passes.push_back(gate.nrb_LinkBrenchCheck(branch));
    EXPECT_EQ(passes, (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(gate.nrb_LinkBrenchCheck(table));  // the table's destinations still work
    // A count of -1 shuts the gate altogether. That differs from a branch that has merely run out,
    // after which the table's link was still let through.
    gate.nrb_LinkBrench(nobody, -1, branch, 0, 0);  // closed
    EXPECT_FALSE(gate.nrb_LinkBrenchCheck(table));
    EXPECT_FALSE(gate.nrb_LinkBrenchCheck(branch));
    // A role that is no gate keeps no branch.
    NPCRole_Guard guard;
    EXPECT_FALSE(guard.nrb_LinkBrenchCheck(branch));
}

// The title is a printf-style pattern that gets one map name. A second %s or a %d would read an
// argument that was not passed and %n would write through one, so they are refused. A doubled %%
// takes no argument and is allowed, as is a text without any conversion. Even "%-20s" is refused:
// the conversion has to be exactly %s.
TEST(NPCRolePortal, TheTitleFormatMayNameOneMapAndNothingElse) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"Go to %s?", true}, {"No map", true}, {"100%% sure: %s", true}, {"%s and %s", false},
                 {"%d", false},       {"%n", false},    {"%", false},           {"%-20s", false}};
    for (const auto& c : cases) EXPECT_EQ(NPCRole_Portal::nrb_IsTitleFormat(c.text), c.ok) << c.text;
}

// The NPC list of a test world folder.
class NPCList : public ::testing::Test {
protected:
    // The load is given no path to the temporary folder, so the working directory has to lie
    // inside it, in Zone beside 9Data, for the written list to be found.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "9Data/Orvel/World");
        std::filesystem::create_directories(dir.path() / "Zone");
        std::filesystem::current_path(dir.path() / "Zone");
    }
    // The manager is global, so its list is emptied here, or the next test would start with this
    // one's entries.
    void TearDown() override { g_NPCManager.nm_Clear(); }
    // Writes both tables into one NPC.txt. A row is passed as its fields joined by tabs, in the
    // order of the column names: nine for an NPC, such as "Gatekeeper, Rou, -, 3, 3, 0, 0, Gate,
    // Six", and seven for a link. A row with another number of fields no longer fits the column
    // types.
    void Write(const std::vector<std::string>& npcs, const std::vector<std::string>& links) {
        std::string s = "#table\tOrvelNPC\n#columntype\tstring[33]\tstring[13]\tstring[7]\tdwrd\tdwrd\tword\tbyte\t"
                        "string[20]\tstring[20]\n#columnname\tMob\tMap\tU\tX\tY\tD\tAsk\tRole\tArg\n";
        for (const std::string& r : npcs) s += "#record\t" + r + "\n";
        s += "#table\tLinkTable\n#columntype\tstring[20]\tstring[33]\tstring[33]\tdwrd\tdwrd\tword\tbyte\n"
             "#columnname\tKey\tServer\tClient\tX\tY\tR\tParty\n";
        for (const std::string& r : links) s += "#record\t" + r + "\n";
        zone_test::WriteFile(dir.path() / "9Data/Orvel/World/NPC.txt", s + "#end\n");
    }
    zone_test::ScopedTempDir dir;
};

TEST_F(NPCList, RolesByWordAndGatesKeepFiveDestinations) {
    std::vector<std::string> links;
    // Six links share the key Six, with X 0, 100 and so on up to 500. A gate keeps five, so the
    // last one kept has X 400 and the one at 500 is left out.
    for (int i = 0; i < 6; ++i) links.push_back("Six\tRouN\tRouN\t" + std::to_string(100 * i) + "\t10\t0\t1");
    // This is the seventh link row of the table, which makes 6 the last valid index over all keys
    // further down.
    links.push_back("One\tRou\tRou\t5\t5\t0\t0");
    Write({"Shopkeeper\tRou\t-\t1\t1\t0\t0\tMerchant\tSoulStone", "Shopkeeper\tRou\t-\t2\t2\t0\t0\tQuestNpc\t-",
           "Gatekeeper\tRou\t-\t3\t3\t0\t0\tGate\tSix", "Gatekeeper\tRou\t-\t4\t4\t0\t0\tModeIDGate\tOne",
           "Gatekeeper\tRou\t-\t5\t5\t0\t0\tGate\tOne", "Gatekeeper\tRou\t-\t6\t6\t0\t0\tClientMenu\t-"},
          links);
    g_NPCManager.nm_Load("none");
    ASSERT_EQ(g_NPCManager.nm_Count(), 6u);
    EXPECT_NE(dynamic_cast<NPCRole_Merchant*>(g_NPCManager.nm_Entry(0).role), nullptr);
    EXPECT_NE(dynamic_cast<NPCRole_JobManager*>(g_NPCManager.nm_Entry(1).role), nullptr);  // "QuestNpc"
    // ModeIDGate and Gate are different role words and give different role classes, although both
    // rows name the same kind of mob and a link key.
    EXPECT_NE(dynamic_cast<NPCRole_Mode_ID_Portal*>(g_NPCManager.nm_Entry(3).role), nullptr);
    // Too many links of one key do not fail the load: the entries are all there, and the surplus
    // shows up only as a line in the log.
    EXPECT_NE(zone_test::AllLogText().find("More than 5 links of a key"), std::string::npos);

    OrvelObjectClass::OrvelPlayer npc;
    NPCRoleBase& six = *g_NPCManager.nm_Entry(2).role;
    // Preparing a gate gathers the links whose key is the role's argument, here Six. The
    // destination count and the destinations are read after it.
    six.nrb_Prepare(npc, six.nrb_Argument());
    EXPECT_EQ(six.nrb_DestinationCount(), 5);
    EXPECT_EQ(six.nrb_Destination(4)->mlr_X(), 400);
    // Destinations are indexed from 0, so with five of them index 5 is already past the end and
    // gives null.
    EXPECT_EQ(six.nrb_Destination(5), nullptr);
    NPCRoleBase& one = *g_NPCManager.nm_Entry(4).role;
    one.nrb_Prepare(npc, one.nrb_Argument());
    EXPECT_EQ(one.nrb_DestinationCount(), 1);
    // Every row over all keys, then none.
    EXPECT_NE(one.nrb_linkinform(6), nullptr);
    // This lookup ignores the gate's own key: the gate has one destination, yet row 6 exists for
    // it. Six rows of Six and one of One make 7 rows, so index 7 is the first without a row.
    EXPECT_EQ(one.nrb_linkinform(7), nullptr);
}

// The table part is searched by halving, which works only while its handles ascend. The run-time
// entries lie behind the table part in no order, so they need a scan. The handles are set by hand
// here instead of by placing NPCs.
TEST_F(NPCList, TableNPCsAreFoundByHalvingRunTimeOnesOnlyByTheScan) {
    Write({"Gatekeeper\tRou\t-\t1\t1\t0\t0\tGate\tOne", "Gatekeeper\tRou\t-\t2\t2\t0\t0\tGuard\t-",
           "Gatekeeper\tRou\t-\t3\t3\t0\t0\tGuard\t-"},
          {"One\tRou\tRou\t5\t5\t0\t0"});
    g_NPCManager.nm_Load("none");
    // Placed and sorted: handles ascending, a failed one last.
    g_NPCManager.nm_Entry(0).handle = 40;
    g_NPCManager.nm_Entry(1).handle = 90;
    g_NPCManager.nm_Entry(2).handle = 0xFFFF;
    // An index from nm_Count() upward reaches the run-time slots. Slot 7 is taken rather than slot
    // 0, so the find has to go past slots that are not in use.
    NPCEntry& dynamic = g_NPCManager.nm_Entry(g_NPCManager.nm_Count() + 7);
    // The fields are row, role and handle. The run-time entry borrows the row and role of table
    // entry 0 and differs from it in the handle alone.
    dynamic = {g_NPCManager.nm_Entry(0).row, g_NPCManager.nm_Entry(0).role, 60};
    EXPECT_EQ(g_NPCManager.nm_FindNPC(90), &g_NPCManager.nm_Entry(1));
    EXPECT_EQ(g_NPCManager.nm_FindNPC(60), &dynamic);
    EXPECT_EQ(g_NPCManager.nm_FindNPC(61), nullptr);
    // 0xFFFF marks an NPC that was not placed. It must not be found as a handle, even though entry
    // 2 holds exactly that value.
    EXPECT_EQ(g_NPCManager.nm_FindNPC(0xFFFF), nullptr);
    EXPECT_EQ(g_NPCManager.nm_FindNPCRow(40), g_NPCManager.nm_Entry(0).row);
    EXPECT_EQ(g_NPCManager.nm_FindNPCRow(60), nullptr);  // the way-finding's 9219
    // A run-time NPC shares its table row's role.
    EXPECT_EQ(g_NPCManager.nm_FindNPC(60)->role, g_NPCManager.nm_Entry(0).role);
    MobServiceImpl service;
    uint8_t key[20];
    EXPECT_TRUE(service.nm_GateKey(40, key));
    // The gate key is given for a table entry only. The run-time NPC 60 has the same gate role and
    // row as 40 and counts as a gate in the next check, yet no key is handed out for it.
    EXPECT_FALSE(service.nm_GateKey(60, key));
    EXPECT_TRUE(service.nm_IsGate(60));
    EXPECT_FALSE(service.nm_IsGate(90));
    g_NPCManager.nm_ReleaseDynamicNPC(60);
    EXPECT_EQ(g_NPCManager.nm_FindNPC(60), nullptr);
    g_NPCManager.nm_ReleaseDynamicNPC(40);  // table entries stay
    EXPECT_NE(g_NPCManager.nm_FindNPC(40), nullptr);
}

// Counts the click scripts that run.
class ScriptCount : public lua::Service {
public:
    // Runs no Lua at all. It sorts the call by the kind of its argument, so a test can tell a
    // click from a menu step, and it returns 1 to the caller whatever the kind.
    int32_t lss_FuncExec(LuaScriptScenario*, const char*, LuaScriptArgument::LuaArgumentDefault& a) override {
        if (a.la_Kind() == LuaScriptArgument::LuaArgumentKind::NPCClick) ++clicks;
        if (a.la_Kind() == LuaScriptArgument::LuaArgumentKind::NPCMenu) ++menus;
        return 1;
    }
    // Gives the object a script (any address; the service above runs it).
    void Script(OrvelObject& o) { o.so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(this); }
    int clicks = 0, menus = 0;
};

class NPCClick : public ::testing::Test {
protected:
    // Runs once, before the first fixture object is built, so the object manager is ready when the
    // map members are constructed on it. The manager is global and may have been initialized by
    // another suite, hence the question before initializing it.
    static void SetUpTestSuite() {
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallMobService();
    }
    void SetUp() override {
        lua::Install(&scripts);
        player = map.Place(ObjectKind::Player, 5000, 5000);
        ASSERT_NE(player, nullptr);
        // The click handlers keep the player's conversation and open menus in this state, so it is
        // attached before the first click.
        player->so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(*player));
    }
    // The installed service is a member of the fixture. It is taken out here so that no pointer to
    // it is left when the fixture is destroyed.
    void TearDown() override { lua::Install(nullptr); }
    // Sends the click as the client would: the body is the two-byte handle of the object, passed
    // with its length of 2.
    void Click(OrvelObject& o) {
        const uint16_t h = uint16_t(o.so_OwnHandle());
        NPCConversation::sp_NC_ACT_NPCCLICK_CMD(*player, reinterpret_cast<const uint8_t*>(&h), 2);
    }
    zone_test::ScopedTempDir dir;  // the log lines
    ScriptCount scripts;
    scan_test::ScanMap map{g_OrvelObjectManager};
    scan_test::ScanMap other{g_OrvelObjectManager, 20000, 20000, "Other"};
    OrvelObject* player = nullptr;
};

// The rows after the first depart from it in one respect each, so a wrong result points at its
// cause. The reach is inclusive: from x 5000 a mob at 6000 still answers, and one at 6001 does
// not.
TEST_F(NPCClick, OnlyWhatThePlayerCouldTalkToRunsItsScript) {
    struct Case {
        const char* what;
        int32_t dx;
        bool otherMap, otherDimension, hidden;
        uint8_t layer;
        bool runs;
    } cases[] = {
        {"beside him", 10, false, false, false, 0, true},
        {"exactly 1000 away", 1000, false, false, false, 0, true},
        {"1001 away", 1001, false, false, false, 0, false},
        {"on another map", 10, true, false, false, 0, false},
        {"in another dimension", 10, false, true, false, 0, false},
        {"taken off its map", 10, false, false, true, 0, false},
        {"on a sub-layer he cannot see", 10, false, false, false, 2, false},
    };
    // The player stands on sub-layer 1. The rows with layer 0 show that he can see that one from
    // there, so in the last row layer 2 is the sole reason for the refusal.
    player->so_GetFieldState()->subLayer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrvelObject* mob = (c.otherMap ? other : map).Place(ObjectKind::Mob, 5000 + c.dx, 5000);
        ASSERT_NE(mob, nullptr);
        if (c.otherDimension) mob->so_SetDimension(7, 7);
        // Only the mark is cleared. The object keeps its handle and its place, so the refusal has
        // to come from the mark.
        if (c.hidden) mob->so_SetMarked(false);
        mob->so_GetFieldState()->subLayer = c.layer;
        scripts.Script(*mob);
        scripts.clicks = 0;
        Click(*mob);
        EXPECT_EQ(scripts.clicks, c.runs ? 1 : 0);
    }
    // A click without its handle is refused, nothing runs.
    scripts.clicks = 0;
    NPCConversation::sp_NC_ACT_NPCCLICK_CMD(*player, reinterpret_cast<const uint8_t*>("\x01"), 1);
    EXPECT_EQ(scripts.clicks, 0);
}


// The frames of a player's output batch, command word first.
std::vector<std::string> Sent(OrvelObjectClass::OrvelPlayer& p) {
    std::vector<std::string> out;
    const char* d = p.sp_OutputBatch().pcb_Data();
    int32_t at = 0;
    while (at < p.sp_OutputBatch().pcb_Length()) {
        // A frame starts with its length in one byte, or with a 0 followed by a two-byte length
        // when it is longer than 255. The cast matters: the menu frame of 210 bytes has the length
        // byte 0xD2, which a signed char would turn into a negative number.
        uint32_t n = uint8_t(d[at]);
        int head = 1;
        if (n == 0) {
            uint16_t n16;
            std::memcpy(&n16, d + at + 1, 2);
            n = n16, head = 3;
        }
        out.emplace_back(d + at + head, n);
        // The length counts the frame without its prefix, so the step to the next frame is the
        // prefix of 1 or 3 bytes plus n.
        at += head + int32_t(n);
    }
    // Emptying the batch makes each call return just what was sent since the last one. The tests
    // also call it for that effect alone.
    p.sp_OutputBatch().pcb_Clear();
    return out;
}

// The command word lies low byte first, with the department above bit 10. For 15/1 that is 0x3C01,
// sent as 01 3C.
uint16_t Word(const std::string& f) { return uint16_t(uint8_t(f[0]) | uint8_t(f[1]) << 8); }

// The three NPCs are talked to one after the other by the same player. Each conversation must be
// finished before the next click, since an open menu makes the clicked gate stay silent.
TEST_F(NPCClick, AGateOfOneDestinationAsksYesNoOfSeveralSendsItsList) {
    zone_test::WriteFile(dir.path() / "9Data/Orvel/World/NPC.txt",
                         "#table\tOrvelNPC\n#columntype\tstring[33]\tstring[13]\tstring[7]\tdwrd\tdwrd\tword\tbyte\t"
                         "string[20]\tstring[20]\n#columnname\tMob\tMap\tU\tX\tY\tD\tAsk\tRole\tArg\n"
                         "#record\tGatekeeper\tScanMap\t-\t5010\t5000\t0\t0\tGate\tOne\n"
                         "#record\tGatekeeper\tScanMap\t-\t5020\t5000\t0\t0\tGate\tThree\n"
                         "#record\tShopkeeper\tScanMap\t-\t5030\t5000\t0\t1\tNPCMenu\tGuild\n"
                         "#table\tLinkTable\n#columntype\tstring[20]\tstring[33]\tstring[33]\tdwrd\tdwrd\tword\tbyte\n"
                         "#columnname\tKey\tServer\tClient\tX\tY\tR\tParty\n"
                         "#record\tOne\tRouN\tRouN\t1\t1\t0\t1\n#record\tThree\tRouN\tRouN\t2\t2\t0\t1\n"
                         "#record\tThree\tRou\tRou\t3\t3\t0\t1\n#record\tThree\tDun\tDun\t4\t4\t0\t1\n#end\n");
    std::filesystem::create_directories(dir.path() / "Zone");
    std::filesystem::current_path(dir.path() / "Zone");
    g_NPCManager.nm_Load("none");
    OrvelObject* npcs[3];
    for (uint32_t i = 0; i < 3; ++i) {
        npcs[i] = map.Place(ObjectKind::NPC, 5010 + 10 * int32_t(i), 5000);
        ASSERT_NE(npcs[i], nullptr);
    }
    // The table part is sorted by handle, as placing leaves it.
    std::sort(npcs, npcs + 3, [](OrvelObject* a, OrvelObject* b) { return a->so_OwnHandle() < b->so_OwnHandle(); });
    // After the sort npcs[i] belongs to table row i, whatever order the handles were given out in.
    // The role is prepared with the object that now carries its handle.
    for (uint32_t i = 0; i < 3; ++i) {
        NPCEntry& e = g_NPCManager.nm_Entry(i);
        e.handle = uint16_t(npcs[i]->so_OwnHandle());
        e.role->nrb_Prepare(*npcs[i], e.role->nrb_Argument());
    }
    // A player of level 10 in no party.
    static struct Level10 : player::ObjectOps {
        uint8_t so_GetLevel(const OrvelObject&) override { return 10; }
    } level10;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &level10);
    auto& p = static_cast<OrvelObjectClass::OrvelPlayer&>(*player);
    p.so_FirstActionAfterSocketConnect();  // its packets go to its batch
    *p.so_GetLocation() = {5000, 5000};
    p.so_SetMode(1);
    p.so_SetMarked(true);
    p.so_SetFieldMap(&map.field);
    p.so_SetDimension(0, 0);
    // Throws away whatever the set-up above has sent, so the next call holds the answer to the
    // click and nothing else.
    Sent(p);
    Click(*npcs[0]);
    std::vector<std::string> out = Sent(p);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Word(out[0]), 15 << 10 | 1);
    // The server menu is 144 bytes and then 33 for each answer. Yes and No make two, which gives
    // 210.
    ASSERT_EQ(out[0].size(), 144u + 2 * 33);
    EXPECT_EQ(uint16_t(uint8_t(out[0][131]) | uint8_t(out[0][132]) << 8), npcs[0]->so_OwnHandle());

    // While that menu is open the gate does nothing; the answer "No" ends it.
    Click(*npcs[1]);
    EXPECT_TRUE(Sent(p).empty());
    // In this menu the answer 1 is the No. In the menu-ask further down 1 is the yes, so the two
    // must not be mixed up.
    const uint8_t no = 1;
    NPCConversation::sp_NC_MENU_SERVERMENU_ACK(*player, &no, 1);
    EXPECT_EQ(NPCConversation::sp_GetOpenNPC(*player), 0xFFFF);
    Sent(p);

    Click(*npcs[1]);
    out = Sent(p);
    ASSERT_EQ(out.size(), 1u);
    // 15 bytes of head and five places of 12 bytes make 75, however many destinations the gate
    // has. Here three are filled, so the last two places, 24 bytes from offset 15 + 36, are zero.
    ASSERT_EQ(out[0].size(), 75u);
    EXPECT_EQ(Word(out[0]), 6 << 10 | 31);
    EXPECT_EQ(uint8_t(out[0][14]), 3);
    // The second place starts at 15 + 12 with the map name, which is that of the second link row
    // of the key Three.
    EXPECT_EQ(out[0].substr(15 + 12, 3), "Rou");
    EXPECT_EQ(out[0].substr(15 + 36, 24), std::string(24, '\0'));

    // The menu-ask (8/28) carries the NPC's monster id; the role acts on the
    // answer 1 only.
    Click(*npcs[2]);
    out = Sent(p);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::string("\x1c\x20", 2) + std::string(2, char(0xFF)));  // no monster data: 0xFFFF
    const uint8_t later = 0, yes = 1;
    NPCConversation::sp_NC_ACT_NPCMENUOPEN_ACK(*player, &later, 1);
    // The answer 0 sends nothing and leaves the conversation open, which is why the yes right
    // after it is still accepted.
    EXPECT_TRUE(Sent(p).empty());
    NPCConversation::sp_NC_ACT_NPCMENUOPEN_ACK(*player, &yes, 1);
    out = Sent(p);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Word(out[0]), 15 << 10 | 12);  // the guild menu
    // The guild menu now counts as open for the player and keeps the storage out.
    EXPECT_FALSE(MobPlayerState::Of(*player)->menus.dmc_CanMenuOpen(kMenuStorage));
    // Walking away more than 1000 ends the conversation at the next menu step.
    *player->so_GetLocation() = {5000, 6001};
    // The player is at y 6001 and the NPC at y 5000, so y alone is 1001 apart, one more than the
    // reach.
    NPCConversation::sp_NC_ACT_NPCMENUOPEN_ACK(*player, &yes, 1);
    EXPECT_TRUE(Sent(p).empty());
    EXPECT_TRUE(MobPlayerState::Of(*player)->menus.dmc_CanMenuOpen(kMenuStorage));
    g_NPCManager.nm_Clear();
    // The table is global, so the level-10 operations are taken out again for the tests that
    // follow.
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

// The clock the server reads while Tick is its source. A tick is a tenth of a second, so the five
// seconds of the next test are 50 ticks.
uint32_t g_tick = 0;
uint32_t Tick() { return g_tick; }

TEST_F(NPCClick, ADeadRunTimeNPCLeavesFiveSecondsLaterAndOneOutsideItsMapAtOnce) {
    ServerTick::SetSource(&Tick);
    g_tick = 100;
    mob::NPCSpawnOps ops;
    OrvelObject* dead = map.Place(ObjectKind::NPC, 5000, 5000);
    ASSERT_NE(dead, nullptr);
    // The handle is kept because the pointer must not be used once the routine has freed the
    // object. The manager is asked by handle instead.
    const uint16_t h = uint16_t(dead->so_OwnHandle());
    dead->so_SetMode(3);
    mob::MobSpawnState::Of(*dead)->deathTick = 100;
    mob::MobSpawnState::Of(*dead)->deathTold = 1;
    // Death was at tick 100, so 149 is one tick short of the five seconds and the NPC has to be
    // there still. At 150 it goes.
    g_tick = 149;
    ops.sm_AIRoutine(*dead);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), dead);
    g_tick = 150;
    ops.sm_AIRoutine(*dead);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);

    // x equal to the map's width is outside it.
    OrvelObject* edge = map.Place(ObjectKind::NPC, 20000, 100);
    ASSERT_NE(edge, nullptr);
    const uint16_t e = uint16_t(edge->so_OwnHandle());
    ops.sm_AIRoutine(*edge);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(e), nullptr);
    EXPECT_NE(zone_test::AllLogText().find("fm_IsInFieldSize : NPC"), std::string::npos);
    // Takes the test clock out, or later tests would see time stand still at 150.
    ServerTick::SetSource(nullptr);
}

} // namespace
