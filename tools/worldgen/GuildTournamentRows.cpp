/*
 * Builds the friend-reward rows and the guild tournament rows in memory and hands each finished
 * set to Write under its row type. The two writers share no state beyond the TableOut they are
 * given. Rows start zeroed, so a field that is not set stays 0, and text goes in through one
 * helper that keeps it inside its fixed-width column.
 */
#include "tools/worldgen/GuildTournamentRows.h"

#include <cstring>
#include <vector>

#include "social/SocialTableRows.h"
#include "tools/worldgen/AbStates.h"

namespace worldgen {

namespace {

// Clears the whole field first, so no old bytes remain behind a short text. At most N - 1 bytes
// are copied, which keeps the last byte zero: a longer text is cut, not run over the next field.
template <size_t N>
void SocialRowText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

} // namespace

void WriteFriendPointRewards(TableOut& out) {
    std::vector<FriendPointReward> rows;
    for (const socialrows::FriendReward& r : socialrows::kFriendRewards) {
        FriendPointReward row{};
        SocialRowText(row.ItemIndex, r.item);
        row.Count = r.count;
        row.Weight = r.weight;
        rows.push_back(row);
    }
    Write<FriendPointReward>(out, rows);
}

void WriteGuildTournamentTables(TableOut& out) {
    // Seven killer grades, each scoring more for a higher victim grade.
    std::vector<GUILD_TOURNAMENT_SCORE> scores;
    for (uint16_t killer = 0; killer < 7; ++killer) {
        GUILD_TOURNAMENT_SCORE row{};
        row.Type = 0;
        // The victim's grade counts in tens and the killer's in ones: killer 2 against victim 3
        // scores 10 x 4 + 2 = 42.
        for (int victim = 0; victim < GUILD_TOURNAMENT_SCORE::kVictimGrades; ++victim)
            row.Score[victim] = uint16_t(10 * (victim + 1) + killer);
        scores.push_back(row);
    }
    Write<GUILD_TOURNAMENT_SCORE>(out, scores);
    // A victim 5 or more levels above gives 150%, one at least as high 100%,
    // anyone lower 50%.
    Write<GUILD_TOURNAMENT_LVGAP>(out, {{0, 5.0f, 150}, {0, 0.0f, 100}, {0, -100.0f, 50}});
    Write<GUILD_TOURNAMENT_OCCUPY>(out, {{0, socialrows::kOccupyMs, 100}});
    std::vector<GUILD_TOURNAMENT_SKILL> skills(2);
    skills[0].Type = 0, skills[0].Sequence = 0, skills[0].Cost = 100;
    SocialRowText(skills[0].AbStateIndex, abstates::kBuff.name);
    skills[0].Target = GUILD_TOURNAMENT_SKILL::kOwnTeam, skills[0].CoolTimeMs = 60000;
    skills[1].Type = 0, skills[1].Sequence = 1, skills[1].Cost = 200;
    SocialRowText(skills[1].AbStateIndex, abstates::kDebuff.name);
    skills[1].Target = 0, skills[1].CoolTimeMs = 90000;
    Write<GUILD_TOURNAMENT_SKILL>(out, skills);
    GUILD_TOURNAMENT_MASTERBUFF master{};
    SocialRowText(master.AbStateIndex, abstates::kKeptOverDeath.name);
    Write<GUILD_TOURNAMENT_MASTERBUFF>(out, {master});
    // One item effect per action: a state on the own team, one on the enemy,
    // a summoned monster.
    std::vector<GTIServer> effects(3);
    const char* names[3] = {abstates::kBuff.name, abstates::kDebuff.name, "Bat"};
    for (uint8_t i = 0; i < 3; ++i) {
        effects[i].ItemEffectID = uint8_t(i + 1);
        // The third effect alone carries a real key; the breed row below repeats it, so the two
        // texts have to change together.
        SocialRowText(effects[i].Key, i == 2 ? "BatSummon" : "-");
        effects[i].TargetKind = i == 1 ? 1 : 0;
        effects[i].Action = i;
        SocialRowText(effects[i].Name, names[i]);
        effects[i].Value = 1;
    }
    Write<GTIServer>(out, effects);
    GTIBreedSubject subject{};
    SocialRowText(subject.Key, "BatSummon");
    SocialRowText(subject.MobIndex, "Bat");
    Write<GTIBreedSubject>(out, {subject});
    // The six weights of each row add up to 18, so the rows differ in how the shares are spread
    // and not in their total.
    Write<GTIGetRate>(out, {{1, {5, 1, 4, 2, 3, 3}}, {2, {3, 3, 3, 3, 3, 3}}, {3, {1, 5, 2, 4, 3, 3}}});
    Write<GTIGetRateGap>(out, {{0, 100}, {0, 300}, {0, 600}});
    Write<GTWinScore>(out, {{socialrows::kWinScore}});
}

} // namespace worldgen
