#pragma once
// A map's guild tournament: two guilds fight as team A and team B. Kills
// score by grade and level, captured flags open gates and score at their
// occupy interval, a team holding every flag for the match timer or
// reaching the win score raises its win event for the map's scenario. The
// teams keep their members by grade (the master first), guild points for
// guild skills, the master buff, a score multiplier, team NPCs and
// advantage monster groups; the dice duel lives inside the match.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/Names.h"
#include "foundation/Timers.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
class FieldMap;

namespace gt {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kSuccess = 6976,
    kNoFlagObject = 6977,
    kNoMatch = 6978,
    kCannotCapture = 6981,
    kCaptureBusy = 6982,
    kFewPoints = 6987,
    kNotRepresentative = 6988,
    kUnknownSkill = 6989,
    kAlreadyThrown = 6990,
    kNoTeam = 6991,
    kSkillCooling = 6992,
    kCaptureCancelled = 6993,
    kTooFar = 6994,
    kNoDuel = 6995,
};

constexpr uint32_t kMatchTimerTicks = 600;
constexpr uint32_t kMasterTimerTicks = 300;
constexpr uint32_t kMultiplierTicks = 600;
constexpr uint32_t kCaptureMs = 4000;
constexpr uint32_t kCaptureRangeSquare = 10000;
constexpr int kScoreRecordsPerPacket = 185;
constexpr int kMaxEnemyPositions = 1023;
constexpr int32_t kDiceBonus = 100;
constexpr uint16_t kNoHandle = 0xFFFF;

constexpr uint16_t kNoState = 0xFFFF;
// The abnormal state of an index name; kNoState for none.
uint16_t StateIndex(const std::string& name);

// The player's grade in the coming matches, from the world manager.
void SetGuildTournamentMemberGrade(uint32_t charNo, uint8_t grade);
bool GuildTournamentMemberGrade(uint32_t charNo, uint8_t* grade);

} // namespace gt

// Where the match's error codes go: the player and the reply's command word
// (29/203, 29/208, 29/212); none set, errors are silent.
struct GuildTournamentErrorReporter {
    OrvelObjectClass::OrvelPlayer* player = nullptr;
    uint16_t command = 0;
    void Report(uint16_t code) const;
};

struct GuildTournamentMemberRecord {
    uint32_t handle = gt::kNoHandle;
    int32_t grade = 0;
    int32_t scoreGained = 0;
    int32_t scoreGivenUp = 0;
    int32_t deaths = 0;
    int32_t kills = 0;
    int32_t captures = 0;
};

struct GuildTournamentGate {
    uint8_t state = 0;  // 0 closed, 1 open
    uint16_t flag = gt::kNoHandle;
    uint16_t handle = gt::kNoHandle;
    std::string closedLook, openLook;
};

struct GuildTournamentFlag {
    uint32_t holder = 0;
    uint16_t handle = gt::kNoHandle;
    std::string lookA, lookB, neutralLook;
    PeriodicTimer occupy;
    uint16_t portal = gt::kNoHandle;
    std::string portalA, portalB, portalNeutral;
};

class GuildTournamentSystem;
namespace gt {
// The duel of the two representatives: one die each, the higher roll wins
// its team 100 points.
class DiceGame {
public:
    void Start(uint32_t ticks, uint32_t a, uint32_t b);
    // One throw; false when refused (reported).
    bool Throw(uint32_t charNo);
    void Finish();
    void Routine(uint32_t elapsed);
    bool dg_Running() const { return game_.pt_IsActive(); }
    uint32_t dg_Period() const { return game_.pt_Period; }
    uint32_t dg_Roll(int side) const { return side == 0 ? rollA_ : rollB_; }

    ::GuildTournamentSystem* owner = nullptr;

private:
    uint32_t a_ = 0, b_ = 0;
    uint32_t rollA_ = 0, rollB_ = 0;
    PeriodicTimer game_, warning_;
};
} // namespace gt

