#pragma once
// The chat-colour item (12/85): a colour drawn from ChatColor.orv goes to
// the game database with the item's use (13/181); the database's answer
// (13/182) applies the item and the colour together. The colour shows
// while the item's charged effect (kind 36) lasts.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace chat_colour {

using Player = OrvelObjectClass::OrvelPlayer;

enum ChatColourCode : uint16_t {
    kColourDone = 13824,
    kColourState = 13826,
    kColourItem = 13827,
    kColourMap = 13828,
    kColourEmpty = 13829,
    kColourLevel = 13830,
};
constexpr uint32_t kColourKind = 36;
constexpr int kColourRequest = 27;  // 13/181

// 12/85.
void sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(Player& p, const NETCOMMAND* packet, int n);
// The database's confirmed colour: body is 13/182 after its command word
// {code, lock index, character, item key (8), item id, colour type (4), colour}.
void so_ply_ChatColorInfoApply(Player& p, const uint8_t* body, int n);

} // namespace chat_colour
