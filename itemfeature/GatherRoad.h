#pragma once
// The gathering and production requests: gathering a raw object on the map
// (8/45 start, 8/48 cancel, 8/50 or the scheduler completes), learning a
// production field (18/34), the production cast (8/53, 8/57) and the
// production at its end, sent to the game database as one request (13/87)
// with every cell locked until its answer (13/88).
#include <cstdint>
#include <vector>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace gather_road {

using Player = OrvelObjectClass::OrvelPlayer;
using Object = OrvelObjectClass::OrvelObject;

constexpr uint16_t kModesGather = 6;      // modes 1, 2
constexpr uint16_t kModesField = 0x16;    // modes 1, 2, 4
constexpr uint32_t kPetGatherFactor = 5, kPetProduceFactor = 6;

// The player's gathering and his productions waiting for the database.
struct GatherState {
    uint32_t charNo = 0;
    uint16_t rawObject = 0xFFFF;  // 0xFFFF: not gathering
    uint32_t rawIdentity = 0;     // the object's registration, so a reused slot is not taken for it
    struct Pending {
        uint16_t lockIndex;
        uint16_t skill;
        uint32_t mastery;
    };
    std::vector<Pending> pending;
};

GatherState& StateOf(Player& p);

// so_mob_CanGathered: the gather code of the object for the player and the
// tool found (2818 for anything but a gatherable monster).
uint16_t so_mob_CanGathered(Object& object, Player& p, uint16_t* tool);
// sp_GatherCheck (gather kind): kDone or kNoTool, and the tool found.
uint16_t sp_GatherCheck(Player& p, int32_t kind, uint16_t* tool);
// The raw object is on the player's map, layer and dimension, within the
// map's view distance and alive.
bool RawObjectReachable(Player& p, Object& object);

void sp_NC_ACT_GATHERSTART_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ACT_GATHERCANCEL_CMD(Player& p);
void sp_NC_ACT_GATHERCOMPLETE_REQ(Player& p);
// origin 1: the scheduler; 2: the client's 8/50.
void sp_GatherComplete(Player& p, int origin);

void sp_NC_SKILL_PRODUCTFIELD_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ACT_PRODUCE_CAST_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ACT_PRODUCE_CASTABORT_CMD(Player& p);
// The production at the cast's end.
void smo_ply_ItemProduce(Player& p, uint16_t skillId);
void gds_NC_ITEMDB_PRODUCE_ACK(const NETCOMMAND* packet, int n);

} // namespace gather_road
