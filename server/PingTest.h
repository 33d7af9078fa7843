#pragma once
// The ping test: timing packets that travel client -> zone -> database and
// back, or from the operator's tool through the world manager and the
// zone. The zone stamps its receive and send times and passes them on. The
// client's pings carry the test item and are the item subsystem's
// (item/ItemPacketHandlers.h); the layouts are shared here.
#include <cstdint>

#include "server/DispatchTables.h"
#include "server/PacketReader.h"

namespace PingLayouts {
#pragma pack(push, 1)
// The test item's block: its key words, the data's size, cell and id.
struct ItemBlock {
    uint16_t zero;
    uint32_t word0;
    uint32_t word1;
    uint16_t dataSize;
    uint16_t cell;
    uint16_t itemId;
    uint8_t reserved[16];
};
// The pings through a client: what the sender stamped (head bytes), the
// player's handle, the zone's four stamps, the database's part, then the
// handle, character and test item the zone adds for the database.
template <int Head>
struct ThroughClient {
    uint16_t command;
    uint8_t head[Head];
    uint16_t handle;
    uint32_t zoneSend;
    uint32_t zoneReturnReceive;
    uint32_t zoneReturnSend;
    uint32_t zoneReceive;
    uint8_t database[16];
    uint16_t handleToDB;
    uint32_t charNo;
    ItemBlock item;
    uint8_t tail[6];
};
// 2/18, client -> zone -> database -> zone -> client.
using ClientZoneDB = ThroughClient<12>;
// 2/19, the tool's ping through the world manager, a client and the database.
using ToolWMClientZoneDB = ThroughClient<52>;
// 2/21, the tool's ping through the world manager and the database (the
// part the zone stamps; the packet may be longer).
struct ToolWMZoneDB {
    uint16_t command;
    uint8_t tool[26];
    uint32_t zoneSend;
    uint32_t zoneReturnReceive;
    uint32_t zoneReturnSend;
    uint32_t zoneReceive;
    uint8_t rest[16];
};
// 2/22, the tool's ping through the world manager.
struct ToolWMZone {
    uint16_t command;
    uint8_t tool[26];
    uint32_t zoneReceive;
    uint32_t zoneSend;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(ItemBlock, 32);
ZONE_PACKET_LAYOUT(ClientZoneDB, 92);
ZONE_PACKET_LAYOUT(ToolWMClientZoneDB, 132);
ZONE_PACKET_LAYOUT(ToolWMZoneDB, 60);
ZONE_PACKET_LAYOUT(ToolWMZone, 36);
} // namespace PingLayouts

struct PingTest {
    static void gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(GameDBSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_PINGTEST_TOOL_WM_ZONE(WorldManagerSession& session, NETCOMMAND* packet, int n);
};
