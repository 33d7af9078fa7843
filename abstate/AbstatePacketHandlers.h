#pragma once
// The received packets the abstate subsystem answers: one named handler per
// packet, stored in its dispatch table by AbstatePackets_Register. A body
// not built yet ignores its packet.
#include <cstdint>

#include "server/DispatchTables.h"

struct AbstateClientPackets {
    // 9/85 result codes.
    static constexpr uint16_t kErased = 7280, kEraseNotHeld = 7281, kEraseRefused = 7282;
    // Cancels a state the player holds: kErased, kEraseRefused for a kind the
    // player may not cancel, defaultCode when unknown or not held.
    static uint16_t EraseAbstate(OrvelObjectClass::OrvelPlayer& player, int index, uint16_t defaultCode);
    static void sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_ABSTATE_ERASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_REVIVEITEMUSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SKILL_REPLYREVIVE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Stores every handler above in its table; run once by the first loading stage.
void AbstatePackets_Register();
