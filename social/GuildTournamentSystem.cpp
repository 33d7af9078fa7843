// The match on its map: teams and members, kills, flags, gates, portals,
// the occupation score and the match timer.
#include "social/GuildTournamentSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/GuildPlayer.h"
#include "social/PartyPlayer.h"
#include "social/SocialTableRows.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefRecords.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace gt {

namespace {
// Keeps the state of a match on its map and drives it. SetMatch clears the old match and names the
// guilds, then flags, gates and portals are registered; grades must be stored before their players
// can register. Kills, captures and held flags lead to AddScore, which reports a win to the script
// through WinEvent. Routine is the clock: it completes due captures, then advances the timers.
// Members are kept sorted by grade, and much of the code relies on the first being the highest.
// This map of grades by character number is shared by all matches.
std::map<uint32_t, uint8_t>& Grades() {
    static std::map<uint32_t, uint8_t> grades;
    return grades;
}
} // namespace

// Turns both an empty name and a name the dictionary does not know into kNoState, so callers have
// one value to test.
uint16_t StateIndex(const std::string& name) {
    if (name.empty()) return kNoState;
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.c_str());
    return index == AbnormalStateDictionary::kUnknownIndex ? kNoState : index;
}

// A later grade for the same character replaces the earlier one. A member already registered keeps
// the grade copied into his record.
void SetGuildTournamentMemberGrade(uint32_t charNo, uint8_t grade) { Grades()[charNo] = grade; }

// Returns false when no grade was stored and then leaves the output untouched. PlayerRegister
// refuses such a player.
bool GuildTournamentMemberGrade(uint32_t charNo, uint8_t* grade) {
    auto it = Grades().find(charNo);
    if (it == Grades().end()) return false;
    *grade = it->second;
    return true;
}

} // namespace gt

namespace gt_system {

using Object = OrvelObjectClass::OrvelObject;
using Player = OrvelObjectClass::OrvelPlayer;

constexpr int kScoreHeader = 2 + 1 + 12 + 4;  // command word, flag, team header, count
constexpr int kScoreRecord = 44;
constexpr uint16_t kMultiplierMark = 366;
// Players under either of these states are left out of the enemy positions in ScanEnemyUser.
constexpr uint16_t kHidden[] = {75, 373};

// Works for players and mobs alike and gives 0 for anything else, so team lookups can be asked
// about any object.
uint32_t GuildOf(const Object& o) {
    if (const Player* p = CastToPlayer(const_cast<Object*>(&o))) return guild::sp_GetGuildRegNum(*p);
    if (const auto* m = CastToOrvelMob(const_cast<Object*>(&o))) return m->so_mob_GetGuildRegNum();
    return 0;
}

// Refuses values beyond 16 bits before narrowing them, as the cut-off value could be another
// player's handle.
Player* GtPlayerAt(uint32_t handle) { return handle > 0xFFFF ? nullptr : party::PlayerByHandle(uint16_t(handle)); }

Name5 NameOf(Player& p) { return player::ObjectOps::Of(p).sp_GetCharName(p); }

uint32_t CharNoOf(const Player& p) { return uint32_t(party::sp_CharNo(p)); }

struct GtMapWalk {
    const FieldMap* map;
    const ProtocolPacket* packet;
    uint32_t guild;  // 0: every player
};

bool GtMapVisit(Player& p, void* context) {
    const GtMapWalk& w = *static_cast<const GtMapWalk*>(context);
    if (p.so_GetFieldMap() != w.map) return true;
    if (w.guild != 0 && guild::sp_GetGuildRegNum(p) != w.guild) return true;
    p.so_SendProtocol(*w.packet);
    return true;
}

// Every player on the map (of one guild when guild is not 0).
void GtSendToMap(const FieldMap* map, const ProtocolPacket& packet, uint32_t guild = 0) {
    if (map == nullptr) return;
    GtMapWalk walk{map, &packet, guild};
    WorldService::Get().som_ForEachPlayer(&GtMapVisit, &walk);
}

// The range is kept squared, so the visit can compare distances without a square root.
struct ViewWalk {
    Player* centre;
    const ProtocolPacket* packet;
    uint32_t guild;
    uint64_t rangeSquare;
};

// The differences are taken in 64 bits, so neither they nor their squares overflow. With a range
// of 1000, offsets of 600 and 800 give 360000 + 640000 = 1000000 and are just inside.
bool ViewVisit(Player& p, void* context) {
    const ViewWalk& w = *static_cast<const ViewWalk*>(context);
    if (p.so_GetFieldMap() != w.centre->so_GetFieldMap() || guild::sp_GetGuildRegNum(p) != w.guild) return true;
    const int64_t dx = int64_t(p.so_GetLocationX()) - w.centre->so_GetLocationX();
    const int64_t dy = int64_t(p.so_GetLocationY()) - w.centre->so_GetLocationY();
    if (uint64_t(dx * dx + dy * dy) <= w.rangeSquare) p.so_SendProtocol(*w.packet);
    return true;
}

// The players of the guild within view range of the centre, the dead included.
void SendInView(Player& centre, const ProtocolPacket& packet, uint32_t guild) {
    const FieldMapBase* map = centre.so_GetFieldMap();
    // Guild 0 is refused, because players without a guild would otherwise all match it.
    if (map == nullptr || guild == 0) return;
    const uint64_t range = map->fm_GetViewDistance();
    ViewWalk walk{&centre, &packet, guild, range * range};
    WorldService::Get().som_ForEachPlayer(&ViewVisit, &walk);
}

// Sends to those around the player, and to himself if asked. An empty broadcast or a player
// without a location sends nothing.
void SendAround(Player& p, ProtocolPacket& packet, int32_t length, bool includeSelf) {
    AxialListPacketBroadcast broadcast(packet, length);
    if (broadcast.alpb_Length() == 0 || p.so_GetLocation() == nullptr) return;
    p.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), p.so_GetLocation(), 0, nullptr, &broadcast, includeSelf, 0xFFFF);
}

