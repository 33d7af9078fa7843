// The quest data file, the QuestParser constants, the scenario shelf and the
// map scenarios as the loading stages use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/QuestParserData.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioFilms.h"
#include "script/ScenarioHost.h"
#include "script/ScriptServiceImpl.h"
#include "support/TempDir.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

namespace {

namespace fs = std::filesystem;

// Writes small quest, constant and script files into a temporary folder, loads them, and checks
// both what is found and what a refused file leaves behind. The player quest lists are tested
// apart, on a block divided among the slots of an object pool. The scenario tests first read a
// script onto a shelf and then find it or start films by its name; films look names up on the
// global shelf, so those tests clear it before and after.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A script's stored length includes its terminator, and building a string from a C string drops
// it, so it is put back here; an empty script is therefore one byte long.
CQuestData::Quest QuestWithScripts(const char* start, const char* doing, const char* end) {
    CQuestData::Quest q;
    q.start = std::string(start) + '\0';
    q.doing = std::string(doing) + '\0';
    q.end = std::string(end) + '\0';
    return q;
}

TEST(QuestData, LoadsEveryQuestAndFindsTheFirstOfAnId) {
    zone_test::ScopedTempDir dir;
    zone_test::WriteFile("q.orv", Bytes(CQuestData::BuildFile({{7, QuestWithScripts("A", "BB", "CCC")},
                                                               {9, QuestWithScripts("", "", "")},
                                                               {7, QuestWithScripts("X", "Y", "Z")}})));
    CQuestData data;
    ASSERT_EQ(data.Load("q.orv", 0), 1);
    EXPECT_EQ(data.GetErrorType(), 0);
    EXPECT_EQ(data.GetQuestCount(), 3u);
    ASSERT_NE(data.GetQuest(7), nullptr);
    EXPECT_STREQ(data.GetStartScript(7), "A");
    EXPECT_STREQ(data.GetDoingScript(7), "BB");
    EXPECT_STREQ(data.GetEndScript(7), "CCC");
    EXPECT_EQ(data.GetQuestByIndex(2)->StartScriptLength, 2);  // "X" and its terminator
    EXPECT_EQ(data.GetQuestByIndex(2)->ID, 7);
    // Each of the three one-letter scripts takes 2 bytes with its terminator: 3 * 2 = 6 on top of
    // the fixed part.
    EXPECT_EQ(data.GetQuestByIndex(2)->TotalSize, CQuestData::kFixedSize + 6);
    EXPECT_EQ(data.GetQuest(8), nullptr);
    // For an unknown id the quest lookup gives null, but the script lookup gives an empty string.
    EXPECT_STREQ(data.GetStartScript(8), "");
}

TEST(QuestData, RefusesABadFileWithItsErrorKindAndKeepsNothing) {
    zone_test::ScopedTempDir dir;
    std::string good = Bytes(CQuestData::BuildFile({{1, QuestWithScripts("start", "doing", "end")}}));
    std::string version7 = good;
    // The version number sits at the start of the file. Both 5 and 7 are refused, so the check is
    // more than a minimum.
    version7[0] = 7;
    struct Case {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"short header", good.substr(0, 3), 2},
        {"version 7", version7, 3},
        {"version 5", std::string(1, '\5') + good.substr(1), 3},
        {"cut in the end script", good.substr(0, good.size() - 1), 4},
        {"cut in the fixed part", good.substr(0, 100), 4},
    };
    for (const Case& c : cases) {
        // The same object first loads a good file with quest 5, so an old quest that outlived the
        // failed load would show.
        zone_test::WriteFile("q.orv", Bytes(CQuestData::BuildFile({{5, QuestWithScripts("a", "b", "c")}})));
        CQuestData data;
        ASSERT_EQ(data.Load("q.orv", 0), 1);
        zone_test::WriteFile("q.orv", c.bytes);
        EXPECT_EQ(data.Load("q.orv", 0), 0) << c.name;
        EXPECT_EQ(data.GetErrorType(), c.error) << c.name;
        EXPECT_EQ(data.GetQuestCount(), 0u) << c.name;
        EXPECT_EQ(data.GetQuest(5), nullptr) << c.name;
    }
    CQuestData data;
    EXPECT_EQ(data.Load("missing.orv", 0), 0);
    EXPECT_EQ(data.GetErrorType(), 1);
    // A file with no quests is valid, unlike one cut short: it loads with a count of 0.
    zone_test::WriteFile("q.orv", Bytes(CQuestData::BuildFile({})));
    EXPECT_EQ(data.Load("q.orv", 0), 1);
    EXPECT_EQ(data.GetQuestCount(), 0u);
}

TEST(QuestParserConstants, NamesAreUniqueAndEveryLineHasOne) {
    zone_test::ScopedTempDir dir;
    // Names differ by case, so the first two lines are no duplicates. A tab before the name, a tab
    // between name and number and a CR at the line's end are accepted.
    zone_test::WriteFile("qp.txt", "BossMob 2\nbossmob -7\n\tSlime\t11\r\n");
    ASSERT_TRUE(LoadQuestParserData("qp.txt"));
    int32_t v = 0;
    EXPECT_TRUE(FindQuestParserData("BossMob", &v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(FindQuestParserData("bossmob", &v));
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(FindQuestParserData("Slime", &v));
    EXPECT_EQ(v, 11);
    v = 99;
    EXPECT_FALSE(FindQuestParserData("Wolf", &v));
    EXPECT_EQ(v, 99);

    zone_test::WriteFile("qp.txt", "BossMob 2\n\nSlime 11\n");
    EXPECT_FALSE(LoadQuestParserData("qp.txt"));
    zone_test::WriteFile("qp.txt", "BossMob 2\nBossMob 3\n");
    EXPECT_FALSE(LoadQuestParserData("qp.txt"));
    // A name whose number is missing or is no number fails like an empty line.
    for (const char* bad : {"BossMob two\n", "BossMob\n", "BossMob 2x\n", "BossMob 99999999999\n"}) {
        zone_test::WriteFile("qp.txt", bad);
        EXPECT_FALSE(LoadQuestParserData("qp.txt")) << bad;
        // "2x" fails for what follows the digits and 99999999999 for being past 32 bits. A refused
        // load leaves the table empty rather than partly filled.
        EXPECT_TRUE(gQuestParserData.empty()) << bad;
    }
    EXPECT_FALSE(LoadQuestParserData("missing.txt"));
}

TEST(PlayerQuestList, ReservesRoomForEveryQuest) {
    CQuest quests;
    ASSERT_TRUE(quests.Reserve(3000));
    EXPECT_EQ(quests.Capacity(), 3000);
    EXPECT_EQ(quests.Count(), 0);
    ASSERT_TRUE(quests.Reserve(10));  // a smaller list keeps the larger array
    EXPECT_EQ(quests.Capacity(), 3000);
    ASSERT_TRUE(quests.Reserve(0));
    EXPECT_FALSE(quests.Reserve(-1));
}

// The start's block gives each player slot its own zeroed list; a list
// asked to grow past it takes an array of its own.
TEST(PlayerQuestList, EachPlayerSlotTakesItsOwnPartOfTheStartBlock) {
    OrvelObjectManager pools;
    pools.som_Initialize();
    // One block serves all player slots with room for 4 records each. It is set up before the
    // lists are fetched, which then have their capacity without a Reserve of their own.
    ASSERT_TRUE(CQuest::ReserveForPlayers(ObjectPoolCapacity(ObjectKind::Player), 4));
    ObjectHandle h1 = kNoObject, h2 = kNoObject;
    OrvelObjectClass::OrvelObject* first = pools.som_AllocObject(&h1, ObjectKind::Player);
    OrvelObjectClass::OrvelObject* second = pools.som_AllocObject(&h2, ObjectKind::Player);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    CQuest& a = CQuest::OfPlayer(*first);
    CQuest& b = CQuest::OfPlayer(*second);
    EXPECT_EQ(a.Capacity(), 4);
    EXPECT_EQ(b.Capacity(), 4);
    auto store = [](CQuest& q, uint8_t mark) {
        std::vector<uint8_t> records(4 * CQuest::kRecordSize, 0);
        for (int i = 0; i < 4; ++i) {
            records[i * CQuest::kRecordSize] = uint8_t(10 + i);
            // Byte 31 of a record is the second byte of Clock: with the mark 0xEE and the bytes
            // around it 0, Clock reads 0xEE00, and shifting it by 8 gives the mark back.
            records[i * CQuest::kRecordSize + 31] = mark;
        }
        q.StoreDoing(true, records.data(), 4);
    };
    store(a, 0xEE);
    // Both lists are filled to capacity before either is read, so parts that overlapped would show
    // the wrong mark.
    store(b, 0x11);
    ASSERT_EQ(a.Count(), 4);
    ASSERT_EQ(b.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.GetRecord(i)->Clock >> 8, 0xEE) << i;
        EXPECT_EQ(b.GetRecord(i)->Clock >> 8, 0x11) << i;
    }
    ASSERT_TRUE(a.Reserve(6));  // past the slot's part: an array of its own
    EXPECT_EQ(a.Capacity(), 6);
    // Growing does not carry the records over: the list starts again at 0, while b's part of the
    // block keeps its own.
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.GetRecord(3)->Clock >> 8, 0x11);
}

class ScenarioShelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scripts are written under ../9Data, so the working directory has to be a folder inside
        // the temporary one for them to land there too.
        fs::create_directories("zone");
        fs::current_path("zone");
        shelf_.sbs_Clear();
    }
    static void Script(const std::string& path) { 
        fs::create_directories(fs::path(path).parent_path());
        zone_test::WriteFile(path, "-- script\n");
    }
    zone_test::ScopedTempDir dir_;
    ScenarioBookShelfClass shelf_;
};

TEST_F(ScenarioShelfTest, AQuillScriptWinsOverALuaScriptOfTheSameName) {
    Script("../9Data/Orvel/ScenarioBookShelf/Wedding/Wedding.ps");
    Script("../9Data/Orvel/LuaScript/Wedding/Wedding.lua");
    Script("../9Data/Orvel/LuaScript/Dungeon.lua");
    ASSERT_TRUE(shelf_.sbs_Read("Wedding/Wedding"));
    ASSERT_TRUE(shelf_.sbs_Read("Dungeon"));
    // No book has the index -5, so it shows whether a lookup wrote to the variable; a miss leaves
    // it alone.
    int32_t index = -5;
    const auto* wedding = shelf_.sbs_GetScenarioBook("Wedding/Wedding", &index);
    ASSERT_NE(wedding, nullptr);
    EXPECT_EQ(wedding->sb_ScriptType(), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(shelf_.sbs_GetScenarioBook("Dungeon")->sb_ScriptType(), 2);
    // The same name again gives a second book, which lookups find.
    ASSERT_TRUE(shelf_.sbs_Read("Dungeon"));
    shelf_.sbs_GetScenarioBook("Dungeon", &index);
    EXPECT_EQ(index, 2);
    index = -5;
    EXPECT_EQ(shelf_.sbs_GetScenarioBook("Nowhere", &index), nullptr);
    EXPECT_EQ(index, -5);
    EXPECT_FALSE(shelf_.sbs_Read("Nowhere"));
    EXPECT_EQ(shelf_.sbs_Count(), 3u);
}

// A map whose scenario player is the script subsystem's.
struct FilmMap {
    FilmMap() { map.fm_SetScenarioPlayer(std::make_unique<ScenarioCinema>()); }
    // The cast holds because the constructor installed a ScenarioCinema and nothing in these tests
    // replaces it.
    const ScenarioCinema& Films() const { return *static_cast<const ScenarioCinema*>(map.fm_GetScenarioPlayer()); }
    FieldMap map;
};

TEST_F(ScenarioShelfTest, AMapWhoseScenarioBeginsWithADashStartsNone) {
    Script("../9Data/Orvel/LuaScript/Town.lua");
    // PlayMapScenarios is given no shelf and uses the global one, not the fixture's shelf_.
    g_ScenarioBookShelf.sbs_Clear();
    ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Town"));
    FilmMap town, field, dashed, unknown;
    MapScenarioEntry maps[] = {
        {&town.map, "Town"}, {&field.map, "-"}, {&dashed.map, "-Town"}, {&unknown.map, "Lost"}};
    // "-Town" names a scenario that is on the shelf once its dash is taken off, so it is the dash
    // that stops it; "Lost" was not read onto the shelf. The answer counts the films started.
    EXPECT_EQ(PlayMapScenarios(maps, 4), 1);
    EXPECT_EQ(town.Films().cc_Playing(), 1);
    EXPECT_STREQ(town.Films().cc_NameAt(0), "Town");
    EXPECT_EQ(field.Films().cc_Playing(), 0);
    EXPECT_EQ(dashed.Films().cc_Playing(), 0);
    EXPECT_EQ(unknown.Films().cc_Playing(), 0);
    g_ScenarioBookShelf.sbs_Clear();
}

TEST_F(ScenarioShelfTest, AMapPlaysAtMostEightFilms) {
    Script("../9Data/Orvel/LuaScript/Town.lua");
    g_ScenarioBookShelf.sbs_Clear();
    ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Town"));
    ScenarioCinema films;
    // Each start answers 0, which means success and not the slot used; the same name may fill all
    // the slots. With none free the answer is -1.
    for (int i = 0; i < ScenarioCinema::kSlots; ++i) EXPECT_EQ(films.cc_PlayFilm("Town", nullptr, nullptr), 0);
    EXPECT_EQ(films.cc_PlayFilm("Town", nullptr, nullptr), -1);
    EXPECT_EQ(films.cc_Playing(), ScenarioCinema::kSlots);
    // A stopped film frees its slot for the next.
    films.cc_StopFilm("Town", nullptr);
    EXPECT_EQ(films.cc_PlayFilm("Town", nullptr, nullptr), 0);
    g_ScenarioBookShelf.sbs_Clear();
}

} // namespace
