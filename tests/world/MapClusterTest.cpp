// Map clusters on the server clock's ticks: copies registered from a range,
// taken and released by their holders, the empty-copy countdown with its
// world-manager messages, time-limited dungeons and their warnings. The
// copies are real maps, occupied by real players, and what the clusters tell
// the world manager is read from its link.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "server/MessageScripts.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneIPContainer.h"
#include "support/LinkCapture.h"
#include "support/RingRecorder.h"
#include "support/TempDir.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"

namespace {

using namespace MapClusterManager;
using namespace OrvelObjectClass;
using namespace behaviour_test;

struct Sent {
    uint32_t command;
    uint8_t kind;
    int32_t regnum;
    uint32_t tick;
};

// What the players on the copies are told, with the tick it came at.
class NoticeOps : public TestPlayerOps {
public:
    void so_ply_Notice(OrvelObject&, const char* text) override { heard.push_back({text, *now}); }
    std::vector<std::pair<std::string, uint32_t>> heard;
    uint32_t* now = nullptr;
};

// "Town" (the copies' revive map) and the copies "Dun01"-"Dun03" of the
// instance dungeon "Dun", whose row at level 1 is this zone's.
class MapClusterTest : public ::testing::Test {
protected:
    MapClusterTest() {
        loaded = LoadTownAndDungeon(z, "03");
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        ops.now = &now_;
        g_ETCScript.ss_Clear();
        std::string doc = "#table\tScript\n#columntype\tindex\tstring[64]\n#columnname\tScrIndex\tScrString\n";
        for (const char* key : {"LimitTimeMessageFirst", "LimitTimeMessageSecond", "DungeonTimeout"})
            doc += std::string("#record\t") + key + "\t" + key + "\n";
        doc += "#end\n";
        ASSERT_TRUE(g_ETCScript.ss_ReadBytes("ETC", doc.data(), doc.size()));
        ASSERT_TRUE(g_ETCScript.ss_MakePrimaryKey("Script", "ScrIndex"));
        g_ClusterManager.cm_Reset();
        ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Dun"), 1));
        // The base map of the range is never a copy.
        uint8_t fieldRow[FieldListRow::kSize] = {};
        memcpy(fieldRow + FieldListRow::kName, "Dun", 3);
        g_ClusterManager.cm_FindMapCluster(Name3("Dun"))->mc_Regist(&base_, fieldRow, now_);
        for (const char* name : {"Town", "Dun01", "Dun02", "Dun03"}) g_ClusterManager.cm_RegistMap(Map(name), now_);
    }
    void TearDown() override {
        players_.FreeAll();
        g_ClusterManager.cm_Reset();
        g_ETCScript.ss_Clear();
        ZoneFields_Set(nullptr);
    }
    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    void SetLimit(uint8_t minutes) {
        const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMap(Name3("Dun"));
        ASSERT_NE(row, nullptr);
        const_cast<uint8_t*>(row)[DungeonRowColumn::kLimitMinutes] = minutes;
    }
    // A player standing on the map.
    OrvelPlayer* Occupy(FieldMap* map) { return players_.Enter(map); }
    // What reached the world manager since the last look, at the tick now.
    void Collect() {
        for (const std::string& p : worldManager_.Sent()) {
            Sent s{uint32_t(zone_test::Field<uint16_t>(p, 0) & 0x3ff), uint8_t(p.at(2)),
                   zone_test::Field<int32_t>(p, 3), now_};
            sent_.push_back(s);
        }
    }
    // The routine every 150 ticks up to and including tick t.
    void RunTo(uint32_t t) {
        for (; now_ + 150 <= t;) {
            now_ += 150;
            g_ClusterManager.cm_RoutineAll(now_);
            Collect();
        }
    }
    std::vector<std::string> NoticeTexts() const {
        std::vector<std::string> v;
        for (auto& n : ops.heard) v.push_back(n.first + "@" + std::to_string(n.second));
        return v;
    }

