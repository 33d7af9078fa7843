// Operator commands on raids, guild tournaments and weddings. Most hand a
// request to the handler the operator's client would have reached; the
// wedding requests keep the weddings code's own layouts.
#include <cstdlib>
#include <cstring>

#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentEntry.h"
#include "social/GuildTournamentSystem.h"
#include "social/PartyPlayer.h"
#include "social/RaidTask.h"
#include "social/WeddingHall.h"
#include "social/WeddingRequests.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/GuildTournamentSeed.h"
#include "world/MapClusterManager.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelNPC.h"
#include "world/OrvelObjectFinders.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

namespace {

// The replies in the client's code page.
constexpr const char* kRaidMade = "\xB7\xB9\xC0\xCC\xB5\xE5 \xC0\xFC\xC8\xAF \xBC\xBA\xB0\xF8";     // 레이드 전환 성공
constexpr const char* kRaidNotMade = "\xB7\xB9\xC0\xCC\xB5\xE5 \xBB\xFD\xBC\xBA \xBD\xC7\xC6\xD0";  // 레이드 생성 실패
constexpr const char* kRaidLeft = "\xB7\xB9\xC0\xCC\xC6\xAE \xC5\xBB\xC5\xF0 \xBC\xBA\xB0\xF8";     // 레이트 탈퇴 성공
constexpr const char* kRaidDisbanded = "\xB7\xB9\xC0\xCC\xB5\xE5 \xC7\xD8\xC3\xBC";                // 레이드 해체

constexpr int kProposeTextBytes = 36;
// 2 bytes of command word, 36 of text and 1 that stays zero make 39. Changing the text width moves
// the length along with it.
constexpr int kProposeLength = 2 + kProposeTextBytes + 1;
// Fixed length of the answer packet. ac_ProposeOK fills only the first five bytes of the 40 and
// leaves the rest zero.
constexpr int kProposeAnswerLength = 40;

// Null both when the player is on no map and when the map has no match, so callers need a single
// test.
GuildTournamentSystem* MatchHere(OrvelObject& player) {
    FieldMap* map = MapOf(player);
    return map != nullptr ? map->fm_GetGuildTournamentSystem() : nullptr;
}

// A wedding command in a mini house answers nothing and does nothing.
bool InMiniHouse(OrvelObject& player) { return player::ObjectOps::Of(player).sp_InMiniHouse(player); }

OrvelPlayer* FindNamed(const char* argument) { return g_OrvelObjectManager.som_FindPlayer(CharName(argument)); }

uint32_t CharNoOf(OrvelObject& o) { return player::ObjectOps::Of(o).sp_GetCharNo(o); }

// An NPC is named by the name text of its monster record (the objects' own
// name is a player's only); all 20 bytes compare, padding included.
class NPCNameFinder : public OrvelFinderBase {
public:
    explicit NPCNameFinder(const Name5& name) : name_(name) {}
    bool lid_Call(OrvelObject* element, ListHandle) override {
        // A mob cast gives access to the display name; an element that does not cast is passed
        // over. The name is turned into a Name5 first so that both sides are compared in the same
        // padded form.
        const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(element);
        return mob != nullptr && Name5(mob->so_GetDisplayName()) == name_ ? Found(element) : true;
    }

private:
    Name5 name_;
};

OrvelObject* FindNPCNamed(const char* argument) {
    NPCNameFinder finder(CharName(argument));
    // Only the list of NPCs is walked, so a monster of the same name cannot be returned. The
    // result is read from the finder afterwards, and ac_FlagCapture treats null as not found.
    if (OrvelObjectEachList* npcs = g_OrvelObjectManager.som_GetKindList(ObjectKind::NPC)) npcs->l_Iterate(finder);
    return finder.found;
}

} // namespace

