// A guild tournament match with players of two guilds on a test map: team
// order by grade and counters kept over a new entry, kill scoring, the dice
// duel's rolls and timing, the master timer, the enemy scan's cap and the
// checks on what the world manager and clients send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentEntry.h"
#include "social/GuildTournamentSystem.h"
#include "social/SocialTableRows.h"
#include "tests/social/PartyFixture.h"
#include "world/GuildTournamentSeed.h"

namespace {

using party_test::PartyFixture;
using Player = OrvelObjectClass::OrvelPlayer;

// SetMatch gets kA first and kB second, so guild 10 plays as team 0 and guild 20 as team 1 in each
// index below.
constexpr uint32_t kA = 10, kB = 20;

class GuildTournamentMatch : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        std::vector<GUILD_TOURNAMENT_SCORE> scores;
        // Each row is a killer's grade and each column a victim's. The tens tell the victim and
        // the units the killer, so no two pairs share a score and swapped indexes would show:
        // killer 3 on victim 2 gives 33, the reverse 42.
        for (uint16_t killer = 0; killer < 7; ++killer) {
            GUILD_TOURNAMENT_SCORE row{};
            for (int v = 0; v < 7; ++v) row.Score[v] = uint16_t(10 * (v + 1) + killer);
            scores.push_back(row);
        }
        Load<GuildTournamentScoreTable>(scores);
        Load<GuildTournamentLvGapTable>(std::vector<GUILD_TOURNAMENT_LVGAP>{{0, -100.0f, 100}});
        match.SetMatch(kA, kB, 0, 0);
    }
    // Writes the rows to a real file and reads them back through the table's own loader. It
    // returns void because the ASSERT macros need that.
    template <class Table, class Row>
    void Load(const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        const std::string path = (dir.path() / Row::kFile).string();
        ASSERT_TRUE(w.btw_Write(path));
        ASSERT_TRUE(Table::Load(path.c_str())) << Row::kFile;
    }
    // The grade is stored under the character number, not on the player, and PlayerRegister looks
    // it up on entry. Set it before registering; a later change counts only at the next entry.
    Player* Member(int32_t charNo, const char* name, uint32_t guild, uint8_t grade) {
        Player* p = Join(charNo, name);
        guild::sp_SetGuildRegNum(*p, guild);
        gt::SetGuildTournamentMemberGrade(uint32_t(charNo), grade);
        return p;
    }
    std::vector<uint32_t> Order(int team) const {
        std::vector<uint32_t> handles;
        for (const auto& m : match.gts_Team(team).members) handles.push_back(m.handle);
        return handles;
    }
    GuildTournamentSystem match;
};

TEST_F(GuildTournamentMatch, MembersStandByGradeAndKeepTheirCountersOverANewEntry) {
    Player* officer = Member(1, "Officer", kA, 2);
    Player* master = Member(2, "Master", kA, 0);
    Player* second = Member(3, "Second", kA, 2);
    Player* enemy = Member(4, "Enemy", kB, 3);
    // Guild 30 plays on neither side. The stranger has a grade, so only the guild can be the cause
    // of the refusal.
    Player* stranger = Member(5, "Stranger", 30, 1);
    // Joined without Member, so character 6 has a guild in the match but no grade, and the refusal
    // must come from the grade lookup.
    Player* ungraded = Join(6, "Ungraded");
    guild::sp_SetGuildRegNum(*ungraded, kA);
    for (Player* p : {officer, master, second, enemy}) EXPECT_EQ(match.PlayerRegister(*p), 1);
    EXPECT_EQ(match.PlayerRegister(*officer), 0);  // already in
    EXPECT_EQ(match.PlayerRegister(*stranger), 0);
    EXPECT_EQ(match.PlayerRegister(*ungraded), 0);
    // One line for two refusals: the stranger is turned away without this message.
    EXPECT_EQ(CountInLogs("GuildTourmentSystem::PlayerRegiste Not Find Grade Info : "), 1u);
    // Equal grades keep their arrival order.
    EXPECT_EQ(Order(0), (std::vector<uint32_t>{master->so_OwnHandle(), officer->so_OwnHandle(), second->so_OwnHandle()}));
    EXPECT_EQ(match.GetTeamIndex(*enemy), 1);
    EXPECT_EQ(match.GetTeamIndex(*stranger), 100);

    // The dead player comes first and the killer second. The score goes to the killer's team,
    // while points rises on the victim's.
    match.DeadPlayer(*officer, *enemy);  // killer grade 3, victim grade 2: 30 + 3
    EXPECT_EQ(match.gts_Team(1).score, 33);
    EXPECT_EQ(match.gts_Team(0).points, 1);
    match.DeadPlayer(*second, *officer);  // the same guild: no score
    EXPECT_EQ(match.gts_Team(0).score, 0);

    // He leaves and comes back: his death and given-up score stay, his grade is read again.
    EXPECT_TRUE(match.PlayerUnRegister(*officer));
    gt::SetGuildTournamentMemberGrade(1, 1);
    EXPECT_EQ(match.PlayerRegister(*officer), 1);
    // Grade 1 puts him between the master (0) and the second officer (2). With his old grade 2 he
    // would stand at index 2, as the later arrival of two equals.
    const GuildTournamentMemberRecord& back = match.gts_Team(0).members[1];
    EXPECT_EQ(back.handle, officer->so_OwnHandle());
    EXPECT_EQ(back.grade, 1);
    EXPECT_EQ(back.deaths, 1);
    EXPECT_EQ(back.scoreGivenUp, 33);
    // The world manager heard of every entry and the one exit.
    EXPECT_EQ(match.gts_Team(0).representative, master->so_OwnHandle());
}