    zone_test::ScopedTempDir dir_;
    map_test::FieldZone z;
    bool loaded = false;
    NoticeOps ops;
    Installed<player::ObjectOps> guard{&ops, {ObjectKind::Player}};
    zone_test::LinkCapture<WorldManagerSession> worldManager_{WorldManagerLinks()};
    FieldMap base_{"Dun"};
    TakenObjects players_;
    std::vector<Sent> sent_;
    uint32_t now_ = 0;
};

TEST_F(MapClusterTest, TheBaseMapIsNoCopyAndCopiesGoOutInTurnUntilAllAreHeld) {
    MapCluster& c = *g_ClusterManager.cm_FindMapCluster(Name3("Dun"));
    EXPECT_EQ(c.mc_Count(), 3);
    std::set<FieldMap*> taken;
    for (int holder = 1; holder <= 3; ++holder) {
        FieldMap* m = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), holder, 0, 1, now_);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m, &base_);
        taken.insert(m);
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 4, 0, 1, now_), nullptr);
    int32_t level = -1;
    EXPECT_NE(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 2, 0, &level), nullptr);
    EXPECT_EQ(level, 1);
    // A party's copy passes to its raid; the party holds nothing after.
    EXPECT_TRUE(g_ClusterManager.cm_ChangeCategory(2, 0, 9, 3));
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 2, 0, &level), nullptr);
    EXPECT_NE(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 9, 3, &level), nullptr);
    EXPECT_TRUE(g_ClusterManager.cm_DeleteDungeon(3, 9));
    Collect();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, 3u);
    EXPECT_EQ(sent_[0].regnum, 9);
    EXPECT_NE(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 4, 0, 1, now_), nullptr);
}

TEST_F(MapClusterTest, AnEmptyCopyIsReportedAfterItsWaitAndReleasedOnTime) {
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    ASSERT_NE(copy, nullptr);
    OrvelPlayer* p = Occupy(copy);
    RunTo(600);
    EXPECT_TRUE(sent_.empty());
    // Left empty: first seen at t = 750, 41/1 at t + 300, released at t + 3450.
    p->so_Unmark(0, false, 0);
    uint32_t t = 750;
    RunTo(t + 150);
    EXPECT_TRUE(sent_.empty());
    RunTo(t + 300);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, 1u);
    EXPECT_EQ(sent_[0].kind, 1);
    EXPECT_EQ(sent_[0].regnum, 7);
    RunTo(t + 3300);
    EXPECT_EQ(sent_.size(), 1u);
    RunTo(t + 3450);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].command, 3u);
    EXPECT_EQ(sent_[1].tick, t + 3450);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), nullptr);
}

TEST_F(MapClusterTest, APlayerComingBackDuringTheCountdownKeepsTheCopy) {
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    RunTo(450);  // 41/1 at 450 (seen empty at 150)
    ASSERT_EQ(sent_.size(), 1u);
    Occupy(copy);
    RunTo(600);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].command, 3u);
    RunTo(6000);
    EXPECT_EQ(sent_.size(), 2u);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), copy);
}

TEST_F(MapClusterTest, ATenMinuteLimitWarnsAtFiveAndNineAndTimesOutAtTen) {
    SetLimit(10);
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    Occupy(copy);
    uint32_t limitMs = 6000;
    uint32_t remaining = 0;
    ASSERT_TRUE(g_ClusterManager.cm_FindMapCluster(Name3("Dun"))->mc_GetLimitTime(&remaining, 7, now_));
    EXPECT_EQ(remaining, limitMs);
    RunTo(2850);
    EXPECT_TRUE(ops.heard.empty());
    // Warnings at the first step past 5 and 9 minutes, the time-out past 10
    // and the release after the 50-tick grace.
    RunTo(6150);
    std::vector<std::string> expected = {"LimitTimeMessageFirst@3150", "LimitTimeMessageSecond@5550",
                                         "DungeonTimeout@6150", "LimitTimeMessageFirst@6150"};
    EXPECT_EQ(NoticeTexts(), expected);
    EXPECT_TRUE(sent_.empty());
    RunTo(6300);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, 3u);
    // The player on the copy is sent to the revive map once.
    EXPECT_EQ(ops.reserved.size(), 1u);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), nullptr);
}

TEST_F(MapClusterTest, AShortLimitSetsNoWarnings) {
    SetLimit(3);
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    Occupy(copy);
    MapCluster& c = *g_ClusterManager.cm_FindMapCluster(Name3("Dun"));
    for (int i = 0; i < c.mc_Count(); ++i)
        if (c.mc_Slot(i).map == copy) {
            EXPECT_EQ(c.mc_Slot(i).warningFlag, 0);
        }
    RunTo(1950);
    std::vector<std::string> expected = {"DungeonTimeout@1950"};
    EXPECT_EQ(NoticeTexts(), expected);
}

} // namespace
