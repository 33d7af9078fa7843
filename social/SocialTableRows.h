#pragma once
// Rows of the binary tables of guilds and the guild tournament.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/TableCatalogue.h"
#include "foundation/TableTemplates.h"

struct ZONE_PACKED FriendPointReward {
    ORV_TABLE("FriendPointReward.orv");
    char ItemIndex[32];  // the item's index name
    uint32_t Count;
    uint32_t Weight;
};
ORV_CHECK_ROW(FriendPointReward);

struct ZONE_PACKED GTIBreedSubject {
    ORV_TABLE("GTIBreedSubject.orv");
    char Key[33];        // matched against GTIServer's key
    char MobIndex[32];   // the only monster a summoning effect of the key acts on
};
ORV_CHECK_ROW(GTIBreedSubject);

struct ZONE_PACKED GTIGetRate {
    ORV_TABLE("GTIGetRate.orv");
    uint8_t ItemEffectID;
    // (step 0, not behind), (step 0, behind), (step 1, ...), (step 2, ...)
    uint8_t Weight[6];
};
ORV_CHECK_ROW(GTIGetRate);

struct ZONE_PACKED GTIGetRateGap {
    ORV_TABLE("GTIGetRateGap.orv");
    uint8_t Unused;
    uint16_t ScoreGap;  // the step's score-difference threshold; the row's position is the step
};
ORV_CHECK_ROW(GTIGetRateGap);

struct ZONE_PACKED GTIServer {
    ORV_TABLE("GTIServer.orv");
    uint8_t ItemEffectID;
    char Key[33];
    uint32_t TargetKind;
    uint8_t MaxTargets;  // 0: no limit
    uint32_t Action;
    char Name[32];       // abnormal state, skill or monster index name
    uint8_t Value;       // strength or count
};
ORV_CHECK_ROW(GTIServer);

struct ZONE_PACKED GTWinScore {
    ORV_TABLE("GTWinScore.orv");
    uint16_t WinScore;
};
ORV_CHECK_ROW(GTWinScore);

struct ZONE_PACKED GUILD_TOURNAMENT_LVGAP {
    ORV_TABLE("GuildTournamentLvGap.orv");
    uint16_t Type;
    float LvGap;       // victim level - killer level at least this
    uint16_t Percent;
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_LVGAP);

struct ZONE_PACKED GUILD_TOURNAMENT_MASTERBUFF {
    ORV_TABLE("GuildTournamentMasterBuff.orv");
    uint16_t Type;
    char AbStateIndex[32];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_MASTERBUFF);

struct ZONE_PACKED GUILD_TOURNAMENT_OCCUPY {
    ORV_TABLE("GuildTournamentOccupy.orv");
    uint16_t Type;
    uint16_t OccupyMs;
    uint16_t Score;
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_OCCUPY);

// The rows of one type are the killer grades 0, 1, 2 ... in file order.
struct ZONE_PACKED GUILD_TOURNAMENT_SCORE {
    ORV_TABLE("GuildTournamentScore.orv");
    static constexpr int kVictimGrades = 7;
    uint16_t Type;
    uint16_t Score[kVictimGrades];  // by victim grade 0-6
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_SCORE);

struct ZONE_PACKED GUILD_TOURNAMENT_SKILL {
    ORV_TABLE("GuildTournamentSkill.orv");
    static constexpr uint32_t kOwnTeam = 10;
    uint16_t Type;
    uint16_t Sequence;
    uint16_t Cost;  // guild points
    char AbStateIndex[32];
    uint32_t Target;      // kOwnTeam, else the enemy team
    uint32_t CoolTimeMs;
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_SKILL);

