#pragma once
// Building a server menu for a player (packet 15/1): the title, then the
// items, then the opening, with no other packet built in between, since the
// menu is written straight into the shared send buffer.
#include <cstddef>
#include <cstdint>

#include "mob/ServerMenuActor.h"

struct LocationRecord;

namespace ServerMenu {

constexpr int kTitleSize = 128;
constexpr int kItemTextSize = 32;
constexpr int kHeadLength = 144;  // command word to the item count
constexpr int kItemLength = 33;   // index and text
constexpr uint16_t kNoNPC = 0xFFFF;

// The player's actor; null for an object that keeps none.
ServerMenuActor* sp_GetServerMenuActor(OrvelObjectClass::OrvelObject& player);
// Starts 15/1 with the title and no items; clears the actor's entries and
// the menu-without-range flag.
OrvelObjectClass::OrvelObject& sp_ServerMenuTitle(OrvelObjectClass::OrvelObject& player, const char* title);
// Appends an item and registers its function with a copy of the data; the
// eleventh is logged and dropped.
OrvelObjectClass::OrvelObject& sp_ServerMenuItem(OrvelObjectClass::OrvelObject& player,
                                                 ServerMenuActor::Function function, const char* text,
                                                 const void* data, size_t length);
// Completes and sends 15/1 (position null: the player's own); remembers the
// player's own position for the range check of the answer.
OrvelObjectClass::OrvelObject& sp_ServerMenuOpen(OrvelObjectClass::OrvelObject& player, uint8_t replyKind,
                                                 uint16_t npcHandle, const LocationRecord* position,
                                                 uint16_t range);

} // namespace ServerMenu
