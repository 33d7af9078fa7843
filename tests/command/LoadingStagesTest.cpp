// The real zoneserver loads a generated world through its sixteen stages,
// and stops in the stage whose data is wrong.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "script/CQuestData.h"
#include "support/ChildProcess.h"
#include "support/ServerWorld.h"
#include "support/TempDir.h"


namespace {

namespace fs = std::filesystem;

// Every progress line of a full start, in order.
const std::vector<std::string> kStageLines = {
    "ZoneServer::zs_start_old",
    // sky
    "Player Buffer size : 1500",
    // home
    "DamageBySoul", "MobRegist", "MobDataBox", "MapData", "ItemData", "ItemGroupClassifier", "SubAbstateDic",
    "AbstateDic", "RandomOptionTable", "DamageByAngle_Mob", "DamageByAngle_Chr", "../9Data/Orvel/UseClassTypeInfo.orv",
    // wide
    "bmpdata", "fieldlist", "skilldatabox", "passivedatabox", "upgradedatabox", "merchantcity", "gathertable",
    "recipebook", "useditemeffect", "kqreward",
    // sun
    "ridedatabox", "ui_ride", "Roaming Data", "miscdatatable",
    // star
    "gMiniHouseObjEffect", "minihouseenduredatabox", "gMiniHouseDiceRate", "gMiniHouseDiecGame",
    "gMiniHouseDiceDividind", "ItemMixData",
    // moon
    "itemmall", "ItemEquipTable", "zipc_SetNextIP", "gCharacterTitleData", "CharacterTitleStateServer",
    "gAnnounceSystem", "gClassName", "gItemUpgrade",
    // full
    "ORV - AccUpGradeInfo.orv", "_MultiHitTable",
    // sink
    "gItemDismantle", "gQuestData", "gQuestParserData", "gQuestData",
    // sleep
    "mobdatabox", "NPCAction - Condition Manager", "NPCAction - Action Manager", "NPCAction - Trigger Dictionary",
    "gActionViewInfo", "gMapLinkPoint", "gMapWayPoint", "gGambleHouse", "gGambleExchangeMaxCoin",
    "gGBJoinGameMember;", "gGBDiceDividind", "gGBDiceGame", "gGBDiceRate", "gNpcSchedule", "gReactionType",
    "gAdminLvSet", "JobEquipInfo", "ORV - ViewData Checksum - AbStateView.orv",
    "ORV - ViewData Checksum - ActiveSkillView.orv", "ORV - ViewData Checksum - CharacterTitleStateView.orv",
    "ORV - ViewData Checksum - EffectViewInfo.orv", "ORV - ViewData Checksum - ItemShopView.orv",
    "ORV - ViewData Checksum - ItemViewInfo.orv", "ORV - ViewData Checksum - MapViewInfo.orv",
    "ORV - ViewData Checksum - MobViewInfo.orv", "ORV - ViewData Checksum - NPCViewInfo.orv",
    "ORV - ViewData Checksum - PassiveSkillView.orv", "ORV - ViewData Checksum - ProduceView.orv",
    "ORV - ViewData Checksum - CollectCardView.orv", "ORV - ViewData Checksum - GTIView.orv",
    "ORV - ViewData Checksum - ItemViewEquipTypeInfo.orv", "ORV - MobConditionServer.orv", "ORV - SingleData.orv",
    "ORV - MarketSearchInfo.orv", "ORV - MoverUpgrade.orv", "ORV - PupMain.orv", "ORV - BadNameFilter.orv",
    "ORV - StateItem.orv", "ORV - ChatColor.orv", "ORV - TermExtendMatch.orv", "ORV - MinimonInfo.orv",
    "ORV - MinimonAutoUseItem.orv", "ORV - ChargedDeletableBuff.orv", "ORV - KQItem.orv", "ORV - BRAccUpgrade.orv",
    "ORV - BRAccUpgradeInfo.orv",
    // tough
    "itemusefunction", "magiccontainer", "mobattseq", "chargedbuffdatabox", "minihousedatabox",
    "minihousefurnituredatabox", "minihouseobjanidatabox", "kqregentable", "g_AIScriptMobContainer",
    "g_AIScriptPetContainer", "OrvDataFile",
    // open
    "npcmanager", "::fieldlist.l_4AllInList", "Load end",
};

// The lines up to and including the given one.
std::vector<std::string> LinesThrough(const std::string& last, int occurrence = 1) {
    // Collects the expected lines up to the wanted one. The occurrence is needed because
    // "gQuestData" is in the list twice: with 2 the walk passes the first and stops at the second.
    // A name that is not in the list fails the test and returns the whole list.
    std::vector<std::string> out;
    for (const std::string& l : kStageLines) {
        out.push_back(l);
        if (l == last && --occurrence == 0) return out;
    }
    ADD_FAILURE() << last << " is not a stage line";
    return out;
}

class LoadingStagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs, with pid_ at -1.
        if (!zone_test::BuildDir()) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        zone_test::ServerWorld world;
        ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world));
        folder_ = world.folder;
        data_ = world.root / "9Data" / "Orvel";
        ASSERT_TRUE(zone_test::InstallServerUnit(world));
    }
    void TearDown() override {
        // The guard is essential: kill with -1 would signal every process this user is allowed to
        // signal. pid_ is positive only while a started server has not been waited for.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            // Collects the killed server, so that no zombie is left behind.
            waitpid(pid_, nullptr, 0);
        }
        // Child processes inherit the environment, so a value left here would reach the servers of
        // later tests.
        unsetenv("ZONE_UNIT_DIR");
    }

    static pid_t Spawn(const std::vector<std::string>& args) { return zone_test::SpawnProcess(args); }

    // Reads the whole file again on each call. The server may be writing at the same time, so the
    // last line can be incomplete; callers compare full lines and simply look again.
    std::vector<std::string> MessageLines() {
        std::vector<std::string> lines;
        std::istringstream in(zone_test::ReadFile(folder_ / "Message.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Every file of the server folder whose name starts with the prefix.
    std::string LogsStartingWith(const char* prefix) {
        // The directory is walked in no fixed order, so search the joined text for a message but
        // do not rely on which file comes first.
        std::string text;
        for (const auto& f : fs::directory_iterator(folder_))
            if (f.path().filename().string().rfind(prefix, 0) == 0) text += zone_test::ReadFile(f.path());
        return text;
    }
    // The assert lines but the one the sample world asks for: its weapon
    // merchant sells from the shop table and has no list file.
    std::string UnexpectedAsserts() {
        std::string kept, text = LogsStartingWith("Assert");
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            // Moves past the newline so that it stays part of the line. A last line without one
            // ends at the end of the text.
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, end - at);
            // Matches the full message with its path, so a read error for another list file still
            // counts as unexpected.
            if (line.find("nilt_ReadTable : Read error[../9Data/Orvel/NPCItemList/Gatekeeper.txt]") == std::string::npos)
                kept += line;
            at = end;
        }
        return kept;
    }

    // Runs the server until "Load end" (true) or until it ends (its exit
    // code in *code, false). The bound only stops a hung start: a loaded
    // machine may take minutes to read the tables.
    bool StartUntilLoaded(int* code) {
        pid_ = Spawn({(folder_ / "zoneserver").string()});
        // The steady clock is not moved by changes of the system time, so the limit stays 300
        // seconds.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // With WNOHANG the call returns 0 while the server still runs and its pid once it has
            // ended.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process has been collected and its number may be given to another one, so
                // TearDown must no longer signal it. A server ended by a signal has no exit code
                // and reports -1.
                pid_ = -1;
                *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return false;
            }
            std::vector<std::string> lines = MessageLines();
            if (std::find(lines.begin(), lines.end(), "Load end") != lines.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        *code = -2;
        // The -2 tells a hung start from an exit code and from death by a signal. The server is
        // still running here, and TearDown ends it.
        return false;
    }
    // A start that must fail: the fatal exit's code.
    int FailedStart() {
        int code = 0;
        // A server that loads after all fails here and returns 0. One that hangs returns -2, so
        // the callers' comparison with 3 fails too.
        EXPECT_FALSE(StartUntilLoaded(&code));
        return code;
    }
    // Sets the scenario column of one map's field-list row.
    void SetMapScenario(const std::string& map, const std::string& scenario) {
        fs::path field = data_ / "World" / "Field.txt";
        std::istringstream in(zone_test::ReadFile(field));
        std::string out;
        bool found = false;
        for (std::string line; std::getline(in, line);) {
            // The tab after the map name makes the match exact: "Rou" does not hit the row of
            // "RouN".
            if (line.rfind("#record\t" + map + "\t", 0) == 0) {
                std::vector<std::string> cells;
                std::istringstream row(line);
                for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
                // The row must have at least 18 cells, as index 17 is written without a check.
                cells[kScenarioCell] = scenario;
                line = cells[0];
                for (size_t i = 1; i < cells.size(); ++i) line += "\t" + cells[i];
                found = true;
            }
            // The file is written back line by line, changed or not, and each line ends with a
            // newline.
            out += line + "\n";
        }
        // A wrong map name leaves the helper before the file is written, so the field list stays
        // as it was.
        ASSERT_TRUE(found) << map;
        zone_test::WriteFile(field, out);
    }
    // "#record", then the columns: the scenario is the seventeenth.
    static constexpr size_t kScenarioCell = 17;

    void WriteQuests(uint32_t count) {
        std::vector<std::pair<uint16_t, CQuestData::Quest>> quests(count);
        // The ids run from 1 to count and are 16 bits wide, so a count above 65535 would repeat
        // ids.
        for (uint32_t i = 0; i < count; ++i) quests[i].first = uint16_t(i + 1);
        std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
        zone_test::WriteFile(data_ / "QuestData.orv", std::string(bytes.begin(), bytes.end()));
    }

    zone_test::ScopedTempDir dir_;
    fs::path folder_;
    fs::path data_;
    pid_t pid_ = -1;
};