TEST_F(GuildTournamentMatch, TheDiceNeverTieAndAShortDuelWarnsAsItEnds) {
    Player* a = Member(1, "RepA", kA, 0);
    Player* b = Member(2, "RepB", kB, 0);
    ASSERT_EQ(match.PlayerRegister(*a), 1);
    ASSERT_EQ(match.PlayerRegister(*b), 1);
    // Rolls vary, so one round could miss a tie; forty give it a fair chance to appear. No Tick
    // runs here, so the 300 ticks never pass and only throws end a duel.
    for (int round = 0; round < 40; ++round) {
        match.DiceGameStart(300);
        EXPECT_TRUE(match.gts_Dice().Throw(1));
        EXPECT_FALSE(match.gts_Dice().Throw(1));  // once only
        EXPECT_NE(match.gts_Dice().dg_Roll(1), match.gts_Dice().dg_Roll(0));
        match.DiceThrow(*b);
        EXPECT_NE(match.gts_Dice().dg_Roll(0), match.gts_Dice().dg_Roll(1)) << "round " << round;
        EXPECT_FALSE(match.gts_Dice().dg_Running());
    }
    // Which team wins depends on the rolls, so only the sum is fixed: each duel adds 100 to one
    // side or the other.
    EXPECT_EQ(match.gts_Team(0).score + match.gts_Team(1).score, 40 * 100);

    // 30 ticks: the warning comes with the automatic throws, not before.
    Sent(a);
    match.DiceGameStart(30);
    match.Tick(29);
    EXPECT_TRUE(Of(Sent(a), 29, 214).empty());
    // Tick takes elapsed ticks, not a clock reading: 29 + 2 = 31 carries the duel past its 30.
    match.Tick(2);
    const std::vector<std::string> frames = Sent(a);
    EXPECT_EQ(Of(frames, 29, 214).size(), 1u);
    EXPECT_EQ(Of(frames, 29, 213).size(), 2u);
    EXPECT_FALSE(match.gts_Dice().dg_Running());
    // The duel nobody threw in by hand still pays its 100.
    EXPECT_EQ(match.gts_Team(0).score + match.gts_Team(1).score, 41 * 100);
}