// Turns the operator's party into a raid, moves its second member and passes the map cluster entry
// of the party on to the raid. The answer is sent as soon as the raid exists, before these later
// steps.
void AmpersandCommand::ac_makeraid(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_makeraid");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    const uint16_t partyNo = party::sp_GetPartyNo(*p);
    Raid* raid = RaidTask::rt_MakeRaid(partyNo, nullptr);
    if (raid == nullptr) {
        ac_wall(player, kRaidNotMade);
        return;
    }
    ac_wall(player, kRaidMade);
    // Steps past the first member to reach the second. CharNo gives -1 when there is none, and
    // then no move is tried.
    RaidIterator second = raid->Begin();
    second.Next();
    const int32_t moved = second.CharNo();
    uint16_t error = 0;
    if (moved != -1) raid->MoveMember(moved, 1, 0, &error);
    // Runs whether or not a member was moved. It hands over the old party number and the new raid
    // number, so the raid keeps the maps held under the party.
    MapClusterManager::g_ClusterManager.cm_ChangeCategory(partyNo, 0, raid->raidNo, 3);
}

// Takes the operator out of his raid and dissolves the raid when fewer than two members remain. In
// a raid of two the count falls to 1, so the operator gets both answers; a raid of three goes on
// with two.
void AmpersandCommand::ac_outraid(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_outraid");
    OrvelPlayer* p = CastToPlayer(&player);
    Raid* raid = p != nullptr ? party::sp_GetRaid(*p) : nullptr;
    if (raid == nullptr) return;
    uint16_t error = 0;
    // The operator is unbound only after the raid has really let him go, so his own state and the
    // member list do not disagree.
    if (raid->DelMember(party::sp_CharNo(*p), &error)) {
        party::sp_SetRaid(*p, nullptr);
        ac_wall(player, kRaidLeft);
    }
    // Tested also when the removal was refused, since it asks only about the size of the raid. The
    // raid pointer is not used again after the dismissal.
    if (raid->GetMemberCount() < 2) {
        // Unbinds every member here (raid and party numbers) and frees the parties.
        RaidTask::rt_DismissRaid(raid->raidNo);
        ac_wall(player, kRaidDisbanded);
    }
}

// Adds a named player of this server to the operator's raid without asking him. A missing player
// or raid ends the command with no answer.
void AmpersandCommand::ac_inraid(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_inraid");
    OrvelPlayer* p = CastToPlayer(&player);
    OrvelPlayer* found = FindNamed(args[0]);
    Raid* raid = p != nullptr ? party::sp_GetRaid(*p) : nullptr;
    if (found == nullptr || raid == nullptr) return;
    party::PartyMemberData member{};
    member.charNo = party::sp_CharNo(*found);
    std::memcpy(member.name, found->so_GetName().fn_Bytes, sizeof member.name);
    uint16_t error = 0;
    // Bound only when added: a refused player bound to the raid would be
    // counted in a raid that does not list him.
    if (raid->AddMember(&member, &error)) party::sp_SetRaid(*found, raid);
}

// Starts a tournament with fixed values, among them guild numbers 4 and 1, for trying out the
// match without arguments. ac_StartGuildTournament is the form that takes real players.
void AmpersandCommand::ac_GuildTournament(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_GuildTournament");
    // The map is only checked here: its name must lead from the client row to the map data, as in
    // ac_KingdomQuest, but it is not written into the start record.
    const uint8_t* row = ZoneFields().fc_FindMapIDClient("GuildT01");
    Name3 map;
    if (row != nullptr) std::memcpy(map.fn_Bytes, row + FieldListRow::kName, 12);
    const int32_t id = row != nullptr ? g_MapDataBox.mdb_IDFromName(map) : -1;
    if (id < 0 || g_MapDataBox[uint32_t(id)] == nullptr) {
        ac_wall(player, "Invalid map name");
        return;
    }
    GuildTournamentStartRecord record{};
    record.seed = 0;
    record.type = 0;
    record.duration = 1;
    record.worldValue = 30;
    record.scenarioValue = 60;
    record.guildA = 4;
    record.guildB = 1;
    gt::wms_GuildTournamantStart(record);
}

