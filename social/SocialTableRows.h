#pragma once
// Rows of the binary tables of guilds and the guild tournament.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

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
    uint8_t raw[4];
};
ORV_CHECK_ROW(GTIBreedSubject);

struct ZONE_PACKED GTIGetRate {
    ORV_TABLE("GTIGetRate.orv");
    uint8_t raw[7];
};
ORV_CHECK_ROW(GTIGetRate);

struct ZONE_PACKED GTIGetRateGap {
    ORV_TABLE("GTIGetRateGap.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GTIGetRateGap);

struct ZONE_PACKED GTIServer {
    ORV_TABLE("GTIServer.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GTIServer);

struct ZONE_PACKED GTWinScore {
    ORV_TABLE("GTWinScore.orv");
    uint8_t raw[2];
};
ORV_CHECK_ROW(GTWinScore);

struct ZONE_PACKED GUILD_TOURNAMENT_LVGAP {
    ORV_TABLE("GuildTournamentLvGap.orv");
    uint8_t raw[8];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_LVGAP);

struct ZONE_PACKED GUILD_TOURNAMENT_MASTERBUFF {
    ORV_TABLE("GuildTournamentMasterBuff.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_MASTERBUFF);

struct ZONE_PACKED GUILD_TOURNAMENT_OCCUPY {
    ORV_TABLE("GuildTournamentOccupy.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_OCCUPY);

struct ZONE_PACKED GUILD_TOURNAMENT_SCORE {
    ORV_TABLE("GuildTournamentScore.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_SCORE);

struct ZONE_PACKED GUILD_TOURNAMENT_SKILL {
    ORV_TABLE("GuildTournamentSkill.orv");
    uint8_t raw[4];
};
ORV_CHECK_ROW(GUILD_TOURNAMENT_SKILL);

class GTIBreedSubjectTable : public ITableBase<GTIBreedSubject, GTIBreedSubjectTable> {};
class GTIGetRateTable : public ITableBase<GTIGetRate, GTIGetRateTable> {};
class GTIGetRateGapTable : public ITableBase<GTIGetRateGap, GTIGetRateGapTable> {};
class GTIServerTable : public ITableBase<GTIServer, GTIServerTable> {};
class GTWinScoreTable : public ITableBase<GTWinScore, GTWinScoreTable> {};
class GuildTournamentLvGapTable : public ITableBase<GUILD_TOURNAMENT_LVGAP, GuildTournamentLvGapTable> {};
class GuildTournamentMasterBuffTable : public ITableBase<GUILD_TOURNAMENT_MASTERBUFF, GuildTournamentMasterBuffTable> {};
class GuildTournamentOccupyTable : public ITableBase<GUILD_TOURNAMENT_OCCUPY, GuildTournamentOccupyTable> {};
class GuildTournamentScoreTable : public ITableBase<GUILD_TOURNAMENT_SCORE, GuildTournamentScoreTable> {};
class GuildTournamentSkillTable : public ITableBase<GUILD_TOURNAMENT_SKILL, GuildTournamentSkillTable> {};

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
