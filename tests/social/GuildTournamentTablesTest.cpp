// The friend-point draw and the guild tournament's table lookups over
// tables written for each test: the draw's edges (a row of weight 0, weights
// that would wrap 32 bits), the kill score's rows by killer grade, the level
// gap at its threshold, the item-effect draw on an empty column, the gap
// steps and the win score without its table's row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/RandomCrt.h"
#include "social/FriendPoints.h"
#include "social/SocialTableRows.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

TEST(FriendPointDraw, WeightsPickRowsByTheirShareOfAThousand) {
    const uint32_t oneThree[] = {1, 3}, zeroFirst[] = {0, 5}, none[] = {0, 0};
    // Each weight near 4e9: a 32-bit running sum x 1000 would wrap.
    const uint32_t huge[] = {4000000000u, 4000000000u};
    const struct {
        const uint32_t* weights;
        uint32_t count;
        uint32_t r;
        int row;
    } cases[] = {
        {oneThree, 2, 0, 0},   {oneThree, 2, 250, 0}, {oneThree, 2, 251, 1}, {oneThree, 2, 999, 1},
        {zeroFirst, 2, 0, 0},  {zeroFirst, 2, 1, 1},  {none, 2, 0, -1},      {oneThree, 0, 0, -1},
        {huge, 2, 500, 0},     {huge, 2, 501, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(friend_points::DrawFriendPointReward(c.weights, c.count, c.r), c.row)
            << "r " << c.r << " first weight " << c.weights[0];
}

class GuildTournamentTables : public ::testing::Test {
protected:
    template <class Table, class Row>
    void Load(const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        const std::string path = (dir_.path() / Row::kFile).string();
        ASSERT_TRUE(w.btw_Write(path));
        ASSERT_TRUE(Table::Load(path.c_str())) << Row::kFile;
    }
    static size_t Logged(const std::string& what) {
        const std::string all = zone_test::AllLogText();
        size_t n = 0;
        for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
        return n;
    }
    zone_test::ScopedTempDir dir_;
};

TEST_F(GuildTournamentTables, KillScoresAndLevelGapsFollowTheRowsOfTheType) {
    std::vector<GUILD_TOURNAMENT_SCORE> scores;
    for (uint16_t type : {1, 0})
        for (uint16_t killer = 0; killer < 4; ++killer) {
            GUILD_TOURNAMENT_SCORE row{};
            row.Type = type;
            for (int v = 0; v < 7; ++v) row.Score[v] = uint16_t(type * 1000 + killer * 10 + v);
            scores.push_back(row);
        }
    ASSERT_NO_FATAL_FAILURE((Load<GuildTournamentScoreTable>(scores)));
    const GuildTournamentScoreTable& t = *GuildTournamentScoreTable::GetTable();
    EXPECT_EQ(t.GetScore(0, 2, 5), 25);    // the third row of type 0, sixth score
    EXPECT_EQ(t.GetScore(1, 0, 6), 1006);
    EXPECT_EQ(t.GetScore(0, 4, 0), 0);    // not enough rows
    EXPECT_EQ(t.GetScore(0, 0, 7), 0);    // no eighth score to read
    EXPECT_EQ(Logged("GuildTournamentScoreTable::GetScore : No Script"), 1u);

    ASSERT_NO_FATAL_FAILURE((Load<GuildTournamentLvGapTable, GUILD_TOURNAMENT_LVGAP>(
        {{0, 5.0f, 150}, {3, 0.0f, 10}, {0, 0.0f, 100}, {0, -3.0f, 50}})));
    const struct {
        uint16_t type;
        int32_t killer, victim;
        int32_t score;
    } gaps[] = {
        {0, 10, 15, 150},  // exactly at the threshold 5
        {0, 10, 14, 100}, {0, 10, 7, 50}, {0, 10, 2, 50},  // below every threshold: the last row
        {3, 10, 2, 10},
    };
    for (const auto& g : gaps)
        EXPECT_EQ(GuildTournamentBalanceTable::BalanceScoreMediate(g.type, 100, g.killer, g.victim), g.score)
            << g.killer << " -> " << g.victim;
    EXPECT_EQ(GuildTournamentBalanceTable::BalanceScoreMediate(7, 100, 1, 1), 0);
    EXPECT_EQ(Logged("GuildTournamentBalanceTable::BalanceScoreMediate Not Find"), 1u);

    ASSERT_NO_FATAL_FAILURE((Load<GuildTournamentOccupyTable, GUILD_TOURNAMENT_OCCUPY>({{0, 10000, 40}})));
    EXPECT_EQ(GuildTournamentOccupyTable::GetTable()->GetOccupyTime(0), 10000);
    EXPECT_EQ(GuildTournamentOccupyTable::GetTable()->GetScore(0), 40);
    EXPECT_EQ(GuildTournamentOccupyTable::GetTable()->GetOccupyTime(2), -1);
    EXPECT_EQ(GuildTournamentOccupyTable::GetTable()->GetScore(2), 0);

    std::vector<GUILD_TOURNAMENT_SKILL> skills(3);
    skills[0].Type = 0, skills[0].Sequence = 4, skills[0].Cost = 100;
    skills[1].Type = 1, skills[1].Sequence = 4, skills[1].Cost = 5;
    skills[2].Type = 0, skills[2].Sequence = 7, skills[2].Cost = 300;
    ASSERT_NO_FATAL_FAILURE((Load<GuildTournamentSkillTable>(skills)));
    const GuildTournamentSkillTable& sk = *GuildTournamentSkillTable::GetTable();
    ASSERT_NE(sk.GetSkill(1, 4), nullptr);
    EXPECT_EQ(sk.GetSkill(1, 4)->Cost, 5);
    EXPECT_EQ(sk.GetSkill(0, 5), nullptr);
    EXPECT_EQ(sk.CountSkills(0, 0xFFFF), 2u);
    EXPECT_EQ(sk.CountSkills(0, 100), 1u);

    GUILD_TOURNAMENT_MASTERBUFF buff{};
    buff.Type = 0;
    std::memset(buff.AbStateIndex, 'M', sizeof buff.AbStateIndex);  // no terminator: read within 32
    ASSERT_NO_FATAL_FAILURE((Load<GuildTournamentMasterBuffTable, GUILD_TOURNAMENT_MASTERBUFF>({buff})));
    EXPECT_EQ(GuildTournamentMasterBuffTable::GetTable()->GetBuffName(0), std::string(32, 'M'));
    EXPECT_EQ(GuildTournamentMasterBuffTable::GetTable()->GetBuffName(1), "");
}

TEST_F(GuildTournamentTables, ItemEffectsAreDrawnByColumnAndGapStepsAndWinScoreHaveTheirDefaults) {
    // Column (step 0, not behind) sums to 1 with a first row of weight 0:
    // every draw is 0 and the first row gives its id. (step 1, behind)
    // sums to 0.
    ASSERT_NO_FATAL_FAILURE((Load<GTIGetRateTable, GTIGetRate>({{7, {0, 2, 1, 0, 0, 4}}, {8, {1, 2, 1, 0, 0, 4}}})));
    const GTIGetRateTable& rate = *GTIGetRateTable::GetTable();
    EXPECT_EQ(rate.ColumnSum(0), 1u);
    EXPECT_EQ(rate.ColumnSum(5), 8u);
    crt::srand(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rate.GetItemIDbyProbabilityCalculate(0, 0), 7);
    EXPECT_EQ(rate.GetItemIDbyProbabilityCalculate(1, 1), 0);
    EXPECT_EQ(Logged("GTIGetRateTable::GetItemIDbyProbabilityCalculate Probability error"), 1u);
    // Step 3 counts as step 0.
    EXPECT_EQ(rate.GetItemIDbyProbabilityCalculate(0, 3), 7);
    EXPECT_EQ(Logged("GTIGetRateTable::GetItemIDbyProbabilityCalculate Level Over Value"), 1u);
    // (step 2, behind): 4 and 4, so both rows come up.
    bool seen7 = false, seen8 = false;
    for (int i = 0; i < 200; ++i) {
        const uint8_t id = rate.GetItemIDbyProbabilityCalculate(1, 2);
        seen7 = seen7 || id == 7;
        seen8 = seen8 || id == 8;
        ASSERT_TRUE(id == 7 || id == 8);
    }
    EXPECT_TRUE(seen7 && seen8);

    // No gap rows: 2000 whatever GTWinScore holds.
    ASSERT_NO_FATAL_FAILURE((Load<GTIGetRateGapTable, GTIGetRateGap>({})));
    ASSERT_NO_FATAL_FAILURE((Load<GTWinScoreTable, GTWinScore>({{1500}})));
    EXPECT_EQ(GTWinScoreTable::GetWinScore(), 2000);
    ASSERT_NO_FATAL_FAILURE((Load<GTIGetRateGapTable, GTIGetRateGap>({{0, 100}, {0, 300}, {0, 600}})));
    EXPECT_EQ(GTWinScoreTable::GetWinScore(), 1500);
    ASSERT_NO_FATAL_FAILURE((Load<GTWinScoreTable, GTWinScore>({})));
    EXPECT_EQ(GTWinScoreTable::GetWinScore(), 2000);
    const GTIGetRateGapTable& gap = *GTIGetRateGapTable::GetTable();
    const struct {
        int32_t difference;
        uint32_t step;
    } steps[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {5000, 2}};
    for (const auto& s : steps) EXPECT_EQ(gap.GetGapStep(s.difference), s.step) << s.difference;

    GTIBreedSubject subject{};
    std::strcpy(subject.Key, "BatSummon");
    std::strcpy(subject.MobIndex, "Bat");
    ASSERT_NO_FATAL_FAILURE((Load<GTIBreedSubjectTable, GTIBreedSubject>({subject})));
    ASSERT_NE(GTIBreedSubjectTable::GetTable()->FindSubject("BatSummon"), nullptr);
    EXPECT_EQ(GTIBreedSubjectTable::GetTable()->FindSubject("Bat"), nullptr);
}

} // namespace
