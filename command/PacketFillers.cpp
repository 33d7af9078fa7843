/*
 * Hands the packet registry one registering function for each subsystem. Only their addresses are
 * passed here; the functions do their work when the registry fills its tables, which the "black"
 * stage asks for.
 */
#include "command/PacketFillers.h"

#include "abstate/AbstatePacketHandlers.h"
#include "combat/CombatPacketHandlers.h"
#include "house/HousePacketHandlers.h"
#include "house/SlotScreen.h"
#include "item/ItemPacketHandlers.h"
#include "itemfeature/ItemFeaturePacketHandlers.h"
#include "mob/MobPacketHandlers.h"
#include "player/PlayerPacketHandlers.h"
#include "script/ScriptPacketHandlers.h"
#include "server/PacketRegistry.h"
#include "social/SocialPacketHandlers.h"
#include "world/WorldPacketHandlers.h"

// Nothing gathers these functions by itself, so a new subsystem with packets needs its own line
// here. The slot machine has an entry apart from the house packets.
void PacketFillers_AddAll() {
    PacketRegistry::pr_AddFiller(&WorldPackets_Register);
    PacketRegistry::pr_AddFiller(&PlayerPackets_Register);
    PacketRegistry::pr_AddFiller(&CombatPackets_Register);
    PacketRegistry::pr_AddFiller(&AbstatePackets_Register);
    PacketRegistry::pr_AddFiller(&MobPackets_Register);
    PacketRegistry::pr_AddFiller(&ItemPackets_Register);
    PacketRegistry::pr_AddFiller(&ItemFeaturePackets_Register);
    PacketRegistry::pr_AddFiller(&SocialPackets_Register);
    PacketRegistry::pr_AddFiller(&ScriptPackets_Register);
    PacketRegistry::pr_AddFiller(&HousePackets_Register);
    PacketRegistry::pr_AddFiller(&slot_machine::SlotPackets_Register);
}