// Null when the object has no map or its map is not a FieldMap, so callers must test the result.
FieldMap* MapOf(const Object& o) { return dynamic_cast<FieldMap*>(o.so_GetFieldMap()); }

// The mob index name the object shows now; empty for none.
std::string IndexNameOf(Object* o) {
    const auto* mob = CastToOrvelMob(o);
    const char* name = mob ? mob->so_GetIndexName() : nullptr;
    return name ? name : "";
}

bool Hidden(Player& p) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
    for (uint16_t s : kHidden)
        if (states.so_IsAbstateActive(p, s)) return true;
    return false;
}

} // namespace gt_system

using namespace gt_system;

// Sends a result code to the player whose request is being handled. With no player or command set
// it stays silent, so the match code may report freely from timers too. The command word holds the
// group above its low ten bits: 29/203 is 29 * 1024 + 203 = 29899, which splits back into 29 and
// 203.
void GuildTournamentErrorReporter::Report(uint16_t code) const {
    if (player == nullptr || command == 0) return;
    // A refused guild skill names no skill.
    PacketBuilder<8> out;
    PacketBuild b(out, command >> 10, command & 0x3FF);
    b.u16(code);
    if (command == MakeCommandWord(29, 208)) b.u16(0xFFFF);
    if (b.pb_Finish()) player->so_SendProtocol(out);
}

// The dice duel needs the owner to report errors and name its winner. The match timer gets its
// period once here, since Reset only stops it; the team timers are replaced at each reset and get
// theirs in ResetTeam.
GuildTournamentSystem::GuildTournamentSystem() {
    dice_.owner = this;
    matchTimer_.pt_SetPeriod(gt::kMatchTimerTicks);
}

// --- the match ---

void GuildTournamentSystem::SetMatch(uint32_t guildA, uint32_t guildB, uint32_t type, uint8_t seed) {
    Reset();
    teams_[0].guild = guildA;
    teams_[1].guild = guildB;
    SetTournamentType(teams_[0], type);
    SetTournamentType(teams_[1], type);
    type_ = type;
    seed_ = seed;
}

// Empties the match for the next one. Captures are dropped without a notice to the players casting
// them. The teams are reset through ResetTeam so that the masters lose their buffs.
void GuildTournamentSystem::Reset() {
    flags_.clear();
    for (GuildGroup& t : teams_) ResetTeam(t);
    seed_ = 255;
    type_ = 0;
    matchTimer_.pt_Start(0);
    captures_.clear();
}

// The master's buff must be taken off first, because the member list and the type that name him
// and the buff are wiped by the assignment below.
void GuildTournamentSystem::ResetTeam(GuildGroup& t) {
    if (!t.members.empty() && t.members.front().grade == 0)
        if (Player* master = GtPlayerAt(t.members.front().handle)) {
            const std::string buff = [&] {
                const auto* table = GuildTournamentMasterBuffTable::GetTable();
                return table ? table->GetBuffName(uint16_t(t.type)) : std::string();
            }();
            const uint16_t index = gt::StateIndex(buff);
            if (index != gt::kNoState) abstate::ObjectOps::Of(*master).so_AbnormalState_Reset(*master, index);
        }
    t = GuildGroup{};
    // The fresh group has new timers, so their periods have to be set again after each reset.
    t.masterTimer.pt_SetPeriod(gt::kMasterTimerTicks);
    t.multiplierTimer.pt_SetPeriod(gt::kMultiplierTicks);
}

// Builds one cooldown timer for each skill of the type, in sequence order, as UseGuildSkill uses
// the skill's number as the place in this list. Without a table the list stays empty and every
// skill is refused.
void GuildTournamentSystem::SetTournamentType(GuildGroup& t, uint32_t type) {
    t.type = type;
    t.skillTimers.clear();
    const GuildTournamentSkillTable* skills = GuildTournamentSkillTable::GetTable();
    const uint32_t count = skills ? skills->CountSkills(uint16_t(type), 0xFFFF) : 0;
    for (uint32_t n = 0; n < count; ++n) {
        const GUILD_TOURNAMENT_SKILL* row = skills->GetSkill(uint16_t(type), uint16_t(n));
        if (row == nullptr) {
            g_Assert.ac_AssertFail("GuildTournamentSystem::GuildGroup::SetTournamentType Guild Skill Not Find Sequence Number :",
                                   int(n));
            continue;
        }
        PeriodicTimer timer;
        // Ten ticks make a second: 30000 ms become 300 ticks. The product is formed in 64 bits, as
        // in 32 it would overflow above about 429 million ms.
        timer.pt_SetPeriod(uint32_t(uint64_t(row->CoolTimeMs) * 10 / 1000));
        t.skillTimers.push_back(timer);
    }
}

int32_t GuildTournamentSystem::gts_WinScore() const { return GTWinScoreTable::GetWinScore(); }

// A last tick of 0 means it has not run yet, so the first call passes no elapsed time instead of
// the whole age of the tick counter. A real tick of 0 is stored as 1 to keep that meaning.
void GuildTournamentSystem::Routine() {
    const uint32_t now = ServerTick::Now();
    const uint32_t elapsed = lastRoutine_ == 0 ? 0 : now - lastRoutine_;
    lastRoutine_ = now == 0 ? 1 : now;
    // Captures run first, so a flag taken now already has its new holder when the timers are
    // advanced.
    RunCaptures();
    Tick(elapsed);
}