TEST_F(LoadingStagesTest, AGeneratedWorldLoadsThroughEveryStageInOrder) {
    int code = 0;
    ASSERT_TRUE(StartUntilLoaded(&code)) << "exit " << code << "\n" << LogsStartingWith("Assert");
    // The links write their own lines once the threads run.
    std::vector<std::string> lines = MessageLines();
    // Cuts off what the links wrote after the load. Taking the smaller size matters: growing a
    // short list would pad it with empty lines and blur the difference shown on failure.
    lines.resize(std::min(lines.size(), kStageLines.size()));
    EXPECT_EQ(lines, kStageLines);
    EXPECT_EQ(UnexpectedAsserts(), "");
    // Asks the loaded server to end in an orderly way. It has to exit with 0 by itself; dying from
    // the signal fails the check below.
    kill(pid_, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    // Already collected, so TearDown has nothing left to kill.
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LoadingStagesTest, WithoutDeamonDeadStartStopsInStageYellowBeforeTheDataBoxes) {
    // Replaces the script table with one that holds only ServerNotice, so the DeamonDead entry is
    // missing.
    zone_test::WriteFile(data_ / "Script" / "ETC.txt",
                         "#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n"
                         "#record\tServerNotice\tWelcome.\n#end\n");
    // The monster and item tables are not even looked at.
    fs::remove(data_ / "MobInfo.orv");
    fs::remove(data_ / "ItemInfo.orv");
    EXPECT_EQ(FailedStart(), 3);
    // Only the very first progress line may have been written.
    EXPECT_EQ(MessageLines(), LinesThrough("ZoneServer::zs_start_old"));
    EXPECT_NE(LogsStartingWith("Assert").find("ZoneServer_zs_start_yellow : DeamonDead needed"), std::string::npos);
    EXPECT_NE(LogsStartingWith("ExitLog").find("ZoneServer::ZoneServer_zs_start_yellow"), std::string::npos);
}

TEST_F(LoadingStagesTest, ThreeThousandQuestsLoad) {
    // Exactly the limit, which must still load; the next test goes one above it.
    WriteQuests(CQuestData::kMaxQuest);
    int code = 0;
    ASSERT_TRUE(StartUntilLoaded(&code)) << "exit " << code << "\n" << LogsStartingWith("Assert");
}

TEST_F(LoadingStagesTest, OneQuestMoreStopsStartInStageSink) {
    WriteQuests(CQuestData::kMaxQuest + 1);
    EXPECT_EQ(FailedStart(), 3);
    // The stop comes at the second "gQuestData" line, after the parser data, which is why
    // occurrence 2 is asked for.
    EXPECT_EQ(MessageLines(), LinesThrough("gQuestData", 2));
    EXPECT_NE(LogsStartingWith("Assert").find("Too Many Quest - MAXQUEST"), std::string::npos);
}

TEST_F(LoadingStagesTest, AMissingClientViewTableStopsStartInStageSleep) {
    // The folder holds a complete generated world, so this one file is the only thing missing.
    fs::remove(data_ / "View" / "MapViewInfo.orv");
    EXPECT_EQ(FailedStart(), 3);
    // The view tables before it were read.
    EXPECT_EQ(MessageLines(), LinesThrough("ORV - ViewData Checksum - MapViewInfo.orv"));
    EXPECT_NE(LogsStartingWith("ExitLog").find("ZoneServer::zs_start_old"), std::string::npos);
}

TEST_F(LoadingStagesTest, AMapScenarioPlaysAndDashedMapsPlayNone) {
    // The sample world's own scenario is given to one map, while the dashed maps keep their "-".
    SetMapScenario("Rou", "SampleTown");
    int code = 0;
    ASSERT_TRUE(StartUntilLoaded(&code)) << "exit " << code << "\n" << LogsStartingWith("Assert");
    // A film that could not start, or a "-" taken for a scenario, would be logged.
    EXPECT_EQ(UnexpectedAsserts(), "");
}

TEST_F(LoadingStagesTest, AMapScenarioWithoutFileStopsStartInStageWide) {
    SetMapScenario("RouN", "NoSuchScenario");
    EXPECT_EQ(FailedStart(), 3);
    // The scenario is looked up while the field list loads, so "fieldlist" is the last line and
    // "skilldatabox" is never reached.
    EXPECT_EQ(MessageLines(), LinesThrough("fieldlist"));
    EXPECT_NE(LogsStartingWith("Assert").find("ScenarioBookShelf::sbs_ReadNAssert : Script Load Error"),
              std::string::npos);
}

} // namespace
