#pragma once
// The game database's check that a character number belongs to the
// character that entered, and the login-side services beside it: the
// account number and the server parameters asked by the client, the
// beauty-shop notice to the world manager, the shared ring of reserved map
// links and the "Kym" region watch over the player's recent commands.
#include <cstdint>

#include "server/PacketReader.h"

struct MapLinkRecord;
struct PlayerState;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace layout {
#pragma pack(push, 1)
// 4/179, zone to game database.
struct NC_CHAR_REGNUM_VARIFICATION_REQ {
    uint16_t command;
    uint16_t handle;
    char charID[20];
    uint32_t charNo;
};
// 4/180, game database to zone; result 0: the number is not this character's.
struct NC_CHAR_REGNUM_VARIFICATION_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t result;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(NC_CHAR_REGNUM_VARIFICATION_REQ, 28);
ZONE_PACKET_LAYOUT(NC_CHAR_REGNUM_VARIFICATION_ACK, 9);
} // namespace layout

namespace regist {

using Player = OrvelObjectClass::OrvelPlayer;

// The two server parameters of 2/48; nothing sets them.
extern uint8_t g_ServerParameter1;
extern uint16_t g_ServerParameter2;

// 4/179 on a game database link, when the character completes its entry.
void sp_RegistNumberVarification(Player& player);
// The player's answer to 4/180: true when it stays. A wrong result logs
// "Incorrect bit " and takes the player off play (mode 0); an answer for
// another character (the handle's former player) is logged and does not
// touch this one.
enum class Verdict { Stays, Wrong, OtherCharacter };
Verdict so_RegistNumberVarifyCheck(Player& player, const layout::NC_CHAR_REGNUM_VARIFICATION_ACK& answer);

// 3/49 to the world manager when the beauty-shop flag is set.
void sp_RefreshWMSSocket(Player& player);

// The shared ring of reserved map links: 128 slots, the oldest overwritten.
inline constexpr uint16_t kLinkReserveSlots = 128;
uint16_t LinkReserveStore(Player& player, const MapLinkRecord& link);
// The record of the slot when the slot still holds this player's link.
bool LinkReserveFetch(Player& player, uint16_t slot, MapLinkRecord* out);
void LinkReserveClear();

// Once per routine: a player outside 6000..20000 on "Kym" writes its
// position and its last 16 commands to "KymLocateLog" when first found
// outside, then at most once a minute while it stays out.
void sp_KymbrosaRegionCheck(Player& player);
inline constexpr uint32_t kKymLogInterval = 600; // ticks
// The same for a player whose map test is made by the caller.
void KymRegionCheck(Player& player, PlayerState& state, bool onKym);

} // namespace regist