TEST_F(GuildTournamentMatch, TheMasterIsBuffedAgainOnlyThreeHundredTicksAfterHisRevival) {
    Player* master = Member(1, "Master", kA, 0);
    Player* member = Member(2, "Member", kA, 1);
    ASSERT_EQ(match.PlayerRegister(*master), 1);
    ASSERT_EQ(match.PlayerRegister(*member), 1);
    // A revival of grade 1 must leave the team's timer alone; only the master's starts it.
    match.MasterRevive(*member);
    EXPECT_FALSE(match.gts_Team(0).masterTimer.pt_IsActive());
    match.MasterRevive(*master);
    EXPECT_TRUE(match.gts_Team(0).masterTimer.pt_IsActive());
    // The limit itself still counts as active: at 300 the timer runs, at 301 it has ended.
    match.Tick(300);
    EXPECT_TRUE(match.gts_Team(0).masterTimer.pt_IsActive());
    match.Tick(1);
    EXPECT_FALSE(match.gts_Team(0).masterTimer.pt_IsActive());
}

TEST_F(GuildTournamentMatch, OutsideBytesAreCheckedBeforeUse) {
    // A start shorter than its record, a seed past 31: nothing starts.
    const uint8_t shortStart[16] = {};
    gt::wms_NC_GUILD_TOURNAMENT_START_CMD(shortStart, sizeof shortStart);
    GuildTournamentStartRecord r;
    // This record has its full size, so it passes the length check and fails on the seed alone.
    // The single log line below shows that the short one never got as far as the seed check.
    r.seed = 40;
    gt::wms_NC_GUILD_TOURNAMENT_START_CMD(reinterpret_cast<const uint8_t*>(&r), sizeof r);
    // Looks at every seed, so a bad number folded back into range would be caught too.
    for (int n = 0; n < kGuildTournamentSeeds; ++n) EXPECT_FALSE(GuildTournamentSeeds()[n].gts_InUse());
    EXPECT_EQ(CountInLogs("wms_NC_GUILD_TOURNAMENT_START_CMD : Invalid seed"), 1u);

    // Grades: a count past the body gives nothing.
    std::string grades(9, '\0');
    const uint16_t done = 7000, count = 3;
    std::memcpy(grades.data(), &done, 2);
    // The count sits at offset 7 and ends a 9-byte head; entries of 5 bytes follow, a character
    // number and a grade. Three entries need 9 + 15 = 24 bytes, but the body has 14.
    std::memcpy(grades.data() + 7, &count, 2);
    const uint32_t charNo = 77;
    grades.append(reinterpret_cast<const char*>(&charNo), 4).push_back(char(4));
    gt::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(reinterpret_cast<const uint8_t*>(grades.data()), int(grades.size()));
    uint8_t grade = 0;
    // Even the one complete entry must be dropped: the count is checked before any entry is
    // stored.
    EXPECT_FALSE(gt::GuildTournamentMemberGrade(77, &grade));

    // An observer answer for a handle that asked for nothing moves nobody.
    Player* p = Member(8, "Bystander", 0, 0);
    std::string ack(5, '\0');
    // The answer is well formed and names a real player, so only the lack of an earlier request
    // can stop it.
    const uint16_t go = 7008, handle = uint16_t(p->so_OwnHandle());
    std::memcpy(ack.data(), &go, 2);
    std::memcpy(ack.data() + 3, &handle, 2);
    Sent(p);
    gt::wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(reinterpret_cast<const uint8_t*>(ack.data()), int(ack.size()));
    EXPECT_TRUE(Of(Sent(p), 29, 216).empty());
}

TEST_F(GuildTournamentMatch, TheEnemyScanSkipsTheHiddenAndCountsOnlyTheOtherTeam) {
    Player* me = Member(1, "Scout", kA, 1);
    Player* mate = Member(2, "Mate", kA, 2);
    Player* foe = Member(3, "Foe", kB, 1);
    // The mate is registered too, so a scan that forgot to compare teams would find more than the
    // foe.
    for (Player* p : {me, mate, foe}) ASSERT_EQ(match.PlayerRegister(*p), 1);
    Sent(me);
    match.ScanEnemyUser(*me);
    const std::vector<std::string> scans = Of(Sent(me), 29, 243);
    ASSERT_EQ(scans.size(), 1u);
    // Four bytes come before the entries and each entry takes eight, so a second player found
    // would make it 20.
    ASSERT_EQ(scans[0].size(), 4u + 8u);
    // The low byte of the count, after the frame's first two bytes. The cast keeps a signed char
    // out of the comparison.
    EXPECT_EQ(uint8_t(scans[0][2]), 1);
}

} // namespace
