#pragma once
// A map's guild tournament, in the least form the event scripts need: two
// teams (a guild number and a score each), the flags, gates and portals a
// script registers, team NPCs, advantage monsters and the dice game's
// count-down. Capturing a flag, the teams' entry and the world manager's
// side of a match are not part of it yet.
#include <cstdint>
#include <string>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
}

class GuildTournamentSystem {
public:
    static constexpr int kTeams = 2;

    struct Team {
        uint32_t guild = 0;
        uint16_t score = 0;
        std::vector<uint16_t> npcs;
    };
    struct Flag {
        uint16_t handle = 0xFFFF;
        uint32_t holder = 0; // the guild holding it, 0 none
        std::string lookA, lookB;
    };
    struct Gate {
        uint16_t handle = 0xFFFF;
        uint32_t guild = 0;
        uint16_t flag = 0xFFFF;
        std::string openLook;
    };
    struct Portal {
        uint16_t handle = 0xFFFF;
        uint16_t flag = 0xFFFF;
        std::string lookA, lookB;
    };
    // A regeneration group bound to a team: the map, the group and the step
    // the team must reach.
    struct AdvanItemMonster {
        std::string map, group;
        int32_t step = 0;
        uint32_t guild = 0;
    };
    // The match as the result packet carries it.
    struct Result {
        uint32_t guildA = 0;
        uint16_t scoreA = 0;
        uint32_t guildB = 0;
        uint16_t scoreB = 0;
    };

    // True when the player's guild holds the flag and a gate of the
    // player's guild under that handle follows the flag.
    bool IsCaptureFlag(OrvelObjectClass::OrvelObject* flag, OrvelObjectClass::OrvelObject* player,
                       uint16_t gateHandle) const;
    // The guild of the team with the higher score; 0 on a tie.
    uint32_t GetWinGuild() const;
    uint32_t GetLoseGuild() const;

    void RegisterFlag(OrvelObjectClass::OrvelObject* flag, const char* lookA, const char* lookB);
    // False when the flag is not registered or the gate is registered already.
    bool RegisterGate(OrvelObjectClass::OrvelObject* gate, uint32_t guild, uint16_t flagHandle, const char* openLook);
    void RegisterGTPortal(OrvelObjectClass::OrvelObject* portal, uint16_t flagHandle, const char* lookA,
                          const char* lookB);
    // The teams' guilds and scores; empties the flag list.
    Result GetResult();
    // The dice game's count-down, in server ticks.
    void DiceGameStart(uint32_t ticks);
    // The NPC joins the team of the guild it carries (no team: nothing).
    void AddTeamNPC(uint16_t handle, uint32_t guild);
    void AddAdvanItemMonster(const AdvanItemMonster& record, uint32_t guild);

    // A new match: teams, flags, gates, portals and the dice game cleared.
    void gts_Reset() { *this = GuildTournamentSystem(); }
    void gts_SetTeam(int team, uint32_t guild, uint16_t score) {
        if (team >= 0 && team < kTeams) teams_[team].guild = guild, teams_[team].score = score;
    }
    const Team& gts_Team(int team) const { return teams_[team < 0 || team >= kTeams ? 0 : team]; }
    // The flag's holder changes (a capture).
    void gts_SetFlagHolder(uint16_t flag, uint32_t guild);
    const std::vector<Flag>& gts_Flags() const { return flags_; }
    const std::vector<Gate>& gts_Gates() const { return gates_; }
    const std::vector<Portal>& gts_Portals() const { return portals_; }
    const std::vector<AdvanItemMonster>& gts_AdvanItemMonsters() const { return advan_; }
    uint32_t gts_DiceTicks() const { return diceTicks_; }

private:
    Team teams_[kTeams];
    std::vector<Flag> flags_;
    std::vector<Gate> gates_;
    std::vector<Portal> portals_;
    std::vector<AdvanItemMonster> advan_;
    uint32_t diceTicks_ = 0;
};