// Advances everything that depends on time. Each held flag has its own occupation timer and pays
// its holder's team whenever that elapses; two held flags pay separately.
void GuildTournamentSystem::Tick(uint32_t elapsed) {
    const GuildTournamentOccupyTable* occupy = GuildTournamentOccupyTable::GetTable();
    for (GuildTournamentFlag& f : flags_) {
        const int team = TeamOf(f.holder);
        if (f.holder == 0 || team < 0) {
            // A neutral flag counts no time and scores nothing.
            if (f.holder != 0) Report(gt::kNoTeam);
            continue;
        }
        if (!f.occupy.pt_Elapse(elapsed)) continue;
        GuildGroup& t = teams_[team];
        const int32_t score = occupy ? occupy->GetScore(uint16_t(type_)) : 0;
        // The multiplier counts as at least 1, so a team that has none set still scores: a score
        // of 5 gives 5, and 10 under a multiplier of 2.
        AddScore(team, score * int32_t(std::max<uint32_t>(1, t.multiplier)));
        Rebalance();
        // Asked with no records, this sends just the team header with the new score. It is left
        // out when no member is online.
        if (Player* rep = UpdateRepresentative(team)) SendScorePacket(team, nullptr, 0, 0, nullptr), (void)rep;
    }
    // FlagCapture starts this timer when one guild holds all flags and stops it when that ends. So
    // when it runs out, the holder of the first flag stands for all of them.
    if (matchTimer_.pt_Elapse(elapsed)) {
        matchTimer_.pt_Start(0);
        if (!flags_.empty()) {
            const int team = TeamOf(flags_.front().holder);
            if (team < 0)
                Report(gt::kNoTeam);
            else
                WinEvent(team);
        }
    }
    TickTeam(0, elapsed);
    TickTeam(1, elapsed);
    dice_.Routine(elapsed);
}

// The three kinds of timer here are stopped once they elapse, so each start gives one event: a
// skill ready again, the master's buff set, or the multiplier ended.
void GuildTournamentSystem::TickTeam(int team, uint32_t elapsed) {
    GuildGroup& t = teams_[team];
    for (PeriodicTimer& timer : t.skillTimers)
        if (timer.pt_Elapse(elapsed)) timer.pt_Start(0);
    if (t.masterTimer.pt_Elapse(elapsed)) {
        t.masterTimer.pt_Start(0);
        ApplyMasterBuff(team);
    }
    if (t.multiplierTimer.pt_Elapse(elapsed)) {
        // The multiplier goes back to 1 before the marks are updated, since a mark depends on a
        // multiplier above 1.
        ChangeMultiplier(team, 1);
        t.multiplierTimer.pt_Start(0);
        UpdateFlagMarks();
    }
}

// --- teams ---

int GuildTournamentSystem::TeamOf(uint32_t guild) const {
    if (guild == 0) return -1;
    if (teams_[0].guild == guild) return 0;
    if (teams_[1].guild == guild) return 1;
    return -1;
}

int GuildTournamentSystem::TeamOfPlayer(const Object& player) const { return TeamOf(GuildOf(player)); }

// Outsiders get 100 here instead of the -1 used within the class.
int GuildTournamentSystem::GetTeamIndex(const Object& player) const {
    const int team = TeamOfPlayer(player);
    return team < 0 ? 100 : team;
}

// The order of the two guilds does not matter. Equal guilds and guild 0 are never opponents.
bool GuildTournamentSystem::IsVersusGuild(uint32_t a, uint32_t b) const {
    if (a == 0 || b == 0 || a == b) return false;
    return (teams_[0].guild == a && teams_[1].guild == b) || (teams_[0].guild == b && teams_[1].guild == a);
}

// All score passes through here, so reaching the winning score is noticed whether it came from a
// kill, a flag or the dice. Exactly the winning score is enough.
void GuildTournamentSystem::AddScore(int team, int32_t score) {
    GuildGroup& t = teams_[team];
    t.score += score;
    if (t.score >= gts_WinScore()) WinEvent(team);
}

// The map for the script is taken from a member, so a team with nobody online raises no win. The
// match itself is not reset here.
void GuildTournamentSystem::WinEvent(int team) {
    Player* rep = GtPlayerAt(teams_[team].representative);
    if (rep == nullptr) rep = UpdateRepresentative(team);
    if (rep == nullptr) return;
    script::service().sim_WinGuild(rep->so_GetFieldMap(), teams_[team].guild);
}

// Chooses the first member online, which by the sorting is the one with the lowest grade number:
// the master when he is there. His guild is told by 29/225 only if the choice changed. With nobody
// online the handle is set to none and null returned.
Player* GuildTournamentSystem::UpdateRepresentative(int team) {
    GuildGroup& t = teams_[team];
    Player* found = nullptr;
    for (const GuildTournamentMemberRecord& m : t.members)
        if ((found = GtPlayerAt(m.handle)) != nullptr) break;
    const uint16_t handle = found ? uint16_t(found->so_OwnHandle()) : gt::kNoHandle;
    if (handle != t.representative && found != nullptr) {
        PacketBuilder<32> out;
        PacketBuild b(out, 29, 225);
        const Name5 name = NameOf(*found);
        b.text(name.fn_Data(), 20);
        if (b.pb_Finish()) GtSendToMap(MapOf(*found), out, t.guild);
    }
    t.representative = handle;
    return found;
}

// The pointer leads into the member list and is good only until a member is added or removed.
GuildTournamentMemberRecord* GuildTournamentSystem::FindMember(int team, uint32_t handle) {
    for (GuildTournamentMemberRecord& m : teams_[team].members)
        if (m.handle == handle) return &m;
    return nullptr;
}