// The lookups scan the rows in file order (social/GuildTournamentTables.cpp).
class GTIBreedSubjectTable : public ITableBase<GTIBreedSubject, GTIBreedSubjectTable> {
public:
    const GTIBreedSubject* FindSubject(const char* key) const;
};
class GTIGetRateTable : public ITableBase<GTIGetRate, GTIGetRateTable> {
public:
    static constexpr int kColumns = 6;
    bool DataProcess() override;
    // The item effect id drawn for a gap step (0-2) and behind flag; 0 when none.
    uint8_t GetItemIDbyProbabilityCalculate(uint8_t behind, uint32_t step) const;
    uint32_t ColumnSum(int column) const { return column >= 0 && column < kColumns ? sums_[column] : 0; }

private:
    uint32_t sums_[kColumns] = {};
};
class GTIGetRateGapTable : public ITableBase<GTIGetRateGap, GTIGetRateGapTable> {
public:
    // The step of a score difference: the first row whose threshold is above
    // it, else the last row; 0 without rows.
    uint32_t GetGapStep(int32_t difference) const;
};
class GTIServerTable : public ITableBase<GTIServer, GTIServerTable> {};
class GTWinScoreTable : public ITableBase<GTWinScore, GTWinScoreTable> {
public:
    static constexpr uint16_t kDefaultWinScore = 2000;
    // 2000 unless the gap table has rows; then the first row here, or 2000
    // when there is none.
    static uint16_t GetWinScore();
};
class GuildTournamentLvGapTable : public ITableBase<GUILD_TOURNAMENT_LVGAP, GuildTournamentLvGapTable> {
public:
    bool DataProcess() override;
    // The type's rows in file order; null for a type without rows.
    const std::vector<const GUILD_TOURNAMENT_LVGAP*>* RowsOf(uint16_t type) const;

private:
    std::map<uint16_t, std::vector<const GUILD_TOURNAMENT_LVGAP*>> byType_;
};
class GuildTournamentBalanceTable {
public:
    // percent x score / 100 by the level difference (victim - killer); 0 for
    // a type without rows.
    static int32_t BalanceScoreMediate(uint16_t type, int32_t score, int32_t killerLevel, int32_t victimLevel);
};
class GuildTournamentMasterBuffTable : public ITableBase<GUILD_TOURNAMENT_MASTERBUFF, GuildTournamentMasterBuffTable> {
public:
    std::string GetBuffName(uint16_t type) const;
};
class GuildTournamentOccupyTable : public ITableBase<GUILD_TOURNAMENT_OCCUPY, GuildTournamentOccupyTable> {
public:
    int32_t GetOccupyTime(uint16_t type) const;
    uint16_t GetScore(uint16_t type) const;
};
class GuildTournamentScoreTable : public ITableBase<GUILD_TOURNAMENT_SCORE, GuildTournamentScoreTable> {
public:
    uint16_t GetScore(uint16_t type, uint32_t killerGrade, uint32_t victimGrade) const;
};
class GuildTournamentSkillTable : public ITableBase<GUILD_TOURNAMENT_SKILL, GuildTournamentSkillTable> {
public:
    const GUILD_TOURNAMENT_SKILL* GetSkill(uint16_t type, uint16_t sequence) const;
    uint32_t CountSkills(uint16_t type, uint16_t costBound) const;
};

inline void LoadTable_GTIBreedSubject(const char* name) { LoadTable<GTIBreedSubjectTable>(name); }
inline void LoadTable_GTIGetRate(const char* name) { LoadTable<GTIGetRateTable>(name); }
inline void LoadTable_GTIGetRateGap(const char* name) { LoadTable<GTIGetRateGapTable>(name); }
inline void LoadTable_GTIServer(const char* name) { LoadTable<GTIServerTable>(name); }
inline void LoadTable_GTWinScore(const char* name) { LoadTable<GTWinScoreTable>(name); }
inline void LoadTable_GuildTournamentLvGap(const char* name) { LoadTable<GuildTournamentLvGapTable>(name); }
inline void LoadTable_GuildTournamentMasterBuff(const char* name) { LoadTable<GuildTournamentMasterBuffTable>(name); }
inline void LoadTable_GuildTournamentOccupy(const char* name) { LoadTable<GuildTournamentOccupyTable>(name); }
inline void LoadTable_GuildTournamentScore(const char* name) { LoadTable<GuildTournamentScoreTable>(name); }
inline void LoadTable_GuildTournamentSkill(const char* name) { LoadTable<GuildTournamentSkillTable>(name); }
