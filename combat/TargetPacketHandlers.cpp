// The client's target requests (9/1, 9/8, 9/62); combat/Targets.cpp.
#include "combat/CombatPacketHandlers.h"
#include "combat/Targets.h"

// The trailing 16-bit argument is dropped here, while the length goes along because the target
// code checks it before it reads the handle.
void CombatClientPackets::sp_NC_BAT_TARGETTING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                   uint16_t) {
    targets::sp_NC_BAT_TARGETTING_REQ(player, packet, n);
}
// Packet and length stay behind, since dropping a target reads nothing from the request.
void CombatClientPackets::sp_NC_BAT_UNTARGET_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) {
    targets::sp_NC_BAT_UNTARGET_REQ(player);
}
void CombatClientPackets::sp_NC_BAT_ASSIST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                               uint16_t) {
    targets::sp_NC_BAT_ASSIST_REQ(player, packet, n);
}