// 29/221: flag, team header, records; split after 185 records (the first
// packet carries the flag). to null: every player on the map.
void GuildTournamentSystem::SendScorePacket(int team, const GuildTournamentMemberRecord* records, int count,
                                            uint8_t flag, Player* to) {
    const GuildGroup& t = teams_[team];
    int sent = 0;
    do {
        // 200 records go out as 185 and then 15, and the second packet has flag 0. Each record
        // takes 20 bytes of name and six numbers of 4 bytes, 44 in all.
        const int n = std::min(count - sent, gt::kScoreRecordsPerPacket);
        PacketBuilder<> out;
        PacketBuild b(out, 29, 221);
        b.u8(sent == 0 ? flag : 0).u32(t.guild).i32(t.score).i32(t.openGates).u32(uint32_t(n));
        for (int i = 0; i < n; ++i) {
            const GuildTournamentMemberRecord& r = records[sent + i];
            Player* p = GtPlayerAt(r.handle);
            // A member who is offline is still listed, with an empty name.
            const Name5 name = p ? NameOf(*p) : Name5{};
            b.text(name.fn_Data(), 20).i32(r.scoreGained).i32(r.scoreGivenUp).i32(r.deaths).i32(r.kills).i32(r.grade).i32(
                r.captures);
        }
        if (!b.pb_Finish()) {
            g_Assert.ac_AssertFail("GuildTournamentSystem::SendScorePacket::SendtoPlayer : Packet Too Long", b.pb_Length());
            return;
        }
        if (to != nullptr)
            to->so_SendProtocol(out);
        else
            GtSendToMap(map_, out);
        sent += n;
    } while (sent < count);
}

// Without a record only the team header goes out, which is how a change of the open gates is
// shown.
void GuildTournamentSystem::SendScoreToMap(int team, const GuildTournamentMemberRecord* record) {
    SendScorePacket(team, record, record ? 1 : 0, 0, nullptr);
}

// Sends the player the members now online. If he is one of them, his own record then goes to the
// whole map, so those already there learn of him.
void GuildTournamentSystem::SendTeamInfo(int team, Player& player, uint8_t flag) {
    std::vector<GuildTournamentMemberRecord> present;
    const GuildTournamentMemberRecord* own = nullptr;
    for (const GuildTournamentMemberRecord& m : teams_[team].members) {
        if (GtPlayerAt(m.handle) == nullptr) continue;
        present.push_back(m);
        if (m.handle == player.so_OwnHandle()) own = &m;
    }
    SendScorePacket(team, present.data(), int(present.size()), flag, &player);
    if (own != nullptr) SendScoreToMap(team, own);
}

// The flag is 1 just for the first of the two teams, so it marks the start of the whole list.
void GuildTournamentSystem::SendTeamInfo2Player(Player& player) {
    SendTeamInfo(0, player, 1);
    SendTeamInfo(1, player, 0);
}

// --- members ---

bool GuildTournamentSystem::IsRegisterPlayer(Player& player) {
    const int team = TeamOfPlayer(player);
    if (team < 0) {
        Report(gt::kNoTeam);
        return false;
    }
    return FindMember(team, player.so_OwnHandle()) != nullptr;
}

// Enters a player into his guild's team and returns 1 only if he was added now. Outsiders, players
// already entered, those without a stored grade and those on a sub layer above 1 get 0.
int GuildTournamentSystem::PlayerRegister(Player& player) {
    FUNCTION_TRACE("GuildTournamentSystem::PlayerRegister");
    const FieldStateRecord* state = player.so_GetFieldState();
    if (state == nullptr || state->subLayer > 1) return 0;
    const int team = TeamOfPlayer(player);
    if (team < 0) {
        Report(gt::kNoTeam);
        return 0;
    }
    if (FindMember(team, player.so_OwnHandle()) != nullptr) return 0;
    uint8_t grade = 0;
    const Name5 name = NameOf(player);
    if (!gt::GuildTournamentMemberGrade(CharNoOf(player), &grade)) {
        g_Assert.ac_AssertFail("GuildTourmentSystem::PlayerRegiste Not Find Grade Info : ", name.fn_Data());
        return 0;
    }
    GuildGroup& t = teams_[team];
    GuildTournamentMemberRecord record;
    const std::string key(name.fn_Data(), name.fn_Length());
    // A member who left and comes back gets his earlier kills, deaths, captures and scores, found
    // by name. The handle and grade in the saved record may be out of date, so both are
    // overwritten.
    if (auto it = t.saved.find(key); it != t.saved.end()) record = it->second;
    record.handle = player.so_OwnHandle();
    record.grade = grade;
    // Goes behind those of equal grade: a new grade 2 among 0, 2, 2, 5 takes the fourth place.
    // This keeps the list sorted for the master and representative lookups.
    auto at = std::upper_bound(t.members.begin(), t.members.end(), record,
                               [](const auto& a, const auto& b) { return a.grade < b.grade; });
    t.members.insert(at, record);
    // Must follow the insertion, as the buff is given to the front of the member list.
    if (grade == 0) ApplyMasterBuff(team);

    PacketBuilder<32> info;
    PacketBuild b(info, 29, 131);
    b.u32(teams_[0].guild).u32(teams_[1].guild).u16(uint16_t(type_)).u32(t.guild);
    if (b.pb_Finish()) player.so_SendProtocol(info);
    // Tells the world manager who came in; PlayerUnRegister sends the matching 29/201.
    PacketBuilder<32> entered;
    PacketBuild e(entered, 29, 200);
    e.u8(seed_).u32(t.guild).u32(CharNoOf(player));
    if (e.pb_Finish()) WorldManagerLinks().sls_SendPacket(entered);
    SendTeamInfo(0, player, 1);
    SendTeamInfo(1, player, 0);
    // The map was told of the multiplier before he arrived, so he gets it on his own.
    if (t.multiplier >= 2) {
        PacketBuilder<16> m;
        PacketBuild mb(m, 29, 242);
        mb.u8(uint8_t(t.multiplier)).u32(t.guild);
        if (mb.pb_Finish()) player.so_SendProtocol(m);
    }
    // He may outrank the present representative, so the choice is made again now that he is in the
    // list.
    UpdateRepresentative(team);
    return 1;
}