class GuildTournamentSystem {
public:
    using Object = OrvelObjectClass::OrvelObject;
    using Player = OrvelObjectClass::OrvelPlayer;
    static constexpr int kTeams = 2;

    // A regeneration group bound to a team: the map, the group and the step
    // the team must reach.
    struct AdvanItemMonster {
        std::string map, group;
        int32_t step = 0;
        uint32_t guild = 0;
    };

    struct GuildGroup {
        uint32_t guild = 0;
        std::map<std::string, GuildTournamentMemberRecord> saved;
        std::vector<GuildTournamentGate> gates;
        std::vector<GuildTournamentMemberRecord> members;  // by grade, ascending
        int32_t score = 0;
        int32_t points = 0;
        uint32_t type = 0;
        std::vector<PeriodicTimer> skillTimers;
        PeriodicTimer masterTimer;
        int32_t openGates = 0;
        uint16_t representative = gt::kNoHandle;
        std::vector<AdvanItemMonster> advan;
        bool behind = false;
        int32_t step = 0;
        uint32_t multiplier = 1;
        PeriodicTimer multiplierTimer;
        std::vector<uint16_t> npcs;
    };

    // The match as the result packet carries it.
    struct Result {
        uint32_t guildA = 0;
        uint16_t scoreA = 0;
        uint32_t guildB = 0;
        uint16_t scoreB = 0;
    };

    GuildTournamentSystem();

    void SetErrorReporter(Player* player, uint16_t command) { reporter_ = {player, command}; }
    void ClearErrorReporter() { reporter_ = {}; }
    void Report(uint16_t code) const { reporter_.Report(code); }

    // --- the match ---
    void SetMatch(uint32_t guildA, uint32_t guildB, uint32_t type, uint8_t seed);
    void Reset();
    void gts_Reset() { Reset(); }
    void gts_SetMap(FieldMap* map) { map_ = map; }
    FieldMap* gts_Map() const { return map_; }
    // Once a round: the ticks since the previous call go to Tick.
    void Routine();
    void Tick(uint32_t elapsed);

    // --- registrations by the scenario ---
    void RegisterFlag(Object* flag, const char* lookA, const char* lookB);
    bool RegisterGate(Object* gate, uint32_t guild, uint16_t flagHandle, const char* openLook);
    void RegisterGTPortal(Object* portal, uint16_t flagHandle, const char* lookA, const char* lookB);

    // --- members ---
    int PlayerRegister(Player& player);
    bool PlayerUnRegister(Player& player);
    void SendTeamInfo2Player(Player& player);
    bool IsRegisterPlayer(Player& player);
    int GetTeamIndex(const Object& player) const;
    bool IsVersusGuild(uint32_t a, uint32_t b) const;
    bool IsFlagOwner(Player& player, uint16_t flag) const;
    bool IsCaptureFlag(Object* flag, Object* player, uint16_t gateHandle) const;
    bool FlagCapture(Player& player, uint16_t flag);
    void DeadPlayer(Player& dead, Player& killer);
    uint32_t GetWinGuild() const;
    uint32_t GetLoseGuild() const;
    Result GetResult();
    void ScanEnemyUser(Player& player);

    // --- the dice duel ---
    void DiceGameStart(uint32_t ticks);
    void DiceThrow(Player& player);
    void DiceWinner(uint32_t charNo);

    // --- skills, items, master buff, advantage monsters ---
    bool PlayerUseGuildSkill(Player& player, int32_t index);
    bool UseGuildSkill(int team, int32_t index, int enemy);
    void AddPlayerDie(int team, int32_t points);
    void CreateItemEffect(Object* giver, Player& player, uint16_t effect);
    void AddTeamNPC(uint16_t handle);
    void AddTeamNPC(uint16_t handle, uint32_t guild) { (void)guild, AddTeamNPC(handle); }
    void AddAdvanItemMonster(const AdvanItemMonster& record, uint32_t guild);
    void Rebalance();
    void MasterRevive(Player& player);
    void UpdateFlagMarks();
    void ChangeMultiplier(int team, uint32_t value);

