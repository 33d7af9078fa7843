#pragma once
// The stat and empower reset items: the item's use sends one request to
// the game database (36/5 stats, 36/6 empowerment) that spends the item;
// the points come back only with its success (36/7, 36/8), and a refusal
// (36/9, 36/10) frees the item's cell and tells the client (36/14, 36/15).
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
namespace UseEffect {
class UseItemBase;
}

namespace stat_reset {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint8_t kStatRequest = 5, kEmpowRequest = 6;
constexpr int kRequestHead = 23;  // up to the attribute bytes
constexpr uint16_t kAttributeOffset = 21;

// sp_StatEmpowInitialize: false when nothing was sent (nothing locked).
bool sp_StatEmpowInitialize(Player& p, uint8_t request, uint8_t slot);

void gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace stat_reset

namespace UseEffect {
const UseItemBase& StatClearStat();
const UseItemBase& StatClearEmpow();
} // namespace UseEffect