// Takes a player out but keeps his record for a return. His capture is cancelled first, before the
// team check, so it ends even if he no longer belongs to either guild. Returns false if he was not
// entered.
bool GuildTournamentSystem::PlayerUnRegister(Player& player) {
    FUNCTION_TRACE("GuildTourmentSystem::PlayerUnRegister");
    gts_CancelCapture(player);
    const int team = TeamOfPlayer(player);
    if (team < 0) {
        Report(gt::kNoTeam);
        return false;
    }
    GuildGroup& t = teams_[team];
    auto it = std::find_if(t.members.begin(), t.members.end(),
                           [&](const GuildTournamentMemberRecord& m) { return m.handle == player.so_OwnHandle(); });
    if (it == t.members.end()) return false;
    const Name5 name = NameOf(player);
    // Copied before the erase, which ends the iterator. A second departure under the same name
    // replaces the first record.
    t.saved[std::string(name.fn_Data(), name.fn_Length())] = *it;
    t.members.erase(it);
    // He is leaving: the representative is chosen among the others.
    const uint16_t leaving = uint16_t(player.so_OwnHandle());
    Player* rep = nullptr;
    for (const GuildTournamentMemberRecord& m : t.members)
        if (m.handle != leaving && (rep = GtPlayerAt(m.handle)) != nullptr) break;
    if (rep == nullptr)
        t.representative = gt::kNoHandle;
    else
        UpdateRepresentative(team);
    // The total is unchanged; the call sends it to the representative, who may be new and not know
    // it yet.
    AddPlayerDie(team, t.points);
    PacketBuilder<32> left;
    PacketBuild b(left, 29, 201);
    b.u8(uint8_t(type_)).u32(t.guild).u32(CharNoOf(player));
    if (b.pb_Finish()) WorldManagerLinks().sls_SendPacket(left);
    return true;
}

// Books a kill between players. Both must be entered, or nothing is counted or announced. A kill
// within one team changes no score, but the notices still go out.
void GuildTournamentSystem::DeadPlayer(Player& dead, Player& killer) {
    FUNCTION_TRACE("GuildTourmentSystem::DeadPlayer");
    const int deadTeam = TeamOfPlayer(dead), killerTeam = TeamOfPlayer(killer);
    if (deadTeam < 0 || killerTeam < 0) {
        Report(gt::kNoTeam);
        return;
    }
    GuildTournamentMemberRecord* d = FindMember(deadTeam, dead.so_OwnHandle());
    GuildTournamentMemberRecord* k = FindMember(killerTeam, killer.so_OwnHandle());
    if (d == nullptr || k == nullptr) {
        const Name5 missing = NameOf(d == nullptr ? dead : killer);
        g_Assert.ac_AssertFail("GuildTourmentSystem::DeadPlayer Not Find Player : ", missing.fn_Data());
        return;
    }
    const int32_t deadGrade = d->grade;
    if (deadTeam != killerTeam) {
        const GuildTournamentScoreTable* scores = GuildTournamentScoreTable::GetTable();
        int32_t score = scores ? scores->GetScore(uint16_t(type_), uint32_t(k->grade), uint32_t(d->grade)) : 0;
        player::ObjectOps& ops = player::ObjectOps::Of(killer);
        // The table score for the two grades is adjusted by the levels of killer and victim before
        // it is booked.
        score = GuildTournamentBalanceTable::BalanceScoreMediate(uint16_t(type_), score, ops.so_GetLevel(killer),
                                                                 player::ObjectOps::Of(dead).so_GetLevel(dead));
        // The same amount goes to three places: a score of 10 adds 10 to the killer's gains, to
        // what the victim gave up and to the killer's team.
        k->scoreGained += score;
        k->kills += 1;
        d->scoreGivenUp += score;
        d->deaths += 1;
        // Copies are taken because AddScore may run the win script, and the two pointers are good
        // only while the member lists stay as they are.
        const GuildTournamentMemberRecord deadRecord = *d, killerRecord = *k;
        AddScore(killerTeam, score);
        // The team that lost a member gains one guild point, which it can spend on guild skills.
        AddPlayerDie(deadTeam, teams_[deadTeam].points + 1);
        SendScoreToMap(deadTeam, &deadRecord);
        SendScoreToMap(killerTeam, &killerRecord);
    }
    // The kill notices: the victim's guild and the killer's guild around the killer.
    const Name5 deadName = NameOf(dead), killerName = NameOf(killer);
    for (int i = 0; i < 2; ++i) {
        PacketBuilder<64> out;
        PacketBuild b(out, 29, i == 0 ? 222 : 223);
        b.text(deadName.fn_Data(), 20).text(killerName.fn_Data(), 20).i32(deadGrade);
        if (b.pb_Finish()) SendInView(killer, out, i == 0 ? GuildOf(dead) : GuildOf(killer));
    }
    Rebalance();
}

// 0 means a tie. The result follows the scores as they stand, not the winning score.
uint32_t GuildTournamentSystem::GetWinGuild() const {
    if (teams_[0].score == teams_[1].score) return 0;
    return teams_[0].score > teams_[1].score ? teams_[0].guild : teams_[1].guild;
}

