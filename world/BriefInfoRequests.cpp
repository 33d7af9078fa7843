/*
 * Answers a client that asks about one object, and turns the player's hide-except-me flag on and
 * off. Each request first checks the player's mode and drops out silently when it doesn't fit. An
 * information request then resolves the handle, puts the object through CouldSee and queues the
 * reply on the player's packet sink. Turning the flag off works through the global exchanger,
 * whose batches are emptied, filled by a map scan and sent, in that order.
 */
#include "world/BriefInfoRequests.h"

#include <cstdio>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "server/PacketReader.h"
#include "world/BriefInfoExchange.h"
#include "world/BriefInfoExchanger.h"
#include "world/CalculateBroadcastDistance.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/ObjectMode.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace BriefInfo {

namespace {

bool InModes1To6(const OrvelPlayer& p) { return ModeIn(p.so_GetMode(), kModesOnMap); }

} // namespace

bool CouldSee(OrvelPlayer& player, OrvelObject& o) {
    FieldMapBase* map = player.so_GetFieldMap();
    if (map == nullptr || o.so_GetFieldMap() == nullptr || !map->fmb_SameName(o.so_GetFieldMap()))
        return false;
    // The mode test applies to mobile objects alone; any other kind is ruled out here just by a
    // self-linked node, one that sits in no list.
    if (o.so_XLink().cn_IsSelfLinked() || (CastToMobileObject(&o) != nullptr && o.so_GetMode() == kModeOffMap))
        return false;
    if (!player.so_IsSameDimension(&o))
        return false;
    if (!IsSameLayer(player.so_GetFieldState()->layer, o.so_GetFieldState()->layer))
        return false;
    if (!SubLayer::so_SubLayer_CanSee(&o, &player))
        return false;
    // Squared distance, compared with squared radii below, so no root is needed. These are the map
    // radii without the crowd rule, so an object beyond a crowd-shrunk exchange radius can still
    // be answered for.
    uint32_t d = o.so_DistanceSquareTo(player.so_GetLocationX(), player.so_GetLocationY());
    switch (o.so_BriefSightClass()) {
    case 1:
        return true;
    case 2:
        return d <= CalculateBroadcastDistance::cbd_MapRadius(&o);
    case 3:
        // The widest a player is ever shown: its map's radius.
        return d <= CalculateBroadcastDistance::cbd_MapRadius(&player);
    default:
        return false;
    }
}

void InformRequest(OrvelPlayer& player, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BRIEFINFO_INFORM_CMD");
    const BriefInfoInformRequest* request =
        PacketLayout<BriefInfoInformRequest>("OrvelObjectClass::OrvelPlayer::sp_NC_BRIEFINFO_INFORM_CMD", packet, n);
    if (request == nullptr)
        return;
    if (!InModes1To6(player))
        return;
    uint16_t clientHandle = request->clientHandle;
    uint16_t command = request->clientCommand;
    uint16_t asked = request->asked;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(asked);
    if (o == nullptr) {
        char text[512];
        // The client's command word packs the department above ten command bits: 0x1C08 logs as
        // department 7, command 8.
        std::snprintf(text, sizeof text,
                      "OrvelObjectClass::OrvelPlayer::sp_NC_BRIEFINFO_INFORM_CMD - client hnd[%u] server hnd[%u] "
                      "command[%u] department[%u]get handle[%u]",
                      unsigned(clientHandle), unsigned(player.so_GetHandle()), unsigned(command & 0x3FF),
                      unsigned(command >> 10), unsigned(asked));
        g_Assert.ac_AssertFail(text, 0);
        return;
    }
    if (!CouldSee(player, *o))
        return;
    // A player asking about itself gets no brief record, but still goes on to the abstate step.
    if (o != &player)
        o->so_SendMyBriefInfo(&player);
    // MakeAbstatePacket has to run before AbstatePacket is read, and a result of 0 sends nothing.
    if (CastToMobileObject(o) != nullptr && MakeAbstatePacket(o) > 0)
        player.so_GetPacketSink()->pcb_Append(&player, AbstatePacket());
}

void HideExceptMeOn(OrvelPlayer& player) {
    if (!InModes1To6(player))
        return;
    FieldMapBase* map = player.so_GetFieldMap();
    if (map == nullptr)
        return;
    if (!(map->fm_Name == Name3("VesN") || map->fm_Name == Name3("Kym") || map->fm_Name == Name3("Dov")))
        return;
    // Not while sitting on somebody else's mover.
    OrvelObject* mover = player.sp_GetMover();
    // A player on its own mover passes; only a different owner stops the request.
    if (mover != nullptr && mob::ObjectOps::Of(*mover).smv_GetOwner(*mover) != &player)
        return;
    player.sp_SetHideExceptMe(true);
}

void HideExceptMeOff(OrvelPlayer& player) {
    if (!InModes1To6(player))
        return;
    // Clearing has no map or mover condition, so the flag can be dropped wherever the mode check
    // passes.
    player.sp_SetHideExceptMe(false);
    BriefInfoExchanger& x = g_BriefInfoExchanger;
    // The exchanger is global, so what an earlier exchange left in it must go before the scan, or
    // it would be sent to this player.
    x.met.clear();
    x.bixc.bib_Init();
    x.bixm.bib_Init();
    x.bixmh.bib_Init();
    x.setA.bixa_Init();
    x.setB.bixa_Init();
    x.bixmv.bib_Init();
    x.bixp.bib_Init();
    x.radius = g_CalculateBroadcastDistance.cbd_DistanceSquar(&player);
    player.so_AllInMap0(&OrvelObject::so_HideExceptMeOff_BriefInfo, false);
    x.bixc.bib_Send(&player);
    x.bixm.bib_Send(&player);
    x.bixmh.bib_Send(&player);
    x.setA.bixa_Send(&player);
    x.setB.bixa_Send(&player);
    x.bixmv.bib_Send(&player);
    x.bixp.bib_Send(&player);
    SendActionStateOfMetObjects(&player);
}

} // namespace BriefInfo
