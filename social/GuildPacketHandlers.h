#pragma once
// The guild packets handled here besides those SocialPacketHandlers.h
// declares: the client's storage opening (29/145).
#include <cstdint>

#include "server/DispatchTables.h"

struct GuildClientPackets {
    static void sp_NC_GUILD_STORAGEOPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                            uint16_t extra);
};

// Stores the handlers above; run by SocialPackets_Register.
void GuildPackets_Register();