uint32_t GuildTournamentSystem::GetLoseGuild() const {
    if (teams_[0].score == teams_[1].score) return 0;
    return teams_[0].score < teams_[1].score ? teams_[0].guild : teams_[1].guild;
}

// Reading the result also drops the flags, so no more occupation score comes in afterwards. The
// scores stay, and GetWinGuild and GetLoseGuild still answer.
GuildTournamentSystem::Result GuildTournamentSystem::GetResult() {
    Result r{teams_[0].guild, uint16_t(teams_[0].score), teams_[1].guild, uint16_t(teams_[1].score)};
    flags_.clear();
    return r;
}

// Sends a member the positions of the enemies online, leaving out hidden ones. The list is
// gathered first because its count stands before the points in the packet.
void GuildTournamentSystem::ScanEnemyUser(Player& player) {
    const int team = TeamOfPlayer(player);
    if (team < 0 || FindMember(team, player.so_OwnHandle()) == nullptr) return;
    PacketBuilder<> out;
    PacketBuild b(out, 29, 243);
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const GuildTournamentMemberRecord& m : teams_[1 - team].members) {
        // Only enemies actually added count against the limit; those offline or hidden use up no
        // place.
        if (int(points.size()) >= gt::kMaxEnemyPositions) break;
        Player* p = GtPlayerAt(m.handle);
        if (p == nullptr || Hidden(*p)) continue;
        points.emplace_back(p->so_GetLocationX(), p->so_GetLocationY());
    }
    b.u16(uint16_t(points.size()));
    for (auto [x, y] : points) b.i32(x).i32(y);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("GuildTourmentSystem::ScanEnemyUser : Packet Too Long", b.pb_Length());
        return;
    }
    player.so_SendProtocol(out);
}

// --- flags, gates, portals ---

void GuildTournamentSystem::RegisterFlag(Object* flag, const char* lookA, const char* lookB) {
    if (flag == nullptr) return;
    GuildTournamentFlag f;
    f.handle = uint16_t(flag->so_OwnHandle());
    f.lookA = lookA ? lookA : "";
    f.lookB = lookB ? lookB : "";
    f.neutralLook = IndexNameOf(flag);
    const GuildTournamentOccupyTable* occupy = GuildTournamentOccupyTable::GetTable();
    const int32_t ms = occupy ? occupy->GetOccupyTime(uint16_t(type_)) : -1;
    // 60000 ms become 600 ticks. A negative time, as when the table is missing, is taken as 0.
    f.occupy.pt_SetPeriod(ms < 0 ? 0 : uint32_t(ms) * 10 / 1000);
    flags_.push_back(f);
}

// The gate belongs to one team and one flag, and its present look is kept as the closed one. The
// guild must already be one of the two teams.
bool GuildTournamentSystem::RegisterGate(Object* gate, uint32_t guild, uint16_t flagHandle, const char* openLook) {
    if (gate == nullptr) return false;
    const int team = TeamOf(guild);
    if (team < 0) {
        Report(gt::kNoTeam);
        return false;
    }
    GuildTournamentGate g;
    g.flag = flagHandle;
    g.handle = uint16_t(gate->so_OwnHandle());
    g.closedLook = IndexNameOf(gate);
    g.openLook = openLook ? openLook : "";
    teams_[team].gates.push_back(g);
    return true;
}

// The portal is stored in the flag's own record, so the flag has to be registered first; for an
// unknown flag nothing is kept. Its present look becomes the neutral one.
void GuildTournamentSystem::RegisterGTPortal(Object* portal, uint16_t flagHandle, const char* lookA, const char* lookB) {
    if (portal == nullptr) return;
    const std::string neutral = IndexNameOf(portal);
    for (GuildTournamentFlag& f : flags_) {
        if (f.handle != flagHandle) continue;
        f.portal = uint16_t(portal->so_OwnHandle());
        f.portalA = lookA ? lookA : "";
        f.portalB = lookB ? lookB : "";
        f.portalNeutral = neutral;
    }
}

// A neutral flag has holder 0, so a player without a guild must be ruled out or he would count as
// its owner.
bool GuildTournamentSystem::IsFlagOwner(Player& player, uint16_t flag) const {
    const uint32_t guild = GuildOf(player);
    for (const GuildTournamentFlag& f : flags_)
        if (f.handle == flag) return guild != 0 && f.holder == guild;
    return false;
}

// True when the player's team holds this flag and the gate is that team's own gate for it. Both
// parts are needed: the gate of the other team for the same flag does not count.
bool GuildTournamentSystem::IsCaptureFlag(Object* flag, Object* player, uint16_t gateHandle) const {
    if (flag == nullptr || player == nullptr) return false;
    const uint32_t guild = GuildOf(*player);
    const int team = TeamOf(guild);
    if (team < 0) return false;
    bool held = false;
    for (const GuildTournamentFlag& f : flags_)
        if (f.handle == flag->so_OwnHandle() && f.holder == guild) held = true;
    if (!held) return false;
    for (const GuildTournamentGate& g : teams_[team].gates)
        if (g.handle == gateHandle && g.flag == flag->so_OwnHandle()) return true;
    return false;
}

// Writes the holder alone. Looks, gates, timers and marks stay as they are; FlagCapture is the
// method that changes them together.
void GuildTournamentSystem::gts_SetFlagHolder(uint16_t flag, uint32_t guild) {
    for (GuildTournamentFlag& f : flags_)
        if (f.handle == flag) f.holder = guild;
}

