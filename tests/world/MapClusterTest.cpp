// Map clusters on the server clock's ticks: copies registered from a range,
// taken and released by their holders, the empty-copy countdown with its
// world-manager messages, time-limited dungeons and their warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/ProtocolPacket.h"
#include "support/TempDir.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"

namespace {

using namespace MapClusterManager;

struct Sent {
    uint32_t command;
    uint8_t kind;
    int32_t regnum;
    uint32_t tick;
};

class WatchPort : public ClusterPort {
public:
    std::set<FieldMap*> occupied;
    std::vector<Sent> sent;
    std::vector<std::pair<std::string, uint32_t>> notices;
    int kicks = 0;
    uint8_t row[112] = {};
    uint32_t* now = nullptr;

    bool fm_Exist(FieldMap& map, uint32_t) override { return occupied.count(&map) != 0; }
    int32_t fm_CountPlayers(FieldMap& map) override { return occupied.count(&map) ? 1 : 0; }
    void fm_KickAll(FieldMap& map) override {
        ++kicks;
        occupied.erase(&map);
    }
    void fm_WallNotice(FieldMap&, const char* text) override { notices.push_back({text, *now}); }
    void fm_PlayFilm(FieldMap&, const char*) override {}
    void fm_DropFilm(FieldMap&, const char*) override {}
    const char* ss_GetEtc(const char* key) override { return key; }
    const uint8_t* fc_FindInstanceDungeonByMap(const Name3&) override { return row; }
    const uint8_t* fc_FindInstanceDungeonByMapLevel(const Name3&, uint8_t) override { return row; }
    void SendToWorldManager(ProtocolPacket& p) override {
        uint16_t word;
        memcpy(&word, p.pp_Data(), 2);
        Sent s{uint32_t(word & 0x3ff), uint8_t(p.pp_Data()[2]), 0, *now};
        memcpy(&s.regnum, p.pp_Data() + 3, 4);
        sent.push_back(s);
    }
};

class MapClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_.now = &now_;
        ClusterPort::Install(&port_);
        g_ClusterManager.cm_Reset();
        ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Dun"), 1));
        memcpy(fieldRow_ + FieldListRow::kName, "Dun", 3);
        // The base map of the range and three copies.
        for (const char* name : {"Dun", "Dun01", "Dun02", "Dun03"}) {
            maps_.push_back(std::make_unique<FieldMap>(name));
            g_ClusterManager.cm_Cluster(4)->mc_Regist(maps_.back().get(), fieldRow_, now_);
        }
    }
    void TearDown() override {
        ClusterPort::Install(nullptr);
        g_ClusterManager.cm_Reset();
    }
    void SetLimit(uint8_t minutes) { port_.row[DungeonRowColumn::kLimitMinutes] = minutes; }
    // The routine every 150 ticks up to and including tick t.
    void RunTo(uint32_t t) {
        for (; now_ + 150 <= t;) {
            now_ += 150;
            g_ClusterManager.cm_RoutineAll(now_);
        }
    }
    std::vector<std::string> NoticeTexts() const {
        std::vector<std::string> v;
        for (auto& n : port_.notices) v.push_back(n.first + "@" + std::to_string(n.second));
        return v;
    }

    zone_test::ScopedTempDir dir_;
    WatchPort port_;
    uint8_t fieldRow_[FieldListRow::kSize] = {};
    std::vector<std::unique_ptr<FieldMap>> maps_;
    uint32_t now_ = 0;
};

TEST_F(MapClusterTest, TheBaseMapIsNoCopyAndCopiesGoOutInTurnUntilAllAreHeld) {
    MapCluster& c = *g_ClusterManager.cm_FindMapCluster(Name3("Dun"));
    EXPECT_EQ(c.mc_Count(), 3);
    std::set<FieldMap*> taken;
    for (int holder = 1; holder <= 3; ++holder) {
        FieldMap* m = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), holder, 0, 1, now_);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m, maps_[0].get());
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
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_EQ(port_.sent[0].command, 3u);
    EXPECT_EQ(port_.sent[0].regnum, 9);
    EXPECT_NE(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 4, 0, 1, now_), nullptr);
}

TEST_F(MapClusterTest, AnEmptyCopyIsReportedAfterItsWaitAndReleasedOnTime) {
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    ASSERT_NE(copy, nullptr);
    port_.occupied.insert(copy);
    RunTo(600);
    EXPECT_TRUE(port_.sent.empty());
    // Left empty: first seen at t = 750, 41/1 at t + 300, released at t + 3450.
    port_.occupied.clear();
    uint32_t t = 750;
    RunTo(t + 150);
    EXPECT_TRUE(port_.sent.empty());
    RunTo(t + 300);
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_EQ(port_.sent[0].command, 1u);
    EXPECT_EQ(port_.sent[0].kind, 1);
    EXPECT_EQ(port_.sent[0].regnum, 7);
    RunTo(t + 3300);
    EXPECT_EQ(port_.sent.size(), 1u);
    RunTo(t + 3450);
    ASSERT_EQ(port_.sent.size(), 2u);
    EXPECT_EQ(port_.sent[1].command, 3u);
    EXPECT_EQ(port_.sent[1].tick, t + 3450);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), nullptr);
}

TEST_F(MapClusterTest, APlayerComingBackDuringTheCountdownKeepsTheCopy) {
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    RunTo(450);  // 41/1 at 450 (seen empty at 150)
    ASSERT_EQ(port_.sent.size(), 1u);
    port_.occupied.insert(copy);
    RunTo(600);
    ASSERT_EQ(port_.sent.size(), 2u);
    EXPECT_EQ(port_.sent[1].command, 3u);
    RunTo(6000);
    EXPECT_EQ(port_.sent.size(), 2u);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), copy);
}

TEST_F(MapClusterTest, ATenMinuteLimitWarnsAtFiveAndNineAndTimesOutAtTen) {
    SetLimit(10);
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    port_.occupied.insert(copy);
    uint32_t limitMs = 6000;
    uint32_t remaining = 0;
    ASSERT_TRUE(g_ClusterManager.cm_FindMapCluster(Name3("Dun"))->mc_GetLimitTime(&remaining, 7, now_));
    EXPECT_EQ(remaining, limitMs);
    RunTo(2850);
    EXPECT_TRUE(port_.notices.empty());
    // Warnings at the first step past 5 and 9 minutes, the time-out past 10
    // and the release after the 50-tick grace.
    RunTo(6150);
    std::vector<std::string> expected = {"LimitTimeMessageFirst@3150", "LimitTimeMessageSecond@5550",
                                         "DungeonTimeout@6150", "LimitTimeMessageFirst@6150"};
    EXPECT_EQ(NoticeTexts(), expected);
    EXPECT_TRUE(port_.sent.empty());
    RunTo(6300);
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_EQ(port_.sent[0].command, 3u);
    EXPECT_EQ(port_.kicks, 1);
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 7, 1, nullptr), nullptr);
}

TEST_F(MapClusterTest, AShortLimitSetsNoWarnings) {
    SetLimit(3);
    FieldMap* copy = g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 7, 1, 1, now_);
    port_.occupied.insert(copy);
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