// Starts a match between the guilds of two named players. Both must be found on this server, since
// their guild and character numbers are read from the player objects; if either is missing,
// nothing is started.
void AmpersandCommand::ac_StartGuildTournament(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_StartGuildTournament");
    if (MapOf(player) == nullptr) return;
    OrvelPlayer* a = FindNamed(args[0]);
    OrvelPlayer* b = FindNamed(args[1]);
    if (a == nullptr || b == nullptr) {
        ac_wall(player, "Fail CreateGuildtournamentSystem");
        return;
    }
    int32_t rounds = int32_t(std::strtol(args[2], nullptr, 10));
    // strtol gives 0 for text without digits, so "0", "-3" and "abc" all mean one round. The
    // number travels in the scenario value of the record, which holds 16 bits.
    if (rounds < 1) rounds = 1;
    GuildTournamentStartRecord record{};
    record.seed = 0;
    record.type = 0;
    record.duration = 1;
    record.worldValue = 0;
    record.scenarioValue = uint16_t(rounds);
    // The guild the tournament itself knows the players by.
    record.guildA = guild::sp_GetGuildRegNum(*a);
    record.guildB = guild::sp_GetGuildRegNum(*b);
    gt::wms_GuildTournamantStart(record);
    // Set once the start record has been handed on, for both players alike, by character number
    // and not by guild number.
    gt::SetGuildTournamentMemberGrade(CharNoOf(*a), 0);
    gt::SetGuildTournamentMemberGrade(CharNoOf(*b), 0);
    ac_wall(player, "CreateGuildtournamentStart");
}

// Lets the operator capture a flag from a distance: the NPC is found by name among the NPCs of
// this server and only its handle is passed on.
void AmpersandCommand::ac_FlagCapture(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_FlagCapture");
    OrvelPlayer* p = CastToPlayer(&player);
    OrvelObject* npc = FindNPCNamed(args[0]);
    // The NPC is searched before this test, so one answer covers a missing player, a missing map
    // and a name that matches no NPC.
    if (p == nullptr || MapOf(player) == nullptr || npc == nullptr) {
        ac_wall(player, "Fail FlagCapture");
        return;
    }
    gt::sp_FlagCaptureCast(*p, uint16_t(npc->so_GetHandle()));
    ac_wall(player, "FlagCapture");
}

void AmpersandCommand::ac_UseGuildSkill(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_UseGuildSkill");
    GuildTournamentSystem* match = MatchHere(player);
    OrvelPlayer* p = CastToPlayer(&player);
    // Without a match there is nothing to use: the answer says so.
    if (match == nullptr || p == nullptr) {
        ac_wall(player, "Fail ac_UseGuildSkill");
        return;
    }
    // The client's own road: the match answers the skill (29/208) and tells
    // the players around of a use (29/209).
    gt::sp_UseGuildSkill(*p, uint16_t(ac_Scanf(args[0])));
    ac_wall(player, "Soccess ac_UseGuildSkill");
}

// Creates the item effect directly in the match on the operator's map. Unlike ac_UseGuildSkill, it
// says nothing when there is no match.
void AmpersandCommand::ac_GTIEffect(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_GTIEffect");
    GuildTournamentSystem* match = MatchHere(player);
    OrvelPlayer* p = CastToPlayer(&player);
    if (match != nullptr && p != nullptr) match->CreateItemEffect(nullptr, *p, uint16_t(ac_Scanf(args[0])));
}

void AmpersandCommand::ac_ObserverLinkTo(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ObserverLinkTo");
    // The number is cut to 8 bits, so usable values run from 0 to 255; 256 would arrive as 0.
    if (OrvelPlayer* p = CastToPlayer(&player)) gt::sp_ObserverLinkTo(*p, uint8_t(ac_Scanf(args[0])));
}

void AmpersandCommand::ac_ObserverOut(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ObserverOut");
    if (OrvelPlayer* p = CastToPlayer(&player)) gt::sp_ObserverOut(*p);
}