// The NPC takes the look of that mob index name and is shown again.
bool GuildTournamentSystem::ChangeLook(Object* npc, const std::string& look) {
    auto* mob = CastToOrvelMob(npc);
    if (mob == nullptr) return false;
    const uint16_t id = g_MobDataBox.mdb_IndexFromName(look.c_str());
    if (id == MobDataBox::kNoMob) return false;
    // The guild is read before the new mob data is set and written back after it, so the NPC stays
    // with its guild whatever the data brings.
    const uint32_t guild = mob->so_mob_GetGuildRegNum();
    mob->sm_SetMobData(id);
    mob->so_mob_SetGuildRegNum(guild);
    uint8_t* record = mob->sm_RegenRecord().brief.bytes();
    // The regeneration record gets the new mob number too, so that it agrees with the data just
    // set.
    BriefRecord::Put16(record, BriefRecord::Mob::kMobID, id);
    PacketBuilder<256> out;
    PacketBuild b(out, 7, 9);
    b.u8(1);
    uint8_t copy[BriefRecord::Mob::kSize];
    mob->so_CopyBriefRecord(copy);
    b.bytes(copy, BriefRecord::Mob::kSize);
    if (b.pb_Finish()) GtSendToMap(MapOf(*mob), out);
    return true;
}

// Completes a capture. Taking a flag from the enemy needs two: the first makes it neutral, the
// second gives it to the team. If team 1 captures a flag showing look A it turns neutral, and the
// next capture by team 1 shows look B. The checks all come before the first change, so a failed
// capture leaves the flag as it was.
bool GuildTournamentSystem::FlagCapture(Player& player, uint16_t flagHandle) {
    FUNCTION_TRACE("GuildTourmentSystem::FlagCapture");
    const int team = TeamOfPlayer(player);
    if (team < 0) {
        Report(gt::kNoTeam);
        return false;
    }
    auto it = std::find_if(flags_.begin(), flags_.end(), [&](const auto& f) { return f.handle == flagHandle; });
    if (it == flags_.end()) return false;
    GuildTournamentFlag& f = *it;
    Object* flag = g_OrvelObjectManager.som_GetObject(flagHandle);
    if (flag == nullptr) {
        Report(gt::kNoFlagObject);
        g_Assert.ac_AssertFail("GuildTourmentSystem::FlagCapture Not Find Flag : ", int(flagHandle));
        return false;
    }
    if (flag->so_ObjectType() != ObjectKind::NPC) {
        Report(gt::kNoFlagObject);
        g_Assert.ac_AssertFail("GuildTourmentSystem::FlagCapture No NPC Type : ", int(flag->so_GetMobID()));
        return false;
    }
    const std::string current = IndexNameOf(flag);
    const bool showsA = !f.lookA.empty() && current == f.lookA, showsB = !f.lookB.empty() && current == f.lookB;
    // Decided by the look the flag shows now, not by its stored holder. An empty look name is
    // never taken as shown.
    const bool neutralise = team == 0 ? showsB : showsA;
    const std::string& look = neutralise ? f.neutralLook : (team == 0 ? f.lookA : f.lookB);
    // The new look is checked here, before the holder, gates and timer are changed.
    if (g_MobDataBox.mdb_IndexFromName(look.c_str()) == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("GuildTourmentSystem::FlagCapture Not Find Flag Change Type ", look.c_str());
        return false;
    }
    std::string portalLook;
    f.occupy.pt_Start(1);
    if (neutralise) {
        // Held by the other team: the capture makes it neutral.
        f.holder = 0;
        // The team that lost the flag has its gate closed, while a flag won opens the captor's own
        // gate below.
        ChangeGateState(1 - team, 0, flagHandle);
        portalLook = f.portalNeutral;
    } else {
        f.holder = teams_[team].guild;
        ChangeGateState(team, 1, flagHandle);
        portalLook = team == 0 ? f.portalA : f.portalB;
    }
    if (f.portal != gt::kNoHandle) ChangeLook(g_OrvelObjectManager.som_GetObject(f.portal), portalLook);
    ChangeLook(flag, look);
    // Others casting on this flag began under the old holder, so their casts end. The captor's own
    // is left out.
    gts_CancelCapturesOf(flagHandle, &player);

    PacketBuilder<64> out;
    PacketBuild b(out, 29, 205);
    const Name5 name = NameOf(player);
    // Both the captor's guild and the new holder are sent; a holder of 0 tells the map that the
    // flag is now neutral.
    b.text(name.fn_Data(), 20).text(look.c_str(), 20).u32(teams_[team].guild).u32(f.holder);
    if (b.pb_Finish()) GtSendToMap(map_, out);

    if (GuildTournamentMemberRecord* r = FindMember(team, player.so_OwnHandle())) {
        r->captures += 1;
        // The record is copied, so what is sent does not hang on a pointer into the member list.
        const GuildTournamentMemberRecord copy = *r;
        SendScoreToMap(team, &copy);
    }
    // With three flags, the timer starts when one guild has the third as well. Neutralising any of
    // them sets its holder to 0 and so stops the timer again.
    bool all = !flags_.empty();
    for (const GuildTournamentFlag& g : flags_) all = all && g.holder == teams_[team].guild;
    matchTimer_.pt_Start(all ? 1 : 0);
    UpdateFlagMarks();
    return true;
}

