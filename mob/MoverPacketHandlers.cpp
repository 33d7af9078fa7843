// Department 51 from clients (ride on, ride off) and the mover link data
// from the world manager.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MoverPackets.h"
#include "mob/MoverSeats.h"
#include "server/ProtocolCommands.h"
#include "server/DispatchTables.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

class WorldManagerSession;

namespace mover {
namespace {

// Sends one code to the player as a 51/x packet; if the layout does not fit the builder, nothing
// is sent.
void Answer(OrvelObjectClass::OrvelPlayer& player, uint16_t command, uint16_t code) {
    PacketBuilder<16> packet;
    CodeAnswer* a = packet.pp_Layout<CodeAnswer>({DEPT_MOVER, command});
    if (a == nullptr) return;
    a->code = code;
    player.so_SendProtocol(packet);
}

void RideOnReqHandler(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelPlayer::sp_NC_MOVER_RIDE_ON_REQ";
    FUNCTION_TRACE(name);
    const RideOnReq* in = PacketLayout<RideOnReq>(name, packet, n);
    if (in == nullptr) return;
    // Zero means the player is seated and PlayerGetOn has already sent 51/2 and 51/4, so only a
    // refusal is answered here, with 51/3.
    if (const uint16_t code = RideOnRequest(player, in->mover, in->seat)) Answer(player, 3, code);
}

void RideOffReqHandler(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelPlayer::sp_NC_MOVER_RIDE_OFF_REQ";
    FUNCTION_TRACE(name);
    // The request has no fields after its two command bytes, so there is a length to check but no
    // layout to read.
    if (packet == nullptr || !PacketHasLength(name, n, 2)) return;
    const uint16_t code = RideOff(player, 0);
    // RideOff reports success as 0, which becomes kGotOff here: every request of the right length
    // gets a 51/7.
    Answer(player, 7, code == 0 ? uint16_t(kGotOff) : code);
}

} // namespace

// Writes charNo and out only when the packet has the right size; on false both keep the caller's
// values.
bool LinkDataFromPacket(const NETCOMMAND* packet, int n, uint32_t* charNo, LinkData* out) {
    const LinkDataCmd* in = PacketLayout<LinkDataCmd>("WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD", packet, n);
    if (in == nullptr) return false;
    LinkData link;
    // MapLogin and sp_MoverSystem_LinkDataSave2World pass over an entry whose marker is -1, so 0
    // makes this one usable.
    link.marker = 0;
    link.rideCell = in->rideCell;
    link.moverId = in->moverId;
    link.hp = in->hp;
    link.owner = in->owner;
    link.grade = in->grade;
    std::memcpy(link.passengers, in->passengers, sizeof link.passengers);
    *charNo = in->charNo;
    *out = link;
    return true;
}

void LinkDataZoneCmd(WorldManagerSession&, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD");
    uint32_t charNo = 0;
    LinkData link;
    if (!LinkDataFromPacket(packet, n, &charNo, &link)) return;
    // The data is kept only for a character this zone already holds. For another one it is
    // dropped, so the link table gains no entry that nobody would collect.
    if (g_OrvelObjectManager.som_FindPlayer(charNo) == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD - OrvelObject Null", 0);
        return;
    }
    TakePlayerLinkData(charNo, link);
}

} // namespace mover

void MoverPackets_RideOn(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n) {
    mover::RideOnReqHandler(player, packet, n, 0);
}
void MoverPackets_RideOff(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n) {
    mover::RideOffReqHandler(player, packet, n, 0);
}

void MoverPackets_Register() {
    g_WorldManagerProtocol.pft_Store(proto::NC_MOVER_LINKDATA_ZONE_CMD, &mover::LinkDataZoneCmd);
    // This also installs the maker of the seat state that SeatsOf asks for, so it has to run
    // before the first mover is summoned.
    mover::InstallMoverOps();
}
