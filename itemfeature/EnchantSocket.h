#pragma once
// Enchant sockets: a weapon's up to three sockets hold enchant stones whose
// item actions the weapon lends while it is worn. A stone is set (12/64),
// taken out with the remover (12/66) and one more socket opened once with
// the opener (12/68), each through the game database with the cells locked;
// the database's answers 13/151, 13/153 and 13/155 apply or free them. New
// weapons draw their socket count by grade type ("EnchantSocketRate.orv").
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// The socket-count provider the weapon kind asks for every new weapon.
class EnchantSocketRateDataChild {
public:
    // 0, 1 or 2 sockets drawn by the weights of the item's grade type; 0
    // (logged) for a grade type without a row.
    int iod_GetSocketCount(uint16_t itemID) const;
};

// The provider; null before "EnchantSocketRate.orv" is loaded.
EnchantSocketRateDataChild* GetEnchantSocketRateData();
// Installs the provider (the table's load does); null withdraws it.
void SetEnchantSocketRateData(EnchantSocketRateDataChild* provider);

namespace enchant_socket {

using Player = OrvelObjectClass::OrvelPlayer;

// Weapon attribute bytes: three sockets {16-bit stone id, 8-bit uses}, the
// socket count and the opened flag.
constexpr int kSockets = 48, kSocketCount = 57, kOpened = 58;
constexpr uint16_t kEmptySocket = 0xFFFF;
constexpr int kMostSockets = 3;

// Codes of 12/65, 12/67 and 12/69.
enum : uint16_t {
    kGemSet = 8320,
    kGemLocked = 8321,
    kGemNoCell = 8322,
    kGemBadWeapon = 8323,
    kGemBadStone = 8324,
    kGemNoSocket = 8325,
    kGemGrade = 8327,
    kGemSameStone = 8328,
    kGemRemoved = 8336,
    kRemoveLocked = 8337,
    kRemoveNoCell = 8338,
    kRemoveBadTool = 8339,
    kRemoveBadWeapon = 8340,
    kRemoveBadSocket = 8341,
    kSocketOpened = 8352,
    kOpenLocked = 8353,
    kOpenNoCell = 8354,
    kOpenBadTool = 8355,
    kOpenBadWeapon = 8356,
    kOpenDone = 8357,
};

// The weapon kind's question: a new weapon's socket count, -1 before the
// table is loaded.
int SocketCountFor(uint16_t itemID);
// The uses a set stone starts with: its first ActionEffectItem row's count
// (0 meaning 255); 0 without a row.
uint8_t StoneUses(uint16_t stoneID, bool* found);

void sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(const NETCOMMAND* packet, int n);

} // namespace enchant_socket