// Returns false only when the team has no gate for this flag. If the new look or the gate object
// is missing, the state and count have still changed and the result is true.
bool GuildTournamentSystem::ChangeGateState(int team, uint8_t state, uint16_t flag) {
    GuildGroup& t = teams_[team];
    auto it = std::find_if(t.gates.begin(), t.gates.end(), [&](const auto& g) { return g.flag == flag; });
    if (it == t.gates.end()) return false;
    GuildTournamentGate& g = *it;
    // The count moves only when the state really changes, so opening a gate that is already open
    // does not count it twice.
    if (state == 1 && g.state == 0) t.openGates += 1;
    if (state == 0 && g.state == 1) t.openGates -= 1;
    g.state = state;
    // The team header carries the number of open gates, so it is sent after the count is updated.
    SendScoreToMap(team, nullptr);
    const std::string& look = state == 1 ? g.openLook : g.closedLook;
    Object* gate = g_OrvelObjectManager.som_GetObject(g.handle);
    if (g_MobDataBox.mdb_IndexFromName(look.c_str()) == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("GuildTournamentSystem::GuildGroup::ChangeGateState Not Find Flag Change Type ", look.c_str());
        return true;
    }
    if (gate == nullptr || gate->so_ObjectType() != ObjectKind::NPC) {
        Report(gt::kNoFlagObject);
        g_Assert.ac_AssertFail("GuildTourmentSystem::GuildGroup::ChangeGateState No NPC Type : ", int(g.handle));
        return true;
    }
    ChangeLook(gate, look);
    return true;
}

// --- the capture cast ---

void GuildTournamentSystem::gts_StartCapture(Player& player, uint16_t flag) {
    captures_.push_back({uint16_t(player.so_OwnHandle()), CharNoOf(player), flag, ServerTick::Now() + gt::kCaptureMs / 100});
}

// Handle and character number must both match, since a handle alone could by now belong to another
// player.
bool GuildTournamentSystem::gts_IsCapturing(const Player& player) const {
    for (const Capture& c : captures_)
        if (c.handle == player.so_OwnHandle() && c.charNo == CharNoOf(player)) return true;
    return false;
}

// Ends the player's cast if he has one. He is told to stop by 8/72, and he and those around him
// get 29/204 with the cancel code. Without a cast it sends nothing, so it may be called at any
// time.
bool GuildTournamentSystem::gts_CancelCapture(Player& player) {
    auto it = std::find_if(captures_.begin(), captures_.end(), [&](const Capture& c) {
        return c.handle == player.so_OwnHandle() && c.charNo == CharNoOf(player);
    });
    if (it == captures_.end()) return false;
    captures_.erase(it);
    PacketBuilder<8> stop;
    PacketBuild s(stop, 8, 72);
    if (s.pb_Finish()) player.so_SendProtocol(stop);
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 204);
    b.u16(gt::kCaptureCancelled).u16(uint16_t(player.so_OwnHandle()));
    SendAround(player, out, b.pb_Length(), true);
    return true;
}

// AxialListFlagCaptureCancel: every other capture of the flag ends.
void GuildTournamentSystem::gts_CancelCapturesOf(uint16_t flag, const Player* except) {
    // The casts to end are copied out first, because gts_CancelCapture erases from captures_ and
    // would upset a loop running over it.
    std::vector<Capture> ending;
    for (const Capture& c : captures_)
        if (c.flag == flag && (except == nullptr || c.handle != except->so_OwnHandle())) ending.push_back(c);
    for (const Capture& c : ending)
        if (Player* p = GtPlayerAt(c.handle); p != nullptr && CharNoOf(*p) == c.charNo)
            gts_CancelCapture(*p);
        else
            captures_.erase(std::remove_if(captures_.begin(), captures_.end(),
                                           [&](const Capture& x) { return x.handle == c.handle; }),
                            captures_.end());
}

// Completes the casts whose time has come. They are moved out of captures_ before any is run,
// since FlagCapture cancels other casts and changes that list itself.
void GuildTournamentSystem::RunCaptures() {
    const uint32_t now = ServerTick::Now();
    std::vector<Capture> due;
    for (auto it = captures_.begin(); it != captures_.end();) {
        // The signed difference stays right when the tick counter wraps: a due tick of 0xFFFFFFFE
        // and a present tick of 5 give 7, so the cast is due.
        if (int32_t(now - it->dueTick) >= 0) {
            due.push_back(*it);
            it = captures_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Capture& c : due) {
        Player* p = GtPlayerAt(c.handle);
        // A player who left, changed map or whose handle now belongs to another captures nothing,
        // and no message is sent.
        if (p == nullptr || CharNoOf(*p) != c.charNo || p->so_GetFieldMap() != map_) continue;
        // Errors reported inside FlagCapture go to this player as 29/203. The reporter is cleared
        // again after each one, so later reports from the timers don't reach him.
        SetErrorReporter(p, MakeCommandWord(29, 203));
        if (FlagCapture(*p, c.flag)) Report(gt::kSuccess);
        ClearErrorReporter();
    }
}

namespace gt {

namespace {
// Owns one match for each map. The maps hold only a plain pointer to it, so an entry must not be
// removed while its map still points there.
std::unordered_map<const FieldMap*, std::unique_ptr<GuildTournamentSystem>>& Systems() {
    static std::unordered_map<const FieldMap*, std::unique_ptr<GuildTournamentSystem>> systems;
    return systems;
}
} // namespace

// Null if the object is on no field map or that map has no match.
GuildTournamentSystem* SystemOf(const OrvelObjectClass::OrvelObject& object) {
    const FieldMap* map = MapOf(object);
    return map ? map->fm_GetGuildTournamentSystem() : nullptr;
}

// Creates the match at the first call and returns the same one afterwards, so it may be called
// again without losing a running match. The match learns its map before the map is given the
// pointer.
GuildTournamentSystem* fm_CreateGuildTournamentSystem(FieldMap& map) {
    if (map.fm_GetGuildTournamentSystem() == nullptr) {
        auto& slot = Systems()[&map];
        if (!slot) slot = std::make_unique<GuildTournamentSystem>();
        slot->gts_SetMap(&map);
        map.fm_SetGuildTournamentSystem(slot.get());
    }
    return map.fm_GetGuildTournamentSystem();
}

} // namespace gt