    // --- team operations ---
    // The team of the guild: 0, 1; -1 none.
    int TeamOf(uint32_t guild) const;
    int TeamOfPlayer(const Object& player) const;
    void AddScore(int team, int32_t score);
    void WinEvent(int team);
    Player* UpdateRepresentative(int team);
    bool ChangeGateState(int team, uint8_t state, uint16_t flag);
    void SendTeamInfo(int team, Player& player, uint8_t flag);
    void ApplyMasterBuff(int team);

    // --- the flag capture cast (the player's 4000 ms timer) ---
    void gts_StartCapture(Player& player, uint16_t flag);
    // Cancels the player's capture; false when none was running.
    bool gts_CancelCapture(Player& player);
    bool gts_IsCapturing(const Player& player) const;
    void gts_CancelCapturesOf(uint16_t flag, const Player* except);

    // --- what tests and scripts look at ---
    void gts_SetTeam(int team, uint32_t guild, int32_t score) {
        if (team >= 0 && team < kTeams) teams_[team].guild = guild, teams_[team].score = score;
    }
    const GuildGroup& gts_Team(int team) const { return teams_[team < 0 || team >= kTeams ? 0 : team]; }
    GuildGroup& gts_MutableTeam(int team) { return teams_[team < 0 || team >= kTeams ? 0 : team]; }
    const std::vector<GuildTournamentFlag>& gts_Flags() const { return flags_; }
    std::vector<GuildTournamentFlag>& gts_MutableFlags() { return flags_; }
    void gts_SetFlagHolder(uint16_t flag, uint32_t guild);
    // The time the last duel start asked for, whether it started or not.
    uint32_t gts_DiceTicks() const { return diceAsked_; }
    gt::DiceGame& gts_Dice() { return dice_; }
    uint8_t gts_Seed() const { return seed_; }
    uint32_t gts_Type() const { return type_; }
    bool gts_MatchTimerRunning() const { return matchTimer_.pt_IsActive(); }
    int32_t gts_WinScore() const;

private:
    struct Capture {
        uint16_t handle;
        uint32_t charNo;
        uint16_t flag;
        uint32_t dueTick;
    };

    void ResetTeam(GuildGroup& team);
    void SetTournamentType(GuildGroup& team, uint32_t type);
    void SendScorePacket(int team, const GuildTournamentMemberRecord* records, int count, uint8_t flag,
                         Player* to);
    void SendScoreToMap(int team, const GuildTournamentMemberRecord* record);
    GuildTournamentMemberRecord* FindMember(int team, uint32_t handle);
    void UpdateAdvantageMonsters(int team, bool behind, int32_t step);
    void TickTeam(int team, uint32_t elapsed);
    void RunCaptures();
    bool ChangeLook(Object* npc, const std::string& look);

    GuildTournamentErrorReporter reporter_;
    std::vector<GuildTournamentFlag> flags_;
    GuildGroup teams_[kTeams];
    uint32_t type_ = 0;
    uint8_t seed_ = 255;
    gt::DiceGame dice_;
    uint32_t diceAsked_ = 0;
    uint32_t lastRoutine_ = 0;
    PeriodicTimer matchTimer_;
    std::vector<Capture> captures_;
    FieldMap* map_ = nullptr;
};

namespace OrvelObjectClass {
class OrvelMob;
}

namespace gt {
// OrvelObjectClass::OrvelMob::so_mob_SetGuildRegNum: the monster's team,
// told to the players around it (29/141).
void so_mob_SetGuildRegNum(OrvelObjectClass::OrvelMob& mob, uint32_t guild);
// The match of the player's map, or null.
GuildTournamentSystem* SystemOf(const OrvelObjectClass::OrvelObject& object);
// Creates the map's match on first use (its routine runs with the map).
GuildTournamentSystem* fm_CreateGuildTournamentSystem(FieldMap& map);
} // namespace gt
