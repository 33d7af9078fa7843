#pragma once
// The received packets the abstate subsystem answers: one named handler per
// packet, stored in its dispatch table by AbstatePackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

struct AbstateClientPackets {
    static void sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_ABSTATE_ERASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_REVIVEITEMUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SKILL_REPLYREVIVE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Stores every handler above in its table; run once by the first loading stage.
void AbstatePackets_Register();