// Plays the whole proposal in one command: marks the pair as the item would, then sends the text
// as a client packet to the weddings code. In a mini house it stops without an answer.
void AmpersandCommand::ac_Propose(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Propose");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr || InMiniHouse(player)) return;
    OrvelPlayer* found = FindNamed(args[0]);
    if (found == nullptr) {
        ac_wall(player, "Failed : Cannot find character");
        return;
    }
    // The proposal item would mark the pair; the proposal then names the
    // partner by that mark, as the client's 8/79 does. A refused mark would
    // leave an older one to propose to.
    if (wedding::ProposeMark(*p, found) != 0) return;
    alignas(8) char packet[kProposeLength] = {};
    // A command word holds the department above the low 10 bits and the command within them: 8
    // times 1024 plus 79 is 8271, which is the 8/79 named above.
    const uint16_t command = uint16_t(8u << 10 | 79u);
    std::memcpy(packet, &command, 2);
    // Copies at most 36 bytes, without a terminator. The buffer is zeroed and one byte longer than
    // the text can reach, so the text ends in a zero either way: 5 letters fill bytes 2 to 6, and
    // 40 letters are cut to bytes 2 to 37.
    std::memcpy(packet + 2, args[1], strnlen(args[1], kProposeTextBytes));
    wedding::sp_NC_ACT_WEDDING_PROPOSEREQ_REQ(*p, reinterpret_cast<const NETCOMMAND*>(packet), kProposeLength);
}

// Answers the proposal of the named player on the operator's behalf. The proposer is given by his
// handle, so he must be on this server to be found.
void AmpersandCommand::ac_ProposeOK(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ProposeOK");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr || InMiniHouse(player)) return;
    OrvelPlayer* found = FindNamed(args[0]);
    if (found == nullptr) {
        ac_wall(player, "Failed : Cannot find character");
        return;
    }
    alignas(8) char packet[kProposeAnswerLength] = {};
    // Department 8, command 81: 8192 plus 81 gives 8273.
    const uint16_t command = uint16_t(8u << 10 | 81u);
    const uint16_t handle = uint16_t(found->so_GetHandle());
    std::memcpy(packet, &command, 2);
    std::memcpy(packet + 2, &handle, 2);
    // Only the first character decides: "1" and "10" both accept, while "0", "yes" or an empty
    // text refuse. The byte sits right behind the two-byte handle.
    packet[4] = args[1][0] == '1' ? 1 : 0;
    wedding::sp_NC_ACT_WEDDING_PROPOSEACK_ACK(*p, reinterpret_cast<const NETCOMMAND*>(packet), kProposeAnswerLength);
}

// Passes the operator's own character number for both sides of the couple, so no partner has to be
// named or found. It is not held back in a mini house.
void AmpersandCommand::ac_WeddingReset(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_WeddingReset");
    const uint32_t own = CharNoOf(player);
    wedding::RingCoupleEntrance(own, own, 0);
}

// The three hall commands from here on share one pattern: a real player outside a mini house is
// handed to the weddings code, and anyone else gets silence.
void AmpersandCommand::ac_WeddingReserve(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_WeddingReserve");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p != nullptr && !InMiniHouse(player)) wedding::sp_NC_ACT_WEDDING_HALL_RESERV_REQ(*p);
}

void AmpersandCommand::ac_WeddingEnterReady(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_WeddingEnterReady");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p != nullptr && !InMiniHouse(player)) wedding::sp_NC_ACT_WEDDING_HALL_GUEST_ENTER_READY_REQ(*p);
}

void AmpersandCommand::ac_WeddingGuestEnter(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_WeddingGuestEnter");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p != nullptr && !InMiniHouse(player)) wedding::sp_AdminGuestEnter(*p);
}

// Sends the pair to the game database server instead of going through proposal and hall. The
// partner must be found on this server; no answer is given here for success or failure.
void AmpersandCommand::ac_Wedding(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Wedding");
    OrvelPlayer* found = FindNamed(args[0]);
    if (found == nullptr || found->so_ObjectType() != ObjectKind::Player) return;
    PacketBuilder<16> out;
    PacketBuild body(out, 4, 145);
    // Ten bytes in fixed order: the operator's handle in 2, his character number in 4 and the
    // partner's in 4. The order is part of the message, so swapping the last two would exchange
    // the roles.
    body.u16(uint16_t(player.so_GetHandle())).u32(CharNoOf(player)).u32(CharNoOf(*found));
    if (body.pb_Finish()) GameDBLinks().sls_SendPacket(out);
}
