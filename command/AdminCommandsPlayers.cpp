// Operator commands on other players, here or in any zone of the ring.
#include <cstring>

#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "item/InventoryArrange.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/PartyPlayer.h"
#include "world/FieldContainer.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/PlayerRing.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

// Looks for a character anywhere in the ring: the name goes into a request layout that
// zrpb_Request sends, so this handler holds no result and prints none. An operator in a mini house
// is turned away first.
void AmpersandCommand::ac_FindPlayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_FindPlayer");
    if (RefusedInMiniHouse(player, "pfind")) return;
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // Value-initialised because the whole layout is sent by its size; a field not set here must
    // not carry stray stack bytes.
    PlayerRing::PlayerSearchLayout request{};
    request.name = CharName(args[0]);
    g_ZoneRingPacketFindPlayer.zrpb_Request(p, reinterpret_cast<const NETCOMMAND*>(&request), int(sizeof request));
}

// Works through the ring, where ac_summonplayer looks up the target in this server's object
// manager. The two names differ only in case. The request carries the operator's map name and
// position, since the zone that holds the target cannot read them from here.
void AmpersandCommand::ac_SummonPlayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SummonPlayer");
    if (RefusedInMiniHouse(player, "psummon")) return;
    OrvelPlayer* p = CastToPlayer(&player);
    FieldMap* map = MapOf(player);
    if (p == nullptr || map == nullptr) return;
    PlayerRing::PlayerSummonLayout request{};
    request.name = CharName(args[0]);
    request.to.map = map->fm_Name;
    request.to.x = player.so_GetLocationX();
    request.to.y = player.so_GetLocationY();
    g_ZoneRingPacketSummonPlayer.zrpb_Request(p, reinterpret_cast<const NETCOMMAND*>(&request), int(sizeof request));
}

// Same request pattern as ac_FindPlayer, but with no mini house refusal, so an operator can kick
// from inside one.
void AmpersandCommand::ac_KickOutPlayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_KickOutPlayer");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    PlayerRing::KickPlayerOutLayout request{};
    request.name = CharName(args[0]);
    g_ZoneRingPacketKickPlayerOut.zrpb_Request(p, reinterpret_cast<const NETCOMMAND*>(&request), int(sizeof request));
}

// Moves a player known to this server's object manager straight to the operator, without a ring
// request. A name that is not found ends the command with no answer.
void AmpersandCommand::ac_summonplayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_summonplayer");
    if (RefusedInMiniHouse(player, "summonplayer")) return;
    FieldMap* map = MapOf(player);
    OrvelPlayer* found = g_OrvelObjectManager.som_FindPlayer(CharName(args[0]));
    if (found == nullptr || map == nullptr) return;
    // RefusedInMiniHouse covered only the operator; the target needs a check of his own, and the
    // refusal is told to the operator, not to the target.
    if (player::ObjectOps::Of(*found).sp_InMiniHouse(*found)) {
        ac_wall(player, "fail to 'summonplayer' : not allowed to do 'summonplayer' in the MH");
        return;
    }
    MapLinkRecord link{};
    // Client map and map get the same name here, because the operator already stands on the
    // destination. ac_KingdomQuest has to fill the two with different names.
    link.mlr_SetClientMap(map->fm_Name);
    link.mlr_SetMap(map->fm_Name);
    link.mlr_SetPoint(player.so_GetLocationX(), player.so_GetLocationY());
    found->so_LinkTo(link, 6, 9);
}

void AmpersandCommand::ac_KeepFromChat(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_KeepFromChat");
    OrvelPlayer* found = g_OrvelObjectManager.som_FindPlayer(CharName(args[0]));
    if (found == nullptr) {
        ac_wall(player, "Player not found");
        return;
    }
    found->so_KeepFromChat(&player);
}

// The name is not looked up on this server: the operator's registration number and the 20 name
// bytes go to the world manager, so the banned player need not be here.
void AmpersandCommand::ac_ReleaseChatBan(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReleaseChatBan");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    const Name5 name = CharName(args[0]);
    PacketBuilder<64> out;
    PacketBuild body(out, 2, 102);
    body.u32(s->nCharRegNo).bytes(name.fn_Bytes, 20);
    // Sent only when the builder reports the packet complete; otherwise the command ends without a
    // word.
    if (body.pb_Finish()) WorldManagerLinks().sls_SendPacket(out);
}

// Lists the living, named players on one map: the map given as argument, or the operator's own
// when there is none.
void AmpersandCommand::ac_ShowAllChar(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ShowAllChar");
    Name3 wanted;
    if (argc >= 2) {
        wanted = Name3(args[0]);
    } else {
        FieldMap* map = MapOf(player);
        if (map == nullptr) return;
        wanted = map->fm_Name;
    }
    OrvelObjectEachList* players = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    if (players == nullptr) return;
    players->l_ForEach([&](OrvelObject* o, List<OrvelObject>*, ListHandle) {
        // True is returned for skipped objects too, so that the walk goes on to the rest of the
        // list. Dead players are left out of the listing.
        if (o == nullptr || o->so_IsDead() || o->so_ObjectType() != ObjectKind::Player) return true;
        const FieldMap* map = MapOf(*o);
        if (map == nullptr || map->fm_Name != wanted || o->so_GetName().fn_IsEmpty()) return true;
        // The precision of 20 bounds the read to the name's bytes, since a name that fills them
        // all has no terminating zero. A player with handle 17 at 1200, 3400 prints as
        // [17]name:1200/3400.
        Say(player, "[%d]%.20s:%d/%d", int(o->so_GetHandle()), o->so_GetName().fn_Bytes, o->so_GetLocationX(),
            o->so_GetLocationY());
        return true;
    });
}

// Prints one line for each map of this server and then the sum. Two maps with 3 players and 40
// mobs, and 2 players and 10 mobs, end in "Total ply:5/mob:50".
void AmpersandCommand::ac_PlayerDistribute(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_PlayerDistribute");
    int64_t allPlayers = 0, allMobs = 0;
    ZoneFields().l_ForEach([&](FieldMap* map, List<FieldMap>*, ListHandle) {
        if (map == nullptr) return true;
        Name3 name;
        // Declared inside the walk so that each map starts from zero and no count of the map
        // before is added twice.
        int32_t players = 0, mobs = 0;
        map->fm_DistrubuteCalculate(&name, &players, &mobs);
        Say(player, "%.12s ply:%d/mob:%d", name.fn_Bytes, players, mobs);
        allPlayers += players, allMobs += mobs;
        return true;
    });
    Say(player, "Total ply:%d/mob:%d", int(allPlayers), int(allMobs));
}

// Without an argument, or when the named player is not found, the party shown is the operator's
// own; the operator is the second argument in both cases.
void AmpersandCommand::ac_PartyInform(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_PartyInform");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    OrvelPlayer* found = argc >= 2 ? g_OrvelObjectManager.som_FindPlayer(CharName(args[0])) : nullptr;
    party::so_ply_SendPartyInformTo(found != nullptr ? *found : *p, *p);
}

void AmpersandCommand::ac_InventoryView(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_InventoryView");
    if (OrvelPlayer* p = CastToPlayer(&player)) InventoryArrange::so_ply_InvenWrite(*p, false);
}
