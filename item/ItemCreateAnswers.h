#pragma once
// The item information (13/169), item rebuild (13/171) and item total
// information (13/76) answers of the database.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemCreateAnswers {

constexpr uint16_t kInfoDone = 11008;
constexpr uint16_t kRebuildDone = 11072;

// 13/169 and 13/171 name the character at 2 and the handle at 6: they go
// only to that character, leaving or not.
void gds_NC_ITEMDB_ITEMINFO_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ITEMREBUILD_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemCreateAnswers
